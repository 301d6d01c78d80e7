// The touch controls' movement stick: it appears where the finger goes down and the handle
// follows the drag. The player controller reads Horizontal and Vertical every physics step;
// lifting the finger ends any sprint.
#pragma once

#include <glm/vec2.hpp>
#include <string>

#include "platform/core/component.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"

namespace ny {

// Which axes the stick reports.
enum class JoyStickDirection { Horizontal = 0, Vertical = 1, Both = 2 };

// An axis the stick has registered with the input axes, by name; it follows the platform's
// axis settings (keys and rates), the stick never sets its value.
struct VirtualAxis {
  std::string name;
  bool match_with_input_manager = true;
};

class DinamicJoystick : public Component, public PointerHandler {
  NY_COMPONENT(DinamicJoystick)
 public:
  JoyStickDirection JoystickDirection = JoyStickDirection::Both;
  Ref<RectTransform> Background;  // the base: its width scales the stick; shown while touched
  Ref<RectTransform> Handle;      // the knob; anchored position zero is the stick's centre
  float HandleLimit = 1;          // knob travel as a share of half the width; 0.5 from first run
  glm::vec2 input{0.0f};          // x to the right, y up the screen; each -1..1
  glm::vec2 JoyPosition{0.0f};    // screen point where the touch went down
  VirtualAxis m_HorizontalVirtualAxis;
  VirtualAxis m_VerticalVirtualAxis;
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName = "Vertical";
  Obj Player;

  float Horizontal() const { return input.x; }
  float Vertical() const { return input.y; }

  void first_run() override;
  void pointer_down(const PointerEvent& e) override;
  void pointer_drag(const PointerEvent& e) override;
  void pointer_up(const PointerEvent& e) override;
};

}  // namespace ny
