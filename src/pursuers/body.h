// What a trigger callback's other collider stands for: the object of its Rigidbody, if it has
// one, else its own object. A train car's box and the monster's volume report their body.
#pragma once

#include "platform/core/component.h"
#include "platform/physics/collider.h"

namespace ny {

inline GameObject& body_of(Component& other) {
  if (auto* c = dynamic_cast<Collider*>(&other)) return c->hit_object();
  return other.object();
}

inline bool body_tagged(Component& other, std::string_view tag) {
  return body_of(other).compare_tag(tag);
}

}  // namespace ny
