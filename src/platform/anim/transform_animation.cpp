/*
 * Plays one transform clip on the object that holds the component. play() copies and binds the
 * clip and rewinds it, update() advances the time by scaled game time, and both end in pose(),
 * which samples each track and writes it to its target.
 */
#include "platform/anim/transform_animation.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/core/world.h"
#include "platform/level/fields/animator.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(TransformAnimation) {
  c.field("clip", &TransformAnimation::clip)
      .field("loop", &TransformAnimation::loop)
      .field("play_on_start", &TransformAnimation::play_on_start)
      .field("speed", &TransformAnimation::speed);
  c.op("play", &TransformAnimation::play).op("stop", &TransformAnimation::stop);
}

void TransformAnimation::created() {
  if (play_on_start) play();
}

void TransformAnimation::play() {
  // The tracks and binding_.targets are paired by index, so pose() reads this copy: editing `clip`
  // while it plays cannot put the two out of step.
  bound_ = clip;
  binding_ =
      bind_clip(object(), bound_, fmt::format("TransformAnimation on '{}'", object().path()));
  time_ = 0;
  playing_ = true;
  pose();
}

void TransformAnimation::stop() { playing_ = false; }

void TransformAnimation::update() {
  if (!playing_) return;
  const double dt = static_cast<double>(world().time().delta) * std::max(speed, 0.0f);
  // Written this way round so that a NaN step is turned away along with 0, before it can spoil
  // time_.
  if (!(dt > 0)) return;
  time_ += dt;
  const double len = bound_.length();
  // With a length of 2 s, a step of 0.3 from 1.9 gives 2.2, which wraps to 0.2.
  if (loop && len > 0) time_ = TransformClip::wrap_time(time_, len, true);
  // Playing ends before the pose() below, which still writes the last pose at exactly `len`.
  if (!loop && time_ >= len) {
    time_ = len;
    playing_ = false;
  }
  pose();
}

void TransformAnimation::pose() {
  const float t = static_cast<float>(TransformClip::wrap_time(time_, bound_.length(), loop));
  for (std::size_t i = 0; i < bound_.tracks.size(); ++i)
    if (GameObject* o = binding_.targets[i].get())
      apply_pose(*o, TransformClip::sample(bound_.tracks[i], t));
}

}  // namespace ny
