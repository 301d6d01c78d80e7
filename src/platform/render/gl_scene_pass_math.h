// Small helpers the scene pass's files share: a colour made linear, a direction made whole.
// Internal to the GL renderer.
#pragma once

#include <cmath>
#include <glm/glm.hpp>

namespace ny::scene_pass {

inline glm::vec3 to_linear(glm::vec3 c) {
  return glm::pow(glm::max(c, glm::vec3(0.f)), glm::vec3(2.2f));
}

inline glm::vec3 unit_or(glm::vec3 v, glm::vec3 fallback) {
  const float length = glm::length(v);
  return length > 1e-6f && std::isfinite(length) ? v / length : fallback;
}

}  // namespace ny::scene_pass
