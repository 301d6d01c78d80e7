// What game code asks of the physics of a world: ray and sphere casts, sphere overlaps,
// gravity, and moving an object somewhere at once (the script command `warp`).
//
// Queries see enabled colliders on the layers of their mask (every layer but the ignore-raycast
// one unless told otherwise), skip trigger volumes unless asked, and see every collider where its
// object is at the moment of the query. A ray does not hit a convex collider that holds its origin
// (a ray from inside the player's capsule passes out of it); a sphere cast starting inside one and
// moving into it hits it at distance 0, so pass the caster's own collider as `ignore`.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <limits>
#include <optional>
#include <vector>

#include "platform/core/handle.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigidbody.h"

namespace ny {

inline constexpr float kUnlimitedRange = std::numeric_limits<float>::infinity();

struct RaycastHit {
  glm::vec3 point{0.0f};   // on the surface hit
  glm::vec3 normal{0.0f};  // of that surface, facing the caster
  float distance = 0;      // how far the origin travelled along the direction
  Ref<Collider> collider;  // the collider hit
  Obj object;              // its attached Rigidbody's object, else the collider's own
  Ref<Rigidbody> rigidbody;
};

// The nearest hit along the ray within `range` metres; nullopt when nothing is hit or no
// collider exists.
std::optional<RaycastHit> raycast(World& world, glm::vec3 origin, glm::vec3 direction,
                                  float range = kUnlimitedRange,
                                  std::uint32_t layer_mask = kDefaultQueryMask,
                                  bool include_triggers = false, const Collider* ignore = nullptr);
// A sphere of `radius` swept along the direction.
std::optional<RaycastHit> sphere_cast(World& world, glm::vec3 origin, float radius,
                                      glm::vec3 direction, float range = kUnlimitedRange,
                                      std::uint32_t layer_mask = kDefaultQueryMask,
                                      bool include_triggers = false,
                                      const Collider* ignore = nullptr);
// The colliders touching the sphere, in a stable order.
std::vector<Ref<Collider>> overlap_sphere(World& world, glm::vec3 centre, float radius,
                                          std::uint32_t layer_mask = kDefaultQueryMask,
                                          bool include_triggers = false);

// The box round the colliders of `root` and the objects below it that queries can hit, where
// they stand now (bodies brought up to their objects as a query would); false when there are
// none. A ray or cast that never comes within this box cannot hit any of them.
struct Box {
  glm::vec3 low{0.0f}, high{0.0f};
  // How far `p` is from the box (0 inside it).
  float distance_to(glm::vec3 p) const;
};
bool collider_box(World& world, const GameObject& root, Box& box);

// The world's gravity (m/s^2); (0, -9.81, 0) until a scene sets another.
glm::vec3 physics_gravity(const World& world);
void set_physics_gravity(World& world, glm::vec3 gravity);

// Puts an object (the player) at a world position as a jump: its character controller, bodies
// and colliders go with it without sweeping the way or pushing anything, and a body there loses
// its velocity. False, changing nothing, for a position that is not a finite number.
bool warp_object(GameObject& object, glm::vec3 position);

}  // namespace ny
