#include "platform/ui/button.h"

#include "platform/level/fields/selectable.h"
#include "platform/level/fields/ui.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(Button) {
  register_selectable_fields(c);
  c.field("on_click", &Button::on_click);
}

bool Button::click() {
  if (!can_interact()) return false;
  // Copies: a listener may add or remove listeners, or change the bindings, while this runs.
  const Listeners<> listeners = listeners_;
  run_ui_bindings(world(), on_click, "Button \"" + object().path() + "\"");
  listeners.run(*this, "click listener");
  return true;
}

}  // namespace ny
