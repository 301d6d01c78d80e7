// The main ad network for the ad controller: one banner, one interstitial and one rewarded video,
// each loaded at start and loaded afresh after every close and every failed load. The banner is
// shown again after every scene load, and while it fails to load the mediation network's banner
// stands in for it. The reward action of the last request runs when the player earns the reward.
#pragma once

#include <memory>
#include <string>

#include "ads/ad_support.h"
#include "platform/ads_sdk/main_network.h"
#include "platform/core/component.h"

namespace ny {

class Ads_Main : public Component {
  NY_COMPONENT(Ads_Main)
 public:
  void MY_Init(bool isUseBanner, const std::string& bannerId_ANDROID,
               const std::string& bannerId_IPHONE, int positionBanner,
               const std::string& interstitialId_ANDROID, const std::string& interstitialId_IPHONE,
               const std::string& rewardedVideoId_ANDROID,
               const std::string& rewardedVideoId_IPHONE);
  bool MY_IsInterstitialReady() const;
  bool MY_IsRewardedReady() const;
  void MY_ShowInterstitial();
  void MY_ShowRewarded(AdAction actionRewarded);
  void MY_ShowBanner();
  void MY_HideBanner();
  void MY_DisableBanner();

  void destroyed() override;

  // What the adapter holds now, for the scene dump and tests.
  const ads_sdk::BannerView* banner() const { return _banner.get(); }
  bool uses_banner() const { return _isUseBanner; }

 private:
  void _Init(bool isUseBanner, const std::string& bannerId_ANDROID,
             const std::string& bannerId_IPHONE, int positionBanner,
             const std::string& interstitialId_ANDROID, const std::string& interstitialId_IPHONE,
             const std::string& rewardedVideoId_ANDROID, const std::string& rewardedVideoId_IPHONE);
  void _SceneLoaded();

  void _InitBanner();
  void _BannerLoaded();
  void _BannerOpening();
  void _BanneFailedToLoad();
  void _BannerClosed();

  void _InitInterstitial();
  void _InterstitialLoaded();
  void _InterstitialOpening();
  void _InterstitialFailedToLoad();
  void _InterstitialClosed();

  void _InitRewardedVideo();
  void _RewardVideoLoaded();
  void _RewardVideoFailedToLoad();
  void _RewardVideoOpening();
  void _HandleRewardedAdFailedToShow();
  void _RewardVideoRewarded();
  void _RewardVideoClosed();

  ads_sdk::MainNetwork* network();
  // After a failure: the step again, at once the first time, later after a growing wait.
  void retry(RetryBackoff& backoff, void (Ads_Main::*step)());
  Routine _RetryAfter(double wait, void (Ads_Main::*step)());

  bool _isUseBanner = false;
  std::string _bannerId_ANDROID;
  std::string _bannerId_IPHONE;
  int _positionBanner = 0;
  std::shared_ptr<ads_sdk::BannerView> _banner;
  std::string _interstitialId_ANDROID;
  std::string _interstitialId_IPHONE;
  std::shared_ptr<ads_sdk::InterstitialAd> _interstitial;
  std::string _rewardedVideoId_ANDROID;
  std::string _rewardedVideoId_IPHONE;
  std::shared_ptr<ads_sdk::RewardedAd> _rewardedVideo;
  AdAction _actionRewarded;

  MainThreadRelay relay_{*this};
  RetryBackoff banner_retry_;
  RetryBackoff interstitial_retry_;
  RetryBackoff rewarded_retry_;
  bool told_missing_ = false;
};

}  // namespace ny
