// The player's flashlight: the spot light on the camera, switched by a key on the desktop (F)
// or the touch controls' light button, with a click. It starts on.
#pragma once

#include "platform/audio/audio_system.h"
#include "platform/core/component.h"
#include "platform/render/light.h"

namespace ny {

class Flashlight : public Component {
  NY_COMPONENT(Flashlight)
 public:
  Ref<Light> Lamp;  // level data
  ClipPtr Click;    // optional
  bool On = true;

  void Toggle();

  void first_run() override;
  void update() override;
};

}  // namespace ny
