// Asks the ad controller for an interstitial from the mediation or placement network, first after
// `secondsFirst` and then every `secondsRepeating` seconds of game time, so nothing is asked for
// while the game is paused.
#pragma once

#include "platform/core/component.h"

namespace ny {

class AdRepeater : public Component {
  NY_COMPONENT(AdRepeater)
 public:
  float secondsFirst = 0;
  float secondsRepeating = 0;

  void first_run() override;

 private:
  void _Repeate();
};

}  // namespace ny
