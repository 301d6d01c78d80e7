// Small builders for the physics tests: boxes, ramps and a floor in a few lines each.
#pragma once

#include <cmath>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/physics/physics_world.h"

namespace ny::test {

inline constexpr float kStep = 0.02f;

inline BodyDesc box_desc(glm::vec3 centre, glm::vec3 half, std::uint64_t user_id,
                         Motion motion = Motion::Static) {
  BodyDesc d;
  d.shape = Shape::box(half);
  d.position = centre;
  d.user_id = user_id;
  d.motion = motion;
  return d;
}

inline BodyId add_box(PhysicsWorld& w, glm::vec3 centre, glm::vec3 half, std::uint64_t user_id,
                      Motion motion = Motion::Static) {
  return w.add_body(box_desc(centre, half, user_id, motion));
}

// A static floor whose top is at y = 0, 40 m across.
inline BodyId add_floor(PhysicsWorld& w, std::uint64_t user_id = 1) {
  return add_box(w, {0.0f, -0.5f, 0.0f}, {20.0f, 0.5f, 20.0f}, user_id);
}

// A ramp rising towards +x at `degrees`, whose surface meets the floor (y = 0) at x = foot_x.
inline BodyId add_ramp(PhysicsWorld& w, float foot_x, float degrees, std::uint64_t user_id) {
  const float a = degrees * 3.14159265f / 180.0f;
  const float half_length = 5.0f;
  const glm::vec3 along(std::cos(a), std::sin(a), 0.0f);
  const glm::vec3 normal(-std::sin(a), std::cos(a), 0.0f);
  BodyDesc d;
  d.shape = Shape::box({half_length, 0.5f, 3.0f});
  d.position = glm::vec3(foot_x, 0.0f, 0.0f) + along * half_length - normal * 0.5f;
  d.rotation = glm::angleAxis(a, glm::vec3(0.0f, 0.0f, 1.0f));
  d.user_id = user_id;
  return w.add_body(d);
}

}  // namespace ny::test
