// Small helpers the scene pass's files share: a colour made linear, a direction made whole,
// the fog in the shader's terms.
// Internal to the GL renderer.
#pragma once

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

#include "platform/render/render_frame.h"

namespace ny::scene_pass {

inline glm::vec3 to_linear(glm::vec3 c) {
  return glm::pow(glm::max(c, glm::vec3(0.f)), glm::vec3(2.2f));
}

inline glm::vec3 unit_or(glm::vec3 v, glm::vec3 fallback) {
  const float length = glm::length(v);
  return length > 1e-6f && std::isfinite(length) ? v / length : fallback;
}

// The fog's terms as the scene shader takes them (u_fog): the line t = distance * x + y, then
// z 1 for an exponential fog (1 - 2^-t) and w 1 for its squared form (1 - 2^-t^2), else linear.
inline glm::vec4 fog_terms(const RenderFog& fog) {
  const float density = std::isfinite(fog.density) ? std::max(fog.density, 0.f) : 0.f;
  switch (fog.mode) {
    case FogMode::Linear: {
      const float scale = 1.f / std::max(fog.end - fog.start, 1e-4f);
      return {scale, -fog.start * scale, 0.f, 0.f};
    }
    case FogMode::Exponential:
      return {density * 1.44269504f, 0.f, 1.f, 0.f};  // e^-x = 2^-(x log2 e)
    case FogMode::ExponentialSquared:
      return {density * 1.20112241f, 0.f, 1.f, 1.f};  // the root of log2 e, squared with t
    case FogMode::Off:
      break;
  }
  return glm::vec4(0.f);
}

}  // namespace ny::scene_pass
