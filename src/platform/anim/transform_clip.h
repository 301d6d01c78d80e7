// Transform clips: keyframes over time for the local placement of an animated object and of its
// children (a door leaf swinging on its hinge, a cutscene camera flying along a path).
// Position, rotation and scale keys interpolate linearly; rotations are keyed and interpolated
// as Euler degrees, so a key from 0 to 360 turns a full circle instead of standing still. The
// active flag steps. Before a channel's first key it holds that key, after the last the last.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <string>
#include <vector>

namespace ny {

struct VecKey {
  float time = 0;  // seconds from the clip's start
  glm::vec3 value{0};
};

struct BoolKey {
  float time = 0;
  bool value = true;
};

// The keys of one target. Each channel may be empty; times rise strictly within a channel.
struct ClipTrack {
  std::string path;              // child path from the animated object ("Hinge/Leaf"); "" = itself
  std::vector<VecKey> position;  // local position
  std::vector<VecKey> rotation;  // local rotation, Euler degrees
  std::vector<VecKey> scale;     // local scale
  std::vector<BoolKey> active;   // own active flag
  bool empty() const {
    return position.empty() && rotation.empty() && scale.empty() && active.empty();
  }
};

// One track's placement at one moment; a channel without keys stays unset.
struct TrackPose {
  std::optional<glm::vec3> position;
  std::optional<glm::quat> rotation;
  std::optional<glm::vec3> scale;
  std::optional<bool> active;
};

struct TransformClip {
  std::vector<ClipTrack> tracks;

  // The time of the last key of any channel (0 for a clip without keys).
  float length() const;
  bool empty() const { return tracks.empty(); }

  // Maps a play time onto [0, length]: looping wraps (the end is the start again), clamped
  // holds the ends. Negative or non-finite times read as 0.
  static double wrap_time(double play_time, double length, bool loop);
  // A track's values at a clip time already mapped by wrap_time.
  static TrackPose sample(const ClipTrack& track, float time);
  static glm::vec3 sample_vec(const std::vector<VecKey>& keys, float time);
  static bool sample_bool(const std::vector<BoolKey>& keys, float time);
};

}  // namespace ny
