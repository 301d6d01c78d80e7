// OpenAlDevice: the AudioDevice that plays through OpenAL Soft. OpenAL has one current context
// per process, so only one of these can be open at a time. Stereo buffers play as they are, not
// placed in the world; give positioned sounds mono buffers.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/device_channels.h"

namespace ny {

class OpenAlDevice final : public ChannelDevice {
 public:
  // An empty name opens the system's default output. Returns null, after a warning line, when no
  // device opens (no sound card, no sound server, a name that does not exist): the caller then
  // goes on with a NullDevice.
  static std::unique_ptr<OpenAlDevice> open(const std::string& device_name = {});
  // The same without the warning: `why` says, in words for a log line, why none opened.
  static std::unique_ptr<OpenAlDevice> open(const std::string& device_name, std::string& why);
  ~OpenAlDevice() override;

  const char* name() const override { return "openal"; }
  const std::string& device_name() const;
  void set_reverb(float amount) override;
  bool has_reverb() const;  // the device offers the effects extension (EFX)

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
  void backend_set_listener(const Listener& listener) override;
  void backend_set_master_gain(float gain) override;
  void backend_update(double dt) override;

 private:
  struct Al;
  explicit OpenAlDevice(std::unique_ptr<Al> al);
  std::unique_ptr<Al> al_;
};

}  // namespace ny
