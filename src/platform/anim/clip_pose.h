// Putting a transform clip onto scene objects: finding each track's target under the object that
// plays the clip, and writing a sampled pose into a target's local placement. Shared by Animator
// and TransformAnimation.
#pragma once

#include <string_view>
#include <vector>

#include "platform/anim/transform_clip.h"
#include "platform/core/object.h"

namespace ny {

// The target of each track of one clip, found once when the player starts.
struct ClipBinding {
  std::vector<Obj> targets;  // per track; empty where the path names no child
};

// Finds the targets under `holder`. A path that names no child is one error line starting with
// `who` (the loader reports these for level data; this catches clips built in code).
ClipBinding bind_clip(GameObject& holder, const TransformClip& clip, std::string_view who);

struct LocalPose {
  glm::vec3 position{0};
  glm::quat rotation{1, 0, 0, 0};
  glm::vec3 scale{1};
};

LocalPose local_pose_of(const GameObject& o);
// The channels the pose holds, eased from `from` by weight w (0: all `from`, 1: all pose); the
// active flag steps at once.
void apply_pose(GameObject& target, const TrackPose& pose, const LocalPose* from = nullptr,
                float w = 1);

}  // namespace ny
