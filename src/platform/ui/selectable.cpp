/*
 * Works out a control's state from its pointer counts and whether it can interact, and hands the
 * matching colour to its graphic. The state is computed on each call, so the tint changes only
 * when apply_tint runs again.
 */
#include "platform/ui/selectable.h"

#include "platform/core/world.h"

namespace ny {

SelectState Selectable::state() const {
  // The order ranks the states: a control switched off while held shows as disabled, not pressed.
  if (!can_interact()) return SelectState::Disabled;
  if (pressed_ > 0) return SelectState::Pressed;
  if (hovered_ > 0) return SelectState::Highlighted;
  return SelectState::Normal;
}

glm::vec4 Selectable::state_color() const {
  switch (state()) {
    case SelectState::Normal:
      return normal_color;
    case SelectState::Highlighted:
      return highlighted_color;
    case SelectState::Pressed:
      return pressed_color;
    case SelectState::Disabled:
      return disabled_color;
  }
  return normal_color;
}

Graphic* Selectable::graphic() const {
  if (Graphic* g = target_graphic.get()) return g;
  return object().get_component<Graphic>();
}

void Selectable::apply_tint() const {
  if (Graphic* g = graphic()) g->set_tint(state_color());
}

void Selectable::on_disable() {
  hovered_ = 0;
  pressed_ = 0;
  // A disabled control no longer steers its graphic; leave it in its plain colour.
  if (Graphic* g = graphic()) g->set_tint(glm::vec4(1.f));
}

}  // namespace ny
