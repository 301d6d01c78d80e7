/*
 * Checks where UI rectangles end up, from plain arithmetic on one rect to drawn screen pixels.
 * Tables feed layout_rect and Canvas::scale_for with worked-out answers, then scene tests chain
 * canvas, panel and child and read the result back through RectTransform and build_commands. Two
 * units are in play: canvas units, in which elements are designed, and screen pixels, which are
 * canvas units times the canvas scale.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui_test_support.h"

using namespace ny;
using namespace ny::ui_test;

namespace {

void expect_rect(const UiRect& r, float x, float y, float w, float h, const std::string& what) {
  EXPECT_NEAR(r.x, x, 1e-3f) << what;
  EXPECT_NEAR(r.y, y, 1e-3f) << what;
  EXPECT_NEAR(r.width, w, 1e-3f) << what;
  EXPECT_NEAR(r.height, h, 1e-3f) << what;
}

}  // namespace

TEST(UiLayout, AnchorsPivotsAndSizesPlaceARectInsideItsParent) {
  struct Case {
    const char* what;
    UiRect parent;
    RectLayout layout;
    UiRect expected;
  };
  const UiRect p{0, 0, 400, 200};
  // Each layout reads low anchor, high anchor, pivot, offset, size delta. Size is the anchor span
  // times the parent size plus the delta; the pivot sits at the anchor point plus the offset. For
  // the horizontal stretch, width is 400 - 40 = 360 and height 0 + 30 = 30, so x is 200 - 180 = 20
  // and y is 100 + 10 - 15 = 95.
  const Case cases[] = {
      {"centred point anchors",
       p,
       {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}},
       {150, 75, 100, 50}},
      {"full stretch", p, {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}}, {0, 0, 400, 200}},
      {"stretch with a margin",
       p,
       {{0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -10}},
       {10, 5, 380, 190}},
      {"top-left corner, y grows down",
       p,
       {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}},
       {10, 20, 30, 40}},
      {"bottom-right corner",
       p,
       {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}},
       {340, 140, 50, 50}},
      {"horizontal stretch, offset down",
       p,
       {{0, .5f}, {1, .5f}, {.5f, .5f}, {0, 10}, {-40, 30}},
       {20, 95, 360, 30}},
      {"pivot at the right edge",
       p,
       {{.5f, .5f}, {.5f, .5f}, {1, .5f}, {0, 0}, {100, 50}},
       {100, 75, 100, 50}},
      {"parent away from the origin",
       {100, 50, 400, 200},
       {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}},
       {110, 70, 30, 40}},
  };
  for (const Case& c : cases) {
    const UiRect r = layout_rect(c.layout, c.parent);
    expect_rect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height, c.what);
  }
}

TEST(UiLayout, CanvasScaleFollowsTheScreenByTheMatchFactor) {
  struct Case {
    glm::vec2 screen;
    float match;
    float expected;
  };
  // The width and height ratios to the reference are blended as powers, not averaged: at 2560x720
  // they are 2 and 1, so a match of 0.5 gives 2^0.5 * 1^0.5 = 1.414, where a plain mean would give
  // 1.5.
  const Case cases[] = {
      {{1280, 720}, 0.f, 1.f},
      {{2560, 1440}, 0.f, 2.f},
      {{640, 360}, 1.f, 0.5f},
      {{1920, 1080}, 0.5f, 1.5f},
      {{2560, 720}, 0.f, 2.f},
      {{2560, 720}, 1.f, 1.f},
      {{2560, 720}, 0.5f, std::sqrt(2.f)},
      {{1280, 1440}, 0.5f, std::sqrt(2.f)},
      {{2560, 720}, 7.f, 1.f},  // the match factor is held to 0..1
      {{0, 0}, 0.f, 1.f},       // a minimised window lays out at the reference size
  };
  Canvas c;
  c.reference_resolution = {1280, 720};
  for (const Case& k : cases) {
    c.match_width_or_height = k.match;
    EXPECT_NEAR(c.scale_for(k.screen), k.expected, 1e-4f)
        << k.screen.x << "x" << k.screen.y << " match " << k.match;
  }
  c.scale_with_screen_size = false;
  c.scale_factor = 1.5f;
  EXPECT_FLOAT_EQ(c.scale_for({640, 480}), 1.5f);
  c.scale_factor = 0;
  EXPECT_FLOAT_EQ(c.scale_for({640, 480}), 1.f) << "a zero constant scale would divide by zero";

  c.scale_with_screen_size = true;
  c.match_width_or_height = 0;
  // The scale is 2560 / 1280 = 2 by width alone, so the 720 pixel height becomes 360 units.
  const UiRect r = c.rect_for({2560, 720});
  expect_rect(r, 0, 0, 1280, 360, "canvas rect in canvas units");
}

TEST(UiLayout, ElementRectsChainFromTheCanvasAndScaleToTheScreen) {
  UiScene s;
  s.ui.set_screen_size({2560, 1440});  // twice the reference
  GameObject& panel = s.world.create_object("Panel", s.canvas_object);
  auto& prt = panel.add_component<RectTransform>();
  prt.anchor_min = {0, 0};
  prt.anchor_max = {1, 1};
  prt.size_delta = {-100, -100};
  // An object without a rect of its own passes its parent's rect through.
  GameObject& group = s.world.create_object("Group", &panel);
  GameObject& child = s.world.create_object("Child", &group);
  auto& crt = child.add_component<RectTransform>();
  // All three at the bottom-right corner: the panel ends at (1230, 670), the offset moves the
  // pivot to (1220, 660), and the 100 x 50 size reaches back to (1120, 610). The scale of 2 makes
  // that (2240, 1220) on screen.
  crt.anchor_min = crt.anchor_max = crt.pivot = {1, 1};
  crt.anchored_position = {-10, -10};
  crt.size_delta = {100, 50};

  expect_rect(prt.rect(), 50, 50, 1180, 620, "panel");
  expect_rect(crt.rect(), 1120, 610, 100, 50, "child");
  expect_rect(crt.screen_rect(), 2240, 1220, 200, 100, "child on screen");
  EXPECT_FLOAT_EQ(crt.canvas_scale(), 2.f);
  EXPECT_EQ(crt.canvas(), s.canvas);
  EXPECT_EQ(crt.parent_rect(), &prt);
  // The canvas is not a parent rect, so null marks the top of the chain.
  EXPECT_EQ(prt.parent_rect(), nullptr);

  // Moving by a screen point keeps anchors and size; the pivot lands on the point.
  crt.set_screen_position({1000, 900});
  const glm::vec2 at = crt.screen_position();
  EXPECT_NEAR(at.x, 1000, 1e-3f);
  EXPECT_NEAR(at.y, 900, 1e-3f);
  EXPECT_EQ(crt.size(), glm::vec2(100, 50));

  // The panel is stretched, so its size is 1280 x 720 plus size_delta; set_size has to work out
  // the difference, not store 80 x 20 as the delta.
  prt.set_size({80, 20});
  EXPECT_NEAR(prt.size().x, 80, 1e-3f);
  EXPECT_NEAR(prt.size().y, 20, 1e-3f);
}

TEST(UiLayout, TheWindowSizeChangesTheLayoutButNotTheElementsOwnUnits) {
  UiScene s;
  s.canvas->match_width_or_height = 1;  // follow the height
  GameObject& o = s.rect("Corner", {0, 0}, {100, 100});
  auto& rt = *o.get_component<RectTransform>();
  rt.anchor_min = rt.anchor_max = rt.pivot = {1, 0};  // pinned to the top-right corner

  std::vector<UiCommand> out;
  o.add_component<Image>();
  s.ui.build_commands(s.world, {1920, 1080}, out);  // 1.5x
  ASSERT_EQ(out.size(), 1u);
  const UiRect r = std::get<UiFillRect>(out[0]).rect;
  expect_rect(r, 1920 - 150, 0, 150, 150, "scaled up, still in the corner");
  EXPECT_EQ(rt.size(), glm::vec2(100, 100)) << "size in canvas units stays as designed";
}
