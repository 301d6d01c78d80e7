/*
 * Drives a CharacterController through whole frames of a scene, the way a game would. A test sets
 * a displacement per physics step, a helper component on the player hands it to the controller in
 * each step, and the test then reads the player's position, the flags of the last move and the
 * hits recorded in a journal. Most expected positions follow from the obstacle's face, the
 * capsule's radius and the skin width that keeps the two apart.
 */
#include "platform/physics/character_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/physics/scene_fixture.h"

namespace ny {
namespace {

constexpr float kSkin = 0.02f;
constexpr float kTol = 0.01f;

// Moves its object's controller every physics step, as the player controller does.
class Walker : public Component {
  NY_COMPONENT(Walker)
 public:
  // Stays set until the next walk(), so a bare frames() call repeats the last displacement.
  glm::vec3 per_step{0.0f};
  // Overwritten by each step: after walk() it holds the flags of the final move only.
  CollisionFlags last;
  void physics_step() override {
    last = object().require_component<CharacterController>().move(per_step);
  }
};

// A player whose position is its feet: the capsule (radius 0.5, height 2) stands on it.
class ControllerScene : public test::SceneTest {
 protected:
  // With height 2 and its centre 1 above the object's origin, the capsule's bottom lies at 1 - 2/2
  // = 0, which is why the object's position can be read as the feet. The player starts 0.3 up, so
  // a test has to walk it down before it is grounded.
  ControllerScene() {
    floor_object = &floor();
    player = &object("Player", {0, 0.3f, 0});
    controller = &player->add_component<CharacterController>();
    controller->radius = 0.5f;
    controller->height = 2.0f;
    controller->centre = {0, 1, 0};
    controller->skin_width = kSkin;
    walker = &player->add_component<Walker>();
    hits = &journal_on(*player);
  }
  void walk(glm::vec3 per_step, int steps) {
    walker->per_step = per_step;
    frames(steps);
  }
  glm::vec3 feet() const { return player->transform().position(); }

  // A box rotated about z so that its top rises towards +x at `degrees`, meeting the floor at x.
  GameObject& ramp(float foot_x, float degrees) {
    // The box is 10 long and 1 thick, so going 5 along the slope and 0.5 down from its surface
    // gives the centre that puts the lower top edge at foot_x on the floor. For foot 1.5 and 30
    // degrees the centre is x = 1.5 + 4.33 + 0.25 = 6.08, y = 2.5 - 0.43 = 2.07.
    const float a = glm::radians(degrees);
    const glm::vec3 along(std::cos(a), std::sin(a), 0), up(-std::sin(a), std::cos(a), 0);
    GameObject& r = object("Ramp", glm::vec3(foot_x, 0, 0) + along * 5.0f - up * 0.5f);
    r.transform().set_rotation(glm::angleAxis(a, glm::vec3(0, 0, 1)));
    box(r, {10, 1, 6});
    return r;
  }

  GameObject* floor_object;
  GameObject* player;
  CharacterController* controller;
  Walker* walker;
  test::Journal* hits;
};

TEST_F(ControllerScene, StandsOnTheFloorGroundedWithOnlyTheBelowFlag) {
  EXPECT_FALSE(controller->is_grounded());
  // Five steps ask for 0.5 down where 0.28 is free, so the floor ends the fall.
  walk({0, -0.1f, 0}, 5);
  EXPECT_TRUE(controller->is_grounded());
  EXPECT_EQ(walker->last, (CollisionFlags{false, false, true}));
  EXPECT_EQ(controller->collision_flags(), walker->last);
  EXPECT_NEAR(feet().y, kSkin, kTol);
  EXPECT_NEAR(controller->transform().position().x, 0.0f, 1e-5f);

  walk({0.05f, -0.1f, 0}, 10);  // 2.5 m/s along x
  EXPECT_TRUE(controller->is_grounded());
  EXPECT_NEAR(feet().x, 0.5f, kTol);
  EXPECT_NEAR(controller->velocity().x, 0.05f / test::kFrameStep, 0.05f);
  // The velocity is what was achieved, not what was asked: the push of 0.1 down per step is
  // cancelled by the floor.
  EXPECT_NEAR(controller->velocity().y, 0.0f, 0.05f);

  walk({0, 0, 0}, 1);
  EXPECT_FALSE(controller->is_grounded()) << "a move that touches nothing is not grounded";
}

TEST_F(ControllerScene, StepsSlopesAndWallsAlongTheWay) {
  struct Case {
    const char* what;
    std::function<void()> build;
    bool passes;  // gets beyond x = 2.5
  };
  // Both boxes are 3 wide around x = 4, so their front face is at 2.5. Blocked there, the feet
  // stay near 2.5 - 0.5 - 0.02 = 1.98; getting beyond 2.5 means the player is up on the step.
  const Case cases[] = {
      {"a 0.25 m step is climbed",
       [this] {
         box(object("Step", {4, 0.125f, 0}), {3, 0.25f, 6});
       },
       true},
      {"a 0.5 m step is a wall",
       [this] {
         box(object("Step", {4, 0.25f, 0}), {3, 0.5f, 6});
       },
       false},
      {"a 30 degree slope is walked up", [this] { ramp(1.5f, 30); }, true},
      {"a 60 degree slope is a wall", [this] { ramp(1.5f, 60); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to the start, already at resting height, since the cases share one player.
    player->transform().set_position({0, 0.02f, 0});
    c.build();
    walk({0.05f, -0.1f, 0}, 80);  // 4 m asked for
    if (c.passes) {
      EXPECT_GT(feet().x, 2.5f);
      EXPECT_TRUE(controller->is_grounded());
    } else {
      EXPECT_LT(feet().x, 2.5f);
      EXPECT_TRUE(walker->last.sides);
      EXPECT_LT(feet().y, 0.3f) << "did not ride up the wall";
    }
    // A case builds either a step or a ramp, so one of the two lookups finds nothing.
    for (GameObject* o : {world.find_by_name("Step"), world.find_by_name("Ramp")})
      if (o) world.destroy(*o);
    // The walker still moves the player in this frame; the reset at the top of the loop undoes
    // that.
    frames();
  }
}

TEST_F(ControllerScene, SlidesAlongAWallAndTellsItsObjectWhatItTouched) {
  GameObject& wall = object("Wall", {0, 1, -2});
  BoxCollider& wall_collider = box(wall, {20, 2, 1});  // its face at z = -1.5
  walk({0, -0.1f, 0}, 2);
  // Drops what was recorded while settling, so that the checks below see only the walk along the
  // wall.
  journal.clear();
  hits->hits.clear();
  // Sixty steps ask for 1.8 on each axis. Along z the wall allows 0.98, reached in the 33rd step;
  // x is free and should keep nearly all of its 1.8.
  walk({0.03f, -0.1f, -0.03f}, 60);
  EXPECT_NEAR(feet().z, -1.5f + 0.5f + kSkin, 0.02f) << "held off the wall by radius and skin";
  EXPECT_GT(feet().x, 1.5f) << "kept sliding along it";
  EXPECT_TRUE(walker->last.sides);
  EXPECT_TRUE(walker->last.below);

  bool wall_hit = false, floor_hit = false;
  // Normals point from the touched collider towards the player: +z off the wall, +y off the floor.
  for (const ControllerHit& h : hits->hits) {
    if (h.other == &wall_collider) {
      wall_hit = true;
      EXPECT_NEAR(h.normal.z, 1.0f, 0.05f);
      EXPECT_NEAR(h.point.z, -1.5f, 0.02f);
    }
    if (h.other == floor_object->get_component<Collider>()) {
      floor_hit = true;
      EXPECT_NEAR(h.normal.y, 1.0f, 0.05f);
    }
  }
  EXPECT_TRUE(wall_hit);
  EXPECT_TRUE(floor_hit);
  const auto lines = take();
  // The same touch also has to show up as a line in the scene's journal.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Player.hit Wall"), lines.end());
}

TEST_F(ControllerScene, ACeilingGivesTheAboveFlag) {
  box(object("Ceiling", {0, 2.6f, 0}), {4, 0.2f, 4});  // its underside at 2.5
  walk({0, -0.1f, 0}, 3);
  // Asks for 1.0 up in all, but from the resting height only 2.5 - 2.02 - 0.02 = 0.46 is free.
  walk({0, 0.2f, 0}, 5);
  EXPECT_TRUE(walker->last.above);
  EXPECT_FALSE(walker->last.below);
  EXPECT_NEAR(feet().y + 2.0f, 2.5f - kSkin, kTol);
}

TEST_F(ControllerScene, MovingTheObjectDirectlyIsTakenUpByTheNextMove) {
  walk({0, -0.1f, 0}, 3);
  // Written to the transform behind the controller's back. The next move must start from here,
  // giving x = 6 + 0.05, and not from where the controller last stood.
  player->transform().set_position({6, 3, -4});
  walk({0.05f, -0.1f, 0}, 1);
  EXPECT_NEAR(feet().x, 6.05f, kTol);
  EXPECT_NEAR(feet().z, -4.0f, kTol);
  // The feet are at about 2.9 and the ten steps ask for 5, enough to reach the floor.
  walk({0, -0.5f, 0}, 10);
  EXPECT_NEAR(feet().y, kSkin, kTol) << "fell from where it was put";
  EXPECT_NEAR(feet().x, 6.05f, kTol);
  // Queries see the teleported capsule too, before any move.
  player->transform().set_position({-6, 0.02f, 6});
  auto hit = raycast(world, {-6, 1, 10}, {0, 0, -1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider.get(), controller);
  EXPECT_NEAR(hit->point.z, 6.5f, kTol);
}

TEST_F(ControllerScene, ADisabledControllerNeitherMovesNorBlocks) {
  walk({0, -0.1f, 0}, 3);
  controller->set_enabled(false);
  walk({0.05f, 0, 0}, 2);  // the walker's moves are refused
  EXPECT_NEAR(feet().x, 0.0f, 1e-5f);
  // At least one warning, so that the test doesn't depend on whether each refused move logs its
  // own.
  EXPECT_GE(log.count(LogLevel::Warning, "CharacterController on 'Player': move while disabled"),
            1);
  EXPECT_FALSE(raycast(world, {0, 1, 5}, {0, 0, -1}, 10).has_value());
  controller->set_enabled(true);
  EXPECT_TRUE(raycast(world, {0, 1, 5}, {0, 0, -1}, 10).has_value());
}

TEST_F(ControllerScene, CollidersOnTheCharactersOwnObjectsNeverBlockIt) {
  GameObject& gun = object("Gun", {}, player);
  gun.transform().set_local_position({0.6f, 1.4f, 0});  // sticks out ahead, into the capsule
  // Spans x from 0.3 to 0.9 while the capsule reaches 0.5: if it counted as an obstacle, the
  // player would be stuck from the first step.
  box(gun, {0.6f, 0.2f, 0.2f});
  walk({0, -0.1f, 0}, 3);
  walk({0.05f, -0.1f, 0}, 20);
  EXPECT_NEAR(feet().x, 1.0f, kTol);
  EXPECT_TRUE(controller->is_grounded());
  for (const ControllerHit& h : hits->hits) EXPECT_NE(h.other->object().name(), "Gun");
}

TEST_F(ControllerScene, ResizingTheCapsuleTakesEffectAtTheNextStep) {
  walk({0, -0.1f, 0}, 3);
  // Twice the new radius equals the height, so the capsule becomes a sphere and the ray from +z
  // meets it at z = 1.
  controller->radius = 1.0f;
  frames();
  auto hit = raycast(world, {0, 1, 5}, {0, 0, -1}, 10);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->point.z, 1.0f, kTol);
  EXPECT_NEAR(feet().y, kSkin, kTol) << "the new capsule starts where the object stood";
}

}  // namespace
}  // namespace ny
