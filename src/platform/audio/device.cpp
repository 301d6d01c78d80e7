/*
 * Gives each voice state a fixed lowercase word, and "unknown" for values outside the enum.
 */
#include "platform/audio/device.h"

namespace ny {

const char* voice_state_name(VoiceState state) {
  switch (state) {
    case VoiceState::Stopped:
      return "stopped";
    case VoiceState::Playing:
      return "playing";
    case VoiceState::Paused:
      return "paused";
  }
  return "unknown";
}

}  // namespace ny
