// AudioDevice: the sound card as the audio model sees it. Buffers hold PCM; voices play one
// buffer each, placed in the world or fixed to the listener's head; one-shots are fire-and-forget
// plays that ride on a voice; the listener has a pose and a master gain; a global pause holds
// everything for ads and the pause screen. OpenAlDevice plays through OpenAL Soft, NullDevice
// keeps the same state machine on a clock of its own so the game runs and is tested headless.
//
// Every call is made on the main thread. Id 0 is never valid; calls with an unknown or destroyed
// id do nothing, and queries about one answer as for a stopped voice.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

#include "platform/audio/device_pcm.h"

namespace ny {

using AudioBufferId = std::uint32_t;
using VoiceId = std::uint32_t;

enum class VoiceState {
  Stopped,  // never played, stopped, or reached the end of a non-looping buffer
  Playing,  // also while held by the global pause: it goes on when the pause ends
  Paused,   // paused on its own; play() resumes where it was
};

const char* voice_state_name(VoiceState state);

class AudioDevice {
 public:
  // Footsteps, shots and clicks overlap, but not without limit: past this many one-shots at once
  // the oldest is cut off to make room for the newest.
  static constexpr int kMaxOneShots = 48;
  static constexpr float kMinPitch = 0.05f;
  static constexpr float kMaxPitch = 4.0f;

  virtual ~AudioDevice() = default;

  virtual const char* name() const = 0;  // "openal" or "null", for log lines

  // Returns 0 and logs an error when `pcm` cannot be played (see pcm_problem).
  virtual AudioBufferId create_buffer(const PcmData& pcm) = 0;
  // Voices playing the buffer stop and let go of it, its one-shots end: a buffer is never
  // freed under a voice.
  virtual void destroy_buffer(AudioBufferId buffer) = 0;
  virtual double buffer_seconds(AudioBufferId buffer) const = 0;  // 0 for an unknown id

  // A voice starts stopped, without a buffer, at gain 1, pitch 1, not looping, at the origin in
  // world space, hearing range 1 to 500 m. Returns 0 (and logs) if the device has no voice left.
  virtual VoiceId create_voice() = 0;
  virtual void destroy_voice(VoiceId voice) = 0;  // stops it and its one-shots

  // Stops the voice and rewinds it (one-shots go on); 0 detaches the buffer.
  virtual void set_buffer(VoiceId voice, AudioBufferId buffer) = 0;
  // Stopped: starts at the offset set since (0 otherwise). Paused: resumes, with its paused
  // one-shots. Playing: starts again from the beginning. A voice without a buffer stays stopped.
  virtual void play(VoiceId voice) = 0;
  virtual void pause(VoiceId voice) = 0;  // a playing voice and its one-shots; else nothing
  virtual void stop(VoiceId voice) = 0;   // ends its one-shots and rewinds to 0
  virtual void set_looping(VoiceId voice, bool looping) = 0;
  // Clamped to 0..1; one-shots on the voice follow it at once.
  virtual void set_gain(VoiceId voice, float gain) = 0;
  // Playback speed (and so pitch), clamped to kMinPitch..kMaxPitch.
  virtual void set_pitch(VoiceId voice, float pitch) = 0;
  virtual void set_position(VoiceId voice, glm::vec3 position) = 0;
  // Head-relative: the position is taken relative to the listener, so a voice left at the origin
  // sounds inside the head at full gain, unaffected by where the listener is: music and UI.
  virtual void set_head_relative(VoiceId voice, bool relative) = 0;
  // Gain falls off as reference / distance from `reference` metres on and stops falling at `max`.
  virtual void set_range(VoiceId voice, float reference, float max) = 0;
  // A voice that ignores the global pause keeps sounding through it (the pause screen's clicks).
  virtual void set_ignores_global_pause(VoiceId voice, bool ignores) = 0;
  // Seconds into the buffer, clamped to its length. On a stopped voice it applies at next play.
  virtual void set_offset(VoiceId voice, double seconds) = 0;
  virtual double offset(VoiceId voice) const = 0;
  virtual VoiceState state(VoiceId voice) const = 0;
  bool is_playing(VoiceId voice) const { return state(voice) == VoiceState::Playing; }

  // Plays `buffer` once from the voice's place, at the voice's gain times `gain` (0..1) and its
  // pitch, without touching the voice's own buffer or state. Several can overlap on one voice;
  // each is freed by the device when it ends.
  virtual void play_one_shot(VoiceId voice, AudioBufferId buffer, float gain) = 0;
  virtual int one_shot_count(VoiceId voice) const = 0;  // those not yet ended

  // forward and up need not be unit length, but must be neither zero nor parallel.
  virtual void set_listener(glm::vec3 position, glm::vec3 forward, glm::vec3 up) = 0;
  virtual void set_master_gain(float gain) = 0;  // clamped to 0..1
  virtual float master_gain() const = 0;

  // Holds every playing voice and one-shot where it is (except voices that ignore the pause);
  // voices played while held start only when the pause ends. Not counted: one resume_all ends
  // any number of pause_all calls.
  virtual void pause_all() = 0;
  virtual void resume_all() = 0;
  virtual bool paused_all() const = 0;

  // Once a frame with the real (unscaled) frame time: frees ended one-shots; the null device
  // also moves its clock on by `dt`.
  virtual void update(double dt) = 0;

  // How much of every sound comes back from the walls around the listener: 0 is open air, 1 a
  // small shed's echo. A device without an effects unit keeps the value and plays dry.
  virtual void set_reverb(float amount) {
    reverb_ = amount > 0.f ? (amount < 1.f ? amount : 1.f) : 0.f;
  }
  float reverb() const { return reverb_; }

 private:
  float reverb_ = 0.f;
};

}  // namespace ny
