/*
 * Builds small scenes with UiScene and checks what UiSystem makes of them: the list of draw
 * commands, the size of a text, the object under a pointer, and one system for each world. No
 * frame loop runs, so a test changes components and then calls build_commands or hit_test itself
 * to see the effect. Commands come out back to front, and many checks rest on a command's place in
 * the list or on the list's length. An extra element in a scene therefore shifts the expected
 * indices and counts.
 */
#include <gtest/gtest.h>

#include "platform/app/engine.h"
#include "platform/core/log.h"
#include "platform/render/null_renderer.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/screen_cover.h"
#include "ui_test_support.h"

using namespace ny;
using namespace ny::ui_test;

TEST(UiDraw, CommandsComeInDrawOrderWithMasksClippingChildren) {
  UiScene s;
  GameObject& back = s.image("Back", {0, 0}, {400, 300});
  back.get_component<Image>()->corner_radius = 6;
  GameObject& list = s.image("List", {10, 10}, {100, 100}, &back);
  // The mask brackets only List's children: List's own fill comes before the clip starts, and its
  // sibling Caption comes after the clip has ended.
  list.add_component<RectMask>();
  s.image("Row", {0, 0}, {100, 40}, &list);
  GameObject& caption = s.rect("Caption", {0, 260}, {400, 40}, &back);
  auto& text = caption.add_component<Text>();
  text.set_text("Night 1");
  text.set_font_size(20);
  GameObject& hidden = s.image("Hidden", {0, 0}, {10, 10});
  hidden.set_active(false);
  GameObject& empty_label = s.rect("Empty", {0, 0}, {10, 10});
  empty_label.add_component<Text>();  // no text: nothing to draw

  // A second canvas with a lower sort order draws first.
  GameObject& under = s.world.create_object("Under");
  under.add_component<Canvas>().sort_order = -1;
  s.image("Ground", {0, 0}, {1280, 720}, &under);

  std::vector<UiCommand> out;
  s.ui.build_commands(s.world, kScreen, out);
  std::string kinds;
  // The letter is picked by the position of the held type in the UiCommand variant, so this string
  // must follow the order in which the variant lists its types. Index 0 gives F for a fill, 3
  // gives T for text and 4 gives C for a clip.
  for (const UiCommand& c : out) kinds += "FOITC"[c.index()];
  // Ground, Back, List, clip on, Row, clip off, Caption.
  EXPECT_EQ(kinds, "FFFCFCT");
  EXPECT_FLOAT_EQ(std::get<UiFillRect>(out[1]).corner_radius, 6.f);
  const auto& clip = std::get<UiClip>(out[3]);
  EXPECT_TRUE(clip.enabled);
  EXPECT_FLOAT_EQ(clip.rect.x, 10.f);
  EXPECT_FLOAT_EQ(clip.rect.width, 100.f);
  EXPECT_FALSE(std::get<UiClip>(out[5]).enabled);
  const auto& t = std::get<UiText>(out[6]);
  EXPECT_EQ(t.text, "Night 1");
  EXPECT_FLOAT_EQ(t.rect.y, 260.f);
  EXPECT_EQ(t.align, TextAlign::Left);
}

TEST(UiDraw, AMissingPictureDrawsItsColourAndIsReportedOnce) {
  UiScene s;
  NullRenderer renderer;
  s.ui.set_renderer(&renderer);
  GameObject& o = s.image("Icon", {0, 0}, {64, 64});
  auto& img = *o.get_component<Image>();
  img.color = {0, 1, 0, 1};
  img.set_texture_file("/nonexistent/ny-ui-test/icon.png");
  // The capture sits outside the loop so that it counts over all three frames; one created inside
  // would start again each frame and could not show that the error is not repeated.
  LogCapture log;
  for (int frame = 0; frame < 3; ++frame) {
    std::vector<UiCommand> out;
    s.ui.build_commands(s.world, kScreen, out);
    // This must be an ASSERT, because the next statement reads out[0] and an empty list would make
    // that undefined.
    ASSERT_EQ(out.size(), 1u);
    const auto* fill = std::get_if<UiFillRect>(&out[0]);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->color, glm::vec4(0, 1, 0, 1));
  }
  EXPECT_EQ(log.count(LogLevel::Error, "cannot read picture"), 1);

  // Headless without a renderer, a picture draws as its colour without complaint.
  UiScene bare;
  bare.image("Icon", {0, 0}, {64, 64}).get_component<Image>()->set_texture_file("x.png");
  std::vector<UiCommand> out;
  LogCapture quiet;
  bare.ui.build_commands(bare.world, kScreen, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<UiFillRect>(out[0]));
  EXPECT_TRUE(quiet.lines(LogLevel::Error).empty());
}

TEST(UiDraw, TextIsMeasuredWithTheUiTypefaceTheSameWithOrWithoutAWindow) {
  UiScene s;
  if (!s.ui.font().loaded()) GTEST_SKIP() << "DejaVu Sans is not installed";
  auto& text = s.rect("Label", {0, 0}, {200, 40}).add_component<Text>();
  text.set_text("VERSION: 0.1.0");
  text.font_size = 16;
  const TextSize small = s.ui.text_size(text);
  text.font_size = 32;
  const TextSize big = s.ui.text_size(text);
  EXPECT_GT(small.width, 0.f);
  // Doubling the size from 16 to 32 should double the width, but any ratio from 1.85 to 2.15
  // passes, so glyph widths need not scale exactly.
  EXPECT_NEAR(big.width / small.width, 2.f, 0.15f);
  NullRenderer renderer;  // the renderer measures the same text the same way
  const TextSize r = renderer.measure_text(text.text(), 32);
  EXPECT_FLOAT_EQ(r.width, big.width);
  // The size is still 32 here, so the only difference from the earlier measurement is the 100-unit
  // limit, and added height can only come from wrapping.
  const TextSize wrapped = s.ui.text_size(text, 100.f);
  EXPECT_GT(wrapped.height, big.height) << "a narrow width breaks the line";
}

// Each world makes its own UI system on first use; another world's starts fresh, whatever the
// first one's was set to.
TEST(UiSystem, OnePerWorldAndFreshForANewWorld) {
  Engine first;
  EXPECT_EQ(UiSystem::find(first.world()), nullptr) << "made on first use, not before";
  UiSystem& a = UiSystem::of(first.world());
  EXPECT_EQ(&UiSystem::of(first.world()), &a);
  EXPECT_EQ(UiSystem::find(first.world()), &a);
  // Set before the second world exists and different from the default, so a size shared between
  // worlds would show up in the check on b.
  a.set_screen_size({800, 600});
  {
    Engine second;
    EXPECT_EQ(UiSystem::find(second.world()), nullptr);
    UiSystem& b = UiSystem::of(second.world());
    EXPECT_NE(&b, &a);
    EXPECT_EQ(b.screen_size(), kDefaultUiScreenSize);
  }
  // By now the second engine is gone, so this also shows that ending one world leaves the other's
  // system and settings alone.
  EXPECT_EQ(UiSystem::of(first.world()).screen_size(), glm::vec2(800, 600));
}

// A panel over the game hides what is under it, in any canvas, from drawing and from the
// pointer; one that waits for an object covers only while that object is shown.
TEST(UiDraw, AScreenCoverHidesWhatIsDrawnBeforeIt) {
  UiScene s;
  GameObject& crosshair = s.image("Crosshair", {630, 350}, {20, 20});
  // Panel spans x 340 to 940 and y 160 to 560, so it contains all of Crosshair, whose centre is
  // (640, 360). Being created later in the same canvas, it lies on top and takes the hit there.
  GameObject& panel = s.image("Panel", {340, 160}, {600, 400});
  GameObject& on_top = s.world.create_object("OnTop");
  on_top.add_component<Canvas>().sort_order = 5;
  GameObject& badge = s.image("Badge", {0, 0}, {50, 50}, &on_top);
  GameObject& under = s.world.create_object("Under");
  under.add_component<Canvas>().sort_order = -1;
  s.image("Ground", {0, 0}, {1280, 720}, &under);
  GameObject& flight = s.world.create_object("Flight");
  flight.set_active(false);

  auto drawn = [&s] {
    std::vector<UiCommand> out;
    s.ui.build_commands(s.world, kScreen, out);
    return out.size();
  };
  // One fill each for Ground, Crosshair, Panel and Badge; Flight has nothing to draw and matters
  // only for its active state.
  EXPECT_EQ(drawn(), 4u);
  EXPECT_EQ(s.ui.hit_test(s.world, {640, 360}), &panel);

  auto& cover = panel.add_component<ScreenCover>();
  cover.while_shown.push_back(flight.handle());
  EXPECT_EQ(drawn(), 4u) << "waiting for an object that is not shown";
  flight.set_active(true);
  // Ground, in a lower canvas, and Crosshair, earlier in the panel's own canvas, drop out: 4 - 2 =
  // 2.
  EXPECT_EQ(drawn(), 2u) << "the panel and the canvas above it";
  EXPECT_EQ(s.ui.hit_test(s.world, {15, 15}), &badge);
  // Flight is still active, but an inactive panel covers nothing and is not drawn itself, which
  // leaves Ground, Crosshair and Badge.
  panel.set_active(false);
  EXPECT_EQ(drawn(), 3u);
  EXPECT_EQ(s.ui.hit_test(s.world, {640, 360}), &crosshair);
  panel.set_active(true);
  cover.while_shown.clear();
  EXPECT_EQ(drawn(), 2u) << "no object to wait for: covers whenever it is active";
  // The point lies below the panel's bottom edge at 560, so the cover acts on the whole screen and
  // not just within the panel's rectangle.
  EXPECT_EQ(s.ui.hit_test(s.world, {20, 700}), nullptr) << "the ground under the cover";
}
