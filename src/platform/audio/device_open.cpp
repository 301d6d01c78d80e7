#include "platform/audio/device_open.h"

#include "platform/audio/device_null.h"
#include "platform/audio/openal_device.h"
#include "platform/core/log.h"

namespace ny {

std::unique_ptr<AudioDevice> open_audio_device(bool want_sound, const std::string& device_name) {
  if (want_sound) {
    if (auto device = OpenAlDevice::open(device_name)) return device;
    log_warning("audio: going on without sound");
  }
  return std::make_unique<NullDevice>();
}

}  // namespace ny
