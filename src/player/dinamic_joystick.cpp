#include "player/dinamic_joystick.h"

#include <glm/geometric.hpp>

#include "platform/input/current.h"
#include "platform/level/registry.h"
#include "player/first_person_controller.h"

namespace ny {

NY_REGISTER_COMPONENT(DinamicJoystick) {
  c.field("JoystickDirection", &DinamicJoystick::JoystickDirection)
      .field("Background", &DinamicJoystick::Background)
      .field("Handle", &DinamicJoystick::Handle)
      .field("HandleLimit", &DinamicJoystick::HandleLimit)
      .field("input", &DinamicJoystick::input)
      .field("JoyPosition", &DinamicJoystick::JoyPosition)
      .field("horizontalAxisName", &DinamicJoystick::horizontalAxisName)
      .field("verticalAxisName", &DinamicJoystick::verticalAxisName)
      .field("Player", &DinamicJoystick::Player);
}

namespace {

// Screen pixels grow downwards; the stick's input grows up the screen, so that pushing the
// stick up walks forward. The handle is placed in the UI's own downward units again.
glm::vec2 up_is_positive(glm::vec2 screen) { return {screen.x, -screen.y}; }

}  // namespace

void DinamicJoystick::first_run() {
  HandleLimit = 0.5f;
  GameObject* player = world().find_by_tag("Player");
  Player = player ? player->handle() : Obj{};
}

void DinamicJoystick::pointer_down(const PointerEvent& e) {
  RectTransform& bg = *Background;
  bg.object().set_active(true);
  JoyPosition = e.position;
  // The pivot is placed; shifting by the pivot's distance from the centre puts the centre there.
  const UiRect r = bg.screen_rect();
  const glm::vec2 centre(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
  bg.set_screen_position(e.position + (bg.screen_position() - centre));
  input = glm::vec2(0.0f);
  Handle->anchored_position = glm::vec2(0.0f);
}

void DinamicJoystick::pointer_drag(const PointerEvent& e) {
  RectTransform& bg = *Background;
  const float width = bg.size().x;
  const glm::vec2 d = up_is_positive(e.position - JoyPosition);
  const float r = width / 20.0f;
  const float length = glm::length(d);
  // A background of no width has no proportional zone: dividing by its radius would give
  // infinities, so any drag there counts as full deflection.
  if (length > r || !(r > 0)) {
    input = length > 0.00001f ? d / length : glm::vec2(0.0f);
  } else {
    input = d / r;
  }
  if (JoystickDirection == JoyStickDirection::Horizontal) {
    input.y = 0;
    m_HorizontalVirtualAxis = VirtualAxis{horizontalAxisName};
    axes().ensure_axis(m_HorizontalVirtualAxis.name);
  } else if (JoystickDirection == JoyStickDirection::Vertical) {
    input.x = 0;
    m_VerticalVirtualAxis = VirtualAxis{verticalAxisName};
    axes().ensure_axis(m_VerticalVirtualAxis.name);
  }
  Handle->anchored_position = up_is_positive(input * width * 0.5f * HandleLimit);
}

void DinamicJoystick::pointer_up(const PointerEvent&) {
  Background->object().set_active(false);
  input = glm::vec2(0.0f);
  Handle->anchored_position = glm::vec2(0.0f);
  Player->require_component<FirstPersonController>().StopSprint();
}

}  // namespace ny
