// ChannelDevice: the state machine both audio devices share (voices, one-shots, the global
// pause, pending offsets, clamping), written once so the null device behaves exactly as the
// real one. A backend only has to play, pause, stop and seek "channels": one per voice and one
// per live one-shot.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/audio/device.h"

namespace ny {

class ChannelDevice : public AudioDevice {
 public:
  // What a voice or one-shot is set to, as the tests of the audio model read it back.
  struct ChannelParams {
    AudioBufferId buffer = 0;
    float gain = 1.0f;  // for a one-shot: the voice's gain times the one-shot's own
    float pitch = 1.0f;
    glm::vec3 position{0.0f};
    bool head_relative = false;
    float reference_distance = 1.0f;
    float max_distance = 500.0f;
    bool looping = false;
  };
  struct VoiceInfo {
    ChannelParams params;
    VoiceState state = VoiceState::Stopped;
    bool ignores_global_pause = false;
  };
  struct OneShotInfo {
    ChannelParams params;  // as played: gain and placement follow the voice
    float gain = 1.0f;     // the one-shot's own gain, before the voice's
    VoiceState state = VoiceState::Stopped;
    double offset = 0.0;
  };
  struct Listener {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
  };

  ChannelDevice() = default;
  ChannelDevice(const ChannelDevice&) = delete;
  ChannelDevice& operator=(const ChannelDevice&) = delete;

  AudioBufferId create_buffer(const PcmData& pcm) override;
  void destroy_buffer(AudioBufferId buffer) override;
  double buffer_seconds(AudioBufferId buffer) const override;

  VoiceId create_voice() override;
  void destroy_voice(VoiceId voice) override;
  void set_buffer(VoiceId voice, AudioBufferId buffer) override;
  void play(VoiceId voice) override;
  void pause(VoiceId voice) override;
  void stop(VoiceId voice) override;
  void set_looping(VoiceId voice, bool looping) override;
  void set_gain(VoiceId voice, float gain) override;
  void set_pitch(VoiceId voice, float pitch) override;
  void set_position(VoiceId voice, glm::vec3 position) override;
  void set_head_relative(VoiceId voice, bool relative) override;
  void set_range(VoiceId voice, float reference, float max) override;
  void set_ignores_global_pause(VoiceId voice, bool ignores) override;
  void set_offset(VoiceId voice, double seconds) override;
  double offset(VoiceId voice) const override;
  VoiceState state(VoiceId voice) const override;

  void play_one_shot(VoiceId voice, AudioBufferId buffer, float gain) override;
  int one_shot_count(VoiceId voice) const override;

  void set_listener(glm::vec3 position, glm::vec3 forward, glm::vec3 up) override;
  void set_master_gain(float gain) override;
  float master_gain() const override { return master_gain_; }

  void pause_all() override;
  void resume_all() override;
  bool paused_all() const override { return paused_all_; }

  void update(double dt) override;

  // Read-back for tests of the audio model; an unknown voice reads as a default VoiceInfo.
  VoiceInfo voice_info(VoiceId voice) const;
  std::vector<OneShotInfo> one_shots(VoiceId voice) const;  // oldest first
  const Listener& listener() const { return listener_; }
  int buffer_count() const { return static_cast<int>(buffers_.size()); }
  int voice_count() const { return static_cast<int>(voices_.size()); }

 protected:
  using ChannelId = std::uint32_t;

  // The backend. A channel is "live" from backend_start until backend_stop or until it
  // reports itself finished; pause and resume happen only while live, seek and offset too.
  virtual bool backend_create_buffer(AudioBufferId id, const PcmData& pcm) = 0;
  virtual void backend_destroy_buffer(AudioBufferId id) = 0;
  virtual bool backend_create_channel(ChannelId id) = 0;
  virtual void backend_destroy_channel(ChannelId id) = 0;  // stops it first if live
  virtual void backend_set_buffer(ChannelId id, AudioBufferId buffer) = 0;    // never while live
  virtual void backend_apply(ChannelId id, const ChannelParams& params) = 0;  // all but buffer
  virtual void backend_start(ChannelId id, double offset) = 0;
  virtual void backend_pause(ChannelId id) = 0;
  virtual void backend_resume(ChannelId id) = 0;
  virtual void backend_stop(ChannelId id) = 0;
  virtual void backend_seek(ChannelId id, double seconds) = 0;
  virtual double backend_offset(ChannelId id) const = 0;
  // True once a live, unpaused, non-looping channel has played to its end.
  virtual bool backend_finished(ChannelId id) const = 0;
  virtual void backend_set_listener(const Listener& listener) = 0;
  virtual void backend_set_master_gain(float gain) = 0;
  virtual void backend_update(double dt) = 0;

  struct BufferInfo {
    double seconds = 0.0;
    int sample_rate = 1;
  };
  const BufferInfo* find_buffer(AudioBufferId id) const;

  // Releases every channel and buffer without calling the backend, for a backend's destructor
  // that has already freed its own resources.
  void forget_everything();

 private:
  struct Channel {
    ChannelParams params;
    VoiceId owner = 0;       // the voice a one-shot rides on; 0 for a voice's own channel
    float shot_gain = 1.0f;  // a one-shot's own gain
    bool ignores_pause = false;
    VoiceState state = VoiceState::Stopped;
    bool held = false;            // playing, but held by the global pause
    bool live = false;            // started in the backend (playing or paused there)
    double pending_offset = 0.0;  // where it starts when next started
  };

  Channel* find_voice(VoiceId voice, ChannelId* id = nullptr);
  const Channel* find_voice(VoiceId voice, ChannelId* id = nullptr) const;
  // Notices a channel that has played to its end since it was last looked at.
  void refresh(ChannelId id, Channel& ch) const;
  void start_or_hold(ChannelId id, Channel& ch);
  void halt(ChannelId id, Channel& ch);
  void end_one_shots(VoiceId voice);
  void end_one_shot(std::size_t index);
  void push_params(VoiceId voice, ChannelId id, Channel& ch);
  double clamp_offset(AudioBufferId buffer, double seconds) const;

  std::map<AudioBufferId, BufferInfo> buffers_;
  std::map<VoiceId, ChannelId> voices_;
  // Mutable so queries can record an end the backend reports; nothing else changes in them.
  mutable std::map<ChannelId, Channel> channels_;
  std::vector<ChannelId> shots_;  // live and held one-shots, oldest first
  Listener listener_;
  float master_gain_ = 1.0f;
  bool paused_all_ = false;
  AudioBufferId next_buffer_ = 1;
  VoiceId next_voice_ = 1;
  ChannelId next_channel_ = 1;
};

}  // namespace ny
