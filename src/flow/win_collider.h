// The exit beyond the gate: when the player walks in, the win panel shows, and with desktop
// controls the cursor is freed 5 s later for its buttons. The player is out from then on
// (`PlayerOut`): the trains run on, but nothing hunts or catches them any more and no night
// ends (player_out, which the pursuers and the night's end ask).
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace ny {

class WinCollider : public Component {
  NY_COMPONENT(WinCollider)
 public:
  Obj WinPan;
  bool PlayerOut = false;  // the player has reached the exit in this scene

  Routine CursorDelay();

  void first_run() override;
  void trigger_enter(Component& other) override;

 private:
  Obj Player;
};

// Whether the player of `world`'s scene has reached its exit.
bool player_out(const World& world);

}  // namespace ny
