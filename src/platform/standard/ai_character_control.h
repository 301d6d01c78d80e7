// Walks a character to a target over the navigation mesh: every frame it sends its object's
// navigation agent towards the target's position and moves the third-person character by the
// agent's desired velocity, until it is within the agent's stopping distance. Disabled, it does
// nothing.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace ny {

class NavMeshAgent;
class ThirdPersonCharacter;

class AICharacterControl : public Component {
  NY_COMPONENT(AICharacterControl)
 public:
  Obj target;  // level data, or set by code

  void set_target(Obj t) { target = t; }

  void first_run() override;
  void update() override;

 private:
  NavMeshAgent* agent() const;
  ThirdPersonCharacter* character() const;
};

}  // namespace ny
