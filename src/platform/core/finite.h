// Whether every component of a vector or rotation is a finite number, and a unit clamp
// that turns NaN into 0.
#pragma once

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace ny {

inline bool is_finite(glm::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool is_finite(glm::quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A volume or gain held to 0..1; NaN becomes 0, so a bad value is silence, not noise.
inline float clamp_unit(float v) {
  if (!(v >= 0.0f)) return 0.0f;
  return v < 1.0f ? v : 1.0f;
}

}  // namespace ny
