// The placement network for the ad controller: initialises the SDK with the game identifier,
// loads one interstitial and one rewarded placement once it is ready, keeps a readiness flag per
// placement from the load reports, reloads a placement after every finished or failed show and
// every failed load, and runs the reward action of the last rewarded request when a rewarded show
// completes. Repeated failed loads and initialisations are retried at once the first time, then
// after waits that double from 2 s to 64 s of game time.
#pragma once

#include <string>

#include "ads/ad_support.h"
#include "platform/ads_sdk/placement_network.h"
#include "platform/core/component.h"

namespace ny {

class Ads_Placement : public Component {
  NY_COMPONENT(Ads_Placement)
 public:
  void MY_Init(const std::string& gameID_ANDROID, const std::string& gameID_IPHONE);
  bool MY_IsInterstitialReady() const { return _isReadyInterstitial; }
  bool MY_IsRewardedReady() const { return _isReadyRewarded; }
  void MY_ShowInterstitial();
  void MY_RewardedShow(AdAction rewardAction);

  // Read by anyone, written by the adapter alone.
  bool IsReadyInterstitial() const { return _isReadyInterstitial; }
  bool IsReadyRewarded() const { return _isReadyRewarded; }

  void destroyed() override;

  const std::string& interstitial_placement() const { return _interstitialPlacementId; }
  const std::string& rewarded_placement() const { return _rewardedPlacementId; }

 private:
  void _Init(const std::string& gameID_ANDROID, const std::string& gameID_IPHONE);
  void _Initialize();
  void _LoadAd();
  void _LoadAdInterstitial();
  void _LoadAdRewarded();

  // Initialisation listener.
  void _OnInitializationComplete();
  void _OnInitializationFailed(ads_sdk::PlacementError error, const std::string& message);
  // Load listener.
  void _OnAdLoaded(const std::string& placement);
  void _OnAdFailedToLoad(const std::string& placement, ads_sdk::PlacementError error,
                         const std::string& message);
  // Show listener.
  void _OnShowFailure(const std::string& placement, ads_sdk::PlacementError error,
                      const std::string& message);
  void _OnShowStart(const std::string& placement);
  void _OnShowClick(const std::string& placement);
  void _OnShowComplete(const std::string& placement, ads_sdk::ShowCompletion state);

  ads_sdk::PlacementLoadListener load_listener();
  ads_sdk::PlacementShowListener show_listener();
  ads_sdk::PlacementNetwork* network();
  void retry(RetryBackoff& backoff, void (Ads_Placement::*step)());
  Routine _RetryAfter(double wait, void (Ads_Placement::*step)());

  std::string _gameID;
  std::string _interstitialPlacementId = "Interstitial_";
  std::string _rewardedPlacementId = "Rewarded_";
  AdAction _rewardedAction;
  bool _isReadyInterstitial = false;
  bool _isReadyRewarded = false;

  MainThreadRelay relay_{*this};
  RetryBackoff init_retry_;
  RetryBackoff interstitial_retry_;
  RetryBackoff rewarded_retry_;
  bool told_missing_ = false;
};

}  // namespace ny
