#include "player/for_cam_rotate.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/level/registry.h"
#include "platform/ui/slider.h"
#include "player/first_person_controller.h"

namespace ny {

NY_REGISTER_COMPONENT(ForCamRotate) {
  c.field("SliderSens", &ForCamRotate::SliderSens)
      .field("Target", &ForCamRotate::Target)
      .field("MoveSpeed", &ForCamRotate::MoveSpeed)
      .field("_mouseSensivity", &ForCamRotate::_mouseSensivity)
      .field("_RotatingX", &ForCamRotate::_RotatingX)
      .field("_RotatingY", &ForCamRotate::_RotatingY)
      .field("TiltMax", &ForCamRotate::TiltMax)
      .field("TiltMin", &ForCamRotate::TiltMin);
}

namespace {

// Degrees the body faces to the right of -Z, read from where it points (its pitch and roll do
// not count).
float heading_of(const Transform& t) {
  const glm::vec3 f = t.forward();
  if (f.x == 0 && f.z == 0) return 0;
  return glm::degrees(std::atan2(f.x, -f.z));
}

glm::quat facing_heading(float heading_deg) {
  return glm::angleAxis(glm::radians(-heading_deg), glm::vec3(0, 1, 0));
}

}  // namespace

void ForCamRotate::FollowTarget(float deltaTime) {
  if (!Target) return;
  const float t = std::clamp(MoveSpeed * deltaTime, 0.0f, 1.0f);
  transform().set_position(glm::mix(transform().position(), Target->transform().position(), t));
}

void ForCamRotate::first_run() {
  rotatingPanel = Ref<Rotation_Panel>(world().find_component<Rotation_Panel>());
  GameObject* pivot = world().find_by_name("FirstPersonCharacter");
  Pivot = pivot ? pivot->handle() : Obj{};
  _RotatingY = -heading_of(transform());
  if (object().require_component<FirstPersonController>().PcControls) set_enabled(false);
}

void ForCamRotate::update() {
  if (_mouseSensivity == 0) return;
  transform().set_rotation(facing_heading(-_RotatingY));
  if (rotatingPanel->isDragging) {
    const glm::vec3 moved = rotatingPanel->MY_GetAngle();
    const float k = _mouseSensivity / 100.0f;
    // The finger's up (positive y) lowers the pitch, which looks up. Limits given the wrong
    // way round settle on the upward one instead of being undefined.
    _RotatingX = std::max(-TiltMin, std::min(_RotatingX - moved.y * k, TiltMax));
    // The new heading reaches the body at the next frame's turn above.
    _RotatingY -= moved.x * k;
    // Positive pitch looks down; our turn about +X looks up.
    Pivot->transform().set_local_rotation(
        glm::angleAxis(glm::radians(-_RotatingX), glm::vec3(1, 0, 0)));
  } else {
    // No finger down: the reference is wherever the body faces now.
    _RotatingY = -heading_of(transform());
  }
  if (SliderSens) _mouseSensivity = SliderSens->require_component<Slider>().value();
}

}  // namespace ny
