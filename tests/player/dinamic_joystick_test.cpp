// The touch movement stick, driven by real touches through the user interface.
#include <gtest/gtest.h>

#include "yard_rig.h"

using namespace ny;
using namespace ny::player_test;

namespace {

constexpr glm::vec2 kDown{300, 400};  // on the left half, where the stick takes touches
constexpr float kQuarterWidth = 50;   // of the 200-unit background

glm::vec2 centre_of(const RectTransform& r) {
  const UiRect s = r.screen_rect();
  return {s.x + s.width / 2, s.y + s.height / 2};
}

}  // namespace

TEST(DinamicJoystick, ShowsUnderTheFingerAndGivesNothingUntilItMoves) {
  Yard y(true);
  y.frame();
  EXPECT_FLOAT_EQ(y.stick().HandleLimit, 0.5f) << "whatever the scene holds";
  EXPECT_FALSE(y.stick_background().object().active_self());
  y.touch(0, TouchPhase::Began, kDown);
  EXPECT_TRUE(y.stick_background().object().active_self());
  EXPECT_EQ(y.stick().JoyPosition, kDown);
  EXPECT_NEAR(centre_of(y.stick_background()).x, kDown.x, 1e-3f);
  EXPECT_NEAR(centre_of(y.stick_background()).y, kDown.y, 1e-3f);
  const glm::vec3 at = y.position();
  y.touch(0, TouchPhase::Stationary, kDown);
  y.frames(10);
  EXPECT_EQ(y.stick().input, glm::vec2(0.0f));
  EXPECT_LT(glm::length(y.position() - at), 0.01f) << "a finger held still moves nobody";
  y.expect_no_faults();
}

TEST(DinamicJoystick, IsProportionalWithinATwentiethOfItsWidthAndFullBeyond) {
  struct Case {
    glm::vec2 drag;  // screen pixels from the touch-down point (y grows downwards)
    glm::vec2 input;
  };
  const Case cases[] = {
      {{5, 0}, {0.5f, 0}},        // half of the 10 px radius
      {{0, -5}, {0, 0.5f}},       // up the screen is forward
      {{6, 8}, {0.6f, -0.8f}},    // exactly the radius: still proportional
      {{30, -40}, {0.6f, 0.8f}},  // beyond: the direction at length 1
      {{-300, 0}, {-1, 0}},      {{0.001f, 0}, {0.0001f, 0}},
  };
  Yard y(true);
  y.frame();
  y.touch(0, TouchPhase::Began, kDown);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drag.x << "," << c.drag.y);
    y.touch(0, TouchPhase::Moved, kDown + c.drag);
    EXPECT_NEAR(y.stick().Horizontal(), c.input.x, 1e-4f);
    EXPECT_NEAR(y.stick().Vertical(), c.input.y, 1e-4f);
    // The knob follows the finger, at most a quarter of the width from the centre.
    const glm::vec2 knob = y.stick_handle().anchored_position;
    EXPECT_NEAR(knob.x, c.input.x * kQuarterWidth, 1e-3f);
    EXPECT_NEAR(knob.y, -c.input.y * kQuarterWidth, 1e-3f);
    EXPECT_LE(glm::length(knob), kQuarterWidth + 1e-3f);
    EXPECT_EQ(y.stick().JoyPosition, kDown) << "the origin never drifts";
  }
  y.expect_no_faults();
}

TEST(DinamicJoystick, ASingleAxisStickZeroesTheOtherAndRegistersItsAxis) {
  struct Case {
    JoyStickDirection direction;
    glm::vec2 input;
    bool joy_x, joy_y;  // axes registered
  };
  const Case cases[] = {
      {JoyStickDirection::Horizontal, {0.6f, 0}, true, false},
      {JoyStickDirection::Vertical, {0, 0.8f}, false, true},
      {JoyStickDirection::Both, {0.6f, 0.8f}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.direction));
    Yard y(true);
    y.stick().JoystickDirection = c.direction;
    y.stick().horizontalAxisName = "JoyX";
    y.stick().verticalAxisName = "JoyY";
    y.frame();
    y.touch(0, TouchPhase::Began, kDown);
    EXPECT_FALSE(y.axes_registry.has_axis("JoyX"));
    y.touch(0, TouchPhase::Moved, kDown + glm::vec2(30, -40));
    EXPECT_NEAR(y.stick().Horizontal(), c.input.x, 1e-4f);
    EXPECT_NEAR(y.stick().Vertical(), c.input.y, 1e-4f);
    EXPECT_EQ(y.axes_registry.has_axis("JoyX"), c.joy_x);
    EXPECT_EQ(y.axes_registry.has_axis("JoyY"), c.joy_y);
    EXPECT_EQ(y.stick().m_HorizontalVirtualAxis.name, c.joy_x ? "JoyX" : "");
    EXPECT_EQ(y.stick().m_VerticalVirtualAxis.name, c.joy_y ? "JoyY" : "");
    // Registering again on the next drag changes nothing; the axis is never given a value.
    y.touch(0, TouchPhase::Moved, kDown + glm::vec2(31, -40));
    if (c.joy_x) {
      EXPECT_FLOAT_EQ(y.axes_registry.get_axis("JoyX"), 0);
    }
    y.expect_no_faults();
  }
}

TEST(DinamicJoystick, DraggingWalksAtFullSpeedWhateverTheDeflection) {
  for (const float pixels : {4.0f, 10.0f, 120.0f}) {
    SCOPED_TRACE(pixels);
    Yard y(true);
    y.settle();
    const float z = y.position().z;
    y.touch(0, TouchPhase::Began, kDown);
    y.touch(0, TouchPhase::Moved, kDown - glm::vec2(0, pixels));
    EXPECT_NEAR(y.ground_speed(), y.fpc().walkspeed, 0.05f);
    EXPECT_LT(y.position().z, z - 0.3f) << "pushing up walks forward";
    y.expect_no_faults();
  }
}

TEST(DinamicJoystick, LiftingTheFingerStopsTheStickAndAnySprint) {
  Yard y(true);
  y.settle();
  y.touch(0, TouchPhase::Began, kDown);
  y.touch(0, TouchPhase::Moved, kDown + glm::vec2(0, -60));
  // The sprint comes from the touch sprint control, not from the stick.
  ASSERT_TRUE(UiSystem::of(y.world).tap(y.world, "SprintButton"));
  y.frames(20);
  ASSERT_TRUE(y.fpc().run);
  EXPECT_NEAR(y.ground_speed(), y.fpc().sprintspeed, 0.1f);
  y.touch(0, TouchPhase::Ended, kDown + glm::vec2(0, -60));
  EXPECT_FALSE(y.fpc().run);
  EXPECT_TRUE(y.fpc().SprintRecovery);
  EXPECT_FLOAT_EQ(y.fpc().m_WalkSpeed, y.fpc().walkspeed);
  EXPECT_EQ(y.stick().input, glm::vec2(0.0f));
  EXPECT_EQ(y.stick_handle().anchored_position, glm::vec2(0.0f));
  EXPECT_FALSE(y.stick_background().object().active_self());
  y.frames(3);
  EXPECT_LT(y.ground_speed(), 0.01f);
  y.expect_no_faults();
}
