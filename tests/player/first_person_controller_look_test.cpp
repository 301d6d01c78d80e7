// Looking around: the touch look over the look panel, and the desktop mouse look the controller
// drives (with the game manager's pause switch, LockRotateView).
#include <gtest/gtest.h>

#include "yard_rig.h"

using namespace ny;
using namespace ny::player_test;

namespace {

constexpr glm::vec2 kOnPanel{900, 300};  // the right half, clear of the sprint button

// A touch yard whose look runs at `sensitivity` from the first frame.
void start_looking(Yard& y, float sensitivity) {
  y.sens_slider().set_value(sensitivity);
  y.frames(2);  // the slider's value is taken at the end of a frame, for the next
  ASSERT_FLOAT_EQ(y.look()._mouseSensivity, sensitivity);
}

}  // namespace

TEST(TouchLook, AHundredPixelsAtSensitivityTenTurnTenDegreesOneFrameLater) {
  Yard y(true);
  start_looking(y, 10);
  const float heading = heading_of(y.player().transform());
  y.touch(0, TouchPhase::Began, kOnPanel);
  EXPECT_TRUE(y.panel().isDragging);
  y.touch(0, TouchPhase::Moved, kOnPanel + glm::vec2(100, 0));
  EXPECT_NEAR(heading_of(y.player().transform()), heading, 1e-3f) << "not yet";
  y.touch(0, TouchPhase::Stationary, kOnPanel + glm::vec2(100, 0));
  EXPECT_NEAR(heading_of(y.player().transform()), heading + 10, 1e-3f)
      << "a finger right turns right";
  y.frames(5);
  EXPECT_NEAR(heading_of(y.player().transform()), heading + 10, 1e-3f) << "held still: no more";
  EXPECT_NEAR(pitch_of(y.holder().transform()), 0, 1e-3f);

  // Up the screen tilts the view up, at once.
  y.touch(0, TouchPhase::Moved, kOnPanel + glm::vec2(100, -100));
  EXPECT_NEAR(pitch_of(y.holder().transform()), 10, 1e-3f);
  EXPECT_NEAR(y.look()._RotatingX, -10, 1e-4f);
  y.touch(0, TouchPhase::Ended, kOnPanel + glm::vec2(100, -100));
  EXPECT_FALSE(y.panel().isDragging);
  EXPECT_EQ(y.panel()._rotateAngle, glm::vec3(0.0f));
  y.frames(5);
  EXPECT_NEAR(heading_of(y.player().transform()), heading + 10, 1e-3f);
  EXPECT_NEAR(pitch_of(y.holder().transform()), 10, 1e-3f);
  y.expect_no_faults();
}

TEST(TouchLook, TheTiltStopsAtItsLimits) {
  struct Case {
    float finger_dy;  // screen pixels, down positive
    float pitch;      // degrees above the horizon
  };
  const Case cases[] = {{-500, 30}, {500, -20}, {-200, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finger_dy);
    Yard y(true);
    y.look().TiltMin = 30;  // up to 30 degrees up
    y.look().TiltMax = 20;  // and 20 down
    start_looking(y, 10);
    y.touch(0, TouchPhase::Began, kOnPanel);
    y.touch(0, TouchPhase::Moved, kOnPanel + glm::vec2(0, c.finger_dy / 2));
    y.touch(0, TouchPhase::Moved, kOnPanel + glm::vec2(0, c.finger_dy));
    EXPECT_NEAR(pitch_of(y.holder().transform()), c.pitch, 1e-3f);
    y.expect_no_faults();
  }
}

TEST(TouchLook, ASensitivityOfZeroStopsTheLookForGood) {
  Yard y(true);
  start_looking(y, 10);
  const float heading = heading_of(y.player().transform());
  y.sens_slider().set_value(0);
  y.frames(2);
  EXPECT_FLOAT_EQ(y.look()._mouseSensivity, 0);
  y.sens_slider().set_value(30);
  y.touch(0, TouchPhase::Began, kOnPanel);
  y.touch(0, TouchPhase::Moved, kOnPanel + glm::vec2(200, -100));
  y.frames(3);
  EXPECT_FLOAT_EQ(y.look()._mouseSensivity, 0) << "the slider is not read either";
  EXPECT_NEAR(heading_of(y.player().transform()), heading, 1e-3f);
  EXPECT_NEAR(pitch_of(y.holder().transform()), 0, 1e-3f);
  y.expect_no_faults();
}

TEST(TouchLook, OnDesktopItIsOffFromTheStartAndTouchesNothing) {
  Yard y;
  y.frame();
  EXPECT_FALSE(y.look().enabled());
  const glm::quat body = y.player().transform().rotation();
  const glm::quat holder = y.holder().transform().local_rotation();
  y.touch(0, TouchPhase::Began, kOnPanel);
  y.touch(0, TouchPhase::Moved, kOnPanel + glm::vec2(200, -100));
  y.frames(3);
  EXPECT_EQ(y.player().transform().rotation(), body);
  EXPECT_EQ(y.holder().transform().local_rotation(), holder);
  y.expect_no_faults();
}

TEST(MouseLook, TheMouseTurnsTheBodyAndTiltsTheCameraUnlessTheViewIsLocked) {
  struct Case {
    bool lock_rotate_view;
    float heading, pitch;  // expected after 100 px right and 50 px up
  };
  // The game manager's 30 x 0.13: 3.9 degrees per mouse unit (a tenth of a pixel).
  for (const Case c : {Case{false, 39, 19.5f}, Case{true, 0, 0}}) {
    SCOPED_TRACE(c.lock_rotate_view);
    Yard y;
    y.frame();
    EXPECT_TRUE(y.cursor_state.locked()) << "desktop play locks the cursor";
    FirstPersonController& fpc = y.fpc();
    fpc.m_MouseLook.x_sensitivity = fpc.m_MouseLook.y_sensitivity = 30 * 0.13f;
    fpc.LockRotateView = c.lock_rotate_view;
    y.frame([](Input& i) { i.on_mouse_motion(0, 0, 100, -50); });
    EXPECT_NEAR(heading_of(y.player().transform()), c.heading, 1e-3f);
    EXPECT_NEAR(pitch_of(y.camera().transform()), c.pitch, 1e-3f);
    y.expect_no_faults();
  }
}

TEST(MouseLook, TouchControlsLockTheViewAndLeaveTheCursorAlone) {
  Yard y(true);
  y.frame();
  EXPECT_TRUE(y.fpc().LockRotateView);
  y.frame([](Input& i) { i.on_mouse_motion(0, 0, 100, -50); });
  y.frames(5);
  EXPECT_FALSE(y.cursor_state.locked());
  EXPECT_TRUE(y.cursor_state.visible());
  EXPECT_NEAR(heading_of(y.player().transform()), 0, 1e-3f);
  y.expect_no_faults();
}
