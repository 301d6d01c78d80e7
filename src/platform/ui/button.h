// A push button: a press (pointer down and up on the same button) runs its level-data click
// bindings, then the listeners code added, each on its own so that one fault does not stop the
// rest. A button that is not interactable, disabled or on an inactive object does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/binding.h"
#include "platform/ui/listeners.h"
#include "platform/ui/selectable.h"

namespace ny {

class Button : public Selectable {
  NY_COMPONENT(Button)
 public:
  using ListenerId = Listeners<>::Id;

  std::vector<UiBinding> on_click;  // level data

  // Adds a click listener; the id removes it again.
  ListenerId add_listener(std::function<void()> fn) { return listeners_.add(std::move(fn)); }
  bool remove_listener(ListenerId id) { return listeners_.remove(id); }
  void remove_all_listeners() { listeners_.clear(); }
  std::size_t listener_count() const { return listeners_.size(); }

  // What a press does. False (and nothing runs) when the button cannot be used now.
  bool click();

 private:
  Listeners<> listeners_;
};

}  // namespace ny
