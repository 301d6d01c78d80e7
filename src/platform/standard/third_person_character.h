// A walking character for code to steer: each frame `move` gets the velocity it should walk at;
// the character turns towards it at its turn speed, moves its object's character controller by
// it with gravity, keeps to the ground, and feeds its animator "Forward" (the pace, 0 to 1 of
// `max_speed`) and "Turn" (-1 to 1). Disabled, it does nothing and stands where it is.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/component.h"

namespace ny {

class ThirdPersonCharacter : public Component {
  NY_COMPONENT(ThirdPersonCharacter)
 public:
  float moving_turn_speed = 360.0f;      // degrees per second at full pace
  float stationary_turn_speed = 180.0f;  // and standing
  float move_speed_multiplier = 1.0f;
  float max_speed = 4.0f;  // the pace the animator's "Forward" reads as 1
  float gravity = 9.81f;

  // The velocity to walk at this frame (world space; its up part is ignored).
  void move(glm::vec3 velocity);

  bool grounded() const { return grounded_; }
  float forward_amount() const { return forward_; }
  float turn_amount() const { return turn_; }

 private:
  float fall_speed_ = 0;
  bool grounded_ = false;
  float forward_ = 0;
  float turn_ = 0;
};

}  // namespace ny
