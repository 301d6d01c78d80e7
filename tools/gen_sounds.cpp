// gen_sounds: synthesises the game's sounds and writes them as WAV files into a directory.
// The same program always writes the same bytes. The game's own copies live in data/sounds and
// are kept in the repository; after changing a recipe, write them again:
//
//   gen_sounds data/sounds
//
// (the audio tests fail while a file there no longer matches its recipe).
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/audio/synth_sounds.h"
#include "platform/audio/wav.h"

int main(int argc, char** argv) {
  CLI::App app{"Writes the game's synthesised sounds as WAV files."};
  std::string out_dir;
  app.add_option("out_dir", out_dir, "Directory to write the WAV files into")->required();
  CLI11_PARSE(app, argc, argv);

  std::error_code ec;
  std::filesystem::create_directories(out_dir, ec);
  if (ec) {
    std::fprintf(stderr, "gen_sounds: cannot create %s: %s\n", out_dir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::size_t total = 0;
  for (const ny::GameSound& sound : ny::game_sounds()) {
    const std::optional<ny::PcmData> pcm = ny::make_game_sound(sound.file_name);
    const std::filesystem::path path = std::filesystem::path(out_dir) / sound.file_name;
    std::string error;
    if (!pcm || !ny::save_wav_file(path, *pcm, error)) {
      std::fprintf(stderr, "gen_sounds: %s\n",
                   pcm ? error.c_str() : ("no recipe for " + path.string()).c_str());
      return 1;
    }
    total += 44 + pcm->samples.size() * 2;
  }
  std::printf("gen_sounds: wrote %zu sounds (%zu bytes) to %s\n", ny::game_sounds().size(), total,
              out_dir.c_str());
  return 0;
}
