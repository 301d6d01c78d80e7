/*
 * Draws 0, 1 or 2 and shows the Web object on 0, otherwise destroys its own object; with
 * SpawnAnyWay it returns before the draw and changes nothing.
 */
#include "pursuers/web_randomiser.h"

#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(WebRandomiser) {
  c.field("Chance", &WebRandomiser::Chance)
      .field("SpawnAnyWay", &WebRandomiser::SpawnAnyWay)
      .field("Web", &WebRandomiser::Web);
}

void WebRandomiser::first_run() {
  if (SpawnAnyWay) return;
  Chance = random().range_int(0, 3);
  if (Chance != 0)
    world().destroy(object());
  else
    Web->set_active(true);
}

}  // namespace ny
