/*
 * Tries OpenAL first when sound is wanted and falls back to the silent NullDevice, so the caller
 * gets a device object either way.
 */
#include "platform/audio/device_open.h"

#include "platform/audio/device_null.h"
#include "platform/audio/openal_device.h"
#include "platform/core/log.h"

namespace ny {

std::unique_ptr<AudioDevice> open_audio_device(bool want_sound, const std::string& device_name) {
  if (want_sound) {
    std::string why;
    if (auto device = OpenAlDevice::open(device_name, why)) return device;
    log_warning("audio: " + why + "; the game runs silent");
  }
  return std::make_unique<NullDevice>();
}

}  // namespace ny
