#include "player/floor_scanner.h"

#include "platform/level/registry.h"
#include "platform/physics/physics_queries.h"

namespace ny {

NY_REGISTER_COMPONENT(FloorScanner) {
  c.field("Range", &FloorScanner::Range)
      .field("Floor", &FloorScanner::Floor)
      .field("GrassFloor", &FloorScanner::GrassFloor);
}

void FloorScanner::update() {
  const Transform& t = transform();
  const auto hit = raycast(world(), t.position(), -t.up(), Range, kDefaultQueryMask);
  // Over a gap or mid-fall the last surface is kept, so the landing sounds like the ground left.
  if (!hit) return;
  const GameObject& surface = *hit->object;
  Floor = surface.compare_tag("Floor");
  GrassFloor = surface.compare_tag("GrassFloor");
}

}  // namespace ny
