// Gives every train its travel speed when a game scene starts (the menu's trains keep theirs).
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace ny {

class SpeedController : public Component {
  NY_COMPONENT(SpeedController)
 public:
  float TravelSpeed = 0;
  std::vector<Obj> Trains;

  void first_run() override;
};

}  // namespace ny
