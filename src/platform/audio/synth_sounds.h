// The game's own sounds, synthesised rather than recorded: the file names the level data refers
// to and a recipe for each. tools/gen_sounds writes them all as WAV files into data/sounds,
// where they are kept with the level data; a clip whose file is missing is made from its recipe
// when it is first played.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/audio/device_pcm.h"

namespace ny {

struct GameSound {
  std::string_view file_name;  // "footstep_gravel_1.wav"
  bool loops;                  // made to repeat without a seam (music, rumble)
};

inline constexpr int kGameSoundRate = 22050;

// Every sound, in a fixed order.
const std::vector<GameSound>& game_sounds();

// Synthesises the sound with this file name: 16-bit mono at kGameSoundRate, peak at -3 dBFS, the
// same samples on every call. Empty for a name that is not in game_sounds().
std::optional<PcmData> make_game_sound(std::string_view file_name);

}  // namespace ny
