#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world_internals.h"
#include "platform/input/cursor.h"
#include "platform/ui/rect_mask.h"
#include "ui_test_support.h"

using namespace ny;
using namespace ny::ui_test;

TEST(UiHitTest, TheTopmostRaycastTargetTakesThePointer) {
  UiScene s;
  GameObject& back = s.image("Back", {0, 0}, {400, 400});
  GameObject& front = s.image("Front", {100, 100}, {100, 100});  // later sibling: on top
  GameObject& label = s.rect("Label", {100, 100}, {100, 100});
  label.add_component<Text>().set_text("no hits");  // labels take no pointer by default
  GameObject& inner = s.image("Inner", {10, 10}, {20, 20}, &back);  // child of the back panel

  struct Case {
    glm::vec2 p;
    GameObject* expected;
  };
  const Case cases[] = {
      {{50, 50}, &back},   {{150, 150}, &front},  {{15, 15}, &inner},
      {{399, 399}, &back}, {{400, 400}, nullptr},  // right and bottom edges are outside
      {{-1, 5}, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.ui.hit_test(s.world, c.p), c.expected) << c.p.x << "," << c.p.y;

  // A higher canvas sort order is on top of later objects of a lower one.
  GameObject& top_canvas = s.world.create_object("TopCanvas");
  top_canvas.add_component<Canvas>().sort_order = 5;
  GameObject& over = s.image("Over", {0, 0}, {60, 60}, &top_canvas);
  s.canvas->sort_order = 1;
  EXPECT_EQ(s.ui.hit_test(s.world, {50, 50}), &over);
  top_canvas.get_component<Canvas>()->sort_order = 0;
  EXPECT_EQ(s.ui.hit_test(s.world, {50, 50}), &back);
}

TEST(UiHitTest, InactiveObjectsDisabledGraphicsAndNonTargetsTakeNoHits) {
  UiScene s;
  GameObject& back = s.image("Back", {0, 0}, {400, 400});
  GameObject& cover = s.image("Cover", {0, 0}, {200, 200});
  ASSERT_EQ(s.ui.hit_test(s.world, {50, 50}), &cover);

  cover.set_active(false);
  EXPECT_EQ(s.ui.hit_test(s.world, {50, 50}), &back) << "inactive object";
  cover.set_active(true);
  cover.get_component<Image>()->set_enabled(false);
  EXPECT_EQ(s.ui.hit_test(s.world, {50, 50}), &back) << "disabled image";
  cover.get_component<Image>()->set_enabled(true);
  cover.get_component<Image>()->raycast_target = false;
  EXPECT_EQ(s.ui.hit_test(s.world, {50, 50}), &back) << "not a raycast target";
  cover.get_component<Image>()->raycast_target = true;
  s.canvas->set_enabled(false);
  EXPECT_EQ(s.ui.hit_test(s.world, {50, 50}), nullptr) << "disabled canvas";
  s.canvas->set_enabled(true);

  // An invisible image still takes hits (touch areas), and draws nothing.
  cover.get_component<Image>()->color = {1, 1, 1, 0};
  EXPECT_EQ(s.ui.hit_test(s.world, {50, 50}), &cover);
  std::vector<UiCommand> out;
  s.ui.build_commands(s.world, kScreen, out);
  EXPECT_EQ(out.size(), 1u) << "only the back panel draws";

  // A masked child is hit only inside its mask.
  GameObject& list = s.image("List", {500, 0}, {100, 100});
  list.add_component<RectMask>();
  GameObject& row = s.image("Row", {0, 50}, {100, 200}, &list);
  EXPECT_EQ(s.ui.hit_test(s.world, {550, 80}), &row);
  EXPECT_EQ(s.ui.hit_test(s.world, {550, 180}), nullptr) << "outside the mask";
}

TEST(UiPointer, DragsAndTheUpGoToTheElementThatTookTheDown) {
  UiScene s;
  GameObject& stick = s.image("Stick", {0, 0}, {200, 200});
  auto& rec = stick.add_component<Recorder>();
  GameObject& other = s.image("Other", {300, 0}, {200, 200});
  auto& other_rec = other.add_component<Recorder>();

  s.mouse({100, 100}, +1);
  s.mouse({150, 120});
  s.mouse({400, 100});  // over the other element now: still ours
  s.mouse({400, 100}, -1);

  EXPECT_EQ(rec.kinds(), "dggu");
  EXPECT_TRUE(other_rec.events.empty());
  ASSERT_EQ(rec.events.size(), 4u);
  EXPECT_EQ(rec.events[0].pointer, kMousePointerId);
  EXPECT_EQ(rec.events[0].position, glm::vec2(100, 100));
  EXPECT_EQ(rec.events[1].delta, glm::vec2(50, 20));
  EXPECT_EQ(rec.events[2].position, glm::vec2(400, 100));
  EXPECT_EQ(rec.events[2].delta, glm::vec2(250, -20));
  EXPECT_EQ(rec.events[3].position, glm::vec2(400, 100));

  // The live record a handler kept followed the pointer and ended with it.
  ASSERT_TRUE(rec.kept);
  EXPECT_EQ(rec.kept->position, glm::vec2(400, 100));
  EXPECT_EQ(rec.kept->press_position, glm::vec2(100, 100));
  EXPECT_FALSE(rec.kept->pressed);
}

TEST(UiPointer, FingersAreSeparatePointersAndAStillFingerDoesNotDrag) {
  UiScene s;
  auto& left = s.image("Left", {0, 0}, {600, 720}).add_component<Recorder>();
  auto& right = s.image("Right", {680, 0}, {600, 720}).add_component<Recorder>();

  s.touch(3, TouchPhase::Began, {100, 100});
  s.touch(7, TouchPhase::Began, {900, 100});
  s.touch(3, TouchPhase::Stationary, {100, 100});  // held still: no drag
  s.touch(7, TouchPhase::Moved, {950, 130});
  s.touch(3, TouchPhase::Ended, {100, 100});

  EXPECT_EQ(left.kinds(), "du");
  EXPECT_EQ(right.kinds(), "dg");
  EXPECT_EQ(left.events[0].pointer, 3);
  EXPECT_EQ(right.events[1].pointer, 7);
  EXPECT_EQ(right.events[1].delta, glm::vec2(50, 30));

  // A finger that disappears from the input lets go without hanging on.
  s.input.begin_frame();
  s.input.on_focus_lost();
  s.ui.process_input(s.world, s.input, kScreen);
  s.input.begin_frame();
  s.ui.process_input(s.world, s.input, kScreen);
  EXPECT_EQ(right.kinds(), "dgu");
  EXPECT_FALSE(s.ui.pointer_is_down(7));
}

namespace {
class Failing : public Component, public PointerHandler {
  NY_COMPONENT(Failing)
 public:
  int downs = 0;
  void pointer_down(const PointerEvent&) override {
    ++downs;
    raise_missing("missing component Thing on 'Panel'");
  }
};
}  // namespace

TEST(UiPointer, EventsGoToTheNearestHandlerAboveTheHitAndOnlyWithAnEventSystem) {
  UiScene s;
  GameObject& panel = s.rect("Panel", {0, 0}, {300, 300});
  auto& rec = panel.add_component<Recorder>();
  s.image("Picture", {0, 0}, {300, 300}, &panel);  // the picture is hit, the panel handles

  s.mouse({10, 10}, +1);
  s.mouse({10, 10}, -1);
  EXPECT_EQ(rec.kinds(), "du");

  s.event_system->set_active(false);
  s.mouse({10, 10}, +1);
  s.mouse({20, 10});
  s.mouse({20, 10}, -1);
  EXPECT_EQ(rec.kinds(), "du") << "no event system: no UI input";

  // A handler that fails ends only its own callback; the frame and the pointer go on.
  s.event_system->set_active(true);
  auto& bad = panel.add_component<Failing>();
  LogCapture log;
  s.mouse({10, 10}, +1);
  s.mouse({10, 10}, -1);
  EXPECT_EQ(bad.downs, 1);
  EXPECT_EQ(rec.kinds(), "dudu");
  EXPECT_EQ(log.count(LogLevel::Error, "pointer_down"), 1);
}

TEST(UiButton, AClickNeedsTheUpOnTheSameButtonThatTookTheDown) {
  UiScene s;
  Button& a = s.button("A", {0, 0}, {100, 50});
  Button& b = s.button("B", {200, 0}, {100, 50});
  int a_clicks = 0, b_clicks = 0;
  a.add_listener([&] { ++a_clicks; });
  b.add_listener([&] { ++b_clicks; });

  struct Case {
    const char* what;
    glm::vec2 down, via, up;
    int a, b;
  };
  const Case cases[] = {
      {"down and up on A", {50, 25}, {55, 28}, {60, 30}, 1, 0},
      {"down on A, up on B", {50, 25}, {150, 25}, {250, 25}, 0, 0},
      {"down on A, up outside", {50, 25}, {50, 25}, {50, 400}, 0, 0},
      {"down outside, up on A", {50, 400}, {50, 300}, {50, 25}, 0, 0},
      {"down on B, up on A", {250, 25}, {250, 25}, {50, 25}, 0, 0},
      {"down on A, out and back, up on A", {50, 25}, {600, 600}, {50, 25}, 1, 0},
  };
  for (const Case& c : cases) {
    a_clicks = b_clicks = 0;
    s.mouse(c.down, +1);
    s.mouse(c.via);
    s.mouse(c.up, -1);
    EXPECT_EQ(a_clicks, c.a) << c.what;
    EXPECT_EQ(b_clicks, c.b) << c.what;
  }

  // A covered button is not clicked: the cover takes the pointer.
  a_clicks = 0;
  GameObject& cover = s.image("Cover", {0, 0}, {100, 50});
  s.mouse({50, 25}, +1);
  s.mouse({50, 25}, -1);
  EXPECT_EQ(a_clicks, 0);
  cover.set_active(false);
  s.mouse({50, 25}, +1);
  s.mouse({50, 25}, -1);
  EXPECT_EQ(a_clicks, 1);

  // Not interactable, or disabled: the press does nothing (and a disabled button lets the
  // pointer through to what is under it).
  a.interactable = false;
  s.mouse({50, 25}, +1);
  s.mouse({50, 25}, -1);
  a.interactable = true;
  a.set_enabled(false);
  s.mouse({50, 25}, +1);
  s.mouse({50, 25}, -1);
  EXPECT_EQ(a_clicks, 1);
}

TEST(UiButton, HoverAndPressStatesTintItsGraphic) {
  UiScene s;
  Button& b = s.button("B", {0, 0}, {100, 50});
  b.normal_color = {1, 1, 1, 1};
  b.highlighted_color = {0.9f, 0.9f, 0.9f, 1};
  b.pressed_color = {0.5f, 0.5f, 0.5f, 1};
  b.disabled_color = {0.4f, 0.4f, 0.4f, 0.5f};
  b.object().get_component<Image>()->color = {1, 0, 0, 1};
  auto drawn = [&] {
    std::vector<UiCommand> out;
    s.ui.build_commands(s.world, kScreen, out);
    return std::get<UiFillRect>(out.at(0)).color;
  };

  s.mouse({500, 500});
  EXPECT_EQ(b.state(), SelectState::Normal);
  EXPECT_EQ(drawn(), glm::vec4(1, 0, 0, 1));
  s.mouse({10, 10});
  EXPECT_EQ(b.state(), SelectState::Highlighted);
  EXPECT_EQ(drawn(), glm::vec4(0.9f, 0, 0, 1));
  s.mouse({10, 10}, +1);
  EXPECT_EQ(b.state(), SelectState::Pressed);
  EXPECT_EQ(drawn(), glm::vec4(0.5f, 0, 0, 1));
  s.mouse({500, 500});  // dragged off while held: no longer shown pressed
  EXPECT_EQ(b.state(), SelectState::Normal);
  s.mouse({10, 10});
  EXPECT_EQ(b.state(), SelectState::Pressed);
  s.mouse({10, 10}, -1);
  EXPECT_EQ(b.state(), SelectState::Highlighted);
  b.interactable = false;
  EXPECT_EQ(b.state(), SelectState::Disabled);
  EXPECT_EQ(drawn(), glm::vec4(0.4f, 0, 0, 0.5f));
}

TEST(UiPointer, LosingTheEventSystemOrLoadingASceneLetsGoWithoutAClick) {
  UiScene s;
  GameObject& pad = s.image("Pad", {0, 0}, {100, 100});
  auto& rec = pad.add_component<Recorder>();
  Button& b = pad.add_component<Button>();
  int clicks = 0;
  b.add_listener([&] { ++clicks; });

  s.touch(4, TouchPhase::Began, {50, 50});
  s.event_system->set_active(false);
  s.touch(4, TouchPhase::Ended, {50, 50});
  EXPECT_EQ(rec.kinds(), "du") << "the holder hears the up, so nothing stays held";
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(b.state(), SelectState::Normal);

  // An object kept across a load keeps working, and a press it held is let go.
  s.event_system->set_active(true);
  s.world.keep_across_loads(*s.canvas_object);
  s.world.keep_across_loads(*s.event_system);
  s.mouse({50, 50}, +1);
  WorldInternals::load_scene_now(s.world, "Next", [](World&) { return true; });
  EXPECT_EQ(rec.kinds(), "dudu");
  EXPECT_FALSE(s.ui.pointer_is_down(kMousePointerId));
  s.mouse({50, 50}, -1);
  EXPECT_EQ(clicks, 0);
  s.mouse({50, 50}, +1);
  s.mouse({50, 50}, -1);
  EXPECT_EQ(clicks, 1);
}

TEST(UiButton, HoverFollowsElementsThatComeGoOrMoveUnderAStillMouseAndIsOffWhileTheCursorIsLocked) {
  UiScene s;
  Button& b = s.button("B", {0, 0}, {100, 50});
  b.object().set_active(false);
  s.mouse({10, 10});
  EXPECT_FALSE(b.hovered());

  // Shown under the mouse, which does not move: it lights up on the next frame.
  b.object().set_active(true);
  s.mouse({10, 10});
  EXPECT_TRUE(b.hovered());

  // Moved away by code: seen within half a second, the mouse still not moving.
  b.object().get_component<RectTransform>()->anchored_position = {400, 400};
  for (int i = 0; i < 12; ++i) WorldInternals::begin_frame(s.world, 0.05f);
  s.mouse({10, 10});
  EXPECT_FALSE(b.hovered());
  s.mouse({410, 410});
  EXPECT_TRUE(b.hovered());

  // The cursor locked in play: nothing is hovered, even a button that turns up under it.
  CursorState& cursor = s.world.services().make<CursorState>();
  cursor.set_lock(CursorLock::Locked);
  s.mouse({410, 410});
  EXPECT_FALSE(b.hovered());
  Button& c = s.button("C", {600, 0}, {100, 50});
  s.mouse({610, 10});
  EXPECT_FALSE(c.hovered());
  cursor.set_lock(CursorLock::None);
  s.mouse({610, 10});
  EXPECT_TRUE(c.hovered());
}
