/*
 * Keeps the stored flag, the two pictures and the global volume in agreement: the flag is settled
 * first, then show applies it to the rest.
 */
#include "flow/sound_setting.h"

#include "flow/stored_keys.h"
#include "platform/audio/audio_system.h"
#include "platform/level/registry.h"
#include "platform/store/pref_store.h"

namespace ny {

NY_REGISTER_COMPONENT(SoundSetting) {
  c.field("picSoundOn", &SoundSetting::picSoundOn).field("picSoundOff", &SoundSetting::picSoundOff);
  c.op("SoundOnOff", &SoundSetting::SoundOnOff);
}

void SoundSetting::show(bool on) {
  if (on) {
    picSoundOff->set_active(false);
    picSoundOn->set_active(true);
  } else {
    picSoundOff->set_active(true);
    picSoundOn->set_active(false);
  }
  audio().set_volume(on ? 1.0f : 0.0f);
}

void SoundSetting::first_run() {
  // Without a stored value the default 1 stands, so sound starts on.
  if (prefs().has_int(keys::kSound)) Sound = prefs().get_int(keys::kSound);
  show(Sound == 1);
}

void SoundSetting::SoundOnOff() {
  // Any value but 1 counts as off, so the next click gives 1.
  Sound = Sound == 1 ? 0 : 1;
  prefs().set_int(keys::kSound, Sound);
  prefs().save();
  show(Sound == 1);
}

}  // namespace ny
