// A sound source on a scene object: a clip, a volume, a play position, play and one-shot play.
// Spatial sources sound from their object and fade with distance (footsteps, trains); 2D ones
// play inside the listener's head (music, the interface).
#pragma once

#include "platform/audio/audio_system.h"
#include "platform/core/component.h"

namespace ny {

class AudioSource : public Component {
  NY_COMPONENT(AudioSource)
 public:
  // Level data. A field written directly takes effect at the end of the frame or at the next
  // play, whichever comes first; the setters below take effect at once.
  ClipPtr clip;
  float volume = 1;  // 0..1, clamped
  float pitch = 1;   // playback speed, 0.05..4
  bool loop = false;
  bool music = false;          // played at the player's music volume, not the effects volume
  bool play_on_awake = false;  // plays each time the source comes on: enabled, object shown
  bool spatial = false;        // true: 3D at the object's place; false: 2D
  float min_distance = 1;      // 3D: full volume within this distance ...
  float max_distance = 40;     // ... falling off up to this one, and no further
  bool ignore_pause = false;   // keeps sounding through the global pause (ad panels' clicks)

  // Plays the clip: from the start, or from the position set while stopped; a paused source
  // resumes, a playing one starts over. One-shots under way go on. Refused, with a warning,
  // while the source is disabled or its object hidden.
  void play();
  void stop();   // the clip and the one-shots; the position goes back to 0
  void pause();  // the clip and the one-shots, until play
  // Plays `c` once over whatever this source plays, at the source's volume times
  // `volume_scale` (0..1); several overlap. The source's own clip is not touched.
  void play_one_shot(const ClipPtr& c, float volume_scale = 1);

  bool is_playing() const;  // the source's own clip (also while held by the global pause)
  bool is_paused() const;   // paused on its own
  int one_shots_playing() const;
  double time() const;  // play position in seconds
  // Playing: jumps there. Stopped: the next play starts there. Clamped to the clip's length.
  void set_time(double seconds);
  void set_volume(float v);                 // clamped to 0..1 (NaN: 0)
  void set_clip(ClipPtr c);                 // a new clip stops the old one (one-shots go on)
  VoiceId voice() const { return voice_; }  // its voice on the device, for tests; 0: none

  void created() override;
  void on_enable() override;
  void on_disable() override;
  void destroyed() override;

 private:
  friend class AudioSystem;
  struct Carried {  // what survives a change of device
    VoiceState state = VoiceState::Stopped;
    double time = 0;
  };
  // Brings the device in step with the fields; the place too for a spatial source.
  void sync();
  Carried drop_voice();
  void take_voice(const Carried& carried);
  void forget_system();  // the system is going away, and its device with it

  AudioSystem* system_ = nullptr;
  VoiceId voice_ = 0;
  ClipPtr bound_;  // the clip whose buffer the voice holds
  struct Applied {
    float volume = -1, pitch = -1, min_distance = -1, max_distance = -1;
    bool loop = false, spatial = false, ignore_pause = false, valid = false;
  } applied_;
};

// The listener: sounds are heard from this object's place and facing (the camera's). The first
// one that is enabled on an active object counts. The global volume and pause live on
// AudioSystem.
class AudioListener : public Component {
  NY_COMPONENT(AudioListener)
 public:
  void created() override;
  void destroyed() override;

 private:
  friend class AudioSystem;
  AudioSystem* system_ = nullptr;
};

}  // namespace ny
