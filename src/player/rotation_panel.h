// The touch look panel: notes when a finger goes down and up on it and tells how far that
// finger moved since it was last asked. ForCamRotate turns the view by it.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>

#include "platform/core/component.h"
#include "platform/ui/pointer.h"

namespace ny {

class Rotation_Panel : public Component, public PointerHandler {
  NY_COMPONENT(Rotation_Panel)
 public:
  bool isDragging = false;
  glm::vec3 _rotateAngle{0.0f};  // last reported movement, pixels: x right, y up the screen
  glm::vec2 _lastPos{0.0f};      // the finger's screen position at the last report
  std::shared_ptr<const PointerState> _pointer;  // kept current by the event system

  // The finger's movement since the last call (or since it went down), as (x, y, 0) with y
  // growing up the screen; the current position becomes the new reference.
  glm::vec3 MY_GetAngle();

  void pointer_down(const PointerEvent& e) override;
  void pointer_up(const PointerEvent& e) override;
};

}  // namespace ny
