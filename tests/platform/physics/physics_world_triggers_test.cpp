#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/physics/character_mover.h"
#include "platform/physics/physics_test_scene.h"
#include "platform/physics/physics_world.h"

namespace ny {
namespace {

using test::add_box;
using test::kStep;

// A step's overlaps as short strings ("100 7": trigger, then body), so a whole step's list
// compares in one line.
std::vector<std::string> read(const PhysicsWorld& world) {
  std::vector<std::string> out;
  for (const TriggerOverlap& e : world.trigger_overlaps())
    out.push_back(std::to_string(e.trigger_user_id) + " " + std::to_string(e.other_user_id));
  return out;
}

// Steps first and reads second, so the result belongs to this step. Use read alone to check what
// the list holds between steps.
std::vector<std::string> step_and_read(PhysicsWorld& world) {
  world.step(kStep);
  return read(world);
}

using Events = std::vector<std::string>;

// The zone is a static box reaching from -1 to 1 on each axis, with user id 100. The probe is a
// sphere of radius 0.25 with user id 7 that starts clear of it at x = 5. Gravity is zero, so a
// test that needs something to fall must set it first.
class TriggerScene : public ::testing::Test {
 protected:
  TriggerScene() : world(WorldSettings{{0, 0, 0}, kStep}) {
    BodyDesc zone = test::box_desc({0, 0, 0}, {1, 1, 1}, 100);
    zone.trigger = true;
    trigger = world.add_body(zone);
    BodyDesc ball;
    ball.shape = Shape::sphere(0.25f);
    ball.position = outside;
    ball.motion = Motion::Kinematic;
    ball.user_id = 7;
    probe = world.add_body(ball);
  }

  void put(BodyId body, glm::vec3 at) { world.set_pose(body, at, glm::identity<glm::quat>()); }

  const glm::vec3 outside{5, 0, 0};
  const glm::vec3 inside{0.5f, 0, 0};
  PhysicsWorld world;
  BodyId trigger, probe;
};

TEST_F(TriggerScene, TheOverlapsFollowTheBodiesStepByStep) {
  EXPECT_EQ(step_and_read(world), Events{});
  put(probe, inside);
  EXPECT_EQ(step_and_read(world), Events{"100 7"});
  EXPECT_EQ(step_and_read(world), Events{"100 7"});
  put(probe, {1.2f, 0, 0});  // still overlapping: the sphere reaches in to x = 0.95
  EXPECT_EQ(step_and_read(world), Events{"100 7"});
  put(probe, outside);
  EXPECT_EQ(step_and_read(world), Events{});
  // The sphere's near side is at 1.3 - 0.25 = 1.05, which is 0.05 short of the zone's face at x =
  // 1.
  put(probe, {1.3f, 0, 0});  // a hair's gap: no overlap
  EXPECT_EQ(step_and_read(world), Events{});

  put(probe, inside);
  step_and_read(world);
  ASSERT_EQ(world.trigger_overlaps().size(), 1u);
  EXPECT_EQ(world.trigger_overlaps()[0].trigger, trigger);
  EXPECT_EQ(world.trigger_overlaps()[0].other, probe);
  world.step(-1);  // a refused step moves nothing, so the overlaps stay
  EXPECT_EQ(read(world), Events{"100 7"});
}

// Two boxes that stand still are not measured again each step; what the last measure found must
// hold for as long as they stand, and a move of either, however small, is measured afresh.
TEST_F(TriggerScene, BoxesStandingStillKeepTheirOverlapUntilEitherMoves) {
  BodyDesc crate = test::box_desc(outside, {0.25f, 0.25f, 0.25f}, 8);
  crate.motion = Motion::Kinematic;
  const BodyId box = world.add_body(crate);
  const struct {
    BodyId moved;
    glm::vec3 to;
    bool overlapping;
  } moves[] = {
      {box, {0.5f, 0, 0}, true},    // in
      {box, {1.2f, 0, 0}, true},    // reaching in to x = 0.95
      {box, {1.3f, 0, 0}, false},   // a hair's gap
      {box, {1.24f, 0, 0}, true},   // back in by a hair
      {trigger, {2, 0, 0}, true},   // the zone moves over it
      {trigger, {3, 0, 0}, false},  // and off it
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.to.x);
    put(m.moved, m.to);
    const Events want = m.overlapping ? Events{"100 8"} : Events{};
    for (int still = 0; still < 4; ++still) EXPECT_EQ(step_and_read(world), want) << still;
  }
}

TEST_F(TriggerScene, AFallingBodyPassesThroughAndIsReportedOnTheWay) {
  world.set_gravity({0, -9.81f, 0});
  BodyDesc rock;
  rock.shape = Shape::sphere(0.2f);
  rock.position = {0, 2, 0};
  rock.motion = Motion::Dynamic;
  rock.user_id = 8;
  const BodyId body = world.add_body(rock);
  // One unbroken run of steps with the rock inside, starting and ending in the fall.
  std::vector<bool> inside_at;
  for (int i = 0; i < 60; ++i) {
    world.step(kStep);
    // The probe stays at x = 5 throughout, so the rock is the only body that may appear.
    for (const TriggerOverlap& e : world.trigger_overlaps()) EXPECT_EQ(e.other, body);
    inside_at.push_back(!world.trigger_overlaps().empty());
  }
  const auto first = std::find(inside_at.begin(), inside_at.end(), true);
  // If the rock were never seen, first and after would both be the end and the length check below
  // would fail with 0. Searching for another true from after onwards proves there is only one run.
  const auto after = std::find(first, inside_at.end(), false);
  EXPECT_GE(after - first, 2);
  EXPECT_GT(first - inside_at.begin(), 0);
  EXPECT_EQ(std::find(after, inside_at.end(), true), inside_at.end());
  EXPECT_LT(world.position(body).y, -1.5f);  // a trigger does not stop anything
}

TEST_F(TriggerScene, DisablingEitherSideEndsTheOverlapAtOnceAndEnablingFindsItAgain) {
  put(probe, inside);
  EXPECT_EQ(step_and_read(world), Events{"100 7"});
  // Each pass ends with the side enabled and the pair reported again, so the second pass starts
  // from the same state as the first.
  for (BodyId side : {probe, trigger}) {
    world.set_enabled(side, false);
    EXPECT_EQ(read(world), Events{}) << "gone before the next step";
    EXPECT_EQ(step_and_read(world), Events{});
    world.set_enabled(side, true);
    EXPECT_EQ(step_and_read(world), Events{"100 7"});
  }
}

TEST_F(TriggerScene, RemovingEitherSideEndsItsOverlaps) {
  put(probe, inside);
  step_and_read(world);
  world.remove_body(probe);
  EXPECT_EQ(read(world), Events{});
  EXPECT_EQ(step_and_read(world), Events{});

  // No position is set, so the expected "100 9" relies on a BodyDesc's default position lying
  // within the zone.
  BodyDesc ball;
  ball.shape = Shape::sphere(0.25f);
  ball.motion = Motion::Kinematic;
  ball.user_id = 9;
  world.add_body(ball);
  EXPECT_EQ(step_and_read(world), Events{"100 9"});
  world.remove_body(trigger);
  EXPECT_EQ(step_and_read(world), Events{});
}

TEST_F(TriggerScene, OnlyPairsWhereSomethingCanMoveAreReported) {
  // Static geometry inside a static trigger never moves: nothing to report.
  add_box(world, {0, -0.9f, 0}, {3, 0.2f, 3}, 50);
  BodyDesc moving = test::box_desc({10, 0, 0}, {1, 1, 1}, 200, Motion::Kinematic);
  moving.trigger = true;
  const BodyId moving_trigger = world.add_body(moving);
  EXPECT_EQ(step_and_read(world), Events{});
  // A moving trigger does see the static slab.
  world.move_kinematic(moving_trigger, {0, -1, 0}, glm::identity<glm::quat>());
  // The box now spans y from -2 to 0 and the slab from -1.1 to -0.7. It also overlaps trigger 100,
  // but neither of the two set detect_triggers, so that pair is absent.
  EXPECT_EQ(step_and_read(world), Events{"200 50"});
  // A disabled body reports nothing from the start.
  BodyDesc off;
  off.shape = Shape::sphere(0.25f);
  off.motion = Motion::Dynamic;
  off.enabled = false;
  off.user_id = 60;
  world.add_body(off);
  EXPECT_EQ(step_and_read(world), Events{"200 50"});
}

TEST_F(TriggerScene, TriggersSeeEachOtherOnlyWhenBothAsk) {
  BodyDesc other = test::box_desc({0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, 300, Motion::Kinematic);
  other.trigger = true;
  other.detect_triggers = true;
  world.add_body(other);
  EXPECT_EQ(step_and_read(world), Events{});  // the first trigger did not ask

  BodyDesc asking = test::box_desc({0, 0, 0}, {1, 1, 1}, 101);
  asking.trigger = true;
  asking.detect_triggers = true;
  world.add_body(asking);
  // One pair gives two entries, one from each trigger's side. 300 comes first despite its larger
  // user id; it was added before 101. The extra parentheses keep the macro from splitting the
  // braced list at its comma.
  EXPECT_EQ(step_and_read(world), (Events{"300 101", "101 300"}));
  EXPECT_EQ(step_and_read(world), (Events{"300 101", "101 300"}));
}

TEST_F(TriggerScene, ACharacterWalkingInIsReported) {
  world.set_gravity({0, -9.81f, 0});
  add_box(world, {0, -1.5f, 0}, {10, 0.5f, 10}, 1);  // floor top at y = -1
  CharacterDesc desc;
  desc.position = {-4, 0.05f, 0};
  desc.user_id = 42;
  CharacterMover player(world, desc);
  // What the steps saw, with runs of the same list folded into one.
  std::vector<Events> runs;
  for (int i = 0; i < 80; ++i) {
    player.move({0.1f, -0.1f, 0});
    Events now = step_and_read(world);
    // Folding makes the check independent of how many steps the crossing takes, yet a flicker at
    // the boundary would still add runs and fail. The 80 moves ask for 8 m in total, from x = -4
    // to about 4, right across the zone.
    if (runs.empty() || runs.back() != now) runs.push_back(std::move(now));
  }
  EXPECT_EQ(runs, (std::vector<Events>{{}, {"100 42"}, {}}));
}

TEST_F(TriggerScene, OverlapsOfOneStepComeInTheOrderOfTriggerAndBody) {
  BodyDesc second = test::box_desc({0, 5, 0}, {1, 1, 1}, 101);
  second.trigger = true;
  const BodyId trigger2 = world.add_body(second);
  BodyDesc ball;
  ball.shape = Shape::sphere(0.25f);
  ball.motion = Motion::Kinematic;
  std::vector<BodyId> balls;
  for (int i = 0; i < 3; ++i) {
    ball.user_id = 10 + std::uint64_t(i);
    // Balls 10 and 12 land at y = 0 in the first zone, ball 11 at y = 5 in the second. Adding them
    // alternately means that plain insertion order of the balls would give 10, 11, 12 and not the
    // grouping by trigger expected below.
    ball.position = {0.3f * float(i), 5.0f * float(i % 2), 0};
    balls.push_back(world.add_body(ball));
  }
  EXPECT_EQ(step_and_read(world), (Events{"100 10", "100 12", "101 11"}));
  (void)trigger2;
}

}  // namespace
}  // namespace ny
