// A box collider: `size` is the whole edge lengths in the object's space, around `centre`.
#pragma once

#include "platform/physics/collider.h"

namespace ny {

class BoxCollider : public Collider {
  NY_COMPONENT(BoxCollider)
 public:
  glm::vec3 size{1.0f};

 protected:
  ShapeKey shape_key() const override;
  bool make_shape(glm::vec3 scale, Shape& out) const override;
};

}  // namespace ny
