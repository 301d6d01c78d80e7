/*
 * Keeps the Lamp light's enabled state equal to On. first_run applies the value On holds at the
 * start, and Toggle later flips On and the light together. Without a lamp, On still changes.
 */
#include "player/flashlight.h"

#include "flow/game_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/level/fields/audio.h"
#include "platform/level/registry.h"
#include "player/first_person_controller.h"

namespace ny {

NY_REGISTER_COMPONENT(Flashlight) {
  c.field("Lamp", &Flashlight::Lamp)
      .field("Click", &Flashlight::Click)
      .field("On", &Flashlight::On);
  c.op("Toggle", &Flashlight::Toggle);
}

void Flashlight::first_run() {
  if (Light* lamp = Lamp.get()) lamp->set_enabled(On);
}

void Flashlight::update() {
  if (!input().key_down(Key::F)) return;
  // These checks guard the key alone; a direct Toggle call skips them.
  const auto* fpc = object().get_component<FirstPersonController>();
  if (!fpc || !fpc->PcControls || !fpc->enabled()) return;
  // With no GameManager in the world, the key still works.
  if (GameObject* m = world().find_by_tag("GameManager"))
    if (const auto* gm = m->get_component<GameManager>(); gm && gm->paused) return;
  Toggle();
}

void Flashlight::Toggle() {
  On = !On;
  if (Light* lamp = Lamp.get()) lamp->set_enabled(On);
  if (Click)
    if (auto* source = object().get_component<AudioSource>()) source->play_one_shot(Click, 0.7f);
}

}  // namespace ny
