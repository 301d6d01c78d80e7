// The physics world: bodies with box, sphere, capsule and triangle-mesh shapes on Bullet, a fixed
// step given by the caller, trigger overlaps gathered from what the step recorded, and ray, sphere
// and overlap queries. Y is up, right-handed, metres. Main thread only.
//
// Triggers. A trigger reports every enabled non-trigger body overlapping it - dynamic, kinematic,
// static, or a character controller - as long as at least one of the two can move: a static
// trigger does not report the static level geometry it happens to overlap. Two triggers report
// each other only when both set `detect_triggers`; such a pair gives one event for each side.
// After every step, `trigger_overlaps()` lists the pairs overlapping in it, ordered by trigger and
// then body; when they begin and end is for the reader to tell (the physics scene does, once, for
// the components). Disabling or removing either body takes its pairs out at once. Mesh shapes
// cannot be triggers (a body wholly inside a mesh touches none of its triangles and would go
// unseen).
//
// Queries see enabled bodies on the layers of their mask and skip triggers unless asked. A ray
// does not hit a convex body that contains its origin (it does hit mesh triangles from either
// side); a sphere cast that starts touching or overlapping a body and moves into it hits it at
// distance 0, and one moving away from it does not hit it.
#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/physics_types.h"

class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace ny {

class CharacterMover;

struct WorldSettings {
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  // The step length assumed until the first step() (character velocities divide by it).
  float step_length = 0.02f;
};

// How many queries the world has run since it was made, counting the controller's own sweeps.
struct QueryCounts {
  std::uint64_t rays = 0;
  std::uint64_t sweeps = 0;
  std::uint64_t contact_tests = 0;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(const WorldSettings& settings = {});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void set_gravity(glm::vec3 gravity);
  glm::vec3 gravity() const;

  // Returns the empty handle (and logs why) when the description is unusable: bad sizes, a mesh
  // with bad indices, a mesh that is dynamic or a trigger, a layer outside 0..31.
  BodyId add_body(const BodyDesc& desc);
  // Removing an unknown or already removed body logs a warning and does nothing.
  void remove_body(BodyId body);
  bool contains(BodyId body) const;
  std::size_t body_count() const;

  void set_enabled(BodyId body, bool enabled);
  bool enabled(BodyId body) const;
  void set_layer(BodyId body, int layer);
  int layer(BodyId body) const;
  std::uint64_t user_id(BodyId body) const;
  bool is_trigger(BodyId body) const;
  Motion motion(BodyId body) const;
  bool is_character(BodyId body) const;

  // Teleports the body: it arrives without a velocity of its own (a dynamic body keeps the
  // velocity it had). A character's capsule stays upright, so its rotation is ignored.
  void set_pose(BodyId body, glm::vec3 position, glm::quat rotation);
  // Kinematic bodies: reach this pose during the next step, moving (and pushing bodies) at the
  // velocity that takes. Any other body is teleported as by set_pose.
  void move_kinematic(BodyId body, glm::vec3 position, glm::quat rotation);
  glm::vec3 position(BodyId body) const;
  glm::quat rotation(BodyId body) const;

  // Switches a body between kinematic and dynamic; a body made dynamic starts at rest. Static
  // colliders, characters and mesh bodies cannot become dynamic; asking logs a warning and
  // changes nothing.
  void set_kinematic(BodyId body, bool kinematic);
  bool is_kinematic(BodyId body) const;
  // Turns a static body kinematic for good: level geometry that game code or an animation has
  // started to move. Its overlaps carry on (no Leave). Other bodies are left as they are.
  void make_kinematic(BodyId body);
  float mass(BodyId body) const;

  // Dynamic bodies only; other bodies ignore it. Reading a kinematic body's velocity gives the
  // one it moved at during the last step.
  void set_velocity(BodyId body, glm::vec3 velocity);
  glm::vec3 velocity(BodyId body) const;
  void set_angular_velocity(BodyId body, glm::vec3 velocity);
  glm::vec3 angular_velocity(BodyId body) const;
  // Applies an impulse (N s) at a point in world space to a dynamic body and wakes it. Returns
  // false, changing nothing, for kinematic and static bodies.
  bool apply_impulse(BodyId body, glm::vec3 impulse, glm::vec3 world_point);

  // One simulation step of exactly dt seconds, then the trigger events of that step. dt must be
  // positive and finite; anything else is logged and no step runs.
  void step(float dt);
  float step_length() const;
  // Events of the last step, in a stable order: Leaves of bodies disabled or removed since the
  // step before, then the step's own overlaps ordered by trigger and other body.
  const std::vector<TriggerOverlap>& trigger_overlaps() const;

  std::optional<RayHit> ray_cast(glm::vec3 origin, glm::vec3 direction, float max_distance,
                                 std::uint32_t layer_mask = kDefaultQueryMask,
                                 bool hit_triggers = false, BodyId ignore = {}) const;
  std::optional<RayHit> sphere_cast(glm::vec3 origin, float radius, glm::vec3 direction,
                                    float max_distance,
                                    std::uint32_t layer_mask = kDefaultQueryMask,
                                    bool hit_triggers = false, BodyId ignore = {}) const;
  // Bodies overlapping the sphere, ordered by handle.
  std::vector<BodyRef> overlap_sphere(glm::vec3 centre, float radius,
                                      std::uint32_t layer_mask = kDefaultQueryMask,
                                      bool hit_triggers = false, BodyId ignore = {}) const;

  // The box round the body's shape where it stands now (what a query tests it against), or
  // false for a body not in the world (removed or disabled: no query sees it).
  bool bounds(BodyId body, glm::vec3& low, glm::vec3& high) const;

  QueryCounts query_counts() const;

  // The Bullet objects underneath, for benchmarks and tools that compare against raw Bullet.
  // Game code has no business here.
  btDiscreteDynamicsWorld& bullet_world();
  btCollisionObject* bullet_object(BodyId body);

  struct Impl;

 private:
  friend class CharacterMover;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ny
