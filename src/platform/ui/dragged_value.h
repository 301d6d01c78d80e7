// What a slider and a scroll bar share: a value that listeners and level-data bindings hear of on
// every change, and the one pointer that drags it (a second finger on the same control does not
// take it over; disabling the control lets go).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/binding.h"
#include "platform/ui/listeners.h"
#include "platform/ui/pointer.h"
#include "platform/ui/selectable.h"

namespace ny {

class DraggedValue : public Selectable, public PointerHandler {
 public:
  using ListenerId = Listeners<float>::Id;

  float value() const { return value_; }

  ListenerId add_listener(std::function<void(float)> fn) { return listeners_.add(std::move(fn)); }
  bool remove_listener(ListenerId id) { return listeners_.remove(id); }
  bool dragging() const { return drag_pointer_.has_value(); }

  void pointer_drag(const PointerEvent& e) override;
  void pointer_up(const PointerEvent& e) override;
  void on_disable() override;

 protected:
  // Takes the pointer, `grab_offset` along the control from the handle's centre (0..1).
  void begin_drag(const PointerEvent& e, float grab_offset);
  virtual void set_from_pointer(glm::vec2 screen_point) = 0;
  // Runs the bindings (named after `kind` in their errors), then the listeners, with the value.
  void notify(const char* kind, const std::vector<UiBinding>& bindings);

  float value_ = 0;
  float grab_offset_ = 0;  // along the control, from the handle's centre to the pointer, 0..1

 private:
  Listeners<float> listeners_;
  std::optional<int> drag_pointer_;
};

}  // namespace ny
