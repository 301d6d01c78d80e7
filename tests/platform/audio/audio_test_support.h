// Shared by the audio model's tests: the shared rig, whose frames drive its null-device audio, and
// a folder of WAV files that the clip library searches while a test runs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/audio/audio_source.h"
#include "platform/audio/device_null.h"
#include "platform/audio/synth_sounds.h"
#include "platform/audio/wav.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "support/scene_rig.h"

namespace ny::testing_audio {

// The game's sound made from its recipe, once per test program: the music takes a moment under
// the sanitizers. Empty, with a test failure, for a name without a recipe.
inline const PcmData& made_sound(std::string_view file_name) {
  static std::map<std::string, PcmData, std::less<>> cache;
  auto it = cache.find(file_name);
  if (it == cache.end()) {
    std::optional<PcmData> pcm = make_game_sound(file_name);
    if (!pcm) ADD_FAILURE() << "no recipe for " << file_name;
    it = cache.emplace(std::string(file_name), pcm ? std::move(*pcm) : PcmData{}).first;
  }
  return it->second;
}

// Silence of `seconds` at 1000 Hz: one sample is one millisecond, so lengths are exact.
inline PcmData silence_pcm(double seconds, int rate = 1000) {
  PcmData pcm;
  pcm.sample_rate = rate;
  pcm.samples.assign(static_cast<std::size_t>(std::lround(seconds * rate)), 0);
  return pcm;
}

// The clip library the audio tests lend their worlds: one per test program, so that a folder
// set by a test is the one its worlds look in.
inline ClipLibrary& clips() {
  static ClipLibrary library;
  return library;
}

// A temporary sound folder, searched by the clip library while it lives.
class SoundFolder {
 public:
  SoundFolder() : previous_(clips().folders()) {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("ny_sounds_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    clips().set_folders({dir_.string()});
  }
  ~SoundFolder() {
    clips().set_folders(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  SoundFolder(const SoundFolder&) = delete;
  SoundFolder& operator=(const SoundFolder&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  void write(const std::string& name, const PcmData& pcm) const {
    std::string error;
    ASSERT_TRUE(save_wav_file(dir_ / (name + ".wav"), pcm, error)) << error;
  }
  void write_bytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / (name + ".wav"), std::ios::binary) << bytes;
  }

 private:
  std::vector<std::string> previous_;
  std::filesystem::path dir_;
};

// A world whose frames (1/60 s) drive its own audio system on the null device. The folder holds
// clips of exact lengths: "one_second", "half_second", "tenth".
class AudioWorld : public ::testing::Test {
 protected:
  AudioWorld() {
    world.services().lend(clips());
    sounds.write("one_second", silence_pcm(1.0));
    sounds.write("half_second", silence_pcm(0.5));
    sounds.write("tenth", silence_pcm(0.1));
  }

  NullDevice& device() { return static_cast<NullDevice&>(audio.device()); }
  void frames(int n) { rig.frames(n, 1.0f / 60.0f); }
  ClipPtr clip(const char* name) { return clips().get(name); }
  AudioSource& source(const char* object_name, const char* clip_name = nullptr) {
    auto& s = world.create_object(object_name).add_component<AudioSource>();
    if (clip_name) s.set_clip(clip(clip_name));
    return s;
  }

  static test::RigOptions audio_only() {
    test::RigOptions o = test::RigOptions::bare();
    o.audio = true;
    return o;
  }

  SoundFolder sounds;
  test::SceneRig rig{audio_only()};  // the program's clip library, not the rig's, is lent
  LogCapture& log = rig.log;
  AudioSystem& audio = rig.audio;  // the null device, lent to the world
  World& world = rig.world();
};

}  // namespace ny::testing_audio
