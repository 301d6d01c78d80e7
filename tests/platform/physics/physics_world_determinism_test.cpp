/*
 * Runs one busy simulation twice in the same process and demands results that are equal bit for
 * bit. run_yard() builds a fresh world, plays 400 steps and appends what it sees to a list of
 * 32-bit words: trigger overlaps, a ray hit, the player's flags and position, and the pose of each
 * loose body. Everything is appended in a fixed order, so a difference in order counts as much as
 * one in value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/physics/character_mover.h"
#include "platform/physics/physics_test_scene.h"
#include "platform/physics/physics_world.h"

namespace ny {
namespace {

using test::add_box;
using test::add_floor;
using test::kStep;

// Copies the raw bits, because comparing floats would call 0 and -0 equal and a NaN different from
// itself.
void put_bits(std::vector<std::uint32_t>& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  out.push_back(bits);
}

void put_bits(std::vector<std::uint32_t>& out, glm::vec3 v) {
  put_bits(out, v.x);
  put_bits(out, v.y);
  put_bits(out, v.z);
}

// A busy little yard: a toppling stack, a rolling ball, a trigger, a ray and a player who walks
// a square pushing crates as the game does. Everything observable goes into one bit record.
std::vector<std::uint32_t> run_yard() {
  PhysicsWorld world;
  add_floor(world);
  add_box(world, {6, 1, 0}, {0.5f, 1, 6}, 2);
  add_box(world, {0, 1, 6}, {6, 1, 0.5f}, 3);
  std::vector<BodyId> loose;
  // Cubes of side 1 are stacked 1.01 apart and shifted by 0.07 on every second level, so they
  // start with small gaps and drop onto each other's offset tops.
  for (int i = 0; i < 6; ++i) {
    loose.push_back(add_box(world, {3.4f + 0.07f * float(i % 2), 0.5f + 1.01f * float(i), 1.0f},
                            {0.5f, 0.5f, 0.5f}, 10 + std::uint64_t(i), Motion::Dynamic));
  }
  BodyDesc ball;
  ball.shape = Shape::sphere(0.3f);
  ball.motion = Motion::Dynamic;
  ball.position = {-3, 0.3f, -3};
  ball.user_id = 20;
  const BodyId rolling = world.add_body(ball);
  world.set_velocity(rolling, {4, 0, 3});
  loose.push_back(rolling);
  BodyDesc zone = test::box_desc({2, 1, -2}, {1.5f, 1, 1.5f}, 30);
  zone.trigger = true;
  world.add_body(zone);

  CharacterDesc desc;
  desc.position = {-2, 1.02f, -2};
  desc.user_id = 40;
  CharacterMover player(world, desc);

  std::vector<std::uint32_t> record;
  const glm::vec3 legs[4] = {{0.08f, 0, 0}, {0, 0, 0.08f}, {-0.08f, 0, 0}, {0, 0, -0.08f}};
  // A leg lasts 70 steps of 0.08, or 5.6 units if nothing is in the way. Steps 280 to 399 repeat
  // the first two legs, the second of them cut to 50 steps.
  for (int step = 0; step < 400; ++step) {
    const glm::vec3 leg = legs[(step / 70) % 4];
    const CollisionFlags f = player.move(leg + glm::vec3(0, -0.1f, 0));
    for (const ControllerContact& c : player.contacts()) {
      // Only dynamic bodies are pushed, and not when the move touched nothing but the ground
      // below, so merely standing on a crate gives it no impulse. The impulses come before the
      // step so that this step already acts on them.
      if (world.motion(c.body) == Motion::Dynamic && !(f.below && !f.sides && !f.above)) {
        world.apply_impulse(c.body, 0.1f * player.velocity(), c.point);
      }
    }
    world.step(kStep);
    for (const TriggerOverlap& e : world.trigger_overlaps()) {
      record.push_back(static_cast<std::uint32_t>(e.trigger_user_id));
      record.push_back(static_cast<std::uint32_t>(e.other_user_id));
    }
    const auto ray = world.ray_cast({0, 0.5f, -5}, {0.3f, 0, 1}, 20);
    // Zero stands for a miss, as no body in the yard has that id. A hit adds its distance too, so
    // the record's length depends on what happened.
    record.push_back(ray ? static_cast<std::uint32_t>(ray->user_id) : 0u);
    if (ray) put_bits(record, ray->distance);
    // Packs the flags into one word: touching a side and the ground gives 1 + 4 = 5.
    record.push_back((f.sides ? 1u : 0u) | (f.above ? 2u : 0u) | (f.below ? 4u : 0u));
    put_bits(record, player.position());
    for (BodyId b : loose) {
      put_bits(record, world.position(b));
      const glm::quat q = world.rotation(b);
      put_bits(record, glm::vec3(q.x, q.y, q.z));
    }
  }
  return record;
}

TEST(PhysicsDeterminism, TheSameCallsGiveTheSameBits) {
  const std::vector<std::uint32_t> first = run_yard();
  // Different heap addresses for the second run: nothing may depend on where objects live.
  std::vector<std::unique_ptr<PhysicsWorld>> clutter;
  // These worlds stay alive during the second run and keep their memory occupied.
  for (int i = 0; i < 3; ++i) clutter.push_back(std::make_unique<PhysicsWorld>());
  add_floor(*clutter[1]);
  const std::vector<std::uint32_t> second = run_yard();
  // The lengths differ as soon as one run sees another number of overlaps or ray hits, so they are
  // compared first.
  ASSERT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
}

}  // namespace
}  // namespace ny
