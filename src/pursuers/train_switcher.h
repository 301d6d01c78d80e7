// A route switch on the track, and (on the object named "TrainSwitchers") the board of them.
// A switch is armed while its collider is enabled. The routed train passing an armed switch
// takes the siding (TrainOff shown, TrainOn hidden), disarms it, and the board arms the next: by
// a coin flip a random switch or the one of the player's sector. The circle train keeps to the
// loop and disarms the switch for 2 s.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace ny {

class Collider;

class TrainSwitcher : public Component {
  NY_COMPONENT(TrainSwitcher)
 public:
  Obj TrainOff;
  Obj TrainOn;
  std::vector<Obj> RoutSwitcher;
  int PlayerRoute = 0;

  void GoRandomRoute();
  void GoPlayerRoute();
  Routine ColliderTimer();

  void first_run() override;
  void trigger_enter(Component& other) override;

  // Found when the component first runs.
  Obj TrainSwitcherParent;
  Obj Sectors;

 private:
  void arm(std::size_t index);
  Collider& own_collider();
};

}  // namespace ny
