#include "platform/ui/button.h"

#include "platform/level/registry.h"
#include "platform/ui/selectable_fields.h"

namespace ny {

NY_REGISTER_COMPONENT(Button) {
  register_selectable_fields(c);
  c.field("on_click", &Button::on_click);
}

Button::ListenerId Button::add_listener(std::function<void()> fn) {
  const ListenerId id = next_id_++;
  listeners_.push_back({id, std::move(fn)});
  return id;
}

bool Button::remove_listener(ListenerId id) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
    if (it->id == id) {
      listeners_.erase(it);
      return true;
    }
  return false;
}

bool Button::click() {
  if (!can_interact()) return false;
  // Copies: a listener may add or remove listeners, or change the bindings, while this runs.
  const std::vector<Listener> listeners = listeners_;
  World& w = world();
  run_ui_bindings(w, on_click, "Button \"" + object().path() + "\"");
  for (const Listener& l : listeners)
    if (l.fn) w.guarded(this, "click listener", l.fn);
  return true;
}

}  // namespace ny
