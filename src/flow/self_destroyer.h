// Destroys its own object a set time after it first runs (effects, one-off sounds).
#pragma once

#include "platform/core/component.h"

namespace ny {

class SelfDestroyer : public Component {
  NY_COMPONENT(SelfDestroyer)
 public:
  float TimeToDestroy = 0;
  void first_run() override;
};

}  // namespace ny
