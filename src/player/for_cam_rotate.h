// Touch look: turns the player body left and right and tilts the camera holder up and down by
// the finger's movement over the look panel, scaled by the sensitivity slider. Off on desktop,
// where the controller's mouse look does the job.
#pragma once

#include "platform/core/component.h"
#include "player/rotation_panel.h"

namespace ny {

class ForCamRotate : public Component {
  NY_COMPONENT(ForCamRotate)
 public:
  Obj SliderSens;  // the look-sensitivity slider's object; may be empty
  Obj Target;      // followed by FollowTarget; may be empty
  float MoveSpeed = 0;
  float _mouseSensivity = 0;  // degrees per 100 pixels of finger movement
  float _RotatingX = 0;       // camera-holder pitch in degrees; positive looks down
  // The body's heading negated. Heading is degrees to the right of straight ahead, as the player
  // reads a turn; our rotations turn left about +Y, so this is the body's angle about +Y.
  float _RotatingY = 0;
  Ref<Rotation_Panel> rotatingPanel;
  float TiltMax = 0;  // largest downward pitch, degrees
  float TiltMin = 0;  // largest upward pitch, as a positive number of degrees
  Obj Pivot;          // the camera holder, "FirstPersonCharacter"

  // Moves this object towards Target by MoveSpeed x deltaTime of the way (0 to 1).
  void FollowTarget(float deltaTime);

  void first_run() override;
  void update() override;
};

}  // namespace ny
