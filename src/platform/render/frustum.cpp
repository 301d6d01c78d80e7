#include "platform/render/frustum.h"

namespace ny {

Frustum Frustum::from_matrix(const glm::mat4& m) {
  // Each clip-space bound (-w <= x <= w and so on) is a plane in world space made of the
  // matrix's fourth row plus or minus another row.
  const glm::vec4 row0{m[0][0], m[1][0], m[2][0], m[3][0]};
  const glm::vec4 row1{m[0][1], m[1][1], m[2][1], m[3][1]};
  const glm::vec4 row2{m[0][2], m[1][2], m[2][2], m[3][2]};
  const glm::vec4 row3{m[0][3], m[1][3], m[2][3], m[3][3]};
  Frustum f;
  f.planes_ = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
  for (glm::vec4& p : f.planes_) {
    const float length = glm::length(glm::vec3(p));
    if (length > 0.f) p /= length;
  }
  return f;
}

bool Frustum::intersects_sphere(const glm::vec3& centre, float radius) const {
  for (const glm::vec4& p : planes_) {
    // Written so that a NaN distance keeps the sphere.
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
  }
  return true;
}

}  // namespace ny
