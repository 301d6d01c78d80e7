/*
 * Turns voice and one-shot calls into operations on numbered backend channels. A voice id leads
 * through voices_ to its channel in channels_; one-shots have channels of their own, listed oldest
 * first in shots_. Methods that depend on whether a sound is still running call refresh first,
 * because the backend reports an end only when asked. Starting goes through start_or_hold, which
 * respects the global pause, and stopping goes through halt. update must run regularly, or ended
 * one-shots keep their channels.
 */
#include "platform/audio/device_channels.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "platform/core/finite.h"
#include "platform/core/log.h"

namespace ny {
namespace {}  // namespace

const ChannelDevice::BufferInfo* ChannelDevice::find_buffer(AudioBufferId id) const {
  auto it = buffers_.find(id);
  return it == buffers_.end() ? nullptr : &it->second;
}

// Null for an unknown voice. The at() relies on each entry in voices_ having its channel in
// channels_, so the two are added and erased together.
ChannelDevice::Channel* ChannelDevice::find_voice(VoiceId voice, ChannelId* id) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return nullptr;
  if (id) *id = it->second;
  return &channels_.at(it->second);
}

const ChannelDevice::Channel* ChannelDevice::find_voice(VoiceId voice, ChannelId* id) const {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return nullptr;
  if (id) *id = it->second;
  return &channels_.at(it->second);
}

AudioBufferId ChannelDevice::create_buffer(const PcmData& pcm) {
  const std::string problem = pcm_problem(pcm);
  if (!problem.empty()) {
    log_error(std::string("audio: cannot make a buffer: the sound ") + problem);
    return 0;
  }
  // The id is used up even if the backend refuses the buffer; ids may have gaps but are not handed
  // out twice.
  const AudioBufferId id = next_buffer_++;
  if (!backend_create_buffer(id, pcm)) return 0;  // the backend has said why
  buffers_[id] = BufferInfo{pcm.seconds(), pcm.sample_rate};
  return id;
}

// Users of the buffer go first: its one-shots end, and voices holding it, paused ones included,
// are halted and detached. Only then is the backend buffer freed, since OpenAL refuses to delete a
// buffer still attached to a source.
void ChannelDevice::destroy_buffer(AudioBufferId buffer) {
  if (!buffers_.count(buffer)) return;
  for (std::size_t i = shots_.size(); i-- > 0;) {
    if (channels_.at(shots_[i]).params.buffer == buffer) end_one_shot(i);
  }
  for (auto& [voice, id] : voices_) {
    Channel& ch = channels_.at(id);
    if (ch.params.buffer != buffer) continue;
    halt(id, ch);
    ch.params.buffer = 0;
    backend_set_buffer(id, 0);
  }
  backend_destroy_buffer(buffer);
  buffers_.erase(buffer);
}

double ChannelDevice::buffer_seconds(AudioBufferId buffer) const {
  const BufferInfo* info = find_buffer(buffer);
  return info ? info->seconds : 0.0;
}

VoiceId ChannelDevice::create_voice() {
  const ChannelId id = next_channel_++;
  if (!backend_create_channel(id)) {
    log_error(std::string("audio: no voice left on the ") + name() + " device");
    return 0;
  }
  Channel& ch = channels_[id];
  // Sends the defaults at once, so the backend channel agrees with params before any setter is
  // called.
  backend_apply(id, ch.params);
  const VoiceId voice = next_voice_++;
  voices_[voice] = id;
  return voice;
}

void ChannelDevice::destroy_voice(VoiceId voice) {
  ChannelId id = 0;
  Channel* ch = find_voice(voice, &id);
  if (!ch) return;
  // One-shots find their voice through owner, so they end before it disappears. Erasing their map
  // entries leaves ch valid, as std::map keeps its other elements in place.
  end_one_shots(voice);
  halt(id, *ch);
  backend_destroy_channel(id);
  channels_.erase(id);
  voices_.erase(voice);
}

void ChannelDevice::set_buffer(VoiceId voice, AudioBufferId buffer) {
  ChannelId id = 0;
  Channel* ch = find_voice(voice, &id);
  if (!ch || (buffer != 0 && !buffers_.count(buffer))) return;
  // The backend must not be given a buffer while live, so the channel is halted first, even when
  // the same buffer is set again. An unknown id has already returned and leaves the voice playing.
  halt(id, *ch);
  ch->params.buffer = buffer;
  backend_set_buffer(id, buffer);
}

// Held channels are skipped because they are paused or not yet started in the backend and cannot
// have ended. It is const so that queries can record an end too.
void ChannelDevice::refresh(ChannelId id, Channel& ch) const {
  if (ch.state == VoiceState::Playing && ch.live && !ch.held && backend_finished(id)) {
    // The backend rewinds a finished channel by itself when it is next started.
    ch.live = false;
    ch.state = VoiceState::Stopped;
    ch.pending_offset = 0.0;
  }
}

// Serves first starts, resumes and the end of a global pause. Live tells them apart: a voice first
// played during the pause with an offset of 2 s is held but not live, so resume_all starts it at 2
// s; one that was already sounding is resumed where it was.
void ChannelDevice::start_or_hold(ChannelId id, Channel& ch) {
  ch.state = VoiceState::Playing;
  if (paused_all_ && !ch.ignores_pause) {
    ch.held = true;
    return;
  }
  ch.held = false;
  if (ch.live) {
    backend_resume(id);
  } else {
    backend_start(id, ch.pending_offset);
    ch.live = true;
    ch.pending_offset = 0.0;
  }
}

void ChannelDevice::halt(ChannelId id, Channel& ch) {
  if (ch.live) backend_stop(id);
  ch.live = false;
  ch.held = false;
  ch.state = VoiceState::Stopped;
  ch.pending_offset = 0.0;
}

// A paused voice skips the restart block and keeps its place. A voice without a buffer still gets
// its paused one-shots going again through the loop at the end.
void ChannelDevice::play(VoiceId voice) {
  ChannelId id = 0;
  Channel* ch = find_voice(voice, &id);
  if (!ch) return;
  refresh(id, *ch);
  if (ch->params.buffer == 0) {
    halt(id, *ch);
  } else {
    if (ch->state == VoiceState::Playing) {
      // Playing again starts over, as a restarted cue should.
      if (ch->live) backend_stop(id);
      ch->live = false;
      ch->held = false;
      ch->pending_offset = 0.0;
    }
    start_or_hold(id, *ch);
  }
  for (ChannelId shot : shots_) {
    Channel& s = channels_.at(shot);
    if (s.owner == voice && s.state == VoiceState::Paused) start_or_hold(shot, s);
  }
}

void ChannelDevice::pause(VoiceId voice) {
  ChannelId id = 0;
  Channel* ch = find_voice(voice, &id);
  if (!ch) return;
  // Clearing held keeps resume_all from restarting a sound that was paused on its own during the
  // global pause. Live stays as it was, so a later play knows whether to resume or start.
  auto pause_channel = [this](ChannelId cid, Channel& c) {
    refresh(cid, c);
    if (c.state != VoiceState::Playing) return;
    c.state = VoiceState::Paused;
    if (c.held) {
      c.held = false;  // already paused in the backend, or not started there yet
    } else if (c.live) {
      backend_pause(cid);
    }
  };
  pause_channel(id, *ch);
  for (ChannelId shot : shots_) {
    Channel& s = channels_.at(shot);
    if (s.owner == voice) pause_channel(shot, s);
  }
}

void ChannelDevice::stop(VoiceId voice) {
  ChannelId id = 0;
  Channel* ch = find_voice(voice, &id);
  if (!ch) return;
  end_one_shots(voice);
  halt(id, *ch);
}

void ChannelDevice::push_params(VoiceId voice, ChannelId id, Channel& ch) {
  backend_apply(id, ch.params);
  for (ChannelId shot : shots_) {
    Channel& s = channels_.at(shot);
    if (s.owner != voice) continue;
    // Computed afresh from the one-shot's own gain, so changes do not pile up: a shot at 0.5 on a
    // voice at 0.5 plays at 0.25, and returns to 0.5 when the voice goes back to 1, even by way of
    // 0.
    s.params.gain = ch.params.gain * s.shot_gain;
    s.params.pitch = ch.params.pitch;
    s.params.position = ch.params.position;
    s.params.head_relative = ch.params.head_relative;
    s.params.reference_distance = ch.params.reference_distance;
    s.params.max_distance = ch.params.max_distance;
    backend_apply(shot, s.params);
  }
}

void ChannelDevice::set_looping(VoiceId voice, bool looping) {
  ChannelId id = 0;
  Channel* ch = find_voice(voice, &id);
  if (!ch) return;
  // The backend reports an end only for non-looping channels, so one already reached must be noted
  // before looping is switched on.
  refresh(id, *ch);
  ch->params.looping = looping;
  backend_apply(id, ch->params);  // one-shots never loop
}

void ChannelDevice::set_gain(VoiceId voice, float gain) {
  ChannelId id = 0;
  Channel* ch = find_voice(voice, &id);
  if (!ch) return;
  ch->params.gain = clamp_unit(gain);
  push_params(voice, id, *ch);
}

void ChannelDevice::set_pitch(VoiceId voice, float pitch) {
  ChannelId id = 0;
  Channel* ch = find_voice(voice, &id);
  // std::clamp would let NaN through, so non-finite values are ignored and the old pitch stays.
  if (!ch || !std::isfinite(pitch)) return;
  ch->params.pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  push_params(voice, id, *ch);
}

void ChannelDevice::set_position(VoiceId voice, glm::vec3 position) {
  ChannelId id = 0;
  Channel* ch = find_voice(voice, &id);
  if (!ch || !is_finite(position)) return;
  ch->params.position = position;
  push_params(voice, id, *ch);
}

void ChannelDevice::set_head_relative(VoiceId voice, bool relative) {
  ChannelId id = 0;
  Channel* ch = find_voice(voice, &id);
  if (!ch) return;
  ch->params.head_relative = relative;
  push_params(voice, id, *ch);
}

void ChannelDevice::set_range(VoiceId voice, float reference, float max) {
  ChannelId id = 0;
  Channel* ch = find_voice(voice, &id);
  if (!ch || !std::isfinite(reference) || !std::isfinite(max)) return;
  // The floor keeps the reference distance above zero, and max is never below it: a reference of 5
  // with a max of 2 gives 5 and 5.
  ch->params.reference_distance = std::max(reference, 0.01f);
  ch->params.max_distance = std::max(max, ch->params.reference_distance);
  push_params(voice, id, *ch);
}

void ChannelDevice::set_ignores_global_pause(VoiceId voice, bool ignores) {
  Channel* ch = find_voice(voice);
  if (!ch) return;
  // Read when a pause begins and when a sound starts; a change during a pause waits for those.
  ch->ignores_pause = ignores;
  for (ChannelId shot : shots_) {
    Channel& s = channels_.at(shot);
    if (s.owner == voice) s.ignores_pause = ignores;
  }
}

// For a 2 s buffer at 22050 Hz the limit is 2 - 1/22050, about 1.99995 s; a single-frame buffer
// always gives 0. The division is sound because create_buffer refuses rates of zero or less.
double ChannelDevice::clamp_offset(AudioBufferId buffer, double seconds) const {
  const BufferInfo* info = find_buffer(buffer);
  if (!info || !(seconds > 0.0)) return 0.0;  // also NaN
  // The last frame is the furthest a buffer can be placed at; OpenAL rejects its very end.
  const double last = std::max(0.0, info->seconds - 1.0 / info->sample_rate);
  return std::min(seconds, last);
}

void ChannelDevice::set_offset(VoiceId voice, double seconds) {
  ChannelId id = 0;
  Channel* ch = find_voice(voice, &id);
  if (!ch || ch->params.buffer == 0) return;
  // A voice that has just ended must count as not live here, so the offset is kept for its next
  // start instead of being sent as a seek.
  refresh(id, *ch);
  const double at = clamp_offset(ch->params.buffer, seconds);
  if (ch->live) {
    backend_seek(id, at);
  } else {
    ch->pending_offset = at;
  }
}

double ChannelDevice::offset(VoiceId voice) const {
  ChannelId id = 0;
  const Channel* ch = find_voice(voice, &id);
  if (!ch) return 0.0;
  // The const lookup gives a const channel, but refresh may have to record an end, so the mutable
  // map is read again.
  Channel& c = channels_.at(id);
  refresh(id, c);
  return c.live ? backend_offset(id) : c.pending_offset;
}

VoiceState ChannelDevice::state(VoiceId voice) const {
  ChannelId id = 0;
  const Channel* ch = find_voice(voice, &id);
  if (!ch) return VoiceState::Stopped;
  Channel& c = channels_.at(id);
  refresh(id, c);
  return c.state;
}

void ChannelDevice::play_one_shot(VoiceId voice, AudioBufferId buffer, float gain) {
  const Channel* owner = find_voice(voice);
  if (!owner || !buffers_.count(buffer)) return;
  while (static_cast<int>(shots_.size()) >= kMaxOneShots) end_one_shot(0);
  // Room was made before asking for a channel, so the one just freed can be used again. The
  // one-shot cut off is the oldest on the whole device, whichever voice it belongs to.
  const ChannelId id = next_channel_++;
  if (!backend_create_channel(id)) {
    log_warning(std::string("audio: no channel left for a one-shot on the ") + name() +
                " device; it is dropped");
    return;
  }
  Channel shot;
  shot.owner = voice;
  shot.shot_gain = clamp_unit(gain);
  shot.ignores_pause = owner->ignores_pause;
  shot.params = owner->params;
  shot.params.buffer = buffer;
  shot.params.looping = false;
  shot.params.gain = owner->params.gain * shot.shot_gain;
  Channel& ch = channels_[id] = shot;
  backend_set_buffer(id, buffer);
  backend_apply(id, ch.params);
  shots_.push_back(id);
  // The voice's own state is not consulted, so a one-shot sounds on a stopped or paused voice; a
  // global pause holds it unless the voice ignores that pause.
  start_or_hold(id, ch);
}

int ChannelDevice::one_shot_count(VoiceId voice) const {
  int count = 0;
  for (ChannelId id : shots_) {
    Channel& s = channels_.at(id);
    if (s.owner != voice) continue;
    // An ended one-shot stays in shots_ until update frees it, so it is refreshed and left out of
    // the count here.
    refresh(id, s);
    if (s.state != VoiceState::Stopped) ++count;
  }
  return count;
}

// Erasing moves later entries down by one, so callers that end several walk from the back to avoid
// skipping any.
void ChannelDevice::end_one_shot(std::size_t index) {
  const ChannelId id = shots_[index];
  Channel& ch = channels_.at(id);
  halt(id, ch);
  backend_destroy_channel(id);
  channels_.erase(id);
  shots_.erase(shots_.begin() + static_cast<std::ptrdiff_t>(index));
}

void ChannelDevice::end_one_shots(VoiceId voice) {
  for (std::size_t i = shots_.size(); i-- > 0;) {
    if (channels_.at(shots_[i]).owner == voice) end_one_shot(i);
  }
}

void ChannelDevice::set_listener(glm::vec3 position, glm::vec3 forward, glm::vec3 up) {
  if (!is_finite(position) || !is_finite(forward) || !is_finite(up)) return;
  const float f = glm::length(forward);
  const float u = glm::length(up);
  // The cross product's length is f * u * sin(angle), so scaling the limit by f * u tests the
  // angle alone, whatever the vectors' lengths. A rejected pose leaves the previous listener in
  // place.
  if (f < 1e-6f || u < 1e-6f || glm::length(glm::cross(forward, up)) < 1e-6f * f * u) return;
  listener_ = Listener{position, forward / f, up / u};
  backend_set_listener(listener_);
}

void ChannelDevice::set_master_gain(float gain) {
  master_gain_ = clamp_unit(gain);
  backend_set_master_gain(master_gain_);
}

void ChannelDevice::pause_all() {
  paused_all_ = true;
  for (auto& [id, ch] : channels_) {
    // Without this, a sound that had already ended would be held as if playing, and refresh does
    // not look at held channels.
    refresh(id, ch);
    if (ch.state != VoiceState::Playing || ch.held || ch.ignores_pause) continue;
    if (ch.live) backend_pause(id);
    ch.held = true;
  }
}

void ChannelDevice::resume_all() {
  if (!paused_all_) return;
  // Cleared before the loop, or start_or_hold would hold each channel again.
  paused_all_ = false;
  for (auto& [id, ch] : channels_) {
    if (ch.held) start_or_hold(id, ch);
  }
}

void ChannelDevice::update(double dt) {
  // The backend moves on first, so one-shots that end in this step are freed in the same call.
  // Voices are not checked here; their end is noticed when they are next used or queried.
  backend_update(dt);
  for (std::size_t i = shots_.size(); i-- > 0;) {
    const ChannelId id = shots_[i];
    Channel& s = channels_.at(id);
    refresh(id, s);
    if (s.state == VoiceState::Stopped) end_one_shot(i);
  }
}

ChannelDevice::VoiceInfo ChannelDevice::voice_info(VoiceId voice) const {
  ChannelId id = 0;
  const Channel* ch = find_voice(voice, &id);
  if (!ch) return {};
  return VoiceInfo{ch->params, state(voice), ch->ignores_pause};
}

// Unlike one_shot_count, this also lists ended one-shots that update has not freed yet, with state
// Stopped.
std::vector<ChannelDevice::OneShotInfo> ChannelDevice::one_shots(VoiceId voice) const {
  std::vector<OneShotInfo> out;
  for (ChannelId id : shots_) {
    Channel& s = channels_.at(id);
    if (s.owner != voice) continue;
    refresh(id, s);
    out.push_back(OneShotInfo{s.params, s.shot_gain, s.state,
                              s.live ? backend_offset(id) : s.pending_offset});
  }
  return out;
}

// The id counters are left alone, so old ids would not come back to life.
void ChannelDevice::forget_everything() {
  shots_.clear();
  channels_.clear();
  voices_.clear();
  buffers_.clear();
}

}  // namespace ny
