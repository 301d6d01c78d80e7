#include "platform/ui/event_system.h"

#include "platform/core/world.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(EventSystem) {}

EventSystem* EventSystem::active_in(const World& world) {
  // Asked every frame: the usual case (the first one found is enabled) allocates nothing.
  if (EventSystem* first = world.find_component<EventSystem>(); first && first->enabled())
    return first;
  for (EventSystem* e : world.find_components<EventSystem>())
    if (e->active_and_enabled()) return e;
  return nullptr;
}

}  // namespace ny
