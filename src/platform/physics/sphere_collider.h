// A sphere collider of `radius` around `centre`; the object's largest scale sizes it.
#pragma once

#include "platform/physics/collider.h"

namespace ny {

class SphereCollider : public Collider {
  NY_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;

 protected:
  ShapeKey shape_key() const override;
  bool make_shape(glm::vec3 scale, Shape& out) const override;
};

}  // namespace ny
