/*
 * A lamp's colour flags select an emission value that is written to its renderer's material. In
 * first_run a door lamp consults the lock and a key lamp the spawner's record; later changes come
 * through LightOn and LightOff. LightOff works on both kinds, LightOn only on door lamps.
 */
#include "puzzle/color_lamp.h"

#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/render/mesh_renderer.h"
#include "puzzle/action_control.h"
#include "puzzle/key_spawner.h"
#include "puzzle/lock.h"

namespace ny {

NY_REGISTER_COMPONENT(ColorLamp) {
  c.field("red", &ColorLamp::red)
      .field("orange", &ColorLamp::orange)
      .field("yellow", &ColorLamp::yellow)
      .field("green", &ColorLamp::green)
      .field("cyan", &ColorLamp::cyan)
      .field("blue", &ColorLamp::blue)
      .field("purple", &ColorLamp::purple)
      .field("pink", &ColorLamp::pink)
      .field("doorLamp", &ColorLamp::doorLamp);
  c.op("LightOff", &ColorLamp::LightOff).op("LightOn", &ColorLamp::LightOn);
}

bool ColorLamp::has_color(KeyColor c) const {
  // The order has to match KeyColor, since index_of is the position in this array.
  const bool flags[] = {red, orange, yellow, green, cyan, blue, purple, pink};
  return flags[index_of(c)];
}

void ColorLamp::set_emission(glm::vec4 value) {
  object().require_component<MeshRenderer>().material()->set_color(kEmissionColorProperty, value);
}

void ColorLamp::LightOff() { set_emission(kLampDark); }

void ColorLamp::LightOn() {
  if (!doorLamp) return;
  // If several flags are set, each write replaces the one before, so Red with Pink ends up pink.
  for (KeyColor c : kKeyColors)
    if (has_color(c)) set_emission(key_color_value(c));
}

// The spawner's records and the lock's lamp states are loaded when those are created, which
// comes before any first run of the scene.
void ColorLamp::first_run() {
  KeySpawner = handle_of(world().find_by_tag("KeySpawner"));
  Lock = handle_of(world().find_by_name("Lock"));
  if (doorLamp) {
    for (KeyColor c : kKeyColors)
      if (has_color(c) && Lock->require_component<ny::Lock>().lamp_state(c) == 1)
        set_emission(key_color_value(c));
    return;
  }
  for (KeyColor c : kKeyColors) {
    if (!has_color(c)) continue;
    set_emission(key_color_value(c));
    // The lamp is lit first and darkened only for a record of 1, so a card not yet picked up keeps
    // its glow.
    if (KeySpawner->require_component<ny::KeySpawner>().record(c) == 1) LightOff();
  }
}

}  // namespace ny
