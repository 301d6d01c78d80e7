/*
 * A drag starts in begin_drag, which records the pointer's id; later moves with that id go to
 * set_from_pointer until the pointer lifts or the control is disabled.
 */
#include "platform/ui/dragged_value.h"

namespace ny {

void DraggedValue::begin_drag(const PointerEvent& e, float grab_offset) {
  drag_pointer_ = e.pointer_id;
  grab_offset_ = grab_offset;
  // The press itself sets the value, so the grab offset must be stored before this call.
  set_from_pointer(e.position);
}

void DraggedValue::pointer_drag(const PointerEvent& e) {
  if (drag_pointer_ != e.pointer_id || !can_interact()) return;
  set_from_pointer(e.position);
}

void DraggedValue::pointer_up(const PointerEvent& e) {
  if (drag_pointer_ == e.pointer_id) drag_pointer_.reset();
}

void DraggedValue::on_disable() {
  Selectable::on_disable();
  drag_pointer_.reset();
}

void DraggedValue::notify(const char* kind, const std::vector<UiBinding>& bindings) {
  // Copies: a listener or binding may add or remove listeners, or change the value again.
  const Listeners<float> listeners = listeners_;
  const float v = value_;
  run_ui_bindings(world(), bindings, std::string(kind) + " \"" + object().path() + "\"");
  // Listeners get the value as it was before the bindings ran.
  listeners.run(*this, "value listener", v);
}

}  // namespace ny
