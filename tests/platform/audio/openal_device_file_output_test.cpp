// The whole sound path as the game uses it, end to end on the real OpenAL device: the session
// opens the device for the world, a footstep from data/sounds plays on a source by the listener,
// and what OpenAL mixed is read back from its file output. The device tests beside this one
// drive the device directly; a fault between the component, the system and the device (a voice
// never placed, a listener left facing nowhere, a clip that fell back to its recipe) shows here.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/engine.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/device_open.h"
#include "platform/audio/openal_device.h"
#include "platform/audio/openal_wave_output.h"
#include "platform/audio/synth.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "support/log_text.h"

namespace ny {
namespace {

using testing_audio::g_wave_output;
using testing_audio::mixed_output;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 30;  // half a second: the footstep (0.3 s) ends well inside it

class OpenAlFileOutput : public ::testing::Test {
 protected:
  // One run as the program makes it: a world, the sound device opened for its audio, a
  // listener and, just in front of it, the feet's source with a footstep clip set. `step` says
  // whether the footstep plays. Frames take real time, since OpenAL mixes on its own clock.
  // Returns what the device wrote once the world and its audio have let it go, or nothing (with
  // `why`) when the device that opened is not OpenAL's file output.
  std::optional<PcmData> run(bool step, std::string& why) {
    // The file output creates its file when the device opens: one left by an earlier run
    // must not pass for this one's.
    std::error_code ignored;
    std::filesystem::remove(g_wave_output.file, ignored);
    ClipLibrary clips;
    clips.set_folders({(std::filesystem::path(NY_SOURCE_DIR) / "data/sounds").string()});
    {
      AudioSystem audio(open_audio_device(true));
      Engine engine;
      World& world = engine.world();
      world.services().lend(audio);
      world.services().lend(clips);
      const auto* device = dynamic_cast<const OpenAlDevice*>(&audio.device());
      if (!device) {
        why = "OpenAL's file output cannot be opened here: " + test::log_text_with_levels(log);
        return std::nullopt;
      }
      if (!std::filesystem::exists(g_wave_output.file)) {
        why = "OpenAL opened '" + device->device_name() + "', which is not its file output";
        return std::nullopt;
      }

      GameObject& head = world.create_object("camera");
      head.transform().set_position({4.0f, 1.7f, -2.0f});
      head.add_component<AudioListener>();
      GameObject& feet = world.create_object("feet");
      feet.transform().set_position({4.0f, 1.2f, -2.5f});  // 0.7 m: within full volume
      AudioSource& source = feet.add_component<AudioSource>();
      source.spatial = true;
      const ClipPtr clip = clips.get("footstep_gravel_1");
      if (!clip) return PcmData{};  // logged; the caller's log check names it
      source.set_clip(clip);

      // The first frame places the listener and the source before anything plays.
      engine.frame(kFrame);
      if (step) source.play_one_shot(clip);
      for (int i = 0; i < kFrames; ++i) {
        engine.frame(kFrame);
        std::this_thread::sleep_for(std::chrono::duration<float>(kFrame));
      }
    }  // the audio system closes the device: the file output is finished
    return mixed_output();
  }

  LogCapture log;
};

TEST_F(OpenAlFileOutput, AFootstepByTheListenerIsHeardInTheFile) {
  std::string why;
  const std::optional<PcmData> out = run(true, why);
  if (!out) GTEST_SKIP() << why;
  // The file spans the run (a device that wrote nothing would read as silent too).
  EXPECT_GE(out->seconds(), 0.3);
  // The clip peaks near full scale; at 0.7 m it plays at full volume, panned between the two
  // channels. Silence reads as -inf, and a footstep lost on the way (unplaced voice, zero gain,
  // clip never uploaded) as far below these.
  EXPECT_GT(synth::peak_dbfs(*out), -20.0) << "the footstep did not reach the file";
  EXPECT_GT(synth::rms_dbfs(*out), -45.0) << "the footstep did not reach the file";
  // Read from data/sounds, not made from its recipe after a failed read; no OpenAL call failed.
  EXPECT_EQ(log.count(LogLevel::Warning, "audio"), 0) << test::log_text_with_levels(log);
  EXPECT_EQ(log.count(LogLevel::Error, "audio"), 0) << test::log_text_with_levels(log);
}

TEST_F(OpenAlFileOutput, ARunWithNothingPlayedStaysSilent) {
  std::string why;
  const std::optional<PcmData> out = run(false, why);
  if (!out) GTEST_SKIP() << why;
  EXPECT_GE(out->seconds(), 0.3);
  // Only a source with its clip set, never played: loading a clip makes no sound.
  EXPECT_LT(synth::peak_dbfs(*out), -80.0);
  EXPECT_EQ(log.count(LogLevel::Error, "audio"), 0) << test::log_text_with_levels(log);
}

}  // namespace
}  // namespace ny
