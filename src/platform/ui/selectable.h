// What the interactive controls (button, slider, scroll bar) share: the interactable switch and
// the colour tint their target graphic takes in each state: normal, highlighted (pointer over
// it), pressed (a pointer went down on it and is still down) and disabled (not interactable).
#pragma once

#include <glm/vec4.hpp>

#include "platform/core/component.h"
#include "platform/ui/graphic.h"

namespace ny {

enum class SelectState { Normal, Highlighted, Pressed, Disabled };

class Selectable : public Component {
  NY_COMPONENT(Selectable)
 public:
  bool interactable = true;
  glm::vec4 normal_color{1.f, 1.f, 1.f, 1.f};
  glm::vec4 highlighted_color{0.92f, 0.92f, 0.92f, 1.f};
  glm::vec4 pressed_color{0.7f, 0.7f, 0.7f, 1.f};
  glm::vec4 disabled_color{0.6f, 0.6f, 0.6f, 0.5f};
  Ref<Graphic> target_graphic;  // unset: the Image or Text on this object

  SelectState state() const;
  glm::vec4 state_color() const;
  void set_interactable(bool on) { interactable = on; }
  // True while interactable, enabled and on an active object.
  bool can_interact() const { return interactable && active_and_enabled(); }
  bool hovered() const { return hovered_ > 0; }
  bool pressed() const { return pressed_ > 0; }
  // Puts the state colour on the target graphic (the UI system does it every frame).
  void apply_tint() const;
  Graphic* graphic() const;

  void on_disable() override;

 private:
  friend class UiSystem;
  int hovered_ = 0;  // pointers over it
  int pressed_ = 0;  // pointers that went down on it and are still down
};

}  // namespace ny
