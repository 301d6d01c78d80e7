// A capsule collider standing along the object's Y axis: `height` is the whole height, both caps
// included (a height below two radii makes a sphere), around `centre`.
#pragma once

#include "platform/physics/collider.h"

namespace ny {

class CapsuleCollider : public Collider {
  NY_COMPONENT(CapsuleCollider)
 public:
  float radius = 0.5f;
  float height = 2.0f;

 protected:
  ShapeKey shape_key() const override;
  bool make_shape(glm::vec3 scale, Shape& out) const override;
};

}  // namespace ny
