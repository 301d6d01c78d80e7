/*
 * Moves capsules through small scenes and checks where they stop, which flags they report and what
 * their contacts record. The fixture holds a world with a floor at y = 0 and hands out
 * player-sized movers; tests that loop over cases, or need no floor, build a world of their own.
 * Flags, contacts and velocity describe the last move made, so a test usually settles the capsule
 * with a short downward move before it walks. Expected positions are the surface plus the radius
 * or half height plus the skin. The closing tests cover lifetime and bad settings.
 */
#include "platform/physics/character_mover.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/log.h"
#include "platform/physics/physics_test_scene.h"
#include "platform/physics/physics_world.h"

namespace ny {
namespace {

using test::add_box;
using test::add_floor;
using test::add_ramp;
using test::kStep;

// The gap the mover keeps from what stops it; the expected stopping points below include it.
constexpr float kMoverSkin = 0.02f;
// Half of the 2 m height plus the skin, so 1.02.
constexpr float kRestY = 1.0f + kMoverSkin;  // capsule centre standing on y = 0
// A quarter of the skin width, so a capsule that stopped without its skin gap would fail the
// position checks.
constexpr float kMoverTol = 5e-3f;

// The world outlives the movers: they are locals of the test body and are destroyed before the
// fixture's members.
class CharacterScene : public ::testing::Test {
 protected:
  // Members are initialised before the constructor body runs, so the world is ready here although
  // it is declared further down.
  CharacterScene() { floor = add_floor(world, 1); }

  // A player-sized capsule (radius 0.5, height 2) whose position is its centre.
  std::unique_ptr<CharacterMover> spawn(glm::vec3 at) {
    // The values the tests calculate with are set here, so their numbers do not hang on the
    // defaults. The ray test reads back user id 42 and layer 8.
    CharacterDesc d;
    d.position = at;
    d.radius = 0.5f;
    d.height = 2.0f;
    d.step_offset = 0.3f;
    d.slope_limit = 45.0f;
    d.skin_width = kMoverSkin;
    d.user_id = 42;
    d.layer = 8;
    return std::make_unique<CharacterMover>(world, d);
  }

  // Walks `moves` moves of `step` sideways with a little push down, as a grounded player does.
  CollisionFlags walk(CharacterMover& c, glm::vec3 step, int moves) {
    // Holds the flags of the final move alone; a side hit earlier in the walk is not accumulated.
    CollisionFlags last;
    for (int i = 0; i < moves; ++i) last = c.move(step + glm::vec3(0, -0.05f, 0));
    return last;
  }

  // Gravity acts on dynamic bodies such as the crate. A mover falls by the downward part the
  // caller puts into its moves.
  PhysicsWorld world{WorldSettings{{0, -9.81f, 0}, kStep}};
  BodyId floor;
};

TEST_F(CharacterScene, WalksOnAFlatFloorGroundedWithTheBelowFlag) {
  auto player = spawn({0, 1.5f, 0});
  EXPECT_FALSE(player->is_grounded());
  // From 1.5 this asks for a centre at 0.9, below the resting 1.02, so the floor has to cut the
  // move short.
  CollisionFlags f = player->move({0, -0.6f, 0});
  EXPECT_EQ(f, (CollisionFlags{false, false, true}));
  EXPECT_TRUE(player->is_grounded());
  EXPECT_NEAR(player->position().y, kRestY, kMoverTol);

  // Twenty moves of 0.1 m make the 2.0 m expected below; the downward push must not cost any
  // sideways distance.
  f = walk(*player, {0.1f, 0, 0}, 20);
  EXPECT_EQ(f, (CollisionFlags{false, false, true}));
  EXPECT_NEAR(player->position().x, 2.0f, kMoverTol);
  EXPECT_NEAR(player->position().y, kRestY, kMoverTol);
  // Velocity is what the last move achieved over the step: 0.1 m sideways in 0.02 s.
  EXPECT_NEAR(player->velocity().x, 5.0f, 0.05f);
  // Each move asked for 0.05 m down, but the floor took it, so the achieved vertical velocity is
  // zero.
  EXPECT_NEAR(player->velocity().y, 0.0f, 0.05f);
  ASSERT_EQ(player->contacts().size(), 1u);
  EXPECT_EQ(player->contacts()[0].body, floor);
  EXPECT_NEAR(player->contacts()[0].normal.y, 1.0f, kMoverTol);

  // A move with no downward part touches nothing: not grounded, as with any engine's capsule.
  player->move({0.1f, 0, 0});
  // Grounding follows the last move, so it is lost here although the floor is just a skin width
  // below.
  player->move({0.1f, 0, 0});
  EXPECT_FALSE(player->is_grounded());
}

TEST_F(CharacterScene, SlidesAlongAWallKeepingTheTangentialPart) {
  add_box(world, {2, 2, 0}, {0.5f, 2, 10}, 2);  // face at x = 1.5
  auto player = spawn({0, kRestY, 0});
  player->move({0, -0.05f, 0});
  // Asks for 1.5 m along both axes. The wall holds x at 1.5 - 0.5 - 0.02 = 0.98 while z gets its
  // full 1.5.
  const CollisionFlags f = walk(*player, {0.1f, 0, 0.1f}, 15);
  EXPECT_TRUE(f.sides);
  EXPECT_TRUE(f.below);
  EXPECT_NEAR(player->position().x, 1.5f - 0.5f - kMoverSkin, kMoverTol);
  const float z = player->position().z;
  EXPECT_NEAR(z, 1.5f, kMoverTol);  // the wall took nothing from the motion along it
  // One more diagonal move, measured by itself: z gains 0.1 m in 0.02 s, which is 5 m/s, and x
  // gains nothing.
  player->move({0.1f, -0.05f, 0.1f});
  EXPECT_NEAR(player->position().z - z, 0.1f, 1e-3f);
  EXPECT_NEAR(player->velocity().x, 0.0f, 0.05f);
  EXPECT_NEAR(player->velocity().z, 5.0f, 0.05f);
  // Straight into the wall: it stays put instead of jittering.
  const glm::vec3 before = player->position();
  walk(*player, {0.1f, 0, 0}, 5);
  EXPECT_NEAR(glm::length(player->position() - before), 0.0f, kMoverTol);
}

TEST_F(CharacterScene, SlidesIntoACornerAndStaysThere) {
  add_box(world, {2, 2, 0}, {0.5f, 2, 10}, 2);  // face at x = 1.5
  add_box(world, {0, 2, 2}, {10, 2, 0.5f}, 3);  // face at z = 1.5
  auto player = spawn({0, kRestY, 0});
  player->move({0, -0.05f, 0});
  // Asks for 4.0 m in x and 2.8 m in z. The x wall is reached on about the 10th move and the z
  // wall on about the 14th, so the remaining moves press into both at once.
  walk(*player, {0.1f, 0, 0.07f}, 40);
  EXPECT_NEAR(player->position().x, 0.98f, kMoverTol);
  EXPECT_NEAR(player->position().z, 0.98f, kMoverTol);
  EXPECT_NEAR(player->position().y, kRestY, kMoverTol);
}

TEST_F(CharacterScene, SteepSlopeIsAWallButAGentleOneIsClimbed) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (const Case c :
       {Case{20.0f, true}, Case{35.0f, true}, Case{60.0f, false}, Case{75.0f, false}}) {
    SCOPED_TRACE(c.degrees);
    // A new world per case, otherwise the ramps of earlier cases would still stand in the way.
    PhysicsWorld w;
    add_floor(w);
    add_ramp(w, 1.0f, c.degrees, 5);
    // Apart from the position the defaults apply, so this table holds as long as the default slope
    // limit lies between 35 and 60 degrees.
    CharacterDesc d;
    d.position = {-1, kRestY, 0};
    CharacterMover player(w, d);
    player.move({0, -0.05f, 0});
    // On flat ground 40 moves would lead from x = -1 to x = 3, well past the foot of the ramp at x
    // = 1.
    for (int i = 0; i < 40; ++i) player.move({0.1f, -0.05f, 0});
    const glm::vec3 p = player.position();
    if (c.climbs) {
      EXPECT_GT(p.x, 2.5f);
      EXPECT_GT(p.y, kRestY + 0.5f);
      EXPECT_TRUE(player.is_grounded());
    } else {
      EXPECT_LT(p.x, 1.0f);
      // Leaves room for a small rise at the foot without accepting a climb.
      EXPECT_LT(p.y, kRestY + 0.25f);
      EXPECT_TRUE(player.collision_flags().sides);
    }
  }
}

TEST_F(CharacterScene, StandingOnASteepSlopeSlidesDown) {
  add_ramp(world, 1.0f, 60.0f, 5);
  // The ramp surface is at about y = 3.46 under x = 3, and the capsule's round bottom starts
  // roughly in touch with it.
  auto player = spawn({3, 5, 0});
  glm::vec3 previous = player->position();
  // The moves ask for nothing sideways, so any travel towards -x comes from sliding. Turned along
  // a 60 degree slope, 0.1 m down becomes about 0.043 m in -x and 0.075 m down per move.
  for (int i = 0; i < 60; ++i) player->move({0, -0.1f, 0});
  EXPECT_LT(player->position().x, previous.x - 1.0f);
  EXPECT_LT(player->position().y, previous.y - 2.0f);
}

TEST_F(CharacterScene, ClimbsStepsUpToTheStepOffsetAndNoHigher) {
  struct Case {
    float height;
    bool climbs;
  };
  // 0.3 equals the step offset and must still be climbed; 0.35 is the first height that must not
  // be.
  for (const Case c : {Case{0.1f, true}, Case{0.25f, true}, Case{0.3f, true}, Case{0.35f, false},
                       Case{0.45f, false}, Case{0.8f, false}}) {
    SCOPED_TRACE(c.height);
    PhysicsWorld w;
    add_floor(w);
    // The centre is at half the height, so the box stands on the floor and its top is at c.height.
    add_box(w, {3, c.height * 0.5f, 0}, {2, c.height * 0.5f, 3}, 6);  // front face at x = 1
    CharacterDesc d;
    d.position = {-1, kRestY, 0};
    d.step_offset = 0.3f;
    CharacterMover player(w, d);
    player.move({0, -0.05f, 0});
    for (int i = 0; i < 30; ++i) player.move({0.1f, -0.05f, 0});
    const glm::vec3 p = player.position();
    if (c.climbs) {
      EXPECT_GT(p.x, 1.5f);
      // The centre rests the usual 1.02 above the step: for a height of 0.25 that is 1.27.
      EXPECT_NEAR(p.y, kRestY + c.height, kMoverTol);
      EXPECT_TRUE(player.is_grounded());
    } else {
      // Stopped at the foot: the round bottom meets the edge a little past the capsule's side.
      EXPECT_LT(p.x, 0.6f);
      EXPECT_NEAR(p.y, kRestY, kMoverTol);
      EXPECT_TRUE(player.collision_flags().sides);
    }
  }
}

TEST_F(CharacterScene, HitsACeilingWithTheAboveFlag) {
  add_box(world, {0, 3.0f, 0}, {5, 0.5f, 5}, 7);  // underside at y = 2.5
  auto player = spawn({0, kRestY, 0});
  player->move({0, -0.05f, 0});
  // The head is at 2.02 under a ceiling at 2.5, so of the 1.0 m asked for just 0.46 m is free once
  // the skin is kept.
  const CollisionFlags f = player->move({0, 1.0f, 0});
  EXPECT_TRUE(f.above);
  EXPECT_FALSE(f.below);
  EXPECT_NEAR(player->position().y, 2.5f - 1.0f - kMoverSkin, kMoverTol);
  // Has to be an ASSERT, because the next lines index the first contact.
  ASSERT_FALSE(player->contacts().empty());
  EXPECT_EQ(player->contacts()[0].user_id, 7u);
  EXPECT_NEAR(player->contacts()[0].normal.y, -1.0f, kMoverTol);
}

TEST_F(CharacterScene, LowHeadroomDoesNotCountAsACeilingWhileWalking) {
  add_box(world, {0, 2.6f, 0}, {5, 0.5f, 5}, 7);  // underside at y = 2.1, 0.08 above the head
  auto player = spawn({0, kRestY, 0});
  player->move({0, -0.05f, 0});
  // The 0.3 step offset does not fit into 0.08 m of headroom. That must neither set the above flag
  // nor shorten the walk.
  const CollisionFlags f = walk(*player, {0.1f, 0, 0}, 10);
  EXPECT_EQ(f, (CollisionFlags{false, false, true}));
  EXPECT_NEAR(player->position().x, 1.0f, kMoverTol);
  EXPECT_NEAR(player->position().y, kRestY, kMoverTol);
}

TEST_F(CharacterScene, FallsOffALedge) {
  // Not the fixture's world, whose floor would catch the fall.
  PhysicsWorld w;
  add_box(w, {-5, -0.5f, 0}, {5, 0.5f, 5}, 1);  // ends at x = 0
  CharacterDesc d;
  d.position = {-2, kRestY, 0};
  CharacterMover player(w, d);
  player.move({0, -0.05f, 0});
  ASSERT_TRUE(player.is_grounded());
  // A distance per move, not a speed. While airborne it grows by 9.81 * 0.02 * 0.02, about 0.004
  // m, starting from the 0.1 of the last grounded move.
  float fall = 0.0f;
  for (int i = 0; i < 40; ++i) {
    // Like a player: a stick-to-ground push while grounded, gravity once airborne.
    fall = player.is_grounded() ? 0.1f : fall + 9.81f * kStep * kStep;
    player.move({0.1f, -fall, 0});
  }
  EXPECT_FALSE(player.is_grounded());
  EXPECT_GT(player.position().x, 1.5f);
  EXPECT_LT(player.position().y, kRestY - 0.5f);
}

TEST_F(CharacterScene, ContactRecordsNameTheCrateItWalksInto) {
  BodyDesc crate = test::box_desc({2, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 9, Motion::Dynamic);
  crate.mass = 1.0f;
  const BodyId box = world.add_body(crate);
  for (int i = 0; i < 20; ++i) world.step(kStep);  // let it settle
  auto player = spawn({0, kRestY, 0});
  player->move({0, -0.05f, 0});

  // Points into the mover's own contact list, so the loop ends at the first match and no further
  // move is made while the pointer is in use.
  const ControllerContact* hit = nullptr;
  // The capsule is stopped at x = 0.98, which the tenth move of 0.1 m is the first to reach.
  for (int i = 0; i < 10 && !hit; ++i) {
    player->move({0.1f, -0.05f, 0});
    for (const ControllerContact& c : player->contacts()) {
      if (c.body == box) hit = &c;
    }
  }
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->user_id, 9u);
  EXPECT_NEAR(hit->normal.x, -1.0f, 0.01f);
  EXPECT_NEAR(hit->point.x, 1.5f, 0.01f);
  EXPECT_NEAR(hit->move_direction.x, 1.0f, 0.01f);
  EXPECT_GT(hit->move_length, 0.0f);
  EXPECT_LT(hit->move_length, 0.1f);
  EXPECT_TRUE(player->collision_flags().sides);
  EXPECT_TRUE(player->collision_flags().below);
  // The floor is reported too; it is what the below flag stands for.
  bool floor_seen = false;
  for (const ControllerContact& c : player->contacts()) floor_seen |= c.body == floor;
  EXPECT_TRUE(floor_seen);

  // What a player does with it: a tenth of its velocity as an impulse where it touched. The
  // crate gets going; the player was stopped by it, not through it.
  const ControllerContact touch = *hit;
  EXPECT_TRUE(world.apply_impulse(box, 0.1f * glm::vec3(5, 0, 0), touch.point));
  for (int i = 0; i < 5; ++i) world.step(kStep);
  // An impulse of 0.5 on 1 kg gives 0.5 m/s, at most 0.05 m in five steps. The bound of 0.01 m
  // leaves room for friction.
  EXPECT_GT(world.position(box).x, 2.01f);
  EXPECT_LT(player->position().x, 1.5f - 0.5f);
}

TEST_F(CharacterScene, PushedIntoByAMovingColliderItRecoversOnTheNextMove) {
  auto player = spawn({0, kRestY, 0});
  player->move({0, -0.05f, 0});
  const BodyId door = add_box(world, {1.0f, 1, 0}, {0.5f, 1, 2}, 11, Motion::Kinematic);
  // The door swings in: its face goes from x = 0.5 (just touching) to x = 0.3, 0.2 deep.
  world.move_kinematic(door, {0.8f, 1, 0}, glm::identity<glm::quat>());
  world.step(kStep);
  // Moves straight down, so the change in x can come from nothing but being pushed out of the
  // door.
  player->move({0, -0.05f, 0});
  // It ends touching the door's face at 0.3 - 0.5 = -0.2; the skin is not added on top.
  EXPECT_NEAR(player->position().x, 0.3f - 0.5f, 0.01f);
  EXPECT_NEAR(player->position().y, kRestY, kMoverTol);
}

TEST_F(CharacterScene, IsSeenByRaysOnItsLayerButNotByItsOwnMoves) {
  auto player = spawn({0, kRestY, 0});
  const auto hit = world.ray_cast({-5, 1, 0}, {1, 0, 0}, 10);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->body, player->body());
  EXPECT_EQ(hit->user_id, 42u);
  // The ray meets the bare radius at x = -0.5, without the skin.
  EXPECT_NEAR(hit->distance, 4.5f, kMoverTol);
  EXPECT_TRUE(world.is_character(player->body()));
  EXPECT_FALSE(world.ray_cast({-5, 1, 0}, {1, 0, 0}, 10, ~layer_bit(8)).has_value());

  player->set_enabled(false);
  EXPECT_FALSE(world.ray_cast({-5, 1, 0}, {1, 0, 0}, 10).has_value());
  LogCapture log;
  const glm::vec3 before = player->position();
  // A disabled mover refuses the move with a warning and stays put, hence the exact comparison
  // below.
  EXPECT_FALSE(player->move({1, 0, 0}).any());
  EXPECT_EQ(player->position(), before);
  EXPECT_EQ(log.count(LogLevel::Warning, "disabled character"), 1);
  player->set_enabled(true);
  EXPECT_TRUE(world.ray_cast({-5, 1, 0}, {1, 0, 0}, 10).has_value());
}

TEST_F(CharacterScene, TwoCharactersBlockEachOther) {
  auto a = spawn({0, kRestY, 0});
  auto b = spawn({2, kRestY, 0});
  a->move({0, -0.05f, 0});
  walk(*a, {0.1f, 0, 0}, 20);
  // Two radii but one skin width: 2.0 - 1.0 - 0.02 = 0.98. The other character is not pushed, so
  // its x is compared exactly.
  EXPECT_NEAR(a->position().x, 2.0f - 1.0f - kMoverSkin, kMoverTol);
  EXPECT_TRUE(a->collision_flags().sides);
  EXPECT_EQ(b->position().x, 2.0f);
}

TEST(CharacterLifetime, OutlivingItsWorldLeavesItInert) {
  auto world = std::make_unique<PhysicsWorld>();
  CharacterMover player(*world, CharacterDesc{});
  EXPECT_EQ(world->body_count(), 1u);
  // The mover is still alive here; both the move below and its destructor run without a world.
  world.reset();
  LogCapture log;
  EXPECT_FALSE(player.move({1, 0, 0}).any());
  EXPECT_EQ(log.count(LogLevel::Warning, "world is gone"), 1);
}

TEST(CharacterLifetime, DestroyingItRemovesItsCapsule) {
  PhysicsWorld world;
  BodyId body;
  {
    CharacterMover player(world, CharacterDesc{});
    body = player.body();
    EXPECT_TRUE(world.contains(body));
    LogCapture log;
    // Refused: the capsule goes away with its mover, as the checks after the block show.
    world.remove_body(body);  // the controller owns its capsule
    EXPECT_TRUE(world.contains(body));
  }
  EXPECT_FALSE(world.contains(body));
  EXPECT_EQ(world.body_count(), 0u);
}

TEST(CharacterLifetime, BadSettingsFallBackWithALogLine) {
  PhysicsWorld world;
  CharacterDesc d;
  d.radius = -1;
  d.height = 0.2f;  // below two radii: becomes a sphere
  d.skin_width = 0;
  LogCapture log;
  CharacterMover player(world, d);
  EXPECT_EQ(player.radius(), 0.5f);
  // Two radii of the corrected radius, 2 * 0.5, so the radius has to be repaired before the height
  // is compared with it.
  EXPECT_EQ(player.height(), 1.0f);
  EXPECT_GT(player.skin_width(), 0.0f);
  EXPECT_EQ(log.count(LogLevel::Error, "character radius"), 1);
  EXPECT_EQ(log.count(LogLevel::Error, "character skin width"), 1);
  // A NaN in the motion is refused as a whole, so it cannot get into the stored position.
  EXPECT_FALSE(player.move({NAN, 0, 0}).any());
  EXPECT_EQ(player.position(), glm::vec3(0.0f));
}

}  // namespace
}  // namespace ny
