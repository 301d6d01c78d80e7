#include "flow/event_system_destroyer.h"

#include "platform/core/world.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(EventSystemDestroyer) {}

void EventSystemDestroyer::first_run() {
  // Another object than this one: an event system named "EventSystem" must not remove itself
  // just because it finds its own name.
  for (GameObject* o : world().all_objects()) {
    if (o == &object() || o->name() != "EventSystem") continue;
    if (o->active_in_hierarchy() && !o->pending_destroy()) {
      world().destroy(object());
      return;
    }
  }
}

}  // namespace ny
