// The sprint bar: how a sprint starts and ends, how the bar drains, refills and shows, the
// webbed state, and the speeds each state gives.
#include <gtest/gtest.h>

#include "yard_rig.h"

using namespace ny;
using namespace ny::player_test;

namespace {

bool bar_shown(Yard& y) { return y.bar().active_self(); }

}  // namespace

TEST(Sprint, AFullBarLastsFiveSecondsThenRefillsInAboutThreePointThreeSeconds) {
  Yard y;
  y.settle();
  y.hold(Key::W);
  EXPECT_NEAR(y.ground_speed(), y.fpc().walkspeed, 0.05f);
  EXPECT_FALSE(bar_shown(y)) << "an idle bar is hidden";

  y.press(Key::LeftShift);  // down and up again: a press, not a hold
  ASSERT_TRUE(y.fpc().run);
  float lowest = 100;
  const int sprint_frames = y.frames_until(
      [&] {
        lowest = std::min(lowest, y.fpc().SprintBar);
        if (y.fpc().run) {
          EXPECT_TRUE(bar_shown(y));
          EXPECT_TRUE(y.animator().get_bool("SprintGun"));
        }
        return !y.fpc().run;
      },
      400);
  // 100 at 20 per second, from the frame after the press.
  EXPECT_NEAR(float(sprint_frames) * kFrame, 5.0f, 2 * kFrame);
  EXPECT_LE(lowest, 0.0f) << "it runs out at or just below 0";
  EXPECT_GT(lowest, -20.0f * kFrame - 1e-3f);
  EXPECT_TRUE(y.fpc().SprintRecovery);

  y.frame();
  EXPECT_FALSE(y.animator().get_bool("SprintGun"));
  EXPECT_NEAR(y.ground_speed(), y.fpc().walkspeed, 0.05f) << "back to walking";
  const float start = y.fpc().SprintBar;
  EXPECT_LT(start, 100);
  const int refill_frames = y.frames_until(
      [&] {
        EXPECT_TRUE(bar_shown(y)) << "the bar stays on screen while it refills";
        return !y.fpc().SprintRecovery;
      },
      400);
  // Counted from 11 frames after it ran out: the refill needed about 100 / 30 s in all.
  EXPECT_NEAR(float(refill_frames + 11) * kFrame, 100.0f / 30.0f, 2 * kFrame);
  EXPECT_FLOAT_EQ(y.fpc().SprintBar, 100);
  y.frame();
  EXPECT_FALSE(bar_shown(y)) << "idle again: the bar hides";
  EXPECT_FLOAT_EQ(y.bar().require_component<Scrollbar>().size(), 1.0f);
  y.expect_no_faults();
}

TEST(Sprint, SprintingMovesAtSprintSpeedAndTheBarShowsWhatIsLeft) {
  Yard y;
  y.settle();
  y.hold(Key::W);
  y.frames(5);
  y.press(Key::LeftShift);
  y.frames(2);  // Sprint sets the walking speed; the frame after raises it
  EXPECT_NEAR(y.ground_speed(25), y.fpc().sprintspeed, 0.1f);
  // 27 frames of sprint at 20 a second: the bar the player sees has lost between 25 and 28
  // frames' worth (the drain runs on physics steps, which need not line up with frames).
  const float shown = y.bar().require_component<Scrollbar>().size();
  EXPECT_LE(shown, (100 - 20 * 25 * kFrame) / 100);
  EXPECT_GE(shown, (100 - 20 * 28 * kFrame) / 100);
  y.expect_no_faults();
}

TEST(Sprint, StandingStillOrPressingOnlyShiftEndsItAtTheNextPhysicsStep) {
  Yard y;
  y.fpc().m_WalkSpeed = y.fpc().m_RunSpeed = 9;
  y.frame();
  EXPECT_FLOAT_EQ(y.fpc().m_WalkSpeed, y.fpc().walkspeed)
      << "the player starts standing: the first step's stop replaces the scene's speeds";
  EXPECT_FLOAT_EQ(y.fpc().m_RunSpeed, y.fpc().walkspeed);
  y.settle();

  // Started while standing: the next physics step sees no movement.
  y.press(Key::LeftShift);
  EXPECT_TRUE(y.fpc().run);
  y.frame();
  EXPECT_FALSE(y.fpc().run);
  EXPECT_FLOAT_EQ(y.fpc().SprintBar, 100);
  EXPECT_TRUE(y.bar().active_self())
      << "standing refills a full bar every step, which keeps it as the scene left it";

  // Started while walking, ended by letting go of W.
  y.hold(Key::W);
  y.frames(30);  // long enough for the refill to finish
  y.press(Key::LeftShift);
  y.frames(20);
  ASSERT_TRUE(y.fpc().run) << "walking keeps the sprint going";
  y.release(Key::W);
  // The axis eases back to 0 over a few frames; the sprint ends once the body stands.
  const int n = y.frames_until([&] { return !y.fpc().run; }, 60);
  EXPECT_LE(n, 25);
  EXPECT_FALSE(y.animator().get_bool("GoGunAnim"));
  y.expect_no_faults();
}

TEST(Sprint, HoldingShiftNeitherStartsNorEndsASprintButKicksTheView) {
  Yard y;
  y.settle();
  const float rest_fov = y.camera().field_of_view;
  y.hold(Key::W);
  y.frames(5);
  // Held from the frame it goes down: that frame's press starts a sprint...
  y.hold(Key::LeftShift);
  EXPECT_TRUE(y.fpc().run);
  EXPECT_FALSE(y.fpc().m_IsWalking);
  y.run_for(1.5);
  EXPECT_NEAR(y.camera().field_of_view, rest_fov + y.fpc().m_FovKick.kick_degrees, 1e-3f);
  // ... and releasing it does not end it; the view narrows back.
  y.release(Key::LeftShift);
  EXPECT_TRUE(y.fpc().run);
  EXPECT_TRUE(y.fpc().m_IsWalking);
  y.run_for(1.5);
  EXPECT_TRUE(y.fpc().run);
  EXPECT_NEAR(y.camera().field_of_view, rest_fov, 1e-3f);
  y.expect_no_faults();
}

TEST(Sprint, WhileWebbedTheBarRefillsAndSprintRequestsAreIgnored) {
  Yard y;
  y.settle();
  y.hold(Key::W);
  y.frames(5);
  y.press(Key::LeftShift);
  y.run_for(1.0);
  ASSERT_TRUE(y.fpc().run);
  const float drained = y.fpc().SprintBar;

  // The web catches the player mid-sprint and sets the speeds itself.
  FirstPersonController& fpc = y.fpc();
  fpc.Webbed = true;
  fpc.m_WalkSpeed = fpc.m_RunSpeed = 1;
  y.frames(10);
  EXPECT_NEAR(fpc.SprintBar, drained + 30 * 10 * kFrame, 1e-3f) << "refills, run or not";
  EXPECT_TRUE(fpc.run);
  EXPECT_FLOAT_EQ(fpc.m_WalkSpeed, 1) << "the web's speed stands";
  EXPECT_NEAR(y.ground_speed(), 1.0f, 0.05f);

  // Released, the sprint that was under way drains again at sprint speed.
  fpc.Webbed = false;
  const float before = fpc.SprintBar;
  y.frames(10);
  EXPECT_NEAR(fpc.SprintBar, before - 20 * 10 * kFrame, 1e-3f);
  EXPECT_FLOAT_EQ(fpc.m_WalkSpeed, fpc.sprintspeed);
  y.expect_no_faults();
}

TEST(Sprint, AWebbedPlayerCannotStartOneAndAFullBarHides) {
  Yard y;
  y.settle();
  FirstPersonController& fpc = y.fpc();
  fpc.Webbed = true;
  fpc.SprintBar = 40;
  fpc.SprintRecovery = true;
  y.bar().set_active(true);
  y.hold(Key::W);
  y.press(Key::LeftShift);
  EXPECT_FALSE(fpc.run);
  call_operation(fpc, "Sprint");  // the touch sprint control
  EXPECT_FALSE(fpc.run);
  y.frame();
  EXPECT_FALSE(fpc.run);
  // 60 more at 30 per second.
  const int n = y.frames_until([&] { return fpc.SprintBar >= 100; }, 200);
  EXPECT_NEAR(float(n + 3) * kFrame, 2.0f, 2 * kFrame);
  EXPECT_FALSE(bar_shown(y));
  EXPECT_FALSE(fpc.SprintRecovery);
  y.expect_no_faults();
}

TEST(Sprint, ABarTheSceneLeavesHiddenIsStillFoundAndShown) {
  Yard y;
  y.bar().set_active(false);  // its idle look, as a designer may save it
  y.settle();
  y.hold(Key::W);
  y.press(Key::LeftShift);
  y.frame();
  EXPECT_TRUE(y.bar().active_self());
  EXPECT_LT(y.bar().require_component<Scrollbar>().size(), 1.0f);
  y.expect_no_faults();
}
