// The field-of-view kick: while the player sprints the camera's field of view widens by a few
// degrees, and narrows back when the sprint ends, easing along a curve. It is driven either as
// the owner's routines (kick_up / kick_down, the other one stopped first) or step by step from
// the owner's own callbacks (step). Reversing half-way carries on from the current width.
#pragma once

#include <functional>

#include "platform/core/routine.h"
#include "platform/core/time.h"
#include "platform/level/field_types.h"
#include "platform/standard/curve.h"

namespace ny {

class Camera;

// How the kick reads and writes a vertical field of view, in degrees, for a view that is not a
// Camera component. A setter that resolves a handle keeps a destroyed owner from being written.
struct FovAccess {
  std::function<float()> get;
  std::function<void(float)> set;
};

class FovKick {
 public:
  float kick_degrees = 6;          // added to the resting field of view at the top of a kick
  float time_to_kick_up = 0.5f;    // game seconds from rest to the top
  float time_to_kick_down = 0.7f;  // game seconds from the top back to rest
  // Share of the kick (0 to 1) over the progress of a kick (0 to 1); the default eases in and
  // out.
  Curve curve = default_curve();

  static Curve default_curve();

  // Binds the kick to a camera and takes its present field of view as the resting one. The
  // camera is held by handle: once it is destroyed, a kick step ends its callback with the
  // engine's missing-component error instead of writing freed memory.
  void setup(Camera& camera);
  // The same for a bare value, which must outlive the kick, or for any getter and setter.
  void setup(float& field_of_view);
  void setup(FovAccess access);
  bool is_set_up() const { return access_.get && access_.set; }

  // Routines for the owner to start (stop the other one first). Each runs until the field of
  // view reaches the top, or rest.
  Routine kick_up(const FrameTime& time);  // the owner's world's time
  Routine kick_down(const FrameTime& time);

  // Moves the kick dt game seconds towards the top (up) or rest and writes the field of view;
  // true once it is there.
  bool step(bool up, float dt);

  float rest_fov() const { return rest_fov_; }
  // A new resting field of view (the player's option): the view moves to it at once, the kick
  // on top of it as before.
  void set_rest_fov(float degrees);
  float progress() const { return progress_; }  // 0 at rest, 1 at the top
  float current_fov() const;

 private:
  Routine kick(bool up, const FrameTime& time);
  void apply() const;

  FovAccess access_;
  float rest_fov_ = 0;
  float progress_ = 0;
};

template <>
struct FieldIO<FovKick>;  // read in platform/level/fields/standard.h

}  // namespace ny
