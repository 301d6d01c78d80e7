/*
 * Registers the sphere collider's fields and turns its radius and the object's scale into a
 * physics sphere.
 */
#include "platform/physics/sphere_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(SphereCollider) {
  c.field("centre", as_member_of<SphereCollider>(&Collider::centre))
      .field("radius", &SphereCollider::radius)
      .field("is_trigger", as_member_of<SphereCollider>(&Collider::is_trigger));
}

Collider::ShapeKey SphereCollider::shape_key() const {
  ShapeKey k;
  // The radius is the only number a sphere's shape takes from the component.
  k.numbers = {radius, 0.0f, 0.0f, 0.0f};
  return k;
}

bool SphereCollider::make_shape(glm::vec3 scale, Shape& out) const {
  const float r = radius * std::max({scale.x, scale.y, scale.z});
  // Written as a negation so that NaN fails too.
  if (!(r > 0.0f) || !std::isfinite(r)) {
    log_error(describe() + ": radius and scale must be above 0");
    return false;
  }
  out = Shape::sphere(r);
  return true;
}

}  // namespace ny
