#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "ui_test_support.h"

using namespace ny;
using namespace ny::ui_test;

TEST(UiTap, PressesTheNamedButtonThroughTheSameHitTestAsRealInput) {
  UiScene s;
  Button& start = s.button("StartButton", {100, 100}, {200, 60});
  int clicks = 0;
  start.add_listener([&] { ++clicks; });
  // The label on the button is part of it.
  GameObject& label = s.rect("Label", {0, 0}, {200, 60}, &start.object());
  label.add_component<Text>().raycast_target = true;

  LogCapture log;
  EXPECT_TRUE(s.ui.tap(s.world, "StartButton"));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(s.ui.pointer_is_down(kTapPointerId));

  // Covered by a panel shown over it: not clicked, and the log says what is on top.
  GameObject& popup = s.image("Popup", {0, 0}, {640, 360});
  EXPECT_FALSE(s.ui.tap(s.world, "StartButton"));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(log.count(LogLevel::Error, "tap StartButton: \"Canvas/Popup\" is on top"), 1);

  // Hidden again: the button is reachable.
  popup.set_active(false);
  EXPECT_TRUE(s.ui.tap(s.world, "StartButton"));
  EXPECT_EQ(clicks, 2);

  // Gone from view, or never there.
  start.object().set_active(false);
  EXPECT_FALSE(s.ui.tap(s.world, "StartButton"));
  EXPECT_FALSE(s.ui.tap(s.world, "Nothing"));
  EXPECT_EQ(log.count(LogLevel::Error, "no active UI object named \"StartButton\""), 1);
  EXPECT_EQ(log.count(LogLevel::Error, "no active UI object named \"Nothing\""), 1);
  EXPECT_EQ(clicks, 2);

  // A scene object of that name that is not UI is not a tap target either.
  s.world.create_object("Crate");
  EXPECT_FALSE(s.ui.tap(s.world, "Crate"));

  // Without an event system the UI takes no input, taps included.
  start.object().set_active(true);
  s.event_system->set_active(false);
  EXPECT_FALSE(s.ui.tap(s.world, "StartButton"));
  EXPECT_EQ(log.count(LogLevel::Error, "no active EventSystem"), 1);
  EXPECT_EQ(clicks, 2);
}

TEST(UiTap, ATapGivesPointerHandlersADownAndAnUpAtTheCentre) {
  UiScene s;
  GameObject& pad = s.image("Pad", {200, 100}, {100, 50});
  auto& rec = pad.add_component<Recorder>();
  ASSERT_TRUE(s.ui.tap(s.world, "Pad"));
  ASSERT_EQ(rec.kinds(), "du");
  EXPECT_EQ(rec.events[0].position, glm::vec2(250, 125));
  EXPECT_EQ(rec.events[0].pointer, kTapPointerId);

  // A tap does not disturb a finger that is already down elsewhere.
  auto& other = s.image("Other", {600, 100}, {100, 100}).add_component<Recorder>();
  s.touch(1, TouchPhase::Began, {650, 150});
  ASSERT_TRUE(s.ui.tap(s.world, "Pad"));
  s.touch(1, TouchPhase::Ended, {650, 150});
  EXPECT_EQ(other.kinds(), "du");
  EXPECT_EQ(rec.kinds(), "dudu");
}
