// WAV files (RIFF/WAVE) as sound tools write them. Reading takes 8-bit, 16-bit and 32-bit float
// samples, mono or stereo, with plain or extensible headers, into 16-bit PCM; writing makes
// plain 16-bit files. A damaged or unsupported file is rejected with a reason, never half-read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/device_pcm.h"

namespace ny {

// On failure `out` is left as it was and `error` says what is wrong with the data.
bool decode_wav(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error);
// As decode_wav; `error` starts with the path. Files over 256 MiB are refused unread.
bool load_wav_file(const std::filesystem::path& path, PcmData& out, std::string& error);

// Empty when `pcm` is not playable (see pcm_problem) or too long for a WAV file.
std::vector<std::uint8_t> encode_wav(const PcmData& pcm);
// Writes through a temporary file renamed into place, so a failed write never leaves a partial
// file under `path`.
bool save_wav_file(const std::filesystem::path& path, const PcmData& pcm, std::string& error);

}  // namespace ny
