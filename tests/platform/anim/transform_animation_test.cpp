/*
 * Plays a keyed clip on a small scene built from JSON and checks the pose of the child it moves.
 * Each test takes its scene from lift_scene, fetches the TransformAnimation on the parent, lets
 * simulated seconds pass and reads the cage's local height. The clip climbs at an even 2 m per
 * second, so each expected height follows from the play time, whether that time is clamped,
 * wrapped, stopped or frozen.
 */
#include "platform/anim/transform_animation.h"

#include <gtest/gtest.h>

#include "anim_test_support.h"
#include "platform/level/registry.h"

using namespace ny;
using ny::test::AnimScene;

namespace {

// A lift: its cage rises 4 m in 2 s.
std::string lift_scene(bool loop, bool play_on_start) {
  // Track keys are [time, x, y, z]: y goes from 0 at 0 s to 4 at 2 s. The flags are spliced in as
  // bare JSON words, not as strings.
  return std::string(
             R"({"objects": [{"name": "Lift", "children": [{"name": "Cage"}], "components": [
      {"class": "TransformAnimation", "loop": )") +
         (loop ? "true" : "false") + R"(, "play_on_start": )" + (play_on_start ? "true" : "false") +
         R"(, "clip": {"tracks": [{"path": "Cage", "position": [[0, 0, 0, 0], [2, 0, 4, 0]]}]}}]}]})";
}

}  // namespace

TEST(TransformAnimation, AClampedClipPlaysOnceAndHoldsItsLastPose) {
  AnimScene s(lift_scene(false, true));
  ASSERT_TRUE(s.errors.empty()) << s.errors[0];
  auto& anim = s.obj("Lift").require_component<TransformAnimation>();
  GameObject& cage = s.obj("Lift/Cage");
  EXPECT_TRUE(anim.is_playing());
  s.seconds(1);
  EXPECT_NEAR(cage.transform().local_position().y, 2.0f, 0.01f);
  s.seconds(2);
  EXPECT_FALSE(anim.is_playing()) << "a clamped clip ends by itself";
  EXPECT_NEAR(cage.transform().local_position().y, 4.0f, 1e-5f);
}

TEST(TransformAnimation, ALoopingClipWrapsUntilStopped) {
  AnimScene s(lift_scene(true, true));
  auto& anim = s.obj("Lift").require_component<TransformAnimation>();
  GameObject& cage = s.obj("Lift/Cage");
  // 2.5 s of a 2 s loop is 0.5 s into the second pass, which at 2 m per second is 1 m up.
  s.seconds(2.5);
  EXPECT_TRUE(anim.is_playing());
  EXPECT_NEAR(cage.transform().local_position().y, 1.0f, 0.01f)
      << "half a metre... of the second pass";
  anim.stop();
  const float held = cage.transform().local_position().y;
  s.seconds(1);
  EXPECT_FALSE(anim.is_playing());
  EXPECT_EQ(cage.transform().local_position().y, held) << "stop holds the pose where it is";
}

TEST(TransformAnimation, WaitsForPlayAndFreezesWithTime) {
  AnimScene s(lift_scene(false, false));
  auto& anim = s.obj("Lift").require_component<TransformAnimation>();
  GameObject& cage = s.obj("Lift/Cage");
  s.seconds(1);
  EXPECT_FALSE(anim.is_playing());
  EXPECT_EQ(cage.transform().local_position().y, 0.0f);

  EXPECT_TRUE(call_operation(anim, "play")) << "buttons and scripts reach it by name";
  EXPECT_TRUE(anim.is_playing());
  s.seconds(0.5);
  // At time scale 0 the next 3 s of frames add no play time, so the cage stays at 0.5 s * 2 m/s =
  // 1 m.
  s.world.set_time_scale(0);
  s.seconds(3);
  EXPECT_NEAR(cage.transform().local_position().y, 1.0f, 0.01f);
  EXPECT_TRUE(anim.is_playing());
  s.world.set_time_scale(1);
  s.seconds(0.5);
  EXPECT_NEAR(cage.transform().local_position().y, 2.0f, 0.01f);
  // No frame runs before the next check, so play itself has to put the cage back on the first key.
  EXPECT_TRUE(call_operation(anim, "play"));
  EXPECT_EQ(cage.transform().local_position().y, 0.0f) << "play starts again from the start";
}
