/*
 * Copies a zone's Sector to its ParentSector while the player stays inside; after the player
 * leaves, the last number remains until another zone reports.
 */
#include "pursuers/sectors.h"

#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/physics/collider.h"

namespace ny {

NY_REGISTER_COMPONENT(Sectors) {
  c.field("Sector", &Sectors::Sector).field("ParentSector", &Sectors::ParentSector);
}

void Sectors::trigger_stay(Component& other) {
  if (!body_tagged(other, "Player")) return;
  ParentSector->require_component<Sectors>().Sector = Sector;
}

}  // namespace ny
