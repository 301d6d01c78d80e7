/*
 * Runs the placement network as a chain of callbacks. _Initialize() hands over a listener, its
 * success loads both placements, and each load or show result comes back with the placement's
 * name, which decides whose flag changes and which ad is asked for next. Show requests are let
 * through on those flags alone. Failed initialisations and failed loads pass through retry(), each
 * with its own backoff, while a show that ended or failed reloads directly. The listeners are
 * wrapped by relay_, which destroyed() revokes.
 */
#include "ads/ads_placement.h"

#include <utility>

#include "platform/ads_sdk/ad_networks.h"
#include "platform/core/log.h"
#include "platform/level/registry.h"

namespace ny {

// Everything it holds is private and set by the ad controller.
NY_REGISTER_COMPONENT(Ads_Placement) {}

namespace {

// Gives a std::string so that the log lines can join it with +.
std::string error_name(ads_sdk::PlacementError error) {
  return std::string(ads_sdk::placement_error_name(error));
}

}  // namespace

ads_sdk::PlacementNetwork* Ads_Placement::network() {
  ads_sdk::PlacementNetwork* n = ad_networks_of(*this).placement;
  // Only the first miss is logged; told_missing_ stays set, so later loads and shows do not repeat
  // the warning.
  if (!n && !told_missing_) {
    told_missing_ = true;
    log_warning("Ads_Placement: no placement ad network in this run; it offers no ads");
  }
  return n;
}

// The step is a pointer to a member without arguments, so that one method serves the
// initialisation and both loads.
void Ads_Placement::retry(RetryBackoff& backoff, void (Ads_Placement::*step)()) {
  // Asking for the wait also moves the backoff on, so it is done once per failure.
  const double wait = backoff.next_wait();
  // With no wait the step runs right here, inside the failure callback, before retry() returns.
  // Callers must have their own state settled by then.
  if (wait <= 0) {
    (this->*step)();
    return;
  }
  // Real time: while an ad's pause holds the game's time at 0, the retry still comes.
  start_routine(_RetryAfter(wait, step));
}

// Both parameters are taken by value: they live in the routine's own frame and are still valid
// after the wait.
Routine Ads_Placement::_RetryAfter(double wait, void (Ads_Placement::*step)()) {
  co_await real_seconds(wait);
  (this->*step)();
}

void Ads_Placement::MY_Init(const std::string& gameID_ANDROID, const std::string& gameID_IPHONE) {
  _Init(gameID_ANDROID, gameID_IPHONE);
}

void Ads_Placement::_Init(const std::string& gameID_ANDROID, const std::string&) {
  _gameID = gameID_ANDROID;
  _interstitialPlacementId = "Interstitial_Android";
  _rewardedPlacementId = "Rewarded_Android";
  // Both flags start out false, so nothing can be shown until a load has been reported for the
  // names set above.
  _isReadyInterstitial = false;
  _isReadyRewarded = false;
  _Initialize();
}

// Also the step that retry() repeats, so it reads the identifier from _gameID instead of taking it
// as an argument, and builds a new listener each time because the last one was moved into the SDK
// call.
void Ads_Placement::_Initialize() {
  ads_sdk::PlacementNetwork* n = network();
  if (!n) return;
  ads_sdk::PlacementInitListener listener;
  listener.on_complete = relay_.to_main<>([this] { _OnInitializationComplete(); });
  listener.on_failed = relay_.to_main<ads_sdk::PlacementError, const std::string&>(
      [this](ads_sdk::PlacementError error, const std::string& message) {
        _OnInitializationFailed(error, message);
      });
  n->initialize(_gameID, false, std::move(listener));
}

// The listeners capture this, so they must be cut off before the component goes.
void Ads_Placement::destroyed() { relay_.revoke(); }

// One kind of listener does for both placements, since each callback carries the placement's name
// and the handlers compare it. It is built anew for every load.
ads_sdk::PlacementLoadListener Ads_Placement::load_listener() {
  using Name = const std::string&;
  ads_sdk::PlacementLoadListener l;
  l.on_loaded = relay_.to_main<Name>([this](Name placement) { _OnAdLoaded(placement); });
  l.on_failed = relay_.to_main<Name, ads_sdk::PlacementError, Name>(
      [this](Name placement, ads_sdk::PlacementError error, Name message) {
        _OnAdFailedToLoad(placement, error, message);
      });
  return l;
}

ads_sdk::PlacementShowListener Ads_Placement::show_listener() {
  using Name = const std::string&;
  ads_sdk::PlacementShowListener l;
  l.on_failed = relay_.to_main<Name, ads_sdk::PlacementError, Name>(
      [this](Name placement, ads_sdk::PlacementError error, Name message) {
        _OnShowFailure(placement, error, message);
      });
  l.on_start = relay_.to_main<Name>([this](Name placement) { _OnShowStart(placement); });
  l.on_click = relay_.to_main<Name>([this](Name placement) { _OnShowClick(placement); });
  l.on_complete = relay_.to_main<Name, ads_sdk::ShowCompletion>(
      [this](Name placement, ads_sdk::ShowCompletion state) { _OnShowComplete(placement, state); });
  return l;
}

void Ads_Placement::_LoadAd() {
  _LoadAdInterstitial();
  _LoadAdRewarded();
}

void Ads_Placement::_LoadAdInterstitial() {
  if (ads_sdk::PlacementNetwork* n = network()) n->load(_interstitialPlacementId, load_listener());
}

void Ads_Placement::_LoadAdRewarded() {
  if (ads_sdk::PlacementNetwork* n = network()) n->load(_rewardedPlacementId, load_listener());
}

void Ads_Placement::MY_ShowInterstitial() {
  // The flag comes from the last load report; the SDK is not asked again.
  if (!_isReadyInterstitial) return;
  if (ads_sdk::PlacementNetwork* n = network()) n->show(_interstitialPlacementId, show_listener());
}

void Ads_Placement::MY_RewardedShow(AdAction rewardAction) {
  if (!_isReadyRewarded) return;
  // Stored after the readiness test, so a refused request does not replace the kept action, and
  // before the show, so that completion finds it.
  _rewardedAction = std::move(rewardAction);
  if (ads_sdk::PlacementNetwork* n = network()) n->show(_rewardedPlacementId, show_listener());
}

// ---- initialisation listener

void Ads_Placement::_OnInitializationComplete() {
  // A success ends the run of failures: the next failure starts again from the shortest wait.
  init_retry_.reset();
  log_info("Placement ads initialization complete.");
  _LoadAd();
}

void Ads_Placement::_OnInitializationFailed(ads_sdk::PlacementError error,
                                            const std::string& message) {
  log_info("Placement ads initialization failed: " + error_name(error) + " - " + message);
  retry(init_retry_, &Ads_Placement::_Initialize);
}

// ---- load listener

void Ads_Placement::_OnAdLoaded(const std::string& placement) {
  log_info("Ad Unit " + placement + " ready");
  // A name that matches neither placement changes nothing beyond the log line above.
  if (placement == _interstitialPlacementId) {
    interstitial_retry_.reset();
    log_info("Interstitial ad is ready");
    _isReadyInterstitial = true;
  }
  if (placement == _rewardedPlacementId) {
    rewarded_retry_.reset();
    log_info("Rewarded video is ready");
    _isReadyRewarded = true;
  }
}

void Ads_Placement::_OnAdFailedToLoad(const std::string& placement, ads_sdk::PlacementError error,
                                      const std::string& message) {
  log_info("Error loading Ad Unit: " + placement + " - " + error_name(error) + " - " + message);
  if (placement == _rewardedPlacementId) {
    // Cleared before retry(), which may start the load at once: clearing it afterwards could wipe
    // out the flag set by a quick result.
    _isReadyRewarded = false;
    retry(rewarded_retry_, &Ads_Placement::_LoadAdRewarded);
  }
  if (placement == _interstitialPlacementId) {
    _isReadyInterstitial = false;
    retry(interstitial_retry_, &Ads_Placement::_LoadAdInterstitial);
  }
}

// ---- show listener

void Ads_Placement::_OnShowFailure(const std::string& placement, ads_sdk::PlacementError error,
                                   const std::string& message) {
  log_info("Error showing Ad Unit " + placement + ": " + error_name(error) + " - " + message);
  // A show that failed asks for a fresh ad at once; only failed loads wait between attempts.
  if (placement == _rewardedPlacementId) {
    // Cleared ahead of the reload for the same reason as after a failed load. The backoff is left
    // as it is.
    _isReadyRewarded = false;
    _LoadAdRewarded();
  }
  if (placement == _interstitialPlacementId) {
    _isReadyInterstitial = false;
    _LoadAdInterstitial();
  }
}

void Ads_Placement::_OnShowStart(const std::string&) {}

void Ads_Placement::_OnShowClick(const std::string&) {}

void Ads_Placement::_OnShowComplete(const std::string& placement, ads_sdk::ShowCompletion state) {
  if (placement == _rewardedPlacementId) {
    // Only Completed runs the reward action. Skipped and Unknown just log, and all three go on to
    // the reload below.
    switch (state) {
      case ads_sdk::ShowCompletion::Skipped:
        log_warning("The ad was skipped.");
        break;
      case ads_sdk::ShowCompletion::Unknown:
        log_warning("The ad did not finish due to an error.");
        break;
      case ads_sdk::ShowCompletion::Completed: {
        // A copy runs: the action may ask for the next video, which replaces the kept one.
        AdAction action = _rewardedAction;
        if (action) action();
        break;
      }
    }
    _isReadyRewarded = false;
    _LoadAdRewarded();
  }
  // An interstitial grants nothing, so the completion state is not looked at: however the show
  // ended, the next ad is loaded.
  if (placement == _interstitialPlacementId) {
    _isReadyInterstitial = false;
    _LoadAdInterstitial();
  }
}

}  // namespace ny
