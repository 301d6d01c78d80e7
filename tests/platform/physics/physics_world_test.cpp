/*
 * Checks PhysicsWorld directly, without components or scene data. The first half casts rays and
 * spheres and runs overlaps in a fixed yard where every body has its own user id, so a result can
 * be told by number. The second half covers the bodies: refused descriptions, stale handles,
 * poses, impulses, gravity and the difference between kinematic moves and teleports. Queries see
 * changes at once, whereas motion needs step(), and those tests count steps of 0.02 s to get the
 * distances they expect.
 */
#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/physics_test_scene.h"

namespace ny {
namespace {

using test::add_box;
using test::add_floor;
using test::kStep;

// Two millimetres, for distances, points and normals that come out of a query.
constexpr float kWorldTol = 2e-3f;

// A yard of known surfaces around the origin, one per kind of case the ray table asks about.
class QueryScene : public ::testing::Test {
 protected:
  // The yard is laid out so that a ray from the middle at y = 1 meets a different case in each
  // direction: the wall at +x, the ignored layer at -x, the disabled box at +z, and the trigger
  // with a body behind it at -z.
  QueryScene() {
    floor = add_floor(world, 1);                                       // top at y = 0
    wall = add_box(world, {5.0f, 2.0f, 0.0f}, {0.5f, 2.0f, 5.0f}, 2);  // face at x = 4.5
    BodyDesc hidden = test::box_desc({-5.0f, 2.0f, 0.0f}, {0.5f, 2.0f, 5.0f}, 3);
    // This layer is left out of the default query mask, so a query has to ask for it.
    hidden.layer = kIgnoreRaycastLayer;  // face at x = -4.5
    ignored = world.add_body(hidden);
    BodyDesc off = test::box_desc({0.0f, 2.0f, 5.0f}, {5.0f, 2.0f, 0.5f}, 4);
    // A disabled body still gets a handle, so a later test can switch it on.
    off.enabled = false;  // face at z = 4.5, nothing behind it
    disabled = world.add_body(off);
    BodyDesc zone = test::box_desc({0.0f, 2.0f, -5.0f}, {5.0f, 2.0f, 0.5f}, 5);
    zone.trigger = true;  // face at z = -4.5
    trigger = world.add_body(zone);
    BodyDesc back = test::box_desc({0.0f, 2.0f, -10.0f}, {5.0f, 2.0f, 0.5f}, 6);
    back.layer = 7;  // face at z = -9.5, behind the trigger
    behind_trigger = world.add_body(back);
    // A triangle-mesh platform at y = 0.5 beyond the floor's -x end.
    mesh = world.add_body([] {
      BodyDesc d;
      // Both triangles are wound to face up. The platform spans x = -30 to -22, clear of the
      // floor, which ends at x = -20.
      d.shape = Shape::mesh({{-30, 0.5f, -4}, {-22, 0.5f, -4}, {-22, 0.5f, 4}, {-30, 0.5f, 4}},
                            {0, 2, 1, 0, 3, 2});
      d.user_id = 7;
      return d;
    }());
  }

  // Default settings; the fixture makes no steps, so the bodies stay where they were put.
  PhysicsWorld world;
  BodyId floor, wall, ignored, disabled, trigger, behind_trigger, mesh;
};

TEST_F(QueryScene, RayCastsFindTheNearestBodyTheirMaskAndFlagsAllow) {
  struct Case {
    const char* name;
    glm::vec3 origin, dir;
    float max_distance;
    std::uint32_t mask;
    bool hit_triggers;
    std::optional<std::uint64_t> hit;  // user id expected, or a miss
    float distance;
    glm::vec3 normal;
  };
  const std::uint32_t def = kDefaultQueryMask;
  // The floor is 3.0 away: a range of 2.9 must miss it and 3.05 must find it. In the hits below
  // the expected normal faces back towards the ray's origin, also for the underside of the mesh.
  const std::vector<Case> cases = {
      {"down onto the floor", {0, 3, 0}, {0, -1, 0}, 10, def, false, 1, 3.0f, {0, 1, 0}},
      {"direction need not be unit", {0, 3, 0}, {0, -7, 0}, 10, def, false, 1, 3.0f, {0, 1, 0}},
      {"floor beyond range", {0, 3, 0}, {0, -1, 0}, 2.9f, def, false, std::nullopt, 0, {}},
      {"floor just in range", {0, 3, 0}, {0, -1, 0}, 3.05f, def, false, 1, 3.0f, {0, 1, 0}},
      {"wall ahead", {0, 1, 0}, {1, 0, 0}, 10, def, false, 2, 4.5f, {-1, 0, 0}},
      {"ignore-raycast layer is skipped by default",
       {0, 1, 0},
       {-1, 0, 0},
       10,
       def,
       false,
       std::nullopt,
       0,
       {}},
      {"ignore-raycast layer is hit when asked for",
       {0, 1, 0},
       {-1, 0, 0},
       10,
       kAllLayers,
       false,
       3,
       4.5f,
       {1, 0, 0}},
      {"mask without the floor's layer",
       {0, 3, 0},
       {0, -1, 0},
       10,
       layer_bit(7),
       false,
       std::nullopt,
       0,
       {}},
      {"disabled collider is not there", {0, 1, 0}, {0, 0, 1}, 10, def, false, std::nullopt, 0, {}},
      {"trigger is passed through", {0, 1, 0}, {0, 0, -1}, 20, def, false, 6, 9.5f, {0, 0, 1}},
      {"trigger is hit when asked for", {0, 1, 0}, {0, 0, -1}, 20, def, true, 5, 4.5f, {0, 0, 1}},
      {"mesh from above", {-26, 3, 0}, {0, -1, 0}, 10, def, false, 7, 2.5f, {0, 1, 0}},
      {"mesh from below sees its underside",
       {-26, 0, 0},
       {0, 1, 0},
       10,
       def,
       false,
       7,
       0.5f,
       {0, -1, 0}},
      {"origin inside a box does not hit it",
       {5, 1, 0},
       {1, 0, 0},
       10,
       def,
       false,
       std::nullopt,
       0,
       {}},
      {"zero length", {0, 3, 0}, {0, -1, 0}, 0.0f, def, false, std::nullopt, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto hit = world.ray_cast(c.origin, c.dir, c.max_distance, c.mask, c.hit_triggers);
    // Hit or miss has to agree before the fields are read; a mismatch ends the whole test, not
    // just this case.
    ASSERT_EQ(hit.has_value(), c.hit.has_value());
    if (!hit) continue;
    EXPECT_EQ(hit->user_id, *c.hit);
    // The handle in the hit must lead back to the same body as the id stored beside it.
    EXPECT_EQ(world.user_id(hit->body), *c.hit);
    EXPECT_NEAR(hit->distance, c.distance, kWorldTol);
    EXPECT_NEAR(hit->normal.x, c.normal.x, kWorldTol);
    EXPECT_NEAR(hit->normal.y, c.normal.y, kWorldTol);
    EXPECT_NEAR(hit->normal.z, c.normal.z, kWorldTol);
    // The distance is in metres along the unit direction. For the direction (0, -7, 0) it is still
    // 3.0, not 3/7.
    const glm::vec3 expected_point = c.origin + glm::normalize(c.dir) * c.distance;
    EXPECT_NEAR(glm::length(hit->point - expected_point), 0.0f, kWorldTol);
  }
}

TEST_F(QueryScene, RayCastIgnoresTheBodyItIsToldToAndRejectsBrokenInput) {
  // With the wall ignored nothing else lies within 10 m on this line, so the result is a miss.
  const auto past_wall = world.ray_cast({0, 1, 0}, {1, 0, 0}, 10, kDefaultQueryMask, false, wall);
  EXPECT_FALSE(past_wall.has_value());

  LogCapture log;
  // A direction of zero length cannot be normalised, so the cast reports a miss and logs why.
  EXPECT_FALSE(world.ray_cast({0, 1, 0}, {0, 0, 0}, 10).has_value());
  EXPECT_FALSE(world.ray_cast({0, NAN, 0}, {0, -1, 0}, 10).has_value());
  EXPECT_EQ(log.count(LogLevel::Warning, "zero direction"), 1);
  EXPECT_EQ(log.count(LogLevel::Warning, "not finite"), 1);
}

TEST_F(QueryScene, LayerAndEnabledChangesApplyToTheNextQuery) {
  // No step is made anywhere in this test: each change has to be visible to the very next query.
  world.set_layer(wall, kIgnoreRaycastLayer);
  EXPECT_FALSE(world.ray_cast({0, 1, 0}, {1, 0, 0}, 10).has_value());
  world.set_layer(wall, 0);
  world.set_enabled(wall, false);
  EXPECT_FALSE(world.ray_cast({0, 1, 0}, {1, 0, 0}, 10).has_value());
  world.set_enabled(wall, true);
  ASSERT_TRUE(world.ray_cast({0, 1, 0}, {1, 0, 0}, 10).has_value());
  // Created disabled, the box must turn up in queries once it is enabled.
  world.set_enabled(disabled, true);
  const auto now_there = world.ray_cast({0, 1, 0}, {0, 0, 1}, 10);
  ASSERT_TRUE(now_there.has_value());
  EXPECT_EQ(now_there->user_id, 4u);
}

TEST_F(QueryScene, SphereCastToGroundStopsWhereTheSphereTouches) {
  // The ground probe of a player: centre 2 m up, radius 0.5, straight down.
  const auto hit = world.sphere_cast({1, 2, 1}, 0.5f, {0, -1, 0}, 5.0f, kAllLayers);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->user_id, 1u);
  EXPECT_NEAR(hit->distance, 1.5f, kWorldTol);
  EXPECT_NEAR(hit->normal.y, 1.0f, kWorldTol);
  EXPECT_NEAR(hit->point.x, 1.0f, kWorldTol);
  EXPECT_NEAR(hit->point.y, 0.0f, kWorldTol);
  EXPECT_NEAR(hit->point.z, 1.0f, kWorldTol);

  // 1.4 m leaves the sphere 0.1 m above the floor.
  EXPECT_FALSE(world.sphere_cast({1, 2, 1}, 0.5f, {0, -1, 0}, 1.4f, kAllLayers).has_value());

  // Sideways into the wall: the sphere's front reaches x = 4.5 when its centre is at 4.0.
  const auto side = world.sphere_cast({0, 1, 0}, 0.5f, {1, 0, 0}, 10.0f);
  ASSERT_TRUE(side.has_value());
  EXPECT_EQ(side->user_id, 2u);
  EXPECT_NEAR(side->distance, 4.0f, kWorldTol);
  EXPECT_NEAR(side->point.x, 4.5f, kWorldTol);
  EXPECT_NEAR(side->normal.x, -1.0f, kWorldTol);

  // Onto the mesh platform, and through the trigger unless triggers are asked for.
  const auto on_mesh = world.sphere_cast({-26, 3, 0}, 0.25f, {0, -1, 0}, 5.0f);
  ASSERT_TRUE(on_mesh.has_value());
  EXPECT_EQ(on_mesh->user_id, 7u);
  // From y = 3 down to 0.5 + 0.25 above the ground, which makes 2.25.
  EXPECT_NEAR(on_mesh->distance, 2.25f, kWorldTol);
  const auto through = world.sphere_cast({0, 1, 0}, 0.5f, {0, 0, -1}, 20.0f);
  ASSERT_TRUE(through.has_value());
  EXPECT_EQ(through->user_id, 6u);
  // The same cast with triggers on stops at the zone instead of the box behind it.
  const auto stopped = world.sphere_cast({0, 1, 0}, 0.5f, {0, 0, -1}, 20.0f, kAllLayers, true);
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(stopped->user_id, 5u);
}

TEST_F(QueryScene, SphereCastPassesThroughTheBodyItIsToldToIgnore) {
  CharacterDesc desc;
  // 1.02 is the resting height, half of the 2 m height plus the 0.02 skin.
  desc.position = {2, 1.02f, 2};
  desc.user_id = 50;
  CharacterMover player(world, desc);
  // A player's ground probe starts at its own centre, inside its capsule.
  const auto ground =
      world.sphere_cast({2, 1.02f, 2}, 0.5f, {0, -1, 0}, 1.0f, kAllLayers, false, player.body());
  ASSERT_TRUE(ground.has_value());
  EXPECT_EQ(ground->user_id, 1u);
  // The centre goes from 1.02 down to 0.5. Had the cast not ignored the capsule it starts in, the
  // player could have been reported instead of the ground.
  EXPECT_NEAR(ground->distance, 0.52f, kWorldTol);
  // Cast at the player from the side, the capsule is what it meets.
  const auto at_player = world.sphere_cast({0, 1.02f, 2}, 0.25f, {1, 0, 0}, 5.0f);
  ASSERT_TRUE(at_player.has_value());
  EXPECT_EQ(at_player->user_id, 50u);
  // The gap of 2 m between the centres less both radii: 2 - 0.5 - 0.25 = 1.25.
  EXPECT_NEAR(at_player->distance, 1.25f, kWorldTol);
}

TEST_F(QueryScene, OverlapSphereListsWhatItTouches) {
  // Reduces the hits to their user ids and keeps the order, so the comparisons below check the
  // order as well.
  auto ids = [](const std::vector<BodyRef>& refs) {
    std::vector<std::uint64_t> out;
    for (const BodyRef& r : refs) out.push_back(r.user_id);
    return out;
  };
  EXPECT_EQ(ids(world.overlap_sphere({0, 0.2f, 0}, 0.5f)), (std::vector<std::uint64_t>{1}));
  // The sphere reaches x = 4.8, past the wall's face at 4.5, while its lowest point at y = 0.5
  // clears the floor.
  EXPECT_EQ(ids(world.overlap_sphere({4.3f, 1, 0}, 0.5f)), (std::vector<std::uint64_t>{2}));
  // Lowered to y = 0.3 it reaches 0.2 below the floor's top as well, so both are listed.
  EXPECT_EQ(ids(world.overlap_sphere({4.3f, 0.3f, 0}, 0.5f)), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(world.overlap_sphere({0, 2, 0}, 0.5f).empty());
  EXPECT_TRUE(world.overlap_sphere({0, 1, -4.3f}, 0.5f).empty());
  EXPECT_EQ(ids(world.overlap_sphere({0, 1, -4.3f}, 0.5f, kDefaultQueryMask, true)),
            (std::vector<std::uint64_t>{5}));
  EXPECT_TRUE(world.overlap_sphere({-4.3f, 1, 0}, 0.5f).empty());  // ignore-raycast layer
  EXPECT_TRUE(world.overlap_sphere({0, 1, 4.3f}, 0.5f).empty());   // disabled
}

TEST(PhysicsBodies, BadDescriptionsAreRefusedWithALogLine) {
  PhysicsWorld world;
  struct Case {
    const char* name;
    BodyDesc desc;
    const char* log;
  };
  // Starts from a valid box and applies one change, so a refusal can be put down to that change.
  auto with = [](auto change) {
    BodyDesc d;
    d.shape = Shape::box({0.5f, 0.5f, 0.5f});
    change(d);
    return d;
  };
  // The mesh cases come in pairs: broken index data first, then correct data in a role a triangle
  // mesh cannot have.
  const std::vector<Case> cases = {
      {"negative sphere radius", with([](BodyDesc& d) { d.shape = Shape::sphere(-1); }),
       "sphere radius"},
      {"flat box", with([](BodyDesc& d) {
         d.shape = Shape::box({1, 0, 1});
       }),
       "half extents"},
      {"mesh index out of range", with([](BodyDesc& d) {
         d.shape = Shape::mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3});
       }),
       "out of range"},
      {"mesh with a partial triangle", with([](BodyDesc& d) {
         d.shape = Shape::mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1});
       }),
       "three indices"},
      {"mesh trigger", with([](BodyDesc& d) {
         d.shape = Shape::mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
         d.trigger = true;
       }),
       "cannot be a trigger"},
      {"dynamic mesh", with([](BodyDesc& d) {
         d.shape = Shape::mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
         d.motion = Motion::Dynamic;
       }),
       "cannot be a dynamic"},
      {"dynamic without mass", with([](BodyDesc& d) {
         d.motion = Motion::Dynamic;
         d.mass = 0;
       }),
       "positive mass"},
      {"layer 32", with([](BodyDesc& d) { d.layer = 32; }), "outside 0..31"},
      {"position not finite", with([](BodyDesc& d) { d.position.x = INFINITY; }), "finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Created inside the loop so that each case counts its own lines.
    LogCapture log;
    EXPECT_FALSE(world.add_body(c.desc).valid());
    // Exactly one line: a description with one fault must not be reported twice.
    EXPECT_EQ(log.count(LogLevel::Error, c.log), 1);
  }
  // A refused description must leave nothing behind in the world.
  EXPECT_EQ(world.body_count(), 0u);
}

TEST(PhysicsBodies, StaleHandlesNeverReachTheBodyThatReusesTheSlot) {
  PhysicsWorld world;
  const BodyId first = add_box(world, {0, 0, 0}, {1, 1, 1}, 10);
  world.remove_body(first);
  const BodyId second = add_box(world, {3, 0, 0}, {1, 1, 1}, 20);
  // The slot is reused, so the index alone cannot tell the two bodies apart; the handles still
  // have to differ.
  EXPECT_EQ(second.index, first.index);
  EXPECT_NE(second, first);
  EXPECT_FALSE(world.contains(first));
  EXPECT_TRUE(world.contains(second));

  LogCapture log;
  // Both calls use the old handle. If it were matched by index alone, the first would delete the
  // new body and the second would move it to (9, 9, 9).
  world.remove_body(first);
  world.set_pose(first, {9, 9, 9}, glm::identity<glm::quat>());
  EXPECT_EQ(log.count(LogLevel::Warning, "unknown body"), 2);
  EXPECT_EQ(world.body_count(), 1u);
  EXPECT_EQ(world.user_id(second), 20u);
  EXPECT_NEAR(world.position(second).x, 3.0f, 1e-6f);
}

TEST(PhysicsBodies, PosesRoundTripAndMovedCollidersAreQueriedWhereTheyAre) {
  PhysicsWorld world;
  const BodyId box = add_box(world, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 3);
  // An arbitrary turn about a slanted axis, so a swapped component or sign would show up.
  const glm::quat turn = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 2, 3)));
  world.set_pose(box, {4, 5, 6}, turn);
  EXPECT_NEAR(glm::length(world.position(box) - glm::vec3(4, 5, 6)), 0.0f, 1e-6f);
  // q and -q are the same rotation, so the absolute value of the dot product is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(world.rotation(box), turn)), 1.0f, 1e-5f);
  // Nothing may be left at the old place, and the new one has to answer without a step in between.
  EXPECT_FALSE(world.ray_cast({0, 3, 0}, {0, -1, 0}, 10).has_value());
  EXPECT_TRUE(world.ray_cast({4, 8, 6}, {0, -1, 0}, 10).has_value());
}

TEST(PhysicsBodies, ImpulseAtAPointMovesAndSpinsADynamicBodyButNotAKinematicOne) {
  // No gravity, so the impulses are all that moves the bodies.
  PhysicsWorld world(WorldSettings{{0, 0, 0}, kStep});
  BodyDesc crate = test::box_desc({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1, Motion::Dynamic);
  crate.mass = 2.0f;
  // Without damping the spin is not slowed from step to step.
  crate.angular_damping = 0.0f;
  const BodyId loose = world.add_body(crate);
  // The description is reused for a second body 5 m away, with the same mass of 2 kg; the
  // kinematic one needs it later when it is set free.
  crate.position = {0, 0, 5};
  crate.motion = Motion::Kinematic;
  const BodyId held = world.add_body(crate);
  const BodyId fixed = add_box(world, {0, 0, 10}, {0.5f, 0.5f, 0.5f}, 3);

  // Pushed forward at its +x side: it moves by J / m and turns about -y.
  EXPECT_TRUE(world.apply_impulse(loose, {0, 0, 4}, {0.5f, 0, 0}));
  EXPECT_FALSE(world.apply_impulse(held, {0, 0, 4}, {0.5f, 0, 5}));
  EXPECT_FALSE(world.apply_impulse(fixed, {0, 0, 4}, {0.5f, 0, 10}));
  // J / m = 4 / 2 = 2 m/s.
  EXPECT_NEAR(world.velocity(loose).z, 2.0f, 1e-5f);
  // The lever arm (0.5, 0, 0) crossed with (0, 0, 4) is (0, -2, 0). For a solid cube of 2 kg and 1
  // m sides that is about -6 rad/s, well beyond the bound.
  EXPECT_LT(world.angular_velocity(loose).y, -1.0f);
  for (int i = 0; i < 10; ++i) world.step(kStep);
  // Ten steps of 0.02 s at 2 m/s.
  EXPECT_NEAR(world.position(loose).z, 0.4f, 1e-3f);
  EXPECT_EQ(world.position(held), glm::vec3(0, 0, 5));
  EXPECT_EQ(world.velocity(held), glm::vec3(0.0f));

  // Made kinematic, the loose crate stops taking impulses; made dynamic again it does.
  world.set_kinematic(loose, true);
  EXPECT_TRUE(world.is_kinematic(loose));
  EXPECT_FALSE(world.apply_impulse(loose, {0, 0, 4}, {0, 0, 0.4f}));
  // Once dynamic, the held crate uses the mass it was created with, so the same impulse gives the
  // same 2 m/s.
  world.set_kinematic(held, false);
  EXPECT_TRUE(world.apply_impulse(held, {0, 0, 4}, {0, 0, 5}));
  EXPECT_NEAR(world.velocity(held).z, 2.0f, 1e-5f);
}

TEST(PhysicsBodies, GravityFellsDynamicBodiesOntoTheFloorOnly) {
  PhysicsWorld world;
  add_floor(world);
  const BodyId crate = add_box(world, {0, 3, 0}, {0.5f, 0.5f, 0.5f}, 2, Motion::Dynamic);
  const BodyId held = add_box(world, {3, 3, 0}, {0.5f, 0.5f, 0.5f}, 3, Motion::Kinematic);
  // Three seconds; the 2.5 m drop takes about 0.7 s, and the rest lets the crate settle.
  for (int i = 0; i < 150; ++i) world.step(kStep);
  EXPECT_NEAR(world.position(crate).y, 0.5f, 0.02f);
  EXPECT_EQ(world.position(held).y, 3.0f);

  // Switched to dynamic, the held crate falls too; back to kinematic mid-air, it stays.
  world.set_kinematic(held, false);
  // In 0.4 s it falls about 0.8 m, so it ends far above the floor, still in mid-air.
  for (int i = 0; i < 20; ++i) world.step(kStep);
  const float mid_air = world.position(held).y;
  EXPECT_LT(mid_air, 2.9f);
  world.set_kinematic(held, true);
  for (int i = 0; i < 20; ++i) world.step(kStep);
  // Compared exactly: a body turned kinematic must not creep on with the speed it had.
  EXPECT_EQ(world.position(held).y, mid_air);
  // Freed after game code moved it, it starts at rest rather than at the speed of that move.
  world.move_kinematic(held, {3, mid_air + 1, 0}, glm::identity<glm::quat>());
  world.step(kStep);
  // The move above covered 1 m in one 0.02 s step, which is 50 m/s; none of that may be left when
  // the crate becomes dynamic.
  world.set_kinematic(held, false);
  EXPECT_EQ(world.velocity(held), glm::vec3(0.0f));
  world.set_kinematic(held, true);

  LogCapture log;
  // The floor is static. Asking it to be non-kinematic changes nothing and stays silent; asking
  // for kinematic is refused, hence the count of one.
  world.set_kinematic(add_floor(world, 9), false);
  world.set_kinematic(add_floor(world, 9), true);
  EXPECT_EQ(log.count(LogLevel::Warning, "set_kinematic(true) is not possible"), 1);
}

TEST(PhysicsBodies, KinematicMovesCarryVelocityButTeleportsDoNot) {
  PhysicsWorld world(WorldSettings{{0, 0, 0}, kStep});
  const BodyId pusher = add_box(world, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1, Motion::Kinematic);
  // The pusher's front is at x = 0.5 and the crate's near side at 0.55, so the first move of 0.04
  // leaves the crate untouched.
  const BodyId crate = add_box(world, {1.05f, 0, 0}, {0.5f, 0.5f, 0.5f}, 2, Motion::Dynamic);

  world.move_kinematic(pusher, {0.04f, 0, 0}, glm::identity<glm::quat>());
  world.step(kStep);
  // 0.04 m in one 0.02 s step is 2 m/s: the velocity comes from the distance to the target.
  EXPECT_NEAR(world.velocity(pusher).x, 2.0f, 1e-4f);
  // Starts at 2 because the first move was made above; the pusher ends at x = 0.4.
  for (int i = 2; i <= 10; ++i) {
    world.move_kinematic(pusher, {0.04f * float(i), 0, 0}, glm::identity<glm::quat>());
    world.step(kStep);
  }
  EXPECT_GT(world.velocity(crate).x, 1.0f);  // shoved along by the moving pusher

  // A jump of several metres in one go. Taken for a move it would give the pusher a huge speed, so
  // the velocity must be exactly zero after the next step.
  world.set_pose(pusher, {-5, 0, 0}, glm::identity<glm::quat>());
  world.step(kStep);
  EXPECT_EQ(world.velocity(pusher), glm::vec3(0.0f));
}

TEST(PhysicsBodies, StepRefusesABadLength) {
  PhysicsWorld world;
  const BodyId crate = add_box(world, {0, 3, 0}, {0.5f, 0.5f, 0.5f}, 2, Motion::Dynamic);
  // Gravity is on and the crate hangs free, so a step that did run would lower it from y = 3.
  LogCapture log;
  world.step(0.0f);
  world.step(-1.0f);
  world.step(NAN);
  EXPECT_EQ(log.count(LogLevel::Warning, "step length must be positive"), 3);
  EXPECT_EQ(world.position(crate).y, 3.0f);
  // A refused length must not replace the stored step length either.
  EXPECT_EQ(world.step_length(), kStep);
}

}  // namespace
}  // namespace ny
