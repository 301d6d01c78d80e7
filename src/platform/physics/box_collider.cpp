/*
 * Turns `size` into the two things the base collider asks for: a key that shows when the fields
 * have changed, and a box at the object's scale.
 */
#include "platform/physics/box_collider.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(BoxCollider) {
  c.field("centre", as_member_of<BoxCollider>(&Collider::centre))
      .field("size", &BoxCollider::size)
      .field("is_trigger", as_member_of<BoxCollider>(&Collider::is_trigger));
}

Collider::ShapeKey BoxCollider::shape_key() const {
  ShapeKey k;
  k.numbers = {size.x, size.y, size.z, 0.0f};
  return k;
}

bool BoxCollider::make_shape(glm::vec3 scale, Shape& out) const {
  const glm::vec3 half = 0.5f * size * scale;
  // Negated so that NaN fails as well; size 2 at scale 3 gives a half extent of 3.
  if (!(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f) || !std::isfinite(half.x) ||
      !std::isfinite(half.y) || !std::isfinite(half.z)) {
    log_error(describe() + ": size and scale must be above 0 on every axis");
    return false;
  }
  out = Shape::box(half);
  return true;
}

}  // namespace ny
