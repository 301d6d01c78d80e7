// PcmData: 16-bit signed PCM samples, interleaved, the one format that audio buffers are made
// from, WAV files are read into and the sound synthesiser writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ny {

struct PcmData {
  int channels = 1;  // 1 (mono) or 2 (stereo, left first)
  int sample_rate = 22050;
  std::vector<std::int16_t> samples;  // channels samples per frame

  std::size_t frames() const {
    return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
  }
  double seconds() const {
    return sample_rate > 0 ? static_cast<double>(frames()) / sample_rate : 0.0;
  }
};

// Empty when `pcm` can be played; otherwise what is wrong with it, in words for a log line.
std::string pcm_problem(const PcmData& pcm);

}  // namespace ny
