// A glowing lamp of one key colour. A key lamp marks a key card and goes dark once that card has
// been picked up; a door lamp sits on the lock's panel, is lit by the lock at delivery and lights
// itself again after a reload when the lock's stored state says its colour was delivered.
#pragma once

#include <glm/vec4.hpp>

#include "platform/core/component.h"
#include "puzzle/key_color.h"

namespace ny {

class ColorLamp : public Component {
  NY_COMPONENT(ColorLamp)
 public:
  bool red = false;
  bool orange = false;
  bool yellow = false;
  bool green = false;
  bool cyan = false;
  bool blue = false;
  bool purple = false;
  bool pink = false;
  bool doorLamp = false;

  void LightOff();
  void LightOn();

  void first_run() override;

  bool has_color(KeyColor c) const;

 private:
  void set_emission(glm::vec4 value);

  Obj KeySpawner;  // tagged "KeySpawner"
  Obj Lock;        // named "Lock"
};

}  // namespace ny
