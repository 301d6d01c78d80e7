/*
 * Keeps the game supplied with ads from the mediation network. MY_Init() subscribes, starts the
 * SDK and launches _Init(), which waits for _isLoaded before it sets up the banner, the
 * interstitial and the rewarded video. From then on the SDK's events drive the loading: a failed
 * load is tried again after a growing wait, while a hidden ad or a failed display asks for the
 * next one at once. Events come in through relay_, which destroyed() revokes. network() may be
 * null, and then the calls come to nothing.
 */
#include "ads/ads_mediation.h"

#include <algorithm>
#include <utility>

#include "platform/ads_sdk/ad_networks.h"
#include "platform/app/settings.h"
#include "platform/core/log.h"
#include "platform/level/registry.h"

namespace ny {

// Everything it holds is private and set by the ad controller.
NY_REGISTER_COMPONENT(Ads_Mediation) {}

namespace {

// 2^min(6, failures) seconds.
double retry_wait(int failures) {
  double wait = 1.0;
  // The loop doubles 1.0 once per failure and stops after six: 1 failure gives 2 s, 3 give 8 s, 6
  // or more give 64 s.
  for (int i = 0; i < std::min(6, failures); ++i) wait *= 2.0;
  return wait;
}

}  // namespace

// Looked up on each call, not kept. It is null when the run has no mediation network, so test the
// result before using it.
ads_sdk::MediationNetwork* Ads_Mediation::network() const {
  return ad_networks_of(*this).mediation;
}

int Ads_Mediation::banner_position_for(int positionBanner) {
  namespace mp = ads_sdk::mediation_position;
  switch (positionBanner) {
    case 0:
      return mp::top_centre;
    case 1:
      return mp::bottom_centre;
    case 2:
      return mp::top_left;
    case 3:
      return mp::top_right;
    case 4:
      return mp::bottom_left;
    case 5:
      return mp::bottom_right;
    case 6:
      return mp::centred;
    // A code outside 0 to 6, such as -1 or 7, still gives the banner a place, the same one as code
    // 0.
    default:
      return mp::top_centre;
  }
}

void Ads_Mediation::MY_Init(const std::string& bannerID_ANDROID, const std::string&,
                            int positionBanner, const std::string& interstitialID_ANDROID,
                            const std::string&, const std::string& rewardedID_ANDROID,
                            const std::string&) {
  ads_sdk::MediationNetwork* n = network();
  if (n) {
    // Subscribed before the SDK starts: an SDK that finishes at once must not be missed.
    ads_sdk::MediationSdkEvents sdk_events;
    sdk_events.on_initialized = relay_.to_main<>([this] { _isLoaded = true; });
    n->set_sdk_events(std::move(sdk_events));
    // destroyed() reads this to know that the SDK's handlers are ours to clear.
    subscribed_ = true;
    std::string key = settings().get_string(kSdkKeySetting);
    if (key.empty())
      log_warning(std::string("Ads_Mediation: no SDK key in the settings (") + kSdkKeySetting +
                  "); the mediation network will not start");
    n->set_sdk_key(std::move(key));
    n->initialize();
  } else {
    log_warning("Ads_Mediation: no mediation ad network in this run; it offers no ads");
  }
  // Storing the identifiers after initialize() is early enough: the initialised handler only sets
  // a flag, and _Init(), which uses them, starts below.
  _bannerID = bannerID_ANDROID;
  _interstitialID = interstitialID_ANDROID;
  _rewardedID = rewardedID_ANDROID;
  _bannerPosition = banner_position_for(positionBanner);
  start_routine(_Init());
}

// Checks the flag once per frame and goes straight on if it is already set. No banner is created
// and no ad is loaded before that.
Routine Ads_Mediation::_Init() {
  while (!_isLoaded) co_await next_frame();
  Init_Banner();
  Init_Interstitial();
  Init_Rewarded();
}

void Ads_Mediation::Init_Banner() {
  if (ads_sdk::MediationNetwork* n = network()) n->create_banner(_bannerID, _bannerPosition);
}

void Ads_Mediation::Init_Interstitial() {
  ads_sdk::MediationNetwork* n = network();
  if (!n) return;
  // The handlers take every event for our unit: the SDK's unit name is not looked at.
  using Unit = const std::string&;
  using Error = const ads_sdk::AdError&;
  ads_sdk::MediationInterstitialEvents events;
  events.on_loaded = relay_.to_main<Unit>([this](Unit) { OnInterstitialLoadedEvent(); });
  events.on_load_failed =
      relay_.to_main<Unit, Error>([this](Unit, Error) { OnInterstitialFailedEvent(); });
  events.on_display_failed =
      relay_.to_main<Unit, Error>([this](Unit, Error) { InterstitialFailedToDisplayEvent(); });
  events.on_hidden = relay_.to_main<Unit>([this](Unit) { OnInterstitialDismissedEvent(); });
  // The handlers go in before the first load, so that a quick result finds them in place.
  n->set_interstitial_events(std::move(events));
  LoadInterstitial();
}

void Ads_Mediation::Init_Rewarded() {
  ads_sdk::MediationNetwork* n = network();
  if (!n) return;
  using Unit = const std::string&;
  using Error = const ads_sdk::AdError&;
  using Reward = const ads_sdk::AdReward&;
  ads_sdk::MediationRewardedEvents events;
  events.on_loaded = relay_.to_main<Unit>([this](Unit) { OnRewardedAdLoadedEvent(); });
  events.on_load_failed =
      relay_.to_main<Unit, Error>([this](Unit, Error) { OnRewardedAdFailedEvent(); });
  events.on_display_failed =
      relay_.to_main<Unit, Error>([this](Unit, Error) { OnRewardedAdFailedToDisplayEvent(); });
  events.on_displayed = relay_.to_main<Unit>([this](Unit) { OnRewardedAdDisplayedEvent(); });
  events.on_clicked = relay_.to_main<Unit>([this](Unit) { OnRewardedAdClickedEvent(); });
  events.on_hidden = relay_.to_main<Unit>([this](Unit) { OnRewardedAdDismissedEvent(); });
  // The reward and the hiding are separate events: this one runs the action, on_hidden loads the
  // next video, and neither counts on the other having come first.
  events.on_reward_received =
      relay_.to_main<Unit, Reward>([this](Unit, Reward) { OnRewardedAdReceivedRewardEvent(); });
  n->set_rewarded_events(std::move(events));
  LoadRewardedAd();
}

void Ads_Mediation::destroyed() {
  // Done first and in every case, because the handlers capture this and must not run on a
  // destroyed component.
  relay_.revoke();
  // Only the adapter that subscribed clears the SDK's handlers: they are the SDK's only ones.
  if (!subscribed_) return;
  if (ads_sdk::MediationNetwork* n = network()) {
    n->set_sdk_events({});
    n->set_interstitial_events({});
    n->set_rewarded_events({});
  }
}

// The SDK is asked each time and no flag is kept here; without a network the answer is false.
bool Ads_Mediation::MY_IsInterstitialReady() const {
  ads_sdk::MediationNetwork* n = network();
  return n && n->is_interstitial_ready(_interstitialID);
}

void Ads_Mediation::MY_ShowInterstitial() {
  // The readiness test has already found network() non-null, so the pointer is used without
  // another check.
  if (MY_IsInterstitialReady()) network()->show_interstitial(_interstitialID);
}

bool Ads_Mediation::MY_IsRewardedReady() const {
  ads_sdk::MediationNetwork* n = network();
  return n && n->is_rewarded_ready(_rewardedID);
}

void Ads_Mediation::MY_ShowRewarded(AdAction rewardAction) {
  if (!MY_IsRewardedReady()) return;
  // Kept only once the video is known to be ready, so a refused request leaves the earlier action
  // in place, and before the show, so that the reward event finds it.
  _rewardedAction = std::move(rewardAction);
  network()->show_rewarded(_rewardedID);
}

void Ads_Mediation::MY_ShowBanner() {
  if (ads_sdk::MediationNetwork* n = network()) n->show_banner(_bannerID);
}

void Ads_Mediation::MY_HideBanner() {
  if (ads_sdk::MediationNetwork* n = network()) n->hide_banner(_bannerID);
}

void Ads_Mediation::LoadInterstitial() {
  if (ads_sdk::MediationNetwork* n = network()) n->load_interstitial(_interstitialID);
}

void Ads_Mediation::LoadRewardedAd() {
  if (ads_sdk::MediationNetwork* n = network()) n->load_rewarded(_rewardedID);
}

// ---- interstitial

void Ads_Mediation::OnInterstitialLoadedEvent() { retryAttempt = 0; }

void Ads_Mediation::OnInterstitialFailedEvent() {
  // Counted before the wait is worked out, so the first failure waits 2 s and not 1 s. A
  // successful load sets the count back to 0.
  ++retryAttempt;
  call_after(retry_wait(retryAttempt), [this] { LoadInterstitial(); });
}

// A failed display is not a failed load: it neither waits nor touches retryAttempt.
void Ads_Mediation::InterstitialFailedToDisplayEvent() { LoadInterstitial(); }

void Ads_Mediation::OnInterstitialDismissedEvent() { LoadInterstitial(); }

// ---- rewarded video

void Ads_Mediation::OnRewardedAdLoadedEvent() { retryAttempt2 = 0; }

// Counts apart from the interstitial, so failing rewarded loads do not lengthen the other format's
// waits.
void Ads_Mediation::OnRewardedAdFailedEvent() {
  ++retryAttempt2;
  call_after(retry_wait(retryAttempt2), [this] { LoadRewardedAd(); });
}

void Ads_Mediation::OnRewardedAdFailedToDisplayEvent() { LoadRewardedAd(); }

void Ads_Mediation::OnRewardedAdDisplayedEvent() {}

void Ads_Mediation::OnRewardedAdClickedEvent() {}

// The next video is loaded whether or not a reward was received for this one.
void Ads_Mediation::OnRewardedAdDismissedEvent() { LoadRewardedAd(); }

void Ads_Mediation::OnRewardedAdReceivedRewardEvent() {
  // A copy runs: the action may ask for the next video, which replaces the kept one.
  AdAction action = _rewardedAction;
  // An empty action is allowed; the reward then runs nothing.
  if (action) action();
}

}  // namespace ny
