// The points a few metres ahead of a route switch: a train coming up to a switch that is not
// armed keeps to the loop. Without them a siding once taken stayed the way for every later
// train, armed or not, until the circle train passed that switch armed: after a few laps the
// routed train ran every siding whatever the board armed, and the routing meant nothing.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace ny {

class SwitchPoints : public Component {
  NY_COMPONENT(SwitchPoints)
 public:
  Obj Switch;  // the TrainSwitcher these points lie ahead of

  void trigger_enter(Component& other) override;
};

}  // namespace ny
