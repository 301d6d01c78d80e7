/*
 * Drives the real OpenAL device and measures what it mixed. A typical test opens a device, uploads
 * a buffer, plays it on a voice and polls until the voice ends, since OpenAL mixes on its own
 * clock and not on the test's. The mix is complete only once the device is closed, so tests that
 * measure it keep the device in an inner block and call mixed_output() after it. Only one device
 * can be open at a time, so each test must let its own go before the next begins.
 */
#include "platform/audio/openal_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "audio_test_support.h"
#include "platform/app/engine.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/device_open.h"
#include "platform/audio/openal_wave_output.h"
#include "platform/audio/synth.h"
#include "platform/audio/synth_sounds.h"
#include "platform/audio/wav.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "support/log_text.h"

namespace ny {
namespace {

using testing_audio::mixed_output;

// Polls (with update) until `done` or a generous deadline; the caller checks `done` again.
void wait_for(AudioDevice& device, const std::function<bool()>& done) {
  // The steady clock is not moved by changes to the system time. With done() already true, the
  // loop neither sleeps nor updates.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Passes the same 10 ms that was just slept, keeping the device's time in step with real time.
    device.update(0.01);
  }
}

// Unlike wait_for, this lets real time pass without updating the device.
void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Machines whose OpenAL has no device at all (not even the wave writer) skip these tests.
#define OPEN_OR_SKIP(var)          \
  auto var = OpenAlDevice::open(); \
  if (!var) GTEST_SKIP() << "no OpenAL device can be opened here: " << log_text(log)

// A sine advancing 0.1 radian per sample: at 22050 Hz that is 0.1 * 22050 / (2 * pi), about 351
// Hz.
PcmData tone(double seconds) {
  synth::Signal s(synth::samples_for(seconds, 22050));
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<float>(std::sin(0.1 * static_cast<double>(i)));
  return synth::to_pcm(s, 22050, -6.0);
}

using test::log_text;

TEST(OpenAlDevice, FootstepsPlayedOverEachOtherReachTheOutput) {
  // Must be declared before OPEN_OR_SKIP, whose skip message reads a variable named log.
  LogCapture log;
  {
    OPEN_OR_SKIP(device);
    EXPECT_TRUE(log.contains("audio: playing through OpenAL"));
    const AudioBufferId step = device->create_buffer(*make_game_sound("footstep_gravel_1.wav"));
    ASSERT_NE(step, 0u) << log_text(log);
    const VoiceId feet = device->create_voice();
    // Placed relative to the listener, so the test need not position one.
    device->set_head_relative(feet, true);
    // Held by the global pause while they are counted, so a slow machine cannot let one end.
    device->pause_all();
    device->play_one_shot(feet, step, 1.0f);
    device->play_one_shot(feet, step, 0.7f);
    EXPECT_EQ(device->one_shot_count(feet), 2);
    device->resume_all();
    wait_for(*device, [&] { return device->one_shot_count(feet) == 0; });
    EXPECT_EQ(device->one_shot_count(feet), 0) << "finished one-shots are freed";
    EXPECT_TRUE(device->one_shots(feet).empty());
  }
  // The block above has closed the device, so the file can be read now.
  const PcmData out = mixed_output();
  EXPECT_GE(out.seconds(), 0.3);
  EXPECT_GT(synth::peak_dbfs(out), -20.0) << "the footstep did not reach the output";
  EXPECT_EQ(log.count(LogLevel::Error, "audio"), 0) << log_text(log);
}

TEST(OpenAlDevice, MasterGainZeroSilencesTheOutput) {
  LogCapture log;
  {
    OPEN_OR_SKIP(device);
    // Set before any voice exists, so the gain has to hold for voices created later too.
    device->set_master_gain(0.0f);  // the sound switch turned off
    const VoiceId v = device->create_voice();
    device->set_head_relative(v, true);
    device->set_buffer(v, device->create_buffer(tone(0.3)));
    device->play(v);
    wait_for(*device, [&] { return !device->is_playing(v); });
    EXPECT_FALSE(device->is_playing(v));
  }
  const PcmData out = mixed_output();
  // Shows that the device kept mixing: without it, a file with no sound written would pass the
  // peak check as well. The 0.3 s tone leaves 0.05 s of slack.
  EXPECT_GE(out.seconds(), 0.25);
  EXPECT_LT(synth::peak_dbfs(out), -90.0);
}

TEST(OpenAlDevice, OffsetsPausesAndLoopsOnTheRealDevice) {
  LogCapture log;
  OPEN_OR_SKIP(device);
  // Long enough that the voice cannot reach its end during the short pauses below.
  const AudioBufferId long_tone = device->create_buffer(tone(10.0));
  const AudioBufferId short_tone = device->create_buffer(tone(0.1));
  const VoiceId v = device->create_voice();
  device->set_buffer(v, long_tone);
  device->set_offset(v, 1.0);  // stopped: applies at play
  device->play(v);
  EXPECT_TRUE(device->is_playing(v));
  EXPECT_GE(device->offset(v), 1.0);
  // Playback began at 1.0 s, so even a slow machine has 8 s to get here before this fails.
  EXPECT_LT(device->offset(v), 9.0);

  device->pause(v);
  EXPECT_EQ(device->state(v), VoiceState::Paused);
  const double at = device->offset(v);
  sleep_ms(60);
  // Exact equality is meant: a held offset must not change at all, even by rounding.
  EXPECT_EQ(device->offset(v), at) << "a paused voice does not move on";

  device->play(v);
  device->pause_all();
  EXPECT_TRUE(device->is_playing(v)) << "held by the global pause, still playing";
  const double held_at = device->offset(v);
  sleep_ms(60);
  EXPECT_EQ(device->offset(v), held_at);
  device->resume_all();
  // Polled rather than read at once, since the offset moves only when the device has mixed more.
  wait_for(*device, [&] { return device->offset(v) > held_at; });
  EXPECT_GT(device->offset(v), held_at);

  device->stop(v);
  EXPECT_EQ(device->state(v), VoiceState::Stopped);
  EXPECT_EQ(device->offset(v), 0.0);

  // Both voices share the 0.1 s buffer, and the one that does not loop serves as the clock: once
  // it has stopped, the looping voice has had time to reach its end too.
  const VoiceId looped = device->create_voice();
  device->set_buffer(looped, short_tone);
  device->set_looping(looped, true);
  const VoiceId once = device->create_voice();
  device->set_buffer(once, short_tone);
  device->play(looped);
  device->play(once);
  wait_for(*device, [&] { return !device->is_playing(once); });
  EXPECT_EQ(device->state(once), VoiceState::Stopped);
  EXPECT_EQ(device->offset(once), 0.0);
  // Longer than one full 0.1 s pass, so the looping voice must wrap again to be still playing.
  sleep_ms(150);
  EXPECT_TRUE(device->is_playing(looped)) << "a looping voice plays past its end";

  // A buffer in use is released safely: its voice stops first.
  device->destroy_buffer(short_tone);
  EXPECT_EQ(device->state(looped), VoiceState::Stopped);
  device->destroy_voice(looped);
  device->destroy_voice(once);
  EXPECT_EQ(log.count(LogLevel::Error, "audio"), 0) << log_text(log);
}

TEST(OpenAlDevice, AMissingDeviceLeavesTheGameOnTheNullDevice) {
  LogCapture log;
  EXPECT_FALSE(OpenAlDevice::open("no such sound card"));
  EXPECT_EQ(
      log.count(LogLevel::Warning, "audio: cannot open the sound device 'no such sound card'"), 1)
      << log_text(log);
  // Drops the warning from the direct open, so the count below covers the fallback alone.
  log.clear();
  const auto fallback = open_audio_device(true, "no such sound card");
  ASSERT_TRUE(fallback);
  EXPECT_STREQ(fallback->name(), "null");
  // Exactly one entry: the failed open must not add its own warning to the one about running
  // silent.
  ASSERT_EQ(log.entries().size(), 1u) << "one line, and the game runs silent: " << log_text(log);
  EXPECT_EQ(log.count(LogLevel::Warning,
                      "audio: cannot open the sound device 'no such sound "
                      "card' (no sound card or sound server?); the game runs "
                      "silent"),
            1)
      << log_text(log);
}

TEST(OpenAlDevice, OnlyOneIsOpenAtATime) {
  LogCapture log;
  OPEN_OR_SKIP(first);
  EXPECT_FALSE(OpenAlDevice::open());
  EXPECT_TRUE(log.contains("an OpenAL device is already open"));
  first.reset();
  // The device opened here is a temporary and closes again at once, leaving none open for later
  // tests.
  EXPECT_TRUE(OpenAlDevice::open()) << "closing the first frees the way";
}

TEST(OpenAlAudio, ASourcePlaysThroughTheSoundCardAndMovesOverToTheNullDevice) {
  LogCapture log;
  {
    OPEN_OR_SKIP(device);
    AudioSystem audio(std::move(device));
    // Declared after the audio system it borrows, so the engine and its world are destroyed first.
    Engine engine;
    World& world = engine.world();
    world.services().lend(audio);
    auto& s = world.create_object("speaker").add_component<AudioSource>();
    s.set_clip(testing_audio::clips().get("dry_click"));
    s.play();
    EXPECT_TRUE(s.is_playing());
    // The condition itself runs engine frames, so the source can notice that its voice has ended.
    wait_for(audio.device(), [&] {
      engine.frame(0.01f);
      return !s.is_playing();
    });
    EXPECT_FALSE(s.is_playing()) << "the click ends on the sound card's own clock";

    s.set_clip(testing_audio::clips().get("train_rumble"));
    // Looping keeps the rumble from ending by itself during the change of device, and the jump to
    // 2.0 s gives a position to recognise afterwards.
    s.loop = true;
    s.play();
    s.set_time(2.0);
    audio.use_device(nullptr);  // lets the sound card go: the mix is written out
    EXPECT_STREQ(audio.device().name(), "null");
    EXPECT_TRUE(s.is_playing()) << "the rumble goes on on the null device";
    // A source restarted from the beginning would read close to 0 here.
    EXPECT_GE(s.time(), 2.0);
  }
  const PcmData out = mixed_output();
  EXPECT_GT(synth::peak_dbfs(out), -20.0) << "the click did not reach the output";
  EXPECT_EQ(log.count(LogLevel::Error, "audio"), 0) << log_text(log);
}

}  // namespace
}  // namespace ny

namespace ny {
namespace {

// A short click in a shed rings on: the same click carries more sound into the output with
// the echo on than in the open air.
TEST(OpenAlDevice, AShedsEchoCarriesAClickOnAfterItEnds) {
  // Returns the sum of squared samples in the tail of one run. It reports through has and why
  // because GTEST_SKIP returns no value and so cannot be used in a lambda that returns a double.
  const auto energy_of = [](float reverb, bool& has, std::string& why) {
    LogCapture log;
    double sum = 0;
    {
      auto device = OpenAlDevice::open();
      if (!device) {
        why = "no OpenAL device can be opened here";
        return 0.0;
      }
      has = device->has_reverb();
      device->set_reverb(reverb);
      // Holds even where has_reverb() is false: the setting reads back as given.
      EXPECT_FLOAT_EQ(device->reverb(), reverb);
      const VoiceId v = device->create_voice();
      device->set_head_relative(v, true);
      device->set_buffer(v, device->create_buffer(tone(0.04)));
      device->play(v);
      sleep_ms(700);  // the click, then its echo dying away
      device->update(0.7);
    }
    // What is heard from a tenth of a second after the loudest moment: the tail.
    const PcmData out = mixed_output();
    std::size_t loudest = 0;
    for (std::size_t i = 0; i < out.samples.size(); ++i)
      if (std::abs(out.samples[i]) > std::abs(out.samples[loudest])) loudest = i;
    // Samples are interleaved, so the distance counts all channels: at 44100 Hz in stereo, 0.1 s
    // is 8820 samples. The tone lasts only 0.04 s, so the dry click is over by then.
    const std::size_t from =
        loudest + static_cast<std::size_t>(0.1 * out.sample_rate * out.channels);
    // Summed as double, since one square can reach about 1.07e9 and a few would overflow an int. A
    // start past the end adds nothing.
    for (std::size_t i = from; i < out.samples.size(); ++i)
      sum += double(out.samples[i]) * double(out.samples[i]);
    return sum;
  };
  bool has = false;
  std::string why;
  const double dry = energy_of(0.f, has, why);
  if (!why.empty()) GTEST_SKIP() << why;
  if (!has) GTEST_SKIP() << "this OpenAL has no effects extension; the echo is not heard here";
  const double wet = energy_of(1.f, has, why);
  // The added 1e6 matters when the dry tail is near zero, where four times dry would ask for
  // almost nothing. It equals 10000 samples of amplitude 10.
  EXPECT_GT(wet, dry * 4 + 1e6) << "the echo rings on after the click; dry " << dry;
}

}  // namespace
}  // namespace ny
