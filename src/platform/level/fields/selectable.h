// Level-data fields every interactive control shares; each control class registers them with
// its own fields.
#pragma once

#include "platform/level/registry.h"
#include "platform/ui/selectable.h"

namespace ny {

template <class T>
void register_selectable_fields(ClassBuilder<T>& c) {
  c.field("interactable", static_cast<bool T::*>(&T::interactable))
      .field("normal_color", static_cast<glm::vec4 T::*>(&T::normal_color))
      .field("highlighted_color", static_cast<glm::vec4 T::*>(&T::highlighted_color))
      .field("pressed_color", static_cast<glm::vec4 T::*>(&T::pressed_color))
      .field("disabled_color", static_cast<glm::vec4 T::*>(&T::disabled_color))
      .field("target_graphic", static_cast<Ref<Graphic> T::*>(&T::target_graphic));
}

}  // namespace ny
