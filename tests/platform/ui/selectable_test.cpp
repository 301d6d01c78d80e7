/*
 * Exercises sliders, scrollbars and buttons, both through their own methods and through simulated
 * mouse input. A change or click goes to code listeners and to bindings, which name an object, a
 * component class and an operation as strings and are looked up when the control fires. The slider
 * tests share SliderScene, whose heard list records the notifications, so a test can check how
 * often a change was announced as well as the final value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/level/registry.h"
#include "platform/ui/scrollbar.h"
#include "platform/ui/slider.h"
#include "ui_test_support.h"

using namespace ny;
using namespace ny::ui_test;

namespace {

class UiCounter : public Component {
  NY_COMPONENT(UiCounter)
 public:
  int bumps = 0;
  void Bump() { ++bumps; }
  void Fail() { raise_missing("missing component Nothing on 'Target'"); }
};

}  // namespace

// Bindings find operations by these strings, not by the C++ names, so they must match the ones
// used in on_click and on_value_changed below.
NY_REGISTER_COMPONENT(UiCounter) { c.op("Bump", &UiCounter::Bump).op("Fail", &UiCounter::Fail); }

namespace {

// A horizontal slider 200 x 20 at (100, 100): background, fill area with fill, handle area with
// a 20 x 20 handle.
struct SliderScene : UiScene {
  Slider* slider = nullptr;
  RectTransform* fill = nullptr;
  RectTransform* handle = nullptr;
  std::vector<float> heard;

  explicit SliderScene(SliderDirection dir = SliderDirection::LeftToRight,
                       glm::vec2 size = {200, 20}) {
    GameObject& root = image("Slider", {100, 100}, size);
    // Makes a child whose rect equals its parent's: anchors at opposite corners and no size delta.
    // The handle area therefore spans the full slider, x 100 to 300 by default, which is 20 pixels
    // per unit of value.
    auto stretch = [&](const std::string& name, GameObject& parent) -> GameObject& {
      GameObject& o = world.create_object(name, &parent);
      auto& rt = o.add_component<RectTransform>();
      rt.anchor_min = {0, 0};
      rt.anchor_max = {1, 1};
      rt.size_delta = {0, 0};
      return o;
    };
    GameObject& fill_area = stretch("Fill Area", root);
    GameObject& fill_obj = stretch("Fill", fill_area);
    fill_obj.add_component<Image>();
    GameObject& handle_area = stretch("Handle Slide Area", root);
    GameObject& handle_obj = world.create_object("Handle", &handle_area);
    auto& hrt = handle_obj.add_component<RectTransform>();
    hrt.size_delta = {20, 20};
    handle_obj.add_component<Image>();
    slider = &root.add_component<Slider>();
    slider->direction = dir;
    slider->min_value = 0;
    slider->max_value = 10;
    slider->fill_rect = fill_obj.get_component<RectTransform>();
    slider->handle_rect = &hrt;
    fill = fill_obj.get_component<RectTransform>();
    handle = &hrt;
    // The range, direction and rects above are written straight into fields, so the fill and
    // handle are placed here, once the last of them is set.
    slider->update_visuals();
    // The listener captures this, so a SliderScene must stay where it was constructed and not be
    // copied or moved.
    slider->add_listener([this](float v) { heard.push_back(v); });
  }
};

}  // namespace

TEST(UiSlider, SetValueClampsRoundsAndNotifiesOnlyOnAChange) {
  SliderScene s;
  struct Case {
    bool whole;
    float set;
    float expected;
  };
  // Every row starts from 5. Whole 4.6 rounds to 5, which is no change and so no notification; NaN
  // is ignored and leaves 5 in place; whole 10.7 must end at 10, not at the rounded 11.
  const Case cases[] = {
      {false, 12.f, 10.f},
      {false, -3.f, 0.f},
      {false, 4.4f, 4.4f},
      {true, 4.4f, 4.f},
      {true, 4.6f, 5.f},
      {true, 10.7f, 10.f},
      {false, std::numeric_limits<float>::quiet_NaN(), 5.f},
  };
  for (const Case& c : cases) {
    s.slider->whole_numbers = c.whole;
    // A silent reset, with heard cleared after it, so the count below comes from set_value alone.
    s.slider->set_value_without_notify(5.f);
    s.heard.clear();
    s.slider->set_value(c.set);
    EXPECT_FLOAT_EQ(s.slider->value(), c.expected) << c.set << (c.whole ? " whole" : "");
    EXPECT_EQ(s.heard.size(), c.expected != 5.f ? 1u : 0u) << c.set;
  }

  s.slider->whole_numbers = false;
  s.slider->set_value(2.5f);
  EXPECT_FLOAT_EQ(s.slider->normalized_value(), 0.25f);
  EXPECT_FLOAT_EQ(s.fill->anchor_max.x, 0.25f) << "the fill reaches the value";
  EXPECT_FLOAT_EQ(s.fill->anchor_min.x, 0.f);
  EXPECT_FLOAT_EQ(s.handle->anchor_min.x, 0.25f);
  EXPECT_FLOAT_EQ(s.handle->anchor_max.x, 0.25f);

  // Narrowing the range moves the value into it and tells the listeners.
  s.heard.clear();
  s.slider->set_max_value(2.f);
  EXPECT_FLOAT_EQ(s.slider->value(), 2.f);
  EXPECT_EQ(s.heard, std::vector<float>{2.f});
}

TEST(UiSlider, DraggingSetsTheValueFromThePointerAlongTheHandleArea) {
  SliderScene s;
  s.mouse({150, 110}, +1);  // a quarter of the way along: the handle jumps there
  EXPECT_FLOAT_EQ(s.slider->value(), 2.5f);
  EXPECT_TRUE(s.slider->dragging());
  s.mouse({250, 300});  // off the slider vertically: only the place along it counts
  EXPECT_FLOAT_EQ(s.slider->value(), 7.5f);
  s.mouse({900, 110});
  EXPECT_FLOAT_EQ(s.slider->value(), 10.f);
  s.mouse({0, 110});
  EXPECT_FLOAT_EQ(s.slider->value(), 0.f);
  s.mouse({0, 110}, -1);
  EXPECT_FALSE(s.slider->dragging());
  EXPECT_EQ(s.heard, (std::vector<float>{2.5f, 7.5f, 10.f, 0.f}));

  // Grabbing the handle off its centre does not make it jump.
  s.slider->set_value(5.f);
  s.heard.clear();
  // The press is 5 to the right of the handle's centre at 200, and that offset is kept for the
  // drag: 255 - 5 = 250 gives 7.5. Without it the press would give 5.25 and the drag 7.75.
  s.mouse({205, 110}, +1);  // the handle spans 190..210
  EXPECT_FLOAT_EQ(s.slider->value(), 5.f);
  s.mouse({255, 110});
  EXPECT_NEAR(s.slider->value(), 7.5f, 1e-4f);
  s.mouse({255, 110}, -1);

  // Whole numbers.
  s.slider->whole_numbers = true;
  s.mouse({163, 110}, +1);
  EXPECT_FLOAT_EQ(s.slider->value(), 3.f);
  s.mouse({163, 110}, -1);

  // Not interactable: the pointer changes nothing.
  s.slider->interactable = false;
  s.mouse({290, 110}, +1);
  s.mouse({290, 110}, -1);
  EXPECT_FLOAT_EQ(s.slider->value(), 3.f);
}

TEST(UiSlider, EachDirectionPutsTheMinimumAtItsOwnEnd) {
  struct Case {
    SliderDirection dir;
    glm::vec2 size;
    glm::vec2 press;  // a quarter of the way from the left or top edge
    float expected;
  };
  const Case cases[] = {
      {SliderDirection::LeftToRight, {200, 20}, {150, 110}, 2.5f},
      {SliderDirection::RightToLeft, {200, 20}, {150, 110}, 7.5f},
      {SliderDirection::TopToBottom, {20, 200}, {110, 150}, 2.5f},
      {SliderDirection::BottomToTop, {20, 200}, {110, 150}, 7.5f},
  };
  for (const Case& c : cases) {
    SliderScene s(c.dir, c.size);
    s.mouse(c.press, +1);
    s.mouse(c.press, -1);
    EXPECT_FLOAT_EQ(s.slider->value(), c.expected) << static_cast<int>(c.dir);
    // The fill covers the minimum end up to the value.
    const int axis =
        (c.dir == SliderDirection::TopToBottom || c.dir == SliderDirection::BottomToTop);
    const bool reversed =
        c.dir == SliderDirection::RightToLeft || c.dir == SliderDirection::BottomToTop;
    // The press puts the handle at 0.25 in all four directions. Reversed, the minimum is at anchor
    // 1 and the value is 7.5, so the fill runs from 0.25 to 1; otherwise it runs from 0 to 0.25.
    // axis is a bool turned into 0 for x or 1 for y.
    EXPECT_FLOAT_EQ(s.fill->anchor_min[axis], reversed ? 0.25f : 0.f);
    EXPECT_FLOAT_EQ(s.fill->anchor_max[axis], reversed ? 1.f : 0.25f);
  }
}

TEST(UiScrollbar, SizeAndValueStayInZeroToOneAndTheHandleFollowsADrag) {
  UiScene s;
  GameObject& bar = s.image("Bar", {0, 300}, {400, 20});
  GameObject& area = s.world.create_object("Sliding Area", &bar);
  auto& art = area.add_component<RectTransform>();
  art.anchor_min = {0, 0};
  art.anchor_max = {1, 1};
  art.size_delta = {0, 0};
  GameObject& handle = s.world.create_object("Handle", &area);
  auto& hrt = handle.add_component<RectTransform>();
  hrt.size_delta = {0, 0};
  handle.add_component<Image>();
  auto& sb = bar.add_component<Scrollbar>();
  sb.handle_rect = &hrt;
  std::vector<float> heard;
  sb.add_listener([&](float v) { heard.push_back(v); });

  sb.set_size(2.f);
  EXPECT_FLOAT_EQ(sb.size(), 1.f);
  sb.set_size(-1.f);
  EXPECT_FLOAT_EQ(sb.size(), 0.f);
  sb.set_size(0.25f);
  sb.set_value(1.5f);
  EXPECT_FLOAT_EQ(sb.value(), 1.f);
  sb.set_value(-0.5f);
  EXPECT_FLOAT_EQ(sb.value(), 0.f);
  sb.set_value(0.5f);
  // The handle takes 0.25 of the bar and the value moves its start over the remaining 0.75: 0.5 *
  // 0.75 = 0.375, and the end is 0.375 + 0.25 = 0.625.
  EXPECT_FLOAT_EQ(hrt.anchor_min.x, 0.375f);
  EXPECT_FLOAT_EQ(hrt.anchor_max.x, 0.625f);
  // Five steps give the stops 0, 0.25, 0.5, 0.75 and 1, so 0.3 snaps to 0.25. Zero steps turns
  // snapping off again, which the drag below needs to reach 0.667.
  sb.number_of_steps = 5;
  sb.set_value(0.3f);
  EXPECT_FLOAT_EQ(sb.value(), 0.25f);
  sb.number_of_steps = 0;

  sb.set_value(0.f);
  heard.clear();
  s.mouse({50, 310}, +1);  // the handle's centre (0..100): no jump
  EXPECT_FLOAT_EQ(sb.value(), 0.f);
  s.mouse({250, 310});  // the centre follows: 250 of 400 -> start 0.5 of the free 0.75
  EXPECT_NEAR(sb.value(), 0.5f / 0.75f, 1e-5f);
  s.mouse({900, 310});
  EXPECT_FLOAT_EQ(sb.value(), 1.f);
  s.mouse({900, 310}, -1);
  EXPECT_EQ(heard.size(), 2u);

  // A handle as long as the bar has nowhere to go.
  sb.set_size(1.f);
  // The free length is 1 - 1 = 0 here, so a pointer position cannot be turned into a value and the
  // old one has to stay.
  s.mouse({10, 310}, +1);
  s.mouse({10, 310}, -1);
  EXPECT_FLOAT_EQ(sb.value(), 1.f);
}

TEST(UiBindings, ClicksRunBoundOperationsAndAMissingTargetSkipsOnlyItself) {
  UiScene s;
  auto& t1 = s.world.create_object("Target1").add_component<UiCounter>();
  auto& t2 = s.world.create_object("Holder").add_component<UiCounter>();
  GameObject& deep = s.world.create_object("Deep", &t2.object());
  auto& t3 = deep.add_component<UiCounter>();
  s.world.create_object("Bare");
  Button& b = s.button("Start", {0, 0}, {100, 50});
  // Ghost has no object, Bare has no component and Fail raises; with the failing listener that
  // makes the four errors counted below. Entries after a fault still run, and the slash in
  // Holder/Deep leads to a child object.
  b.on_click = {{"Target1", "UiCounter", "Bump"},     {"Ghost", "UiCounter", "Bump"},
                {"Holder/Deep", "UiCounter", "Bump"}, {"Bare", "UiCounter", "Bump"},
                {"Target1", "UiCounter", "Fail"},     {"Holder", "UiCounter", "Bump"}};
  int listened = 0;
  b.add_listener([&] { raise_missing("missing component Gone on 'Start'"); });
  b.add_listener([&] { ++listened; });

  LogCapture log;
  EXPECT_TRUE(b.click());
  EXPECT_EQ(t1.bumps, 1);
  EXPECT_EQ(t2.bumps, 1);
  EXPECT_EQ(t3.bumps, 1);
  EXPECT_EQ(listened, 1) << "a failing listener does not stop the next";
  EXPECT_EQ(log.count(LogLevel::Error, "\"Ghost\" not found"), 1);
  EXPECT_EQ(log.count(LogLevel::Error, "\"Bare\" has no UiCounter"), 1);
  EXPECT_EQ(log.count(LogLevel::Error, "Gone"), 1);
  EXPECT_EQ(log.lines(LogLevel::Error).size(), 4u) << "one line per fault";

  // The same through the pointer.
  s.mouse({10, 10}, +1);
  s.mouse({10, 10}, -1);
  EXPECT_EQ(t1.bumps, 2);

  // A slider's changes run its bindings too.
  SliderScene ss;
  // SliderScene has a world of its own, so the binding's target is created there and not in the
  // first scene.
  auto& counter = ss.world.create_object("GameManager").add_component<UiCounter>();
  ss.slider->on_value_changed = {{"GameManager", "UiCounter", "Bump"}};
  ss.slider->set_value(3.f);
  ss.slider->set_value(3.f);
  EXPECT_EQ(counter.bumps, 1);
}

TEST(UiButton, ListenersCanBeRemovedByTheirIdEvenWhileAClickRuns) {
  UiScene s;
  Button& b = s.button("B", {0, 0}, {10, 10});
  std::string order;
  const auto first = b.add_listener([&] { order += "1"; });
  Button::ListenerId self = 0;
  // self is captured by reference because the id exists only once add_listener returns; a copy
  // would hold 0. Removing a listener during the click must not cost the third one its turn.
  self = b.add_listener([&] {
    order += "2";
    b.remove_listener(self);  // a one-shot listener
  });
  b.add_listener([&] { order += "3"; });
  b.click();
  EXPECT_EQ(order, "123");
  order.clear();
  b.click();
  EXPECT_EQ(order, "13");
  EXPECT_TRUE(b.remove_listener(first));
  EXPECT_FALSE(b.remove_listener(first));
  order.clear();
  b.click();
  EXPECT_EQ(order, "3");

  b.object().set_active(false);
  order.clear();
  EXPECT_FALSE(b.click()) << "a button on an inactive object does nothing";
  EXPECT_EQ(order, "");
}
