// Head bob: while the player walks, the camera sways sideways and dips up and down along a
// curve, timed by the distance covered so that the dips fall in step with the footsteps. The
// owner asks for the offset each step and adds it to the camera's resting local position.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/transform.h"
#include "platform/level/field_types.h"
#include "platform/standard/curve.h"

namespace ny {

class HeadBob {
 public:
  float horizontal_range = 0.05f;  // metres of sideways sway at the curve's peak
  float vertical_range = 0.06f;    // metres of rise and dip at the curve's peak
  // How many up-and-down cycles fall into one sideways sway (2: the head dips at every step
  // while it sways once over a left and a right step).
  float vertical_to_horizontal_ratio = 2;
  // One unit of curve time is one step interval of distance. The default is one sway: up,
  // back, down, back over two steps.
  Curve curve = default_curve();

  static Curve default_curve();

  // Takes the camera's resting local position and the distance between two footsteps.
  void setup(const Transform& camera, float step_interval);
  glm::vec3 rest_position() const { return rest_position_; }
  float step_interval() const { return step_interval_; }

  // Moves the bob along by speed x dt of distance and returns the camera's offset from its
  // resting position (x sideways, y up, z always 0).
  glm::vec3 do_head_bob(float speed, float dt);
  // The offset at the current place in the cycle, without moving on.
  glm::vec3 offset() const;

 private:
  float wrap(float cycle) const;

  glm::vec3 rest_position_{0.0f};
  float step_interval_ = 1;
  float cycle_x_ = 0;  // place on the curve, in curve time
  float cycle_y_ = 0;
};

template <>
struct FieldIO<HeadBob>;  // read in platform/level/fields/standard.h

}  // namespace ny
