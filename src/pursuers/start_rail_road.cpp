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
  // A player hidden where they stand (the first night's flight over the yard) has not left:
  // they come back inside when shown again, and the trains wait for a real step out.
  if (!body_of(other).active_in_hierarchy()) return;
  Trains->set_active(true);
}

}  // namespace ny
