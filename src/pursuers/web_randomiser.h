// Decides when the level starts whether its web is there: one chance in three, unless
// SpawnAnyWay keeps it as the level placed it.
#pragma once

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace ny {

class WebRandomiser : public Component {
  NY_COMPONENT(WebRandomiser)
 public:
  int Chance = 0;
  bool SpawnAnyWay = false;
  Obj Web;

  void first_run() override;
};

}  // namespace ny
