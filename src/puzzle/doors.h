// A door the player opens with the action control or E. A locked door refuses, showing its hint,
// until the lock has had eight deliveries; from then on it opens like any other. Opening is the
// door's own animation, started by the trigger "Open". A monster that comes within reach opens an
// unlocked door as well.
#pragma once

#include "platform/anim/animator.h"
#include "platform/core/component.h"

namespace ny {

class Doors : public Component {
  NY_COMPONENT(Doors)
 private:
  Ref<Animator> animator;  // on the door's own object
  Obj ActionButton;
  Obj ActionButtonParrent;  // touch controls: the object named "Controls"
  Obj Player;
  Obj Lock;  // named "Lock"

 public:
  Obj Hint;  // the locked-door hint

 private:
  Obj HintsParent;      // desktop controls: the object named "Hints"
  bool Active = false;  // the player is within reach

 public:
  bool Locked = false;  // needs all eight keys; cleared once eight deliveries are found

  void DoSmthng();

  void first_run() override;
  void update() override;
  void trigger_enter(Component& other) override;
  void trigger_leave(Component& other) override;

  bool in_reach() const { return Active; }

 private:
  void _OnClick();
};

}  // namespace ny
