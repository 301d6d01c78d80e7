/*
 * Drives the null audio device directly, with no world or sources, to pin down the rules a voice
 * follows: play, pause, stop, looping, pitch, offsets, one-shots and the global pause. A typical
 * test makes a buffer, attaches it to a voice, plays it and then moves time on itself through
 * update(). With silent buffers at 1000 samples a second, positions can be worked out by hand from
 * the seconds passed. Results are read back through the device's own queries. The last test checks
 * only which device a headless run opens.
 */
#include "platform/audio/device_null.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/device_open.h"
#include "platform/core/log.h"

namespace ny {
namespace {

// googletest builds a new fixture for each TEST_F, so each one starts with an empty device, and
// ids, gains and the global pause do not carry over.
class NullDeviceTest : public testing::Test {
 protected:
  // A silent buffer of `seconds` at 1000 Hz, so one frame is one millisecond.
  AudioBufferId buffer(double seconds) {
    PcmData pcm;
    pcm.sample_rate = 1000;
    pcm.samples.assign(static_cast<std::size_t>(std::lround(seconds * 1000)), 0);
    return device.create_buffer(pcm);
  }
  VoiceId voice_with(AudioBufferId b) {
    const VoiceId v = device.create_voice();
    device.set_buffer(v, b);
    return v;
  }

  NullDevice device;
};

TEST_F(NullDeviceTest, AVoicePlaysToTheEndOfItsBufferAndStops) {
  const VoiceId v = voice_with(buffer(1.0));
  EXPECT_EQ(device.state(v), VoiceState::Stopped);
  device.play(v);
  device.update(0.4);
  EXPECT_TRUE(device.is_playing(v));
  EXPECT_NEAR(device.offset(v), 0.4, 1e-9);
  device.update(0.4);
  EXPECT_TRUE(device.is_playing(v));
  // 0.4 + 0.4 + 0.25 = 1.05 s, past the end of the 1 s buffer, and the offset goes back to 0
  // rather than staying at the end.
  device.update(0.25);
  EXPECT_EQ(device.state(v), VoiceState::Stopped);
  EXPECT_EQ(device.offset(v), 0.0);
  // Played again, it starts from the beginning.
  device.play(v);
  device.update(0.1);
  EXPECT_NEAR(device.offset(v), 0.1, 1e-9);
}

TEST_F(NullDeviceTest, LoopingWrapsAndPitchSetsTheSpeed) {
  const VoiceId looped = voice_with(buffer(1.0));
  device.set_looping(looped, true);
  const VoiceId fast = voice_with(buffer(1.0));
  device.set_pitch(fast, 2.0f);
  device.play(looped);
  device.play(fast);
  device.update(0.3);
  // 0.3 s at double speed is 0.6 s of the buffer; the next 0.3 s would reach 1.2 s, so the voice
  // ends.
  EXPECT_NEAR(device.offset(fast), 0.6, 1e-9);
  device.update(0.3);
  EXPECT_EQ(device.state(fast), VoiceState::Stopped) << "at pitch 2 a 1 s buffer lasts 0.5 s";
  // 0.6 s so far plus 15 times 0.15 s: after two wraps the offset is 0.85 s. The tolerance below
  // is wider because the rounding of many small steps adds up.
  for (int i = 0; i < 15; ++i) device.update(0.15);  // 2.85 s in all
  EXPECT_TRUE(device.is_playing(looped));
  EXPECT_NEAR(device.offset(looped), 0.85, 1e-6);
  // Looping switched off mid-play: it finishes the pass it is in.
  device.set_looping(looped, false);
  // 0.85 + 0.1 = 0.95 s is still inside the pass; another 0.1 s makes 1.05 s, and with looping off
  // that ends it.
  device.update(0.1);
  EXPECT_TRUE(device.is_playing(looped));
  device.update(0.1);
  EXPECT_FALSE(device.is_playing(looped));
}

TEST_F(NullDeviceTest, PausePlayAndStop) {
  const VoiceId v = voice_with(buffer(2.0));
  device.play(v);
  device.update(0.5);
  device.pause(v);
  EXPECT_EQ(device.state(v), VoiceState::Paused);
  EXPECT_FALSE(device.is_playing(v));
  device.update(1.0);
  EXPECT_NEAR(device.offset(v), 0.5, 1e-9) << "a paused voice does not move on";
  device.play(v);  // resumes
  device.update(0.25);
  EXPECT_NEAR(device.offset(v), 0.75, 1e-9);
  device.play(v);  // while playing: starts over
  EXPECT_NEAR(device.offset(v), 0.0, 1e-9);
  device.update(0.25);
  device.stop(v);
  EXPECT_EQ(device.state(v), VoiceState::Stopped);
  EXPECT_EQ(device.offset(v), 0.0);
  device.pause(v);  // pausing a stopped voice does nothing
  EXPECT_EQ(device.state(v), VoiceState::Stopped);
}

TEST_F(NullDeviceTest, OffsetsApplyNowOrAtTheNextPlayAndAreClamped) {
  const VoiceId v = voice_with(buffer(2.0));
  device.set_offset(v, 1.5);  // stopped: kept for the next play
  EXPECT_NEAR(device.offset(v), 1.5, 1e-9);
  EXPECT_EQ(device.state(v), VoiceState::Stopped);
  device.play(v);
  device.update(0.25);
  EXPECT_NEAR(device.offset(v), 1.75, 1e-9);
  device.set_offset(v, 0.0);  // playing: at once (the chase music restarting)
  EXPECT_NEAR(device.offset(v), 0.0, 1e-9);
  EXPECT_TRUE(device.is_playing(v));

  struct Case {
    double asked;
    double expected;
  };
  // The voice is still playing a 2 s buffer of 2000 samples, so the largest offset is the last
  // sample, 1999 / 1000 = 1.999 s. NaN goes to the start, infinity to the end like other large
  // values.
  for (const Case& c :
       {Case{-1.0, 0.0}, Case{5.0, 1.999}, Case{std::nan(""), 0.0}, Case{INFINITY, 1.999}}) {
    device.set_offset(v, c.asked);
    EXPECT_NEAR(device.offset(v), c.expected, 1e-9) << c.asked;
  }
  // Stop forgets a pending offset.
  device.stop(v);
  // The stop above puts the voice in the state where an offset waits for the next play; the second
  // stop must then drop it, or play would start at 1.0.
  device.set_offset(v, 1.0);
  device.stop(v);
  device.play(v);
  EXPECT_NEAR(device.offset(v), 0.0, 1e-9);
}

TEST_F(NullDeviceTest, OneShotsOverlapOnOneVoiceAndFreeThemselves) {
  // Footsteps: each step plays over the one before, without touching the voice's own clip.
  const AudioBufferId step = buffer(0.3);
  const AudioBufferId land = buffer(1.0);
  const VoiceId feet = voice_with(land);
  device.set_gain(feet, 0.5f);
  device.play(feet);
  device.play_one_shot(feet, step, 0.8f);
  device.update(0.2);
  device.play_one_shot(feet, step, 1.0f);
  EXPECT_EQ(device.one_shot_count(feet), 2);
  const auto shots = device.one_shots(feet);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_NEAR(shots[0].offset, 0.2, 1e-9);
  // gain here is the one-shot's own scale; params.gain is that scale times the voice's gain.
  EXPECT_FLOAT_EQ(shots[0].gain, 0.8f);
  EXPECT_NEAR(device.offset(feet), 0.2, 1e-9) << "the voice's own play goes on";
  // The first step is now at 0.35 s, past its 0.3 s, and the second at 0.15 s; 0.2 s later the
  // second is at 0.35 s too, while the 1 s clip is only at 0.55 s.
  device.update(0.15);
  EXPECT_EQ(device.one_shot_count(feet), 1) << "the first step has ended and is freed";
  device.update(0.2);
  EXPECT_EQ(device.one_shot_count(feet), 0);
  EXPECT_TRUE(device.is_playing(feet));
  EXPECT_TRUE(device.one_shots(feet).empty());
}

TEST_F(NullDeviceTest, OneShotsFollowTheirVoice) {
  const AudioBufferId b = buffer(1.0);
  const VoiceId v = device.create_voice();
  device.play_one_shot(v, b, 0.5f);
  device.set_gain(v, 0.4f);  // the volume is set after the step starts and still counts
  device.set_position(v, {1, 2, 3});
  const auto shot = device.one_shots(v).at(0);
  EXPECT_FLOAT_EQ(shot.params.gain, 0.2f);
  EXPECT_EQ(shot.params.position, glm::vec3(1, 2, 3));
  EXPECT_EQ(shot.params.buffer, b);
  device.pause(v);
  EXPECT_EQ(device.one_shots(v).at(0).state, VoiceState::Paused);
  device.update(0.5);
  EXPECT_NEAR(device.one_shots(v).at(0).offset, 0.0, 1e-9);
  device.play(v);  // no buffer of its own: the voice stays stopped, its one-shot resumes
  EXPECT_EQ(device.state(v), VoiceState::Stopped);
  EXPECT_EQ(device.one_shots(v).at(0).state, VoiceState::Playing);
  device.stop(v);
  EXPECT_EQ(device.one_shot_count(v), 0) << "stop ends the voice's one-shots";
}

TEST_F(NullDeviceTest, TooManyOneShotsCutOffTheOldest) {
  // Long enough that no one-shot ends by itself here, so only the limit can remove one.
  const AudioBufferId b = buffer(10.0);
  const VoiceId v = device.create_voice();
  for (int i = 0; i < AudioDevice::kMaxOneShots; ++i) {
    device.play_one_shot(v, b, 1.0f);
    device.update(0.01);
  }
  EXPECT_EQ(device.one_shot_count(v), AudioDevice::kMaxOneShots);
  // Taken before the extra one-shot: with no update in between, this offset must turn up at the
  // front once the oldest is cut.
  const double second_oldest = device.one_shots(v).at(1).offset;
  device.play_one_shot(v, b, 1.0f);
  EXPECT_EQ(device.one_shot_count(v), AudioDevice::kMaxOneShots);
  EXPECT_NEAR(device.one_shots(v).front().offset, second_oldest, 1e-9);
  EXPECT_EQ(device.one_shots(v).back().offset, 0.0);
}

TEST_F(NullDeviceTest, GlobalPauseHoldsEverythingUntilResumed) {
  const AudioBufferId b = buffer(1.0);
  const VoiceId music = voice_with(b);
  const VoiceId later = voice_with(b);
  const VoiceId own_pause = voice_with(b);
  const VoiceId ui = voice_with(b);
  device.set_ignores_global_pause(ui, true);
  device.play(music);
  device.play(own_pause);
  device.play_one_shot(music, b, 1.0f);
  device.update(0.2);
  device.pause(own_pause);

  device.pause_all();  // an ad is about to show
  EXPECT_TRUE(device.paused_all());
  device.play(later);  // started during the pause: waits for it to end
  device.play(ui);     // the pause panel's click sounds at once
  device.update(0.5);
  EXPECT_TRUE(device.is_playing(music)) << "a held voice still counts as playing";
  EXPECT_NEAR(device.offset(music), 0.2, 1e-9);
  EXPECT_NEAR(device.one_shots(music).at(0).offset, 0.2, 1e-9);
  EXPECT_TRUE(device.is_playing(later));
  EXPECT_EQ(device.offset(later), 0.0);
  EXPECT_NEAR(device.offset(ui), 0.5, 1e-9);
  device.pause_all();  // not counted

  device.resume_all();
  EXPECT_FALSE(device.paused_all());
  device.update(0.1);
  EXPECT_NEAR(device.offset(music), 0.3, 1e-9);
  EXPECT_NEAR(device.one_shots(music).at(0).offset, 0.3, 1e-9);
  EXPECT_NEAR(device.offset(later), 0.1, 1e-9);
  EXPECT_EQ(device.state(own_pause), VoiceState::Paused) << "paused on its own, it stays paused";
  EXPECT_NEAR(device.offset(own_pause), 0.2, 1e-9);
}

// Calls made on a voice during the global pause change its own state, and the resume must respect
// that: none of the three may start moving again by itself.
TEST_F(NullDeviceTest, PausingOrStoppingAHeldVoiceSticksThroughTheResume) {
  const AudioBufferId b = buffer(1.0);
  const VoiceId paused = voice_with(b);
  const VoiceId stopped = voice_with(b);
  const VoiceId queued = voice_with(b);
  device.play(paused);
  device.play(stopped);
  device.update(0.3);
  device.pause_all();
  device.play(queued);
  device.pause(paused);
  device.stop(stopped);
  // Played during the pause and then paused before a single sample sounded, so its offset is still
  // 0 when it is played again.
  device.pause(queued);
  device.resume_all();
  device.update(0.1);
  EXPECT_EQ(device.state(paused), VoiceState::Paused);
  EXPECT_NEAR(device.offset(paused), 0.3, 1e-9);
  EXPECT_EQ(device.state(stopped), VoiceState::Stopped);
  EXPECT_EQ(device.state(queued), VoiceState::Paused);
  device.play(queued);
  device.update(0.1);
  EXPECT_NEAR(device.offset(queued), 0.1, 1e-9) << "a voice paused before it began starts at 0";
}

TEST_F(NullDeviceTest, BuffersAreNeverFreedUnderAVoice) {
  const AudioBufferId b = buffer(1.0);
  const AudioBufferId other = buffer(1.0);
  const VoiceId v = voice_with(b);
  device.play(v);
  device.play_one_shot(v, b, 1.0f);
  device.play_one_shot(v, other, 1.0f);
  // The voice and the first one-shot use b and have to let go of it; the one-shot on other keeps
  // going.
  device.destroy_buffer(b);
  EXPECT_EQ(device.state(v), VoiceState::Stopped);
  EXPECT_EQ(device.voice_info(v).params.buffer, 0u);
  EXPECT_EQ(device.one_shot_count(v), 1) << "only the one-shot of the freed buffer ends";
  device.play(v);
  EXPECT_EQ(device.state(v), VoiceState::Stopped) << "nothing left to play";
  EXPECT_EQ(device.buffer_count(), 1);
  // Changing the buffer stops the voice and rewinds it.
  device.set_buffer(v, other);
  device.play(v);
  device.update(0.5);
  // The same buffer again: even that stops and rewinds the voice.
  device.set_buffer(v, other);
  EXPECT_EQ(device.state(v), VoiceState::Stopped);
  EXPECT_EQ(device.offset(v), 0.0);
}

TEST_F(NullDeviceTest, UnknownIdsAndBadValuesAreHarmless) {
  const AudioBufferId b = buffer(1.0);
  const VoiceId v = voice_with(b);
  device.destroy_voice(v);
  // An id of 0, one already destroyed and one never handed out must all behave like a stopped
  // voice.
  for (VoiceId gone : {VoiceId{0}, v, VoiceId{999}}) {
    device.play(gone);
    device.set_gain(gone, 0.5f);
    device.set_offset(gone, 1.0);
    device.play_one_shot(gone, b, 1.0f);
    EXPECT_EQ(device.state(gone), VoiceState::Stopped);
    EXPECT_EQ(device.offset(gone), 0.0);
    EXPECT_EQ(device.one_shot_count(gone), 0);
  }
  const VoiceId w = device.create_voice();
  device.set_buffer(w, 12345);  // not a buffer: ignored
  EXPECT_EQ(device.voice_info(w).params.buffer, 0u);
  device.play_one_shot(w, 12345, 1.0f);
  EXPECT_EQ(device.one_shot_count(w), 0);
  device.destroy_buffer(12345);
  EXPECT_EQ(device.buffer_seconds(12345), 0.0);

  device.set_gain(w, 7.0f);
  EXPECT_EQ(device.voice_info(w).params.gain, 1.0f);
  device.set_gain(w, std::nanf(""));
  EXPECT_EQ(device.voice_info(w).params.gain, 0.0f);
  device.set_pitch(w, 100.0f);
  EXPECT_EQ(device.voice_info(w).params.pitch, AudioDevice::kMaxPitch);
  device.set_pitch(w, -1.0f);
  EXPECT_EQ(device.voice_info(w).params.pitch, AudioDevice::kMinPitch);
  // A maximum below the reference distance is raised to it, so the 2 becomes 10.
  device.set_range(w, 10.0f, 2.0f);
  EXPECT_EQ(device.voice_info(w).params.max_distance, 10.0f);
  device.set_master_gain(-3.0f);
  EXPECT_EQ(device.master_gain(), 0.0f);

  device.set_listener({1, 2, 3}, {0, 0, -2}, {0, 3, 0});
  // The forward vector is stored at unit length: (0, 0, -2) becomes (0, 0, -1).
  EXPECT_EQ(device.listener().forward, glm::vec3(0, 0, -1));
  device.set_listener({5, 5, 5}, {0, 1, 0}, {0, 2, 0});  // parallel: kept as it was
  device.set_listener({5, 5, 5}, {0, 0, 0}, {0, 1, 0});  // no direction at all
  // A refused call changes nothing at all: the position (5, 5, 5) was not taken either.
  EXPECT_EQ(device.listener().position, glm::vec3(1, 2, 3));
}

TEST_F(NullDeviceTest, UnplayablePcmIsRejectedWithALogLine) {
  LogCapture log;
  PcmData surround;
  surround.channels = 6;
  // 12 samples are two full frames of 6 channels, so only the channel count is at fault.
  surround.samples.assign(12, 0);
  EXPECT_EQ(device.create_buffer(surround), 0u);
  // A PcmData with no samples; 0 is the id returned when no buffer is made.
  EXPECT_EQ(device.create_buffer(PcmData{}), 0u);
  EXPECT_EQ(log.count(LogLevel::Error, "audio: cannot make a buffer"), 2);
  EXPECT_TRUE(log.contains("6 channels"));
}

TEST(AudioDeviceChoice, HeadlessRunsGetTheNullDevice) {
  const auto device = open_audio_device(false);
  ASSERT_TRUE(device);
  EXPECT_STREQ(device->name(), "null");
}

}  // namespace
}  // namespace ny
