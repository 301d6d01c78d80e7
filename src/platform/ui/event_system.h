// The scene's user-interface event system. Pointer input reaches UI elements only while an
// active, enabled EventSystem exists in the world (the scenes carry one on the object named
// "EventSystem"); without one the UI still draws but takes no pointer.
#pragma once

#include "platform/core/component.h"

namespace ny {

class EventSystem : public Component {
  NY_COMPONENT(EventSystem)
 public:
  // The first active and enabled event system of the world, or null.
  static EventSystem* active_in(const World& world);
};

}  // namespace ny
