#include "platform/physics/rigidbody.h"

#include <gtest/gtest.h>

#include "platform/physics/scene_fixture.h"

namespace ny {
namespace {

class BodyScene : public test::SceneTest {
 protected:
  BodyScene() { floor(); }
  // A 1 m crate resting with its bottom at `y`; its object is the crate's centre.
  GameObject& crate(const std::string& name, glm::vec3 at, bool kinematic = false) {
    GameObject& c = object(name, at);
    box(c, {1, 1, 1});
    Rigidbody& rb = c.add_component<Rigidbody>();
    rb.mass = 2;
    rb.is_kinematic = kinematic;
    return c;
  }
  float y_of(GameObject& o) { return o.transform().position().y; }
};

TEST_F(BodyScene, ADynamicBodyFallsAndItsObjectAndChildrenFollow) {
  GameObject& c = crate("Crate", {0, 3, 0});
  GameObject& label = object("Label", {}, &c);
  label.transform().set_local_position({0, 1, 0});
  frames(10);
  EXPECT_LT(y_of(c), 2.8f);
  EXPECT_LT(c.get_component<Rigidbody>()->velocity().y, -1.0f);
  EXPECT_NEAR(y_of(label), y_of(c) + 1.0f, 1e-4f);
  frames(100);
  EXPECT_NEAR(y_of(c), 0.5f, 0.02f) << "resting on the floor";
}

TEST_F(BodyScene, ACentreOffsetIsKeptBetweenBodyAndObject) {
  GameObject& c = object("Crate", {0, 3, 0});
  BoxCollider& b = box(c, {1, 1, 1});
  b.centre = {0, 0.5f, 0};  // the object is the crate's bottom
  c.add_component<Rigidbody>();
  frames(120);
  EXPECT_NEAR(y_of(c), 0.0f, 0.02f);
}

TEST_F(BodyScene, TheKinematicSwitchHoldsAndReleasesABodyAtRunTime) {
  GameObject& c = crate("Crate", {0, 3, 0});
  Rigidbody& rb = *c.get_component<Rigidbody>();
  frames(5);
  rb.set_kinematic(true);
  const float held = y_of(c);
  frames(20);
  EXPECT_NEAR(y_of(c), held, 1e-5f);
  EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));
  EXPECT_FALSE(rb.add_impulse({0, 10, 0})) << "a kinematic body takes no impulse";
  c.transform().set_position({1, 2, 0});  // game code moves it
  frames();
  EXPECT_NEAR(rb.velocity().x, 1.0f / test::kFrameStep, 0.5f);
  EXPECT_NEAR(y_of(c), 2.0f, 1e-5f);

  rb.is_kinematic = false;  // a plain write reaches the body at the next step
  frames(10);
  EXPECT_LT(y_of(c), 1.9f);
  EXPECT_NEAR(c.transform().position().x, 1.0f, 1e-3f);
}

TEST_F(BodyScene, AnImpulseAtAPointPushesAndSpinsADynamicBody) {
  GameObject& c = crate("Crate", {0, 0.5f, 0});
  Rigidbody& rb = *c.get_component<Rigidbody>();
  frames(10);
  ASSERT_TRUE(rb.add_impulse_at({2, 0, 0}, {0, 0.9f, 0}));  // above the centre
  EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-3f) << "2 N s on 2 kg";
  EXPECT_LT(rb.angular_velocity().z, -0.1f) << "pushed high, it tips forward";
  frames(10);
  EXPECT_GT(c.transform().position().x, 0.05f);
}

// What the player controller does with controller_hit: push what it touches from the side.
class Pusher : public Component {
  NY_COMPONENT(Pusher)
 public:
  int pushed = 0;
  void controller_hit(const ControllerHit& hit) override {
    auto& cc = object().require_component<CharacterController>();
    if (cc.collision_flags() == CollisionFlags{false, false, true}) return;
    Rigidbody* rb = static_cast<Collider*>(hit.other)->attached_rigidbody();
    if (!rb || rb->is_kinematic) return;
    if (rb->add_impulse_at(cc.velocity() * 0.1f, hit.point)) ++pushed;
  }
  void physics_step() override {
    object().require_component<CharacterController>().move({0.04f, -0.1f, 0});
  }
};

TEST_F(BodyScene, AWalkingCharacterPushesALooseCrateButNotAKinematicOne) {
  struct Case {
    bool kinematic;
    bool moves;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.kinematic ? "kinematic" : "loose");
    GameObject& box_object = crate("Box", {2, 0.5f, 0}, c.kinematic);
    box_object.get_component<Rigidbody>()->mass = 0.1f;  // a tenth of the walker's speed moves it
    GameObject& player = object("Player", {0, 0.02f, 0});
    auto& cc = player.add_component<CharacterController>();
    cc.radius = 0.4f;
    cc.height = 1.8f;
    cc.centre = {0, 0.9f, 0};
    Pusher& pusher = player.add_component<Pusher>();
    frames(60);
    EXPECT_EQ(pusher.pushed > 0, c.moves);
    EXPECT_EQ(box_object.transform().position().x > 2.05f, c.moves);
    world.destroy(box_object);
    world.destroy(player);
    frames();
  }
}

// The parts of one body never push each other: a crate whose handle overlaps it stays at rest.
TEST_F(BodyScene, CollidersUnderABodyMoveWithItWithoutPushingIt) {
  GameObject& c = crate("Crate", {0, 0.5f, 0});
  GameObject& handle = object("Handle", {}, &c);
  handle.transform().set_local_position({0.5f, 0.2f, 0});
  box(handle, {0.4f, 0.2f, 0.6f});
  frames(60);
  EXPECT_NEAR(c.transform().position().x, 0.0f, 1e-3f);
  EXPECT_NEAR(y_of(c), 0.5f, 0.02f);
  Rigidbody& rb = *c.get_component<Rigidbody>();
  rb.add_impulse({4, 0, 0});
  frames(10);
  EXPECT_GT(c.transform().position().x, 0.2f);
  EXPECT_NEAR(handle.transform().position().x - c.transform().position().x, 0.5f, 0.02f);
  auto hit = raycast(world, {5, 0.7f, 0}, {-1, 0, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->object().name(), "Handle") << "its body follows the crate";
  EXPECT_EQ(hit->object.get(), &c);
}

TEST_F(BodyScene, GameCodeTeleportingADynamicBodyMovesIt) {
  GameObject& c = crate("Crate", {0, 0.5f, 0});
  frames(5);
  c.transform().set_position({4, 0.5f, 4});
  frames(5);
  EXPECT_NEAR(c.transform().position().x, 4.0f, 1e-3f);
  EXPECT_NEAR(y_of(c), 0.5f, 0.02f);
}

// Level geometry that game code or an animation moves once the scene runs (a door, a train)
// turns kinematic: it pushes what lies in its way and trigger volumes notice it.
TEST_F(BodyScene, MovedLevelGeometryPushesBodiesAndIsSeenByTriggers) {
  GameObject& door = object("Door", {-3, 1, 0});
  box(door, {0.2f, 2, 2});
  GameObject& ball_object = object("Ball", {0, 0.3f, 0});
  ball_object.add_component<SphereCollider>().radius = 0.3f;
  ball_object.add_component<Rigidbody>();
  GameObject& zone = object("Zone", {2, 1, 0});
  box(zone, {1, 2, 2}, true);
  journal_on(zone);
  frames(5);
  take();
  for (int i = 0; i < 50; ++i) {
    door.transform().translate({0.1f, 0, 0});
    frames();
  }
  EXPECT_GT(ball_object.transform().position().x, 0.5f) << "the door swept the ball along";
  const auto lines = take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Zone.enter Door"), lines.end());
}

TEST_F(BodyScene, PlacingGeometryBeforeItsFirstStepKeepsItStatic) {
  GameObject& card = object("Card", {9, 9, 9});
  box(card, {1, 1, 1}, true);
  journal_on(card);
  GameObject& wall = object("Wall", {0, 1, 0});
  box(wall, {1, 2, 1});
  card.transform().set_position({0, 1, 0});  // placed by a spawner's first run, say
  frames(3);
  EXPECT_EQ(take(), std::vector<std::string>{}) << "two static colliders never report";
  EXPECT_EQ(scene().physics().motion(card.get_component<Collider>()->body()), Motion::Static);
}

TEST_F(BodyScene, AMeshWithARigidbodyStaysKinematicAndSaysSo) {
  GameObject& m = object("Rock", {0, 2, 0});
  m.add_component<MeshCollider>().mesh = "box";
  m.add_component<Rigidbody>();
  frames(10);
  EXPECT_NEAR(y_of(m), 2.0f, 1e-5f);
  EXPECT_EQ(
      log.count(LogLevel::Warning, "MeshCollider on 'Rock': a triangle mesh cannot be simulated"),
      1);
}

TEST_F(BodyScene, WhatAColliderBelongsToFollowsBodiesAddedRemovedAndReparented) {
  GameObject& cart = object("Cart", {0, 3, 0});
  GameObject& part = object("Part", {0, 3, 0}, &cart);
  Collider& shape = box(part, {1, 1, 1});
  frames(1);
  EXPECT_EQ(&shape.hit_object(), &part);
  EXPECT_EQ(shape.attached_rigidbody(), nullptr);

  // A body put on the parent later takes the part along; the part's hits name the cart.
  auto& rb = cart.add_component<Rigidbody>();
  rb.is_kinematic = true;
  EXPECT_EQ(&shape.hit_object(), &cart);
  EXPECT_EQ(shape.attached_rigidbody(), &rb);
  frames(1);
  auto hit = raycast(world, {5, 3, 0}, {-1, 0, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object.get(), &cart);

  // Moved out from under it: on its own again.
  part.set_parent(nullptr);
  EXPECT_EQ(&shape.hit_object(), &part);
  part.set_parent(&cart);
  EXPECT_EQ(&shape.hit_object(), &cart);

  // The body destroyed (at the end of the frame): nothing is left pointing at it.
  world.destroy_component(rb);
  frames(1);
  EXPECT_EQ(shape.attached_rigidbody(), nullptr);
  EXPECT_EQ(&shape.hit_object(), &part);
  frames(1);
  hit = raycast(world, {5, 3, 0}, {-1, 0, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object.get(), &part);
}

}  // namespace
}  // namespace ny
