// Chooses the audio device for a run: OpenAL Soft when sound is wanted and a device opens, the
// null device otherwise (headless runs, tests, machines without a sound card or server). When
// sound is wanted and no device opens, one warning line says so and the game runs silent.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/device.h"

namespace ny {

std::unique_ptr<AudioDevice> open_audio_device(bool want_sound,
                                               const std::string& device_name = {});

}  // namespace ny
