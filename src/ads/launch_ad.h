// The app-open ad of the main network: loaded when the ad controller starts and shown whenever
// the player comes back to the game from the background; after it has been closed, or has failed
// to show, the next one is loaded. It neither pauses the game nor grants anything; besides
// loading and showing it only writes log lines, the network's paid report among them.
#pragma once

#include <memory>
#include <optional>

#include "ads/ad_support.h"
#include "platform/ads_sdk/main_network.h"
#include "platform/core/component.h"

namespace ny {

class LaunchAd : public Component {
  NY_COMPONENT(LaunchAd)
 public:
  void LoadAd();
  void ShowAdIfAvailable();

  void destroyed() override;

  // The three states: no ad, an ad available, an ad showing.
  bool has_ad() const { return static_cast<bool>(ad); }
  bool is_showing() const { return isShowingAd; }

 private:
  void _OnAdLoaded(std::shared_ptr<ads_sdk::AppOpenAd> loaded,
                   const std::optional<ads_sdk::AdError>& error);
  void HandleAdDidDismissFullScreenContent();
  void HandleAdFailedToPresentFullScreenContent(const ads_sdk::AdError& error);
  void HandleAdDidPresentFullScreenContent();
  void HandleAdDidRecordImpression();
  void HandlePaidEvent(const ads_sdk::AdValue& value);
  void drop_ad();

  std::shared_ptr<ads_sdk::AppOpenAd> ad;
  bool isShowingAd = false;

  MainThreadRelay relay_{*this};
  bool loads_asked_ = false;
};

}  // namespace ny
