// The audio model the game sees: named clips, the device they play on, the global listener
// volume and the global pause. Clips come from WAV files in the sound folders (data/sounds, and
// the folder the build's sound generator writes), or are synthesised on the spot when no file
// exists, so a checkout without generated files still has every sound.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/device.h"
#include "platform/audio/device_pcm.h"
#include "platform/level/field_io.h"

namespace ny {

// A named sound. Its samples are read (or synthesised) on first use, so that loading level data
// and checking it stay fast.
class AudioClip {
public:
  explicit AudioClip(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }  // without ".wav"
  const PcmData& pcm() const;
  double length() const { return pcm().seconds(); }

private:
  friend class ClipLibrary;
  std::string name_;
  mutable bool loaded_ = false;
  mutable PcmData pcm_;
};
using ClipPtr = std::shared_ptr<const AudioClip>;

class AudioSystem {
public:
  // Takes the device (the null device when none is given).
  explicit AudioSystem(std::unique_ptr<AudioDevice> device = nullptr);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  static AudioSystem& current();  // a null-device stand-in when none was made

  AudioDevice& device() { return *device_; }
  // The device buffer of a clip, made on first use.
  AudioBufferId buffer_for(const AudioClip& clip);

  float volume() const { return volume_; }  // the listener's global volume, 0..1
  void set_volume(float v);
  bool paused() const { return paused_; }   // the global pause of every sound
  void set_paused(bool p);

  // Advances the device (the null device's clock) by real seconds; once a frame.
  void update(double real_dt);

private:
  std::unique_ptr<AudioDevice> device_;
  std::map<const AudioClip*, AudioBufferId> buffers_;
  std::vector<ClipPtr> keep_;  // clips that have a buffer stay alive with it
  float volume_ = 1;
  bool paused_ = false;
  AudioSystem* previous_ = nullptr;
};

// The clip library: finds clips by name, shared process-wide.
class ClipLibrary {
public:
  static ClipLibrary& instance();
  void set_folders(std::vector<std::string> folders);
  // The clip with this name; null (with one error line) when unknown.
  ClipPtr get(std::string_view name);
  // Reads or synthesises a clip's samples (silence, with an error line, when that fails).
  void load(const AudioClip& clip) const;
  bool exists(std::string_view name) const;
  void clear();

private:
  std::vector<std::string> folders_;
  std::map<std::string, ClipPtr, std::less<>> cache_;
};

// Level data names a clip by its name ("footstep_gravel_1").
template <>
struct FieldIO<ClipPtr> {
  static std::string type_name() { return "clip"; }
  static bool read(ClipPtr& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const ClipPtr& v) {
    if (!v) return nullptr;
    return v->name();
  }
};

}  // namespace ny
