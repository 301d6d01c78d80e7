#include "player/reverb_zone.h"

#include "platform/audio/audio_system.h"
#include "platform/level/registry.h"
#include "platform/physics/collider.h"

namespace ny {

NY_REGISTER_COMPONENT(ReverbZone) { c.field("Reverb", &ReverbZone::Reverb); }

namespace {

bool is_player(Component& other) {
  auto* collider = dynamic_cast<Collider*>(&other);
  return (collider ? collider->hit_object() : other.object()).compare_tag("Player");
}

}  // namespace

void ReverbZone::trigger_enter(Component& other) {
  if (!is_player(other)) return;
  if (inside_++ == 0) audio().set_reverb(Reverb);
}

void ReverbZone::trigger_leave(Component& other) {
  if (!is_player(other) || inside_ == 0) return;
  if (--inside_ == 0) audio().set_reverb(0);
}

void ReverbZone::on_disable() {
  if (inside_ > 0) audio().set_reverb(0);
  inside_ = 0;
}

}  // namespace ny
