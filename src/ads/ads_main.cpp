/*
 * Keeps the main network's ads loaded by running each format through a loop. An _Init method
 * creates the SDK object, attaches handlers and starts the load; a close or a failed load leads
 * back to that method, which puts a new object in place of the old. Failed loads go through
 * retry() with a backoff of their own per format, so a failing banner does not slow the videos.
 * SDK events pass through relay_, so the handlers touch these members on the main thread only.
 * MY_Init has to run first, since it supplies the identifiers that each rebuild reads.
 */
#include "ads/ads_main.h"

#include <utility>

#include "ads/ads_controller.h"
#include "ads/ads_mediation.h"
#include "platform/ads_sdk/ad_networks.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"

namespace ny {

// Everything it holds is private and set by the ad controller.
NY_REGISTER_COMPONENT(Ads_Main) {}

// Returns null when this run has no main network, and callers then leave their ad uncreated. The
// flag keeps the warning to one, although each format asks for the network separately.
ads_sdk::MainNetwork* Ads_Main::network() {
  ads_sdk::MainNetwork* n = ad_networks_of(*this).main;
  if (!n && !told_missing_) {
    told_missing_ = true;
    log_warning("Ads_Main: no main ad network in this run; it offers no ads");
  }
  return n;
}

// Consecutive failures wait 0, 2, 4, 8, 16, 32 and then 64 seconds each time. A wait of 0 runs the
// step directly, without starting a routine.
void Ads_Main::retry(RetryBackoff& backoff, void (Ads_Main::*step)()) {
  const double wait = backoff.next_wait();
  if (wait <= 0) {
    (this->*step)();
    return;
  }
  // Real time: while an ad's pause holds the game's time at 0, the retry still comes.
  start_routine(_RetryAfter(wait, step));
}

// Both parameters are taken by value because the coroutine goes on after retry() has returned.
Routine Ads_Main::_RetryAfter(double wait, void (Ads_Main::*step)()) {
  co_await real_seconds(wait);
  (this->*step)();
}

void Ads_Main::MY_Init(bool isUseBanner, const std::string& bannerId_ANDROID,
                       const std::string& bannerId_IPHONE, int positionBanner,
                       const std::string& interstitialId_ANDROID,
                       const std::string& interstitialId_IPHONE,
                       const std::string& rewardedVideoId_ANDROID,
                       const std::string& rewardedVideoId_IPHONE) {
  _Init(isUseBanner, bannerId_ANDROID, bannerId_IPHONE, positionBanner, interstitialId_ANDROID,
        interstitialId_IPHONE, rewardedVideoId_ANDROID, rewardedVideoId_IPHONE);
}

void Ads_Main::_Init(bool isUseBanner, const std::string& bannerId_ANDROID,
                     const std::string& bannerId_IPHONE, int positionBanner,
                     const std::string& interstitialId_ANDROID,
                     const std::string& interstitialId_IPHONE,
                     const std::string& rewardedVideoId_ANDROID,
                     const std::string& rewardedVideoId_IPHONE) {
  Ref<Ads_Main> self(this);
  // Each call of _Init adds one more callback, so it is meant to run once per component.
  world().on_scene_loaded([self](const std::string&) {
    if (Ads_Main* a = self.get()) a->_SceneLoaded();
  });
  // The values are copied because reloads and retries rebuild the ads from them long after this
  // call; they must be set before the three calls below.
  _isUseBanner = isUseBanner;
  _bannerId_ANDROID = bannerId_ANDROID;
  _bannerId_IPHONE = bannerId_IPHONE;
  _positionBanner = positionBanner;
  _interstitialId_ANDROID = interstitialId_ANDROID;
  _interstitialId_IPHONE = interstitialId_IPHONE;
  _rewardedVideoId_ANDROID = rewardedVideoId_ANDROID;
  _rewardedVideoId_IPHONE = rewardedVideoId_IPHONE;
  _InitBanner();
  _InitInterstitial();
  _InitRewardedVideo();
}

void Ads_Main::destroyed() {
  // From here on, events still queued find the token expired. Otherwise a late close or failure
  // would rebuild an ad for a component that is going away.
  relay_.revoke();
  if (_banner) _banner->destroy();
  if (_interstitial) _interstitial->destroy();
  if (_rewardedVideo) _rewardedVideo->destroy();
  _banner.reset();
  _interstitial.reset();
  _rewardedVideo.reset();
}

void Ads_Main::_SceneLoaded() {
  if (_isUseBanner) MY_ShowBanner();
}

// False before MY_Init, without a network and while a replacement is still loading; the controller
// then turns to the other networks.
bool Ads_Main::MY_IsInterstitialReady() const {
  return _interstitial && _interstitial->is_loaded();
}

bool Ads_Main::MY_IsRewardedReady() const { return _rewardedVideo && _rewardedVideo->is_loaded(); }

void Ads_Main::MY_ShowInterstitial() {
  if (MY_IsInterstitialReady()) _interstitial->show();
}

void Ads_Main::MY_ShowRewarded(AdAction actionRewarded) {
  // A refused request leaves the kept action as it was. An accepted one replaces it even with an
  // empty action, so a video that grants nothing cannot run the reward of an earlier request.
  if (!MY_IsRewardedReady()) return;
  _actionRewarded = std::move(actionRewarded);
  _rewardedVideo->show();
}

void Ads_Main::MY_ShowBanner() {
  if (_banner) _banner->show();
}

void Ads_Main::MY_HideBanner() {
  if (_banner) _banner->hide();
}

// Clearing the flag is what makes this last: scene loads, load events and a retry already waiting
// all check it before they touch the banner.
void Ads_Main::MY_DisableBanner() {
  _isUseBanner = false;
  MY_HideBanner();
}

// ---- banner

void Ads_Main::_InitBanner() {
  // A retry can come due after MY_DisableBanner, so the flag is checked again here.
  if (!_isUseBanner) return;
  if (_banner) {
    _banner->destroy();
    _banner.reset();
  }
  ads_sdk::MainNetwork* n = network();
  if (!n) return;
  _banner = n->create_banner(_bannerId_ANDROID, ads_sdk::BannerSize::standard(), _positionBanner);
  _banner->load(ads_sdk::AdRequest{});
  ads_sdk::BannerEvents events;
  events.on_loaded = relay_.to_main<>([this] { _BannerLoaded(); });
  events.on_opened = relay_.to_main<>([this] { _BannerOpening(); });
  // The relay copies the error into the queued call, so it does not depend on the network's object
  // still existing when the main thread gets to it.
  events.on_failed_to_load = relay_.to_main<const ads_sdk::AdError&>(
      [this](const ads_sdk::AdError&) { _BanneFailedToLoad(); });
  events.on_closed = relay_.to_main<>([this] { _BannerClosed(); });
  _banner->set_events(std::move(events));
}

void Ads_Main::_BannerLoaded() {
  banner_retry_.reset();
  if (!_isUseBanner) return;
  AdsController::This->adsMediation->MY_HideBanner();
  MY_ShowBanner();
}

void Ads_Main::_BannerOpening() {}

void Ads_Main::_BanneFailedToLoad() {
  if (!_isUseBanner) return;
  // The mediation banner fills in while this one is retried; _BannerLoaded takes it away again.
  AdsController::This->adsMediation->MY_ShowBanner();
  retry(banner_retry_, &Ads_Main::_InitBanner);
}

void Ads_Main::_BannerClosed() {
  if (_isUseBanner) _InitBanner();
}

// ---- interstitial

void Ads_Main::_InitInterstitial() {
  ads_sdk::MainNetwork* n = network();
  if (!n) return;
  // The previous object is dropped, not destroyed: it has nothing more to report.
  _interstitial = n->create_interstitial(_interstitialId_ANDROID);
  ads_sdk::InterstitialEvents events;
  events.on_loaded = relay_.to_main<>([this] { _InterstitialLoaded(); });
  events.on_opened = relay_.to_main<>([this] { _InterstitialOpening(); });
  events.on_failed_to_load = relay_.to_main<const ads_sdk::AdError&>(
      [this](const ads_sdk::AdError&) { _InterstitialFailedToLoad(); });
  events.on_closed = relay_.to_main<>([this] { _InterstitialClosed(); });
  // The handlers are attached before the load starts, so its result cannot arrive unheard.
  _interstitial->set_events(std::move(events));
  _interstitial->load(ads_sdk::AdRequest{});
}

void Ads_Main::_InterstitialLoaded() { interstitial_retry_.reset(); }

void Ads_Main::_InterstitialOpening() {}

void Ads_Main::_InterstitialFailedToLoad() {
  retry(interstitial_retry_, &Ads_Main::_InitInterstitial);
}

// A closed interstitial has been used up; loading the next one now gives it time to be ready for
// the next request.
void Ads_Main::_InterstitialClosed() { _InitInterstitial(); }

// ---- rewarded video

void Ads_Main::_InitRewardedVideo() {
  ads_sdk::MainNetwork* n = network();
  if (!n) return;
  _rewardedVideo = n->create_rewarded(_rewardedVideoId_ANDROID);
  ads_sdk::RewardedEvents events;
  events.on_loaded = relay_.to_main<>([this] { _RewardVideoLoaded(); });
  events.on_failed_to_load = relay_.to_main<const ads_sdk::AdError&>(
      [this](const ads_sdk::AdError&) { _RewardVideoFailedToLoad(); });
  events.on_opened = relay_.to_main<>([this] { _RewardVideoOpening(); });
  events.on_failed_to_show = relay_.to_main<const ads_sdk::AdError&>(
      [this](const ads_sdk::AdError&) { _HandleRewardedAdFailedToShow(); });
  events.on_reward_earned = relay_.to_main<const ads_sdk::AdReward&>(
      [this](const ads_sdk::AdReward&) { _RewardVideoRewarded(); });
  events.on_closed = relay_.to_main<>([this] { _RewardVideoClosed(); });
  _rewardedVideo->set_events(std::move(events));
  _rewardedVideo->load(ads_sdk::AdRequest{});
}

// Starting the count again means that the next failed load, perhaps much later, is retried at
// once.
void Ads_Main::_RewardVideoLoaded() { rewarded_retry_.reset(); }

void Ads_Main::_RewardVideoFailedToLoad() { retry(rewarded_retry_, &Ads_Main::_InitRewardedVideo); }

void Ads_Main::_RewardVideoOpening() {}

// A video that could not be shown is used up: without a fresh one this network would offer no
// rewarded video for the rest of the run.
void Ads_Main::_HandleRewardedAdFailedToShow() { _InitRewardedVideo(); }

void Ads_Main::_RewardVideoRewarded() {
  // A copy runs: the action may ask for the next video, which replaces the kept one.
  AdAction action = _actionRewarded;
  // The action is empty for videos that grant nothing, and calling an empty std::function throws.
  if (action) action();
}

// Replaces only the video. The action is kept in the component, so a reward event handled after
// the close still finds it.
void Ads_Main::_RewardVideoClosed() { _InitRewardedVideo(); }

}  // namespace ny
