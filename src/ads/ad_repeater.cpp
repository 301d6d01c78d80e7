#include "ads/ad_repeater.h"

#include "ads/ads_controller.h"
#include "platform/core/log.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(AdRepeater) {
  c.field("secondsFirst", &AdRepeater::secondsFirst)
      .field("secondsRepeating", &AdRepeater::secondsRepeating);
}

void AdRepeater::first_run() {
  // A period of 0 would ask again every frame of game time; ask once instead and say so.
  if (secondsRepeating <= 0) {
    log_warning("AdRepeater on '" + object().name() +
                "': secondsRepeating is not above 0, so the interstitial is asked for once");
    call_after(secondsFirst, [this] { _Repeate(); });
    return;
  }
  call_every(secondsFirst, secondsRepeating, [this] { _Repeate(); });
}

void AdRepeater::_Repeate() { AdsController::This->MY_ShowRepeaterInterstitial(); }

}  // namespace ny
