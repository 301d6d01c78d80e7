// The player's bindings: an action answers to its new control and no longer to its old one, a
// control taken from another action swaps the two, and what is stored reads back.
#include "platform/input/bindings.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/level/bindings_reader.h"

namespace ny {
namespace {

// One frame with `physical` pressed: what the game's own keys read.
struct Pressed {
  bool action, flashlight, fire;
};
Pressed press(Input& in, const Bindings& b, Control physical) {
  b.apply(in);
  in.begin_frame();
  if (physical.mouse)
    in.on_mouse_button(static_cast<MouseButton>(physical.code), true);
  else
    in.on_key(static_cast<Key>(physical.code), true);
  Pressed p{in.key_down(Key::E), in.key_down(Key::F), in.mouse_button_down(MouseButton::Left)};
  in.begin_frame();
  if (physical.mouse)
    in.on_mouse_button(static_cast<MouseButton>(physical.code), false);
  else
    in.on_key(static_cast<Key>(physical.code), false);
  return p;
}

TEST(Bindings, AReboundActionAnswersToItsNewControlAndNoLongerToItsOldOne) {
  Input in;
  Bindings b;
  EXPECT_TRUE(press(in, b, Control::of(Key::E)).action);

  ASSERT_TRUE(b.bind("action", Control::of(Key::R)));
  EXPECT_TRUE(press(in, b, Control::of(Key::R)).action);
  EXPECT_FALSE(press(in, b, Control::of(Key::E)).action) << "the old key is freed";

  // Fire on a key, and the left button freed for it (the user interface reads the raw button).
  ASSERT_TRUE(b.bind("fire", Control::of(Key::Space)));
  EXPECT_TRUE(press(in, b, Control::of(Key::Space)).fire);
  EXPECT_FALSE(press(in, b, Control::of(MouseButton::Left)).fire);
  in.begin_frame();
  in.on_mouse_button(MouseButton::Left, true);
  EXPECT_TRUE(in.raw_mouse_button_down(MouseButton::Left));

  b.reset();
  EXPECT_TRUE(b.is_default());
  EXPECT_TRUE(press(in, b, Control::of(Key::E)).action);
  EXPECT_FALSE(b.bind("jump", Control::of(Key::J)));
}

TEST(Bindings, TakingAnotherActionsControlSwapsTheTwo) {
  Input in;
  Bindings b;
  std::string swapped;
  ASSERT_TRUE(b.bind("action", Control::of(Key::F), &swapped));
  EXPECT_EQ(swapped, "flashlight");
  EXPECT_EQ(b.bound("action"), Control::of(Key::F));
  EXPECT_EQ(b.bound("flashlight"), Control::of(Key::E));
  const Pressed on_f = press(in, b, Control::of(Key::F));
  EXPECT_TRUE(on_f.action);
  EXPECT_FALSE(on_f.flashlight);
  const Pressed on_e = press(in, b, Control::of(Key::E));
  EXPECT_TRUE(on_e.flashlight);
  EXPECT_FALSE(on_e.action);
  // Back onto its own control: nothing swaps, nothing else moves.
  ASSERT_TRUE(b.bind("action", Control::of(Key::F), &swapped));
  EXPECT_TRUE(swapped.empty());
}

TEST(Bindings, WhatIsStoredReadsBackAndNamesReadBothWays) {
  Bindings b;
  b.bind("sprint", Control::of(Key::LeftCtrl));
  b.bind("fire", Control::of(MouseButton::Right));
  const nlohmann::json j = bindings_to_json(b);
  EXPECT_EQ(j, (nlohmann::json{{"sprint", "LeftCtrl"}, {"fire", "MouseRight"}}));
  Bindings c;
  std::vector<std::string> problems;
  bindings_from_json(c, j, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(c.bound("sprint"), Control::of(Key::LeftCtrl));
  EXPECT_EQ(c.bound("fire"), Control::of(MouseButton::Right));
  // Two actions on one key in a file: the later one keeps it, and it is said.
  bindings_from_json(c, nlohmann::json{{"action", "G"}, {"upgrade", "G"}}, problems);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(c.bound("action"), c.bound("upgrade"));
  for (const char* name : {"e", "MouseLeft", "mouseleft", "LeftShift", "F3"})
    EXPECT_TRUE(control_from_name(name)) << name;
  EXPECT_FALSE(control_from_name("Mouse"));
  EXPECT_FALSE(control_from_name(""));
}

}  // namespace
}  // namespace ny
