/*
 * Checks the clip arithmetic directly, with no scene or frames: sampling keys at a time, mapping
 * play time onto the clip, and measuring its length. Most tests walk a table of times and expected
 * values, and print the time of a case that fails.
 */
#include "platform/anim/transform_clip.h"

#include <gtest/gtest.h>

#include "anim_test_support.h"
#include "platform/core/transform.h"

using namespace ny;
using ny::test::angle_between;

TEST(TransformClip, VectorKeysInterpolateLinearlyAndHoldTheirEnds) {
  // The first key sits at 0.5 s, so earlier times have a pose to hold as well as later ones. At
  // 2.0 s, halfway between the last two keys, y is (-4 + 0) / 2 = -2.
  const std::vector<VecKey> keys = {{0.5f, {0, 0, 0}}, {1.5f, {2, -4, 8}}, {2.5f, {2, 0, 8}}};
  struct Case {
    float time;
    glm::vec3 expected;
  };
  const Case cases[] = {
      {-1.0f, {0, 0, 0}}, {0.0f, {0, 0, 0}},  {0.5f, {0, 0, 0}}, {1.0f, {1, -2, 4}},
      {1.5f, {2, -4, 8}}, {2.0f, {2, -2, 8}}, {2.5f, {2, 0, 8}}, {9.0f, {2, 0, 8}},
  };
  for (const Case& c : cases) {
    const glm::vec3 v = TransformClip::sample_vec(keys, c.time);
    EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << "t=" << c.time;
    EXPECT_NEAR(v.y, c.expected.y, 1e-5f) << "t=" << c.time;
    EXPECT_NEAR(v.z, c.expected.z, 1e-5f) << "t=" << c.time;
  }
}

TEST(TransformClip, RotationsFollowTheirEulerKeysEvenPastHalfATurn) {
  // A full turn keyed 0 -> 360: halfway it faces backwards; taking the short arc between the
  // end keys would leave it standing still.
  ClipTrack spin;
  spin.rotation = {{0, {0, 0, 0}}, {2, {0, 360, 0}}};
  struct Case {
    float time;
    float yaw;
  };
  for (const Case c : {Case{0.5f, 90}, Case{1.0f, 180}, Case{1.5f, 270}}) {
    // Yaw is interpolated in degrees: 0.5 s of 2 s gives 360 / 4 = 90.
    const TrackPose p = TransformClip::sample(spin, c.time);
    ASSERT_TRUE(p.rotation);
    EXPECT_LT(angle_between(*p.rotation, quat_from_euler_deg({0, c.yaw, 0})), 0.05f) << c.time;
  }
  // Only the keyed channels are set.
  const TrackPose p = TransformClip::sample(spin, 1);
  EXPECT_FALSE(p.position);
  EXPECT_FALSE(p.scale);
  EXPECT_FALSE(p.active);
}

TEST(TransformClip, ActiveKeysStepAndScaleKeysInterpolate) {
  ClipTrack t;
  t.active = {{0, false}, {1, true}, {2, false}};
  t.scale = {{0, {1, 1, 1}}, {2, {3, 1, 0}}};
  struct Case {
    float time;
    bool active;
    float sx;
  };
  // A step takes effect exactly at its key: 0.99 s is still false, 1 s is true. Scale x grows by 1
  // per second from 1, so 0.99 s gives 1.99, and 5 s holds the last key.
  for (const Case c : {Case{0, false, 1}, Case{0.99f, false, 1.99f}, Case{1, true, 2},
                       Case{1.5f, true, 2.5f}, Case{2, false, 3}, Case{5, false, 3}}) {
    const TrackPose p = TransformClip::sample(t, c.time);
    EXPECT_EQ(*p.active, c.active) << c.time;
    EXPECT_NEAR(p.scale->x, c.sx, 1e-5f) << c.time;
  }
}

TEST(TransformClip, PlayTimesLoopOrClampOntoTheClip) {
  struct Case {
    double play;
    bool loop;
    double expected;
  };
  // The exact end differs by mode: at 2 s a clamped clip stays on its last pose, while a looping
  // one is already back at 0. Looping 4.5 s gives 4.5 - 2 * 2 = 0.5. A negative time is not
  // wrapped backwards (-1 gives 0, not 1), and NaN gives 0 too.
  const Case cases[] = {
      {0.5, false, 0.5},  {2.0, false, 2.0}, {7.0, false, 2.0},
      {-1.0, false, 0.0}, {0.5, true, 0.5},  {2.0, true, 0.0},
      {4.5, true, 0.5},   {-1.0, true, 0.0}, {std::nan(""), true, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TransformClip::wrap_time(c.play, 2.0, c.loop), c.expected, 1e-9)
        << c.play << (c.loop ? " looping" : " clamped");
  // A remainder by a length of 0 would be NaN, so this case needs its own answer.
  EXPECT_EQ(TransformClip::wrap_time(3.0, 0.0, true), 0.0) << "a clip without length stays at 0";
}

TEST(TransformClip, LengthIsTheLastKeyOfAnyChannel) {
  TransformClip c;
  EXPECT_EQ(c.length(), 0.0f);
  c.tracks.resize(2);
  c.tracks[0].position = {{0, {}}, {1.5f, {}}};
  c.tracks[1].active = {{0, true}, {2.25f, false}};
  EXPECT_EQ(c.length(), 2.25f);
}
