/*
 * Gives the base collider a change key of the unscaled radius and height, and a capsule at the
 * object's scale, or a logged refusal.
 */
#include "platform/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(CapsuleCollider) {
  c.field("centre", as_member_of<CapsuleCollider>(&Collider::centre))
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("is_trigger", as_member_of<CapsuleCollider>(&Collider::is_trigger));
}

Collider::ShapeKey CapsuleCollider::shape_key() const {
  ShapeKey k;
  k.numbers = {radius, height, 0.0f, 0.0f};
  return k;
}

bool CapsuleCollider::make_shape(glm::vec3 scale, Shape& out) const {
  // The capsule stays round, so the larger sideways scale wins: radius 0.5 at scale (1, 2, 3)
  // gives 1.5, and height 2 gives 4.
  const float r = radius * std::max(scale.x, scale.z);
  const float h = height * scale.y;
  if (!(r > 0.0f) || !std::isfinite(r) || !(h >= 0.0f) || !std::isfinite(h)) {
    log_error(describe() + ": radius must be above 0 and height at least 0, at a scale above 0");
    return false;
  }
  out = Shape::capsule(r, h);
  return true;
}

}  // namespace ny
