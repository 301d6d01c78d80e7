/*
 * Counts the player's colliders in the volume, so the echo starts with the first to enter and ends
 * with the last to leave.
 */
#include "player/reverb_zone.h"

#include "platform/audio/audio_system.h"
#include "platform/level/registry.h"
#include "platform/physics/collider.h"

namespace ny {

NY_REGISTER_COMPONENT(ReverbZone) { c.field("Reverb", &ReverbZone::Reverb); }

void ReverbZone::trigger_enter(Component& other) {
  if (!body_tagged(other, "Player")) return;
  if (inside_++ == 0) audio().set_reverb(Reverb);
}

void ReverbZone::trigger_leave(Component& other) {
  if (!body_tagged(other, "Player") || inside_ == 0) return;
  if (--inside_ == 0) audio().set_reverb(0);
}

void ReverbZone::on_disable() {
  if (inside_ > 0) audio().set_reverb(0);
  // With the count at zero, a leave that arrives afterwards is ignored instead of taking it
  // negative.
  inside_ = 0;
}

}  // namespace ny
