// A room's echo: while the player is inside this trigger volume (a shed, the signal cabin),
// every sound comes back off the walls by `Reverb`; leaving it, the yard is open air again.
#pragma once

#include "platform/core/component.h"

namespace ny {

class ReverbZone : public Component {
  NY_COMPONENT(ReverbZone)
 public:
  float Reverb = 0.7f;

  void trigger_enter(Component& other) override;
  void trigger_leave(Component& other) override;
  void on_disable() override;

 private:
  int inside_ = 0;  // the player's colliders in the volume
};

}  // namespace ny
