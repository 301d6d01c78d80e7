#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(AudioSource) {
  c.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("play_on_awake", &AudioSource::play_on_awake)
      .field("spatial", &AudioSource::spatial)
      .field("min_distance", &AudioSource::min_distance)
      .field("max_distance", &AudioSource::max_distance)
      .field("ignore_pause", &AudioSource::ignore_pause);
  c.op("Play", &AudioSource::play).op("Stop", &AudioSource::stop);
}

NY_REGISTER_COMPONENT(AudioListener) {}

void AudioSource::created() {
  volume = std::clamp(volume, 0.0f, 1.0f);
  AudioDevice& d = AudioSystem::current().device();
  voice_ = d.create_voice();
  apply();
  if (play_on_awake && enabled()) play();
}

void AudioSource::apply() {
  if (!voice_) return;
  AudioSystem& a = AudioSystem::current();
  AudioDevice& d = a.device();
  if (bound_ != clip) {
    bound_ = clip;
    d.set_buffer(voice_, clip ? a.buffer_for(*clip) : 0);
  }
  d.set_looping(voice_, loop);
  d.set_gain(voice_, volume);
  d.set_pitch(voice_, pitch);
  d.set_head_relative(voice_, !spatial);
  d.set_range(voice_, min_distance, max_distance);
  d.set_ignores_global_pause(voice_, ignore_pause);
  applied_volume_ = volume;
  if (spatial) d.set_position(voice_, transform().position());
  else d.set_position(voice_, {0, 0, 0});
}

void AudioSource::play() {
  if (!voice_) return;
  if (!active_and_enabled()) {
    log_warning("AudioSource on '" + object().name() + "': cannot play while disabled");
    return;
  }
  apply();
  if (!clip) return;
  AudioSystem::current().device().stop(voice_);
  AudioSystem::current().device().play(voice_);
}

void AudioSource::stop() {
  if (voice_) AudioSystem::current().device().stop(voice_);
}

void AudioSource::pause() {
  if (voice_) AudioSystem::current().device().pause(voice_);
}

void AudioSource::play_one_shot(const ClipPtr& c, float volume_scale) {
  if (!voice_ || !c) return;
  if (!active_and_enabled()) {
    log_warning("AudioSource on '" + object().name() + "': cannot play while disabled");
    return;
  }
  apply();
  AudioSystem& a = AudioSystem::current();
  a.device().play_one_shot(voice_, a.buffer_for(*c), std::clamp(volume_scale, 0.0f, 1.0f));
}

bool AudioSource::is_playing() const {
  if (!voice_) return false;
  return AudioSystem::current().device().state(voice_) == VoiceState::Playing;
}

double AudioSource::time() const {
  return voice_ ? AudioSystem::current().device().offset(voice_) : 0.0;
}

void AudioSource::set_time(double seconds) {
  if (voice_) AudioSystem::current().device().set_offset(voice_, std::max(0.0, seconds));
}

void AudioSource::set_volume(float v) {
  volume = std::clamp(v, 0.0f, 1.0f);
  if (voice_) AudioSystem::current().device().set_gain(voice_, volume);
  applied_volume_ = volume;
}

void AudioSource::set_clip(ClipPtr c) {
  clip = std::move(c);
  apply();
}

void AudioSource::update() {
  if (!voice_) return;
  // Game code may write the public fields directly; keep the device in step.
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (volume != applied_volume_ || bound_ != clip) apply();
  if (spatial) AudioSystem::current().device().set_position(voice_, transform().position());
}

void AudioSource::on_disable() { stop(); }

void AudioSource::destroyed() {
  if (voice_) AudioSystem::current().device().destroy_voice(voice_);
  voice_ = 0;
}

void AudioListener::update() {
  const Transform& t = transform();
  AudioSystem::current().device().set_listener(t.position(), t.forward(), t.up());
}

}  // namespace ny
