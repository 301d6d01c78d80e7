// The mediation network for the ad controller: starts the SDK with the account key from the
// settings (ads.mediation.sdk_key, never logged), waits for its initialisation, then creates the
// banner (hidden; it stands in for the main network's banner) and keeps one interstitial and one
// rewarded video loaded. Failed loads are retried after 2, 4, 8 ... 64 s of game time, so no
// retry is made while the game is paused for an ad.
#pragma once

#include <string>

#include "ads/ad_support.h"
#include "platform/ads_sdk/mediation_network.h"
#include "platform/core/component.h"

namespace ny {

class Ads_Mediation : public Component {
  NY_COMPONENT(Ads_Mediation)
 public:
  void MY_Init(const std::string& bannerID_ANDROID, const std::string& bannerID_IPHONE,
               int positionBanner, const std::string& interstitialID_ANDROID,
               const std::string& interstitialID_IPHONE, const std::string& rewardedID_ANDROID,
               const std::string& rewardedID_IPHONE);
  bool MY_IsInterstitialReady() const;
  void MY_ShowInterstitial();
  bool MY_IsRewardedReady() const;
  void MY_ShowRewarded(AdAction rewardAction);
  void MY_ShowBanner();
  void MY_HideBanner();

  Routine _Init();
  void Init_Banner();
  void Init_Interstitial();
  void Init_Rewarded();

  // The mediation SDK's position code for a main network code (any unknown code: top centre).
  static int banner_position_for(int positionBanner);

  void destroyed() override;

  bool initialised() const { return _isLoaded; }
  int banner_position() const { return _bannerPosition; }
  int interstitial_failures() const { return retryAttempt; }
  int rewarded_failures() const { return retryAttempt2; }

  static constexpr const char* kSdkKeySetting = "ads.mediation.sdk_key";

 private:
  void LoadInterstitial();
  void LoadRewardedAd();

  void OnInterstitialLoadedEvent();
  void OnInterstitialFailedEvent();
  void InterstitialFailedToDisplayEvent();
  void OnInterstitialDismissedEvent();

  void OnRewardedAdLoadedEvent();
  void OnRewardedAdFailedEvent();
  void OnRewardedAdFailedToDisplayEvent();
  void OnRewardedAdDisplayedEvent();
  void OnRewardedAdClickedEvent();
  void OnRewardedAdDismissedEvent();
  void OnRewardedAdReceivedRewardEvent();

  ads_sdk::MediationNetwork* network() const;

  bool _isLoaded = false;
  std::string _rewardedID;
  std::string _interstitialID;
  std::string _bannerID;
  int _bannerPosition = 0;
  AdAction _rewardedAction;
  int retryAttempt = 0;
  int retryAttempt2 = 0;

  MainThreadRelay relay_{*this};
  bool subscribed_ = false;  // this adapter's handlers are the SDK's
};

}  // namespace ny
