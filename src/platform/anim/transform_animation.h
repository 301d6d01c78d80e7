// A transform clip on its own, without a state machine: a lift, a swinging lamp, a camera path.
// It plays by game time x `speed` (a time scale of 0 holds it), looping or stopping at the end
// on its last pose. Level data: "clip" (form in platform/level/fields/animator.h), "loop",
// "play_on_start", "speed"; operations "play" and "stop".
#pragma once

#include "platform/anim/clip_pose.h"
#include "platform/core/component.h"

namespace ny {

class TransformAnimation : public Component {
  NY_COMPONENT(TransformAnimation)
 public:
  TransformClip clip;          // level data; a change takes effect at the next play()
  bool loop = false;           // level data
  bool play_on_start = false;  // level data; plays from the start when created
  float speed = 1;             // level data; 0 (or less) holds

  // From the start, posed at once.
  void play();
  // Holds the pose where it is.
  void stop();
  // False after stop() and once a clamped clip has reached its end.
  bool is_playing() const { return playing_; }
  double time() const { return time_; }  // seconds into the clip

  void created() override;
  void update() override;

 private:
  void pose();

  ClipBinding binding_;
  TransformClip bound_;  // the clip the binding was made for
  double time_ = 0;
  bool playing_ = false;
};

}  // namespace ny
