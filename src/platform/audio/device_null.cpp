/*
 * Simulates playback by arithmetic. Each channel is a Track whose flags, pitch and offset are set
 * by the backend calls; backend_update then moves the offsets on and wraps or ends the tracks that
 * reach their buffer's length. A channel must be created before it is set up or played, because
 * those lookups use at(), which throws on an unknown id.
 */
#include "platform/audio/device_null.h"

#include <cmath>

namespace ny {

bool NullDevice::backend_create_buffer(AudioBufferId, const PcmData&) { return true; }
void NullDevice::backend_destroy_buffer(AudioBufferId) {}

bool NullDevice::backend_create_channel(ChannelId id) {
  tracks_[id] = Track{};
  return true;
}

void NullDevice::backend_destroy_channel(ChannelId id) { tracks_.erase(id); }

void NullDevice::backend_set_buffer(ChannelId id, AudioBufferId buffer) {
  tracks_.at(id).buffer = buffer;
}

void NullDevice::backend_apply(ChannelId id, const ChannelParams& params) {
  Track& t = tracks_.at(id);
  t.pitch = params.pitch;
  t.looping = params.looping;
}

void NullDevice::backend_start(ChannelId id, double offset) {
  Track& t = tracks_.at(id);
  t.offset = offset;
  t.live = true;
  t.paused = false;
  t.finished = false;
}

void NullDevice::backend_pause(ChannelId id) { tracks_.at(id).paused = true; }
void NullDevice::backend_resume(ChannelId id) { tracks_.at(id).paused = false; }

void NullDevice::backend_stop(ChannelId id) {
  Track& t = tracks_.at(id);
  t.live = false;
  t.paused = false;
  t.finished = false;
  t.offset = 0.0;
}

void NullDevice::backend_seek(ChannelId id, double seconds) { tracks_.at(id).offset = seconds; }

double NullDevice::backend_offset(ChannelId id) const { return tracks_.at(id).offset; }

bool NullDevice::backend_finished(ChannelId id) const {
  const Track& t = tracks_.at(id);
  return t.live && t.finished;
}

void NullDevice::backend_update(double dt) {
  // Written as a negation so that NaN is turned away along with zero and negative steps.
  if (!(dt > 0.0) || !std::isfinite(dt)) return;
  clock_ += dt;
  for (auto& [id, t] : tracks_) {
    if (!t.live || t.paused || t.finished) continue;
    const BufferInfo* info = find_buffer(t.buffer);
    // A missing buffer counts as zero length, so even a looping track ends instead of dividing by
    // zero in fmod.
    const double length = info ? info->seconds : 0.0;
    t.offset += dt * t.pitch;
    if (t.offset < length) continue;
    if (t.looping && length > 0.0) {
      // Keeps the overshoot: 2.5 s into a 2 s loop becomes 0.5 s.
      t.offset = std::fmod(t.offset, length);
    } else {
      t.finished = true;
      t.offset = 0.0;
    }
  }
}

}  // namespace ny
