// The exit beyond the gate: when the player walks in, the win panel shows, and with desktop
// controls the cursor is freed 5 s later for its buttons. Nothing else stops: the trains and
// the monster run on.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace ny {

class WinCollider : public Component {
  NY_COMPONENT(WinCollider)
 public:
  Obj WinPan;

  Routine CursorDelay();

  void first_run() override;
  void trigger_enter(Component& other) override;

 private:
  Obj Player;
};

}  // namespace ny
