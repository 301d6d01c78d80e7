/*
 * Each update moves the volume of the AudioSource on the same object by 0.1 times the frame's
 * delta, so the speed of a fade does not depend on the frame rate.
 */
#include "flow/volume_controler.h"

#include "platform/audio/audio_source.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(VolumeControler) {
  c.field("Volume", &VolumeControler::Volume)
      .field("MusicOff", &VolumeControler::MusicOff)
      .field("MusicOn", &VolumeControler::MusicOn);
}

void VolumeControler::update() {
  AudioSource& source = object().require_component<AudioSource>();
  const float dt = frame_time().delta;
  if (MusicOff) source.set_volume(source.volume - 0.1f * dt);
  // The level is tested before the step is added, so the last step may end slightly above Volume.
  if (MusicOn && source.volume < Volume) source.set_volume(source.volume + 0.1f * dt);
}

}  // namespace ny
