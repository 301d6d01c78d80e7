// The sound on/off switch of the settings panel: stored under "Sound", shown by two pictures,
// applied as the global volume.
#pragma once

#include "platform/core/component.h"

namespace ny {

class SoundSetting : public Component {
  NY_COMPONENT(SoundSetting)
 public:
  Obj picSoundOn;
  Obj picSoundOff;
  void SoundOnOff();
  void first_run() override;
  int sound_value() const { return Sound; }

 private:
  void show(bool on);
  int Sound = 1;
};

}  // namespace ny
