// A sound source on a scene object: a clip, a volume (0..1), a play position, play and one-shot
// play. Spatial sources follow their object; 2D ones (music, UI) play at the listener.
#pragma once

#include "platform/audio/audio_system.h"
#include "platform/core/component.h"

namespace ny {

class AudioSource : public Component {
  NY_COMPONENT(AudioSource)
public:
  ClipPtr clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool play_on_awake = false;
  bool spatial = false;     // 3D: follows the object, fades with distance
  float min_distance = 1;   // full volume within this distance
  float max_distance = 40;
  bool ignore_pause = false;  // keeps playing during the global pause (ad sounds, UI)

  void play();
  void stop();
  void pause();
  void play_one_shot(const ClipPtr& c, float volume_scale = 1);
  bool is_playing() const;
  double time() const;  // play position in seconds
  void set_time(double seconds);
  void set_volume(float v);
  void set_clip(ClipPtr c);

  void created() override;
  void update() override;
  void on_disable() override;
  void destroyed() override;

private:
  void apply();
  VoiceId voice_ = 0;
  float applied_volume_ = -1;
  ClipPtr bound_;
};

// The listener: the global volume, and the place sounds are heard from (the camera's object).
class AudioListener : public Component {
  NY_COMPONENT(AudioListener)
public:
  void update() override;
};

}  // namespace ny
