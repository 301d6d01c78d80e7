// The six planes of a camera's view volume, for skipping items and lights nobody can see.
#pragma once

#include <array>
#include <glm/glm.hpp>

namespace ny {

class Frustum {
 public:
  Frustum() = default;
  // From a view-projection matrix (OpenGL clip space).
  static Frustum from_matrix(const glm::mat4& view_projection);

  // True when any part of the sphere may be inside. Errs on the side of "visible".
  bool intersects_sphere(const glm::vec3& centre, float radius) const;

 private:
  std::array<glm::vec4, 6> planes_{};  // xyz: inward normal (unit), w: offset
};

}  // namespace ny
