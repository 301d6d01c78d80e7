// Fades a music object's volume out (MusicOff) or in up to Volume (MusicOn), 0.1 per second;
// the monster sets the flags to cross-fade level and chase music.
#pragma once

#include "platform/core/component.h"

namespace ny {

class VolumeControler : public Component {
  NY_COMPONENT(VolumeControler)
 public:
  float Volume = 0;
  bool MusicOff = false;
  bool MusicOn = false;
  void update() override;
};

}  // namespace ny
