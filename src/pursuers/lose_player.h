// The catch, on the player: when the monster gets the player, the player's control ends, the
// caught view shows, the player turns to the monster's marker, and the day counter ends the
// night 5 s later. A second report of the catch repeats the view change but ends no second
// night.
#pragma once

#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace ny {

class LosePlayer : public Component {
  NY_COMPONENT(LosePlayer)
 public:
  Obj PlayerCatched;
  Obj PlayerCam;
  Obj Guns;
  Obj UI;
  bool Catched = false;
  Obj Manager;
  glm::vec3 viewDirectionMarkerPosition{0.0f};
  glm::quat viewDirectionMarkerRotation = glm::identity<glm::quat>();
  Obj Stalker;

  void Lose();
  Routine RestartDelay();

  void first_run() override;
  void update() override;
  void trigger_enter(Component& other) override;

 private:
  void Turn();
};

}  // namespace ny
