// The start zone: keeps the trains (the object tagged "TrainsParent") hidden from the start of
// the scene until the player first walks out of it.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace ny {

class StartRailRoad : public Component {
  NY_COMPONENT(StartRailRoad)
 public:
  Obj Trains;  // found when the component first runs

  void first_run() override;
  void trigger_leave(Component& other) override;
};

}  // namespace ny
