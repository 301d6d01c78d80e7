#include "player/rotation_panel.h"

#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(Rotation_Panel) {
  c.field("isDragging", &Rotation_Panel::isDragging)
      .field("_rotateAngle", &Rotation_Panel::_rotateAngle)
      .field("_lastPos", &Rotation_Panel::_lastPos);
}

void Rotation_Panel::pointer_down(const PointerEvent& e) {
  _pointer = e.pointer;
  isDragging = true;
  _lastPos = e.position;
}

void Rotation_Panel::pointer_up(const PointerEvent&) {
  isDragging = false;
  _rotateAngle = glm::vec3(0.0f);
}

glm::vec3 Rotation_Panel::MY_GetAngle() {
  // Asked before any finger went down there is no movement to report.
  if (!_pointer) return _rotateAngle = glm::vec3(0.0f);
  const glm::vec2 now = _pointer->position;
  // Screen pixels grow downwards; the look's vertical grows upwards, as the view does.
  _rotateAngle = glm::vec3(now.x - _lastPos.x, _lastPos.y - now.y, 0.0f);
  _lastPos = now;
  return _rotateAngle;
}

}  // namespace ny
