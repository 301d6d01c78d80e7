// Shared by the tests of the real OpenAL device: OpenAL Soft's "wave" backend mixes in real time
// into a WAV file instead of a sound card, so the real device is tested on machines without one
// (CI) and what it played can be measured.
//
// OpenAL Soft reads its configuration once, at its first use in the process, so every test file
// of the program must agree on it: the variables are set here, once, before main.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/device_pcm.h"
#include "platform/audio/wav.h"

namespace ny::testing_audio {

struct WaveOutput {
  std::filesystem::path dir;
  std::filesystem::path file;  // rewritten by every device opened; complete once it is closed

  WaveOutput() {
    dir = std::filesystem::temp_directory_path() /
          ("ny_openal_test_" + std::to_string(static_cast<long>(::getpid())));
    std::filesystem::create_directories(dir);
    file = dir / "mix.wav";
    const auto conf = dir / "alsoft.conf";
    std::ofstream(conf) << "[wave]\nfile = " << file.string() << "\n";
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    ::setenv("ALSOFT_CONF", conf.c_str(), 1);
  }
  ~WaveOutput() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  WaveOutput(const WaveOutput&) = delete;
  WaveOutput& operator=(const WaveOutput&) = delete;
};
inline const WaveOutput g_wave_output;

// What the last device wrote; read it once that device has been closed.
inline PcmData mixed_output() {
  PcmData pcm;
  std::string error;
  EXPECT_TRUE(load_wav_file(g_wave_output.file, pcm, error)) << error;
  return pcm;
}

}  // namespace ny::testing_audio
