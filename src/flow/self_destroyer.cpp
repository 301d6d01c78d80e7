/*
 * Asks the world to destroy the object, either immediately or after a delay.
 */
#include "flow/self_destroyer.h"

#include "platform/core/world.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(SelfDestroyer) { c.field("TimeToDestroy", &SelfDestroyer::TimeToDestroy); }

void SelfDestroyer::first_run() {
  // Zero, the default, or less means no delay.
  if (TimeToDestroy <= 0)
    world().destroy(object());
  else
    world().destroy_after(object_handle(), TimeToDestroy);
}

}  // namespace ny
