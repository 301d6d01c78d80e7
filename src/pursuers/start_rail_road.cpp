#include "pursuers/start_rail_road.h"

#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/physics/collider.h"

namespace ny {

NY_REGISTER_COMPONENT(StartRailRoad) { c.field("Trains", &StartRailRoad::Trains); }

void StartRailRoad::first_run() {
  GameObject* trains = world().find_by_tag("TrainsParent");
  Trains = trains ? trains->handle() : Obj{};
  Trains->set_active(false);
}

void StartRailRoad::trigger_leave(Component& other) {
  if (!body_tagged(other, "Player")) return;
  Trains->set_active(true);
}

}  // namespace ny
