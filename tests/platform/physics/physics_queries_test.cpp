/*
 * Fires rays, sphere casts and overlap queries at small scenes of game objects and checks which
 * object, collider and body come back; the last tests jump objects to a new place with
 * warp_object. Scenes are built with object() and box(), and frames() runs the frames that bring
 * changes such as a new layer to the bodies. A moved transform or a switched collider has to show
 * in the next query without a frame. Several tests depend on that difference, so where frames()
 * stands in them matters.
 */
#include "platform/physics/physics_queries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/app/engine.h"
#include "platform/physics/scene_fixture.h"

namespace ny {
namespace {

// Walls across the +z axis at z = -2, -4, -6 on layers 0, the ignore-raycast layer and 8, then
// a trigger at z = -1 on layer 0.
class RayScene : public test::SceneTest {
 protected:
  RayScene() {
    wall("Default", -2, 0);
    wall("Ignored", -4, kIgnoreRaycastLayer);
    wall("Eight", -6, 8);
    // Box sizes are full extents, so this trigger's near face is at z = -0.9, in front of the
    // walls. A ray that wrongly saw triggers would stop here first.
    GameObject& t = object("Zone", {0, 0, -1});
    box(t, {4, 4, 0.2f}, true);
  }
  void wall(const char* name, float z, int layer) {
    GameObject& o = object(name, {0, 0, z});
    o.set_layer(layer);
    box(o, {4, 4, 0.2f});
  }
  // Turns a hit into a name so that the table can compare strings. A miss gives "nothing", a name
  // no object here has, and the range of 100 reaches well past the last wall at z = -6.
  std::string first_hit(std::uint32_t mask, bool triggers = false) {
    auto hit = raycast(world, {0, 0, 0}, {0, 0, -1}, 100, mask, triggers);
    return hit ? hit->object->name() : "nothing";
  }
};

TEST_F(RayScene, RaysSeeTheLayersOfTheirMaskAndSkipTriggersUnlessAsked) {
  struct Case {
    const char* what;
    std::uint32_t mask;
    bool triggers;
    std::string hit;
  };
  // The two rows that leave out layer 0 differ in how their mask is made. The one written as a
  // complement still holds the ignore-raycast bit and stops at z = -4, while the one cut from the
  // default mask lacks it and goes on to z = -6. The empty mask also asks for triggers, which
  // shows that the flag adds nothing to the mask.
  const Case cases[] = {
      {"the default mask", kDefaultQueryMask, false, "Default"},
      {"triggers asked for", kDefaultQueryMask, true, "Zone"},
      {"layer 8 only", layer_bit(8), false, "Eight"},
      {"all but 0 and 8", ~(layer_bit(0) | layer_bit(8)), false, "Ignored"},
      {"all but 0: the ignore-raycast layer is skipped by default",
       kDefaultQueryMask & ~layer_bit(0), false, "Eight"},
      {"nothing", 0u, true, "nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(first_hit(c.mask, c.triggers), c.hit) << c.what;
}

TEST_F(RayScene, AHitTellsWhereWhatAndHowFar) {
  // The direction has length 2, yet distances are in world units: the wall centred at z = -2 is
  // 0.2 thick, so its face is 1.9 away, not 0.95. The start at x = 1, y = 0.5 is within the wall's
  // half width of 2.
  auto hit = raycast(world, {1, 0.5f, 0}, {0, 0, -2}, 100);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 1.9f, 1e-3f);
  EXPECT_NEAR(hit->point.z, -1.9f, 1e-3f);
  EXPECT_NEAR(hit->point.x, 1.0f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, 1.0f, 1e-3f);
  EXPECT_EQ(hit->collider->object().name(), "Default");
  EXPECT_FALSE(hit->rigidbody);
  EXPECT_FALSE(raycast(world, {0, 0, 0}, {0, 0, -1}, 1.5f).has_value()) << "out of range";
}

TEST_F(RayScene, QueriesSeeAnObjectMovedThisFrameAndNotADisabledOne) {
  GameObject& crate = object("Crate", {10, 0, 0});
  box(crate, {1, 1, 1});
  // Gives the crate a body at x = 10 first, so the move below changes an existing body rather than
  // creating one in the right place.
  frames();
  // The crate's face is now at z = -1, nearer than the wall's at -1.9. No frame runs before the
  // query, which therefore has to pick up the new transform itself.
  crate.transform().set_position({0, 0, -1.5f});
  EXPECT_EQ(first_hit(kDefaultQueryMask), "Crate");
  crate.get_component<Collider>()->set_enabled(false);
  EXPECT_EQ(first_hit(kDefaultQueryMask), "Default");
  // The object is hidden before its collider is enabled again, so the enabled flag alone must not
  // bring the crate back.
  crate.set_active(false);
  crate.get_component<Collider>()->set_enabled(true);
  EXPECT_EQ(first_hit(kDefaultQueryMask), "Default") << "its object is inactive";
}

TEST_F(RayScene, ALayerChangeReachesTheBodyAtTheNextStep) {
  world.find_by_name("Default")->set_layer(kIgnoreRaycastLayer);
  // A new layer needs this frame. After it two walls are on the ignore-raycast layer, and the ray
  // passes both to reach the one on layer 8.
  frames();
  EXPECT_EQ(first_hit(kDefaultQueryMask), "Eight");
}

using QueryObjects = test::SceneTest;

// The gun asks for the object of the monster's body even when the ray meets a limb's collider.
TEST_F(QueryObjects, AColliderOnABodysChildReportsTheBodysObject) {
  GameObject& monster = object("Monster", {0, 0, -5});
  monster.set_tag("Enemy");
  monster.add_component<Rigidbody>().is_kinematic = true;
  box(monster, {1, 2, 1});
  GameObject& arm = object("Arm", {}, &monster);
  // The arm has no Rigidbody of its own, so its collider belongs to the monster's body. Its face
  // at z = -1.75 is met before the monster's own box at z = -4.5.
  arm.transform().set_local_position({0, 0, 3});  // at z = -2, nearer the gun
  box(arm, {0.5f, 0.5f, 0.5f});
  auto hit = raycast(world, {0, 0, 0}, {0, 0, -1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->object().name(), "Arm");
  EXPECT_EQ(hit->object->name(), "Monster");
  EXPECT_TRUE(hit->object->compare_tag("Enemy"));
  EXPECT_EQ(hit->rigidbody.get(), monster.get_component<Rigidbody>());
}

// The player's ground probe starts inside its own capsule: without `ignore` the cast meets the
// capsule itself; with it, the ground.
TEST_F(QueryObjects, ASphereCastPassesItsCastersOwnColliderWhenToldTo) {
  GameObject& f = floor();
  GameObject& player = object("Player", {0, 1.02f, 0});
  auto& cc = player.add_component<CharacterController>();
  cc.radius = 0.4f;
  cc.height = 2.0f;
  const glm::vec3 from = player.transform().position();
  auto self = sphere_cast(world, from, 0.4f, {0, -1, 0}, 1.0f, kAllLayers);
  ASSERT_TRUE(self);
  EXPECT_EQ(self->collider.get(), &cc);
  // The sphere's lowest point starts at 1.02 - 0.4 = 0.62 above the floor, which is the distance
  // expected below and lies within the range of 1.
  auto ground = sphere_cast(world, from, 0.4f, {0, -1, 0}, 1.0f, kAllLayers, false, &cc);
  ASSERT_TRUE(ground);
  EXPECT_EQ(ground->object.get(), &f);
  EXPECT_NEAR(ground->distance, 0.62f, 1e-3f);
  EXPECT_NEAR(ground->normal.y, 1.0f, 1e-3f);
  // A floor ray from the player's position passes out of its capsule without being told.
  auto ray = raycast(world, from, {0, -1, 0}, 2.0f);
  ASSERT_TRUE(ray);
  EXPECT_EQ(ray->object.get(), &f);
}

TEST_F(QueryObjects, OverlapSphereListsTheCollidersItTouches) {
  GameObject& a = object("A", {1, 0, 0});
  box(a, {1, 1, 1});
  GameObject& b = object("B", {-1, 0, 0});
  b.add_component<SphereCollider>().is_trigger = true;
  GameObject& c = object("C", {5, 0, 0});
  box(c, {1, 1, 1});
  auto names = [](const std::vector<Ref<Collider>>& v) {
    std::vector<std::string> out;
    for (const auto& r : v) out.push_back(r->object().name());
    return out;
  };
  // Box A spans x from 0.5 to 1.5 and reaches into the unit sphere; C starts at 4.5. B is a
  // trigger and appears only when asked for. The lists are compared in order, so A must come
  // before B.
  EXPECT_EQ(names(overlap_sphere(world, {0, 0, 0}, 1.0f)), std::vector<std::string>{"A"});
  EXPECT_EQ(names(overlap_sphere(world, {0, 0, 0}, 1.0f, kDefaultQueryMask, true)),
            (std::vector<std::string>{"A", "B"}));
}

TEST(PhysicsQueries, WithoutAnyColliderNothingIsHitAndGravityIsEarths) {
  Engine w_engine;
  World& w = w_engine.world();
  EXPECT_FALSE(raycast(w, {0, 0, 0}, {0, -1, 0}, 10).has_value());
  EXPECT_FALSE(sphere_cast(w, {0, 0, 0}, 1, {0, -1, 0}, 10).has_value());
  EXPECT_TRUE(overlap_sphere(w, {0, 0, 0}, 1).empty());
  EXPECT_EQ(physics_gravity(w), glm::vec3(0, -9.81f, 0));
  // This check has to stay last: it shows that none of the calls above created a physics scene for
  // the world.
  EXPECT_EQ(PhysicsScene::find(w), nullptr) << "asking made no physics";
}

// ---------------------------------------------------------------- warp

using Warp = test::SceneTest;

TEST_F(Warp, WarpingTheCharacterJumpsWithoutPushingAndTheNextMoveStartsThere) {
  floor();
  GameObject& crate = object("Crate", {5, 0.5f, 0});
  box(crate, {1, 1, 1});
  auto& crate_body = crate.add_component<Rigidbody>();
  GameObject& zone = object("Goal", {10, 1, 0});
  box(zone, {2, 2, 2}, true);
  journal_on(zone);
  GameObject& player = object("Player", {0, 0.02f, 0});
  auto& cc = player.add_component<CharacterController>();
  cc.centre = {0, 1, 0};
  GameObject& view = object("PlayerView", {0, 1, 0}, &player);
  view.add_component<SphereCollider>().is_trigger = true;
  // Without the settling time, the crate's own small drop could be mistaken for a push by the
  // warp. The take() after it throws away what was journalled so far.
  frames(20);  // the crate settles
  take();
  const glm::vec3 crate_before = crate.transform().position();

  EXPECT_TRUE(warp_object(player, {10, 0.02f, 0}));  // the way passes through the crate
  EXPECT_EQ(player.transform().position(), glm::vec3(10, 0.02f, 0));
  // The child has followed its parent before any frame has run.
  EXPECT_NEAR(view.transform().position().x, 10.0f, 1e-5f);
  frames();
  // The zone spans x from 9 to 11, so the next step finds both the character and its child's
  // trigger inside. Only the zone keeps a journal, hence one line for each.
  EXPECT_EQ(take(), (std::vector<std::string>{"Goal.enter Player", "Goal.enter PlayerView"}));
  EXPECT_NEAR(glm::length(crate.transform().position() - crate_before), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::length(crate_body.velocity()), 0.0f, 1e-3f);
  // A controller that still held its old position would end near x = 0.1 instead of 10.1.
  cc.move({0.1f, -0.1f, 0});
  EXPECT_NEAR(player.transform().position().x, 10.1f, 1e-3f);

  // A target that is not finite is refused with false, and the player stays where the last move
  // left it.
  EXPECT_FALSE(warp_object(player, {NAN, 0, 0}));
  EXPECT_NEAR(player.transform().position().x, 10.1f, 1e-3f);
}

TEST_F(Warp, WarpingABodyLeavesItAtRestThere) {
  floor();
  GameObject& ball = object("Ball", {0, 3, 0});
  ball.add_component<SphereCollider>();
  auto& rb = ball.add_component<Rigidbody>();
  frames(10);
  // The ball has to be falling by now, or the zero velocity after the warp would prove nothing.
  ASSERT_LT(rb.velocity().y, -1.0f);
  EXPECT_TRUE(warp_object(ball, {3, 0.5f, 3}));
  EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
  frames(5);
  EXPECT_NEAR(ball.transform().position().x, 3.0f, 1e-3f);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f);
}

}  // namespace
}  // namespace ny
