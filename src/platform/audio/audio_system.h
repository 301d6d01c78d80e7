// The audio model the game sees: named clips, the device they play on, the global listener
// volume and the global pause. Clips come from WAV files in the sound folder (data/sounds), or
// are synthesised on the spot by the game's own sound recipes when no file exists, so a sound
// that is missing on disk still plays.
//
// Every call is made on the main thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/device.h"
#include "platform/audio/device_pcm.h"
#include "platform/level/field_types.h"

namespace ny {

class AudioListener;
class AudioSource;
class World;

// A named sound. Its samples are read (or synthesised) on first use, so that loading level data
// and checking it stay fast.
class AudioClip {
 public:
  // `folders`: where its file is looked for when it is first used (the library's at the time).
  explicit AudioClip(std::string name, std::vector<std::string> folders = {})
      : name_(std::move(name)), folders_(std::move(folders)) {}
  const std::string& name() const { return name_; }  // without ".wav"
  const PcmData& pcm() const;  // empty when the sound could not be had (logged once)
  double length() const { return pcm().seconds(); }

 private:
  friend class ClipLibrary;
  std::string name_;
  std::vector<std::string> folders_;
  mutable bool loaded_ = false;
  mutable PcmData pcm_;
};
using ClipPtr = std::shared_ptr<const AudioClip>;

// The clip library: finds clips by name. The program owns one and lends it to its world.
class ClipLibrary {
 public:
  static constexpr const char* kServiceName = "clip library";

  // Folders searched for <name>.wav, in order; the program gives data/sounds. Forgets the clips
  // handed out so far (those still held keep their own folders), so the next get sees these.
  void set_folders(std::vector<std::string> folders);
  const std::vector<std::string>& folders() const { return folders_; }

  // Letters, digits, '_', '-', '.' and spaces; no leading dot, no "..": a clip name from level
  // data can never reach a file outside the sound folders.
  static bool valid_name(std::string_view name);
  // A WAV file of this name is in a folder, or the game has a recipe for it.
  bool exists(std::string_view name) const;
  // The clip with this name, the same one on every call; null (with one error line) when
  // unknown or not a valid name.
  ClipPtr get(std::string_view name);
  void clear();

 private:
  friend class AudioClip;
  // File first; a file that cannot be read is reported and the recipe is used instead.
  static void load(const AudioClip& clip);

  std::vector<std::string> folders_;
  std::map<std::string, ClipPtr, std::less<>> cache_;
};

// The device, the listener's global volume and pause, and the sources that play on them. The
// program owns one and lends it to its world (Component::audio()); it gives it its device with
// use_device. Tests make their own.
class AudioSystem {
 public:
  static constexpr const char* kServiceName = "audio";

  explicit AudioSystem(std::unique_ptr<AudioDevice> device = nullptr);  // null: the null device
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Plays through `device` from now on (the null device when null). Every source carries over
  // with its clip, settings and play position, and one that was playing or paused stays so;
  // only one-shots under way are dropped. The volume, the pause and the listener carry over too.
  void use_device(std::unique_ptr<AudioDevice> device);
  AudioDevice& device() { return *device_; }

  float volume() const { return volume_; }  // the listener's global volume, 0..1
  void set_volume(float v);                 // clamped to 0..1 (NaN: 0)
  // The player's mix, each 0..1: master times the global volume above, music for the sources
  // marked as music, effects for every other source.
  void set_mix(float master, float music, float effects);

  // The sounds started lately (played or fired as one-shots), newest last, each with a number
  // that grows by one per sound: captions read those after the last number they saw.
  struct Started {
    std::uint64_t serial;
    ClipPtr clip;
    glm::vec3 at;
    bool spatial;
  };
  const std::vector<Started>& started() const { return started_; }
  void note_started(const ClipPtr& clip, glm::vec3 at, bool spatial);
  float group_gain(bool music) const { return music ? music_ : effects_; }

  // Holds every sound where it is, for ads: sources and one-shots, except those that ignore the
  // pause. A source paused on its own stays paused when the global pause ends. Not counted: one
  // resume_all ends any number of pause_all calls.
  void pause_all();
  void resume_all();
  // The echo of the place the listener is in (0: open air, 1: a small shed); kept across a
  // change of device.
  void set_reverb(float amount);
  float reverb() const { return device_->reverb(); }
  bool paused_all() const { return paused_; }

  // The device buffer of a clip, made on first use; 0 when the clip has no samples.
  AudioBufferId buffer_for(const ClipPtr& clip);

  // Once a frame, after the game has moved its objects: sources take the places of their
  // objects, the device hears from the active listener's object, and the device moves on by
  // `real_dt` (the null device's clock; a sound card keeps its own).
  void update(double real_dt);

  int source_count() const { return static_cast<int>(sources_.size()); }

 private:
  friend class AudioSource;
  friend class AudioListener;
  void add_source(AudioSource* s) { sources_.push_back(s); }
  void remove_source(AudioSource* s);
  void add_listener(AudioListener* l) { listeners_.push_back(l); }
  void remove_listener(AudioListener* l);
  void release_buffers();

  struct Pose {
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, -1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
  };

  std::unique_ptr<AudioDevice> device_;
  std::map<ClipPtr, AudioBufferId> buffers_;  // holds its clips: a buffer outlives no clip
  std::vector<AudioSource*> sources_;         // created and not yet destroyed
  std::vector<AudioListener*> listeners_;
  Pose pose_;
  float master_ = 1, music_ = 1, effects_ = 1;
  std::vector<Started> started_;  // the last few
  std::uint64_t started_serial_ = 0;
  float volume_ = 1;
  float reverb_ = 0;
  bool paused_ = false;
};

template <>
struct FieldIO<ClipPtr>;  // read in platform/level/fields/audio.h

}  // namespace ny
