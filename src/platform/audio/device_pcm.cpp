#include "platform/audio/device_pcm.h"

namespace ny {

std::string pcm_problem(const PcmData& pcm) {
  if (pcm.channels != 1 && pcm.channels != 2) {
    return "has " + std::to_string(pcm.channels) + " channels (only mono or stereo can be played)";
  }
  // 768 kHz is far above any real recording; a larger value is a corrupt header.
  if (pcm.sample_rate <= 0 || pcm.sample_rate > 768000) {
    return "has an invalid sample rate of " + std::to_string(pcm.sample_rate) + " Hz";
  }
  if (pcm.samples.empty()) return "has no samples";
  if (pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0) {
    return "ends in a partial frame (" + std::to_string(pcm.samples.size()) + " samples for " +
           std::to_string(pcm.channels) + " channels)";
  }
  return {};
}

}  // namespace ny
