/*
 * Samples keyframe clips: wrap_time maps a running play time into the clip, then sample evaluates
 * each channel that has keys. Vector channels blend between two neighbouring keys, while the bool
 * channel takes the last key reached. The search relies on key times that rise strictly.
 */
#include "platform/anim/transform_clip.h"

#include <algorithm>
#include <cmath>

#include "platform/core/transform.h"

namespace ny {

namespace {

// The index of the last key at or before t (callers keep t inside the keys' span).
template <class Key>
std::size_t key_before(const std::vector<Key>& keys, float t) {
  // Finds the first key later than t and steps back one: for times 0, 1, 2 and t = 1 that is index
  // 1. A t before the first key would wrap below zero.
  auto it = std::upper_bound(keys.begin(), keys.end(), t,
                             [](float x, const Key& k) { return x < k.time; });
  return static_cast<std::size_t>(it - keys.begin()) - 1;
}

template <class Key>
float last_time(const std::vector<Key>& keys) {
  return keys.empty() ? 0.0f : keys.back().time;
}

}  // namespace

float TransformClip::length() const {
  float len = 0;
  for (const auto& tr : tracks)
    len = std::max({len, last_time(tr.position), last_time(tr.rotation), last_time(tr.scale),
                    last_time(tr.active)});
  return len;
}

double TransformClip::wrap_time(double play_time, double length, bool loop) {
  // The length test also keeps fmod from a zero divisor.
  if (!std::isfinite(play_time) || play_time <= 0 || !(length > 0)) return 0;
  if (!loop) return std::min(play_time, length);
  // With length 2, a play time of 5 gives 1 and exactly 2 gives 0.
  return std::fmod(play_time, length);
}

TrackPose TransformClip::sample(const ClipTrack& track, float time) {
  TrackPose p;
  if (!track.position.empty()) p.position = sample_vec(track.position, time);
  if (!track.rotation.empty()) p.rotation = quat_from_euler_deg(sample_vec(track.rotation, time));
  if (!track.scale.empty()) p.scale = sample_vec(track.scale, time);
  if (!track.active.empty()) p.active = sample_bool(track.active, time);
  return p;
}

glm::vec3 TransformClip::sample_vec(const std::vector<VecKey>& keys, float time) {
  if (keys.empty()) return glm::vec3(0);
  if (!(time > keys.front().time)) return keys.front().value;
  // Returning here guarantees that keys[i + 1] exists below.
  if (time >= keys.back().time) return keys.back().value;
  const std::size_t i = key_before(keys, time);
  const VecKey& a = keys[i];
  const VecKey& b = keys[i + 1];
  const float f = (time - a.time) / (b.time - a.time);  // times rise strictly, span > 0
  return glm::mix(a.value, b.value, f);
}

bool TransformClip::sample_bool(const std::vector<BoolKey>& keys, float time) {
  if (keys.empty()) return true;
  if (!(time > keys.front().time)) return keys.front().value;
  // Needs no end test, since past the last key key_before gives that key. With true at 0 and false
  // at 1.2, a time of 1.1 reads true and 1.2 reads false.
  return keys[key_before(keys, time)].value;
}

}  // namespace ny
