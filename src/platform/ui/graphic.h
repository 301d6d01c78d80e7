// What UI pictures and labels share: a colour, and whether the element takes pointers
// (raycast target). An element draws and takes hits only while its component is enabled and its
// object active.
#pragma once

#include <glm/vec4.hpp>

#include "platform/core/component.h"

namespace ny {

class Graphic : public Component {
  NY_COMPONENT(Graphic)
 public:
  glm::vec4 color{1.f};
  bool raycast_target = true;

  // The colour multiplied by a state tint (buttons, sliders and scroll bars tint their graphic).
  glm::vec4 tinted_color() const { return color * tint_; }
  void set_tint(glm::vec4 tint) { tint_ = tint; }
  glm::vec4 tint() const { return tint_; }

 private:
  glm::vec4 tint_{1.f};
};

}  // namespace ny
