// NullDevice: an AudioDevice that makes no sound. It runs the same state machine as the OpenAL
// device on a clock of its own, moved on by update(dt), so headless runs and tests see voices
// end, loop and pause as they would on a sound card.
#pragma once

#include <map>

#include "platform/audio/device_channels.h"

namespace ny {

class NullDevice final : public ChannelDevice {
 public:
  NullDevice() = default;
  const char* name() const override { return "null"; }
  double clock() const { return clock_; }  // seconds passed to update() so far

 protected:
  bool backend_create_buffer(AudioBufferId id, const PcmData& pcm) override;
  void backend_destroy_buffer(AudioBufferId id) override;
  bool backend_create_channel(ChannelId id) override;
  void backend_destroy_channel(ChannelId id) override;
  void backend_set_buffer(ChannelId id, AudioBufferId buffer) override;
  void backend_apply(ChannelId id, const ChannelParams& params) override;
  void backend_start(ChannelId id, double offset) override;
  void backend_pause(ChannelId id) override;
  void backend_resume(ChannelId id) override;
  void backend_stop(ChannelId id) override;
  void backend_seek(ChannelId id, double seconds) override;
  double backend_offset(ChannelId id) const override;
  bool backend_finished(ChannelId id) const override;
  void backend_set_listener(const Listener&) override {}
  void backend_set_master_gain(float) override {}
  void backend_update(double dt) override;

 private:
  struct Track {
    AudioBufferId buffer = 0;
    double offset = 0.0;
    float pitch = 1.0f;
    bool looping = false;
    bool live = false;
    bool paused = false;
    bool finished = false;
  };
  std::map<ChannelId, Track> tracks_;
  double clock_ = 0.0;
};

}  // namespace ny
