// The door fixture as the game's doors use it: level data from a file, the trigger "Open".
#include <gtest/gtest.h>

#include "anim_test_support.h"
#include "platform/app/engine.h"
#include "platform/core/transform.h"
#include "platform/core/world_internals.h"
#include "platform/level/library.h"

using namespace ny;
using ny::test::angle_between;

namespace {

struct DoorScene {
  Library lib{ny::test::kFixtures + "/door"};
  Engine world_engine;
  World& world = world_engine.world();
  std::vector<std::string> errors;
  DoorScene() {
    auto j = lib.read_scene("Door", errors);
    if (j)
      WorldInternals::load_scene_now(
          world, "Door", [&](World& w) { return lib.build_scene(w, *j, "Door", errors); });
  }
  void seconds(double s) {
    for (long i = 0, n = std::lround(s / ny::test::kFrame); i < n; ++i)
      world_engine.frame(ny::test::kFrame);
  }
  GameObject& hinge() { return *world.find_path("Door/Hinge"); }
  GameObject& leaf() { return *world.find_path("Door/Hinge/Leaf"); }
  Animator& animator() { return world.find_path("Door")->require_component<Animator>(); }
};

float yaw_of(const GameObject& o) {
  return glm::degrees(glm::angle(o.transform().local_rotation()));
}

}  // namespace

TEST(DoorFixture, IsSoundLevelData) {
  Library lib(ny::test::kFixtures + "/door");
  const auto errors = lib.check_all();
  EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST(DoorFixture, StaysShutUntilTheOpenTriggerThenSwingsToItsOpenAngle) {
  DoorScene d;
  ASSERT_TRUE(d.errors.empty()) << d.errors[0];
  Animator& a = d.animator();
  const glm::vec3 shut_leaf = d.leaf().transform().position();
  EXPECT_NEAR(shut_leaf.x, 4.5f, 1e-4f);

  d.seconds(3);
  EXPECT_EQ(a.current_state_name(), "Closed");
  EXPECT_LT(yaw_of(d.hinge()), 1e-3f);

  a.set_trigger("Open");
  d.seconds(0.6);  // halfway through the 1.2 s swing
  EXPECT_EQ(a.current_state_name(), "Opening");
  EXPECT_NEAR(yaw_of(d.hinge()), 47.5f, 1.0f);

  d.seconds(1.0);
  EXPECT_EQ(a.current_state_name(), "Opened");
  const glm::quat open = quat_from_euler_deg({0, -95, 0});
  EXPECT_LT(angle_between(d.hinge().transform().local_rotation(), open), 0.05f);
  // The leaf went round with its hinge: half a metre from the door's hinge line, now swung
  // 95 degrees clockwise seen from above.
  const glm::vec3 leaf = d.leaf().transform().position();
  const glm::vec3 expected = glm::vec3(4, 1, -2) + open * glm::vec3(0.5f, 0, 0);
  EXPECT_NEAR(glm::distance(leaf, expected), 0.0f, 1e-3f) << leaf.x << " " << leaf.z;

  // Opened has no way on: a second Open waits, and the door stays open.
  a.set_trigger("Open");
  d.seconds(2);
  EXPECT_EQ(a.current_state_name(), "Opened");
  EXPECT_LT(angle_between(d.hinge().transform().local_rotation(), open), 0.05f);
}

TEST(DoorFixture, PlayingTheSwingPartWayPosesTheLeafAtOnce) {
  DoorScene d;
  d.animator().play("Opening", -1, 0.5f);
  EXPECT_NEAR(yaw_of(d.hinge()), 47.5f, 0.1f) << "no frame needed";
}
