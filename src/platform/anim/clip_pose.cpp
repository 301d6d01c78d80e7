/*
 * Connects clips to scene objects in two steps: bind_clip resolves track paths to handles once,
 * and apply_pose later writes a sampled pose into one target. Channels the pose leaves unset keep
 * the target's current values.
 */
#include "platform/anim/clip_pose.h"

#include <fmt/format.h>

#include "platform/anim/animator_machine.h"
#include "platform/core/log.h"

namespace ny {

ClipBinding bind_clip(GameObject& holder, const TransformClip& clip, std::string_view who) {
  ClipBinding b;
  b.targets.reserve(clip.tracks.size());
  for (const ClipTrack& tr : clip.tracks) {
    GameObject* o = tr.path.empty() ? &holder : holder.find_child(tr.path);
    if (!o)
      log_error(fmt::format("{}: no child {} under {}", who, in_quotes(tr.path),
                            in_quotes(holder.name())));
    // A missing child still gets an empty entry, so targets[i] stays paired with tracks[i].
    b.targets.push_back(o ? o->handle() : Obj{});
  }
  return b;
}

LocalPose local_pose_of(const GameObject& o) {
  const Transform& t = o.transform();
  return {t.local_position(), t.local_rotation(), t.local_scale()};
}

void apply_pose(GameObject& target, const TrackPose& pose, const LocalPose* from, float w) {
  Transform& t = target.transform();
  // Without a `from`, or at weight 1 and above, the pose is written exactly, with no blending.
  const bool ease = from && w < 1;
  if (pose.position)
    t.set_local_position(ease ? glm::mix(from->position, *pose.position, w) : *pose.position);
  if (pose.rotation) {
    glm::quat q = *pose.rotation;
    if (ease) {
      glm::quat a = from->rotation;
      // q and -q are the same rotation; a negative dot product means the pair lies on the longer
      // arc.
      if (glm::dot(a, q) < 0) a = -a;  // the short way round
      q = glm::slerp(a, q, w);
    }
    t.set_local_rotation(q);
  }
  if (pose.scale) t.set_local_scale(ease ? glm::mix(from->scale, *pose.scale, w) : *pose.scale);
  if (pose.active) target.set_active(*pose.active);
}

}  // namespace ny
