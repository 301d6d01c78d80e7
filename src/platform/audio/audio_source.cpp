/*
 * Keeps one device voice per audio source in step with the source's plain fields. A source
 * registers with the audio system and takes its voice when created, and gives both back when
 * destroyed. In between, sync sends the device what differs from the values last applied; it runs
 * from the system's per-frame update and before a play, a one-shot or a seek. On a change of
 * device, drop_voice and then take_voice carry the playing state and position across. A voice of 0
 * turns the playback calls into no-ops.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/core/finite.h"
#include "platform/core/log.h"
#include "platform/level/fields/audio.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(AudioSource) {
  c.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("music", &AudioSource::music)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("play_on_awake", &AudioSource::play_on_awake)
      .field("spatial", &AudioSource::spatial)
      .field("min_distance", &AudioSource::min_distance, above_zero)
      .field("max_distance", &AudioSource::max_distance, above_zero)
      .field("ignore_pause", &AudioSource::ignore_pause);
  c.op("Play", &AudioSource::play).op("Stop", &AudioSource::stop).op("Pause", &AudioSource::pause);
}

NY_REGISTER_COMPONENT(AudioListener) {}

namespace {}  // namespace

void AudioSource::created() {
  system_ = &audio();
  system_->add_source(this);
  voice_ = system_->device().create_voice();
  sync();
}

void AudioSource::on_enable() {
  if (play_on_awake) play();
}

void AudioSource::on_disable() { stop(); }

// Does nothing after forget_system, because the device that held the voice is gone by then.
void AudioSource::destroyed() {
  if (!system_) return;
  if (voice_) system_->device().destroy_voice(voice_);
  voice_ = 0;
  system_->remove_source(this);
  system_ = nullptr;
}

void AudioSource::forget_system() {
  system_ = nullptr;
  voice_ = 0;
  bound_ = nullptr;
}

void AudioSource::sync() {
  if (!voice_) return;
  AudioDevice& d = system_->device();
  volume = clamp_unit(volume);
  // Compares clip objects, not names. bound_ shares ownership, so a new clip cannot turn up at the
  // old one's address and pass for it.
  if (bound_ != clip) {
    bound_ = clip;
    d.set_buffer(voice_, system_->buffer_for(clip));
  }
  Applied& a = applied_;
  if (!a.valid || a.loop != loop) d.set_looping(voice_, loop);
  // The product is compared and stored, so a change of mix alone also reaches the voice: volume
  // 0.5 with a group gain of 0.4 gives 0.2.
  const float gain = volume * system_->group_gain(music);
  if (!a.valid || a.volume != gain) d.set_gain(voice_, gain);
  if (!a.valid || a.pitch != pitch) d.set_pitch(voice_, pitch);
  if (!a.valid || a.min_distance != min_distance || a.max_distance != max_distance)
    d.set_range(voice_, min_distance, max_distance);
  if (!a.valid || a.ignore_pause != ignore_pause) d.set_ignores_global_pause(voice_, ignore_pause);
  if (!a.valid || a.spatial != spatial) {
    d.set_head_relative(voice_, !spatial);
    if (!spatial) d.set_position(voice_, glm::vec3(0.0f));  // inside the listener's head
  }
  // Sent on every sync without a comparison, since the object may have moved.
  if (spatial) d.set_position(voice_, transform().position());
  // Filled by position: the values must stay in the order in which Applied declares its members.
  a = Applied{gain, pitch, min_distance, max_distance, loop, spatial, ignore_pause, true};
}

void AudioSource::play() {
  if (!active_and_enabled()) {
    log_warning("AudioSource on '" + object().name() +
                "': cannot play while disabled or on a hidden object");
    return;
  }
  if (!voice_) return;
  // Fields written since the last frame must reach the voice before it sounds.
  sync();
  if (clip) {
    system_->device().play(voice_);
    system_->note_started(clip, transform().position(), spatial);
  }
}

void AudioSource::stop() {
  if (voice_) system_->device().stop(voice_);
}

void AudioSource::pause() {
  if (voice_) system_->device().pause(voice_);
}

void AudioSource::play_one_shot(const ClipPtr& c, float volume_scale) {
  if (!c) return;
  if (!active_and_enabled()) {
    log_warning("AudioSource on '" + object().name() +
                "': cannot play while disabled or on a hidden object");
    return;
  }
  if (!voice_) return;
  sync();
  system_->device().play_one_shot(voice_, system_->buffer_for(c), clamp_unit(volume_scale));
  system_->note_started(c, transform().position(), spatial);
}

bool AudioSource::is_playing() const {
  return voice_ && system_->device().state(voice_) == VoiceState::Playing;
}

bool AudioSource::is_paused() const {
  return voice_ && system_->device().state(voice_) == VoiceState::Paused;
}

int AudioSource::one_shots_playing() const {
  return voice_ ? system_->device().one_shot_count(voice_) : 0;
}

double AudioSource::time() const { return voice_ ? system_->device().offset(voice_) : 0.0; }

void AudioSource::set_time(double seconds) {
  if (!voice_) return;
  sync();  // the position belongs to the clip the source holds now
  system_->device().set_offset(voice_, seconds);
}

void AudioSource::set_volume(float v) {
  volume = clamp_unit(v);
  if (!voice_) return;
  const float gain = volume * system_->group_gain(music);
  system_->device().set_gain(voice_, gain);
  // Stores the gain with the group's share in it, as sync does; the plain volume would make the
  // next sync send it again.
  applied_.volume = gain;
}

void AudioSource::set_clip(ClipPtr c) {
  clip = std::move(c);
  sync();
}

// State and offset are read before the voice is destroyed. Clearing bound_ and applied_ makes the
// next sync send everything, as a new voice knows none of it.
AudioSource::Carried AudioSource::drop_voice() {
  Carried carried;
  if (!voice_) return carried;
  AudioDevice& d = system_->device();
  carried = Carried{d.state(voice_), d.offset(voice_)};
  d.destroy_voice(voice_);
  voice_ = 0;
  bound_ = nullptr;
  applied_ = Applied{};
  return carried;
}

void AudioSource::take_voice(const Carried& carried) {
  AudioDevice& d = system_->device();
  voice_ = d.create_voice();
  if (!voice_) return;
  // Binds the clip's buffer on the new device first, so that the offset below applies to that
  // clip.
  sync();
  if (!clip) return;
  d.set_offset(voice_, carried.time);  // also where a stopped source's next play starts
  if (carried.state == VoiceState::Stopped) return;
  d.play(voice_);
  // A paused source is started and paused at once, which leaves it paused at its old position.
  if (carried.state == VoiceState::Paused) d.pause(voice_);
}

void AudioListener::created() {
  system_ = &audio();
  system_->add_listener(this);
}

void AudioListener::destroyed() {
  if (system_) system_->remove_listener(this);
  system_ = nullptr;
}

}  // namespace ny
