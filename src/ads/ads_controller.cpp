/*
 * Takes a rewarded or repeater request through fixed steps: drop it while the game is paused for
 * an ad, pause if a network has something loaded, pick the network by readiness and a turn flag,
 * then flip and save that flag. Start-up runs in order: created claims This and settles the
 * identifiers, then first_run loads the app-open ad, subscribes to scene loads, reads the flags
 * and starts the adapters. Loading the menu scene and returning to the application also start ads,
 * without a request. _gamePaused ties it together: MY_GamePause alone writes it, and
 * refuse_while_up reads it.
 */
#include "ads/ads_controller.h"

#include <utility>

#include "ads/ads_main.h"
#include "ads/ads_mediation.h"
#include "ads/ads_placement.h"
#include "ads/launch_ad.h"
#include "platform/app/settings.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/store/pref_store.h"

namespace ny {

NY_REGISTER_COMPONENT(AdsController) {
  c.field("adsPlacement", &AdsController::adsPlacement)
      .field("gameID_ANDROID_PLACEMENT", &AdsController::gameID_ANDROID_PLACEMENT)
      .field("gameID_IPHONE_PLACEMENT", &AdsController::gameID_IPHONE_PLACEMENT)
      .field("adsMain", &AdsController::adsMain)
      .field("launchAds", &AdsController::launchAds)
      .field("launchId_ANDROID_MAIN", &AdsController::launchId_ANDROID_MAIN)
      .field("launchId_IPHONE_MAIN", &AdsController::launchId_IPHONE_MAIN)
      .field("isUseBanner", &AdsController::isUseBanner)
      .field("bannerId_ANDROID_MAIN", &AdsController::bannerId_ANDROID_MAIN)
      .field("bannerId_IPHONE_MAIN", &AdsController::bannerId_IPHONE_MAIN)
      .field("positionBanner", &AdsController::positionBanner)
      .field("interstitialId_ANDROID_MAIN", &AdsController::interstitialId_ANDROID_MAIN)
      .field("interstitialId_IPHONE_MAIN", &AdsController::interstitialId_IPHONE_MAIN)
      .field("rewardedVideoId_ANDROID_MAIN", &AdsController::rewardedVideoId_ANDROID_MAIN)
      .field("rewardedVideoId_IPHONE_MAIN", &AdsController::rewardedVideoId_IPHONE_MAIN)
      .field("adsMediation", &AdsController::adsMediation)
      .field("bannerId_ANDROID_MEDIATION", &AdsController::bannerId_ANDROID_MEDIATION)
      .field("bannerId_IPHONE_MEDIATION", &AdsController::bannerId_IPHONE_MEDIATION)
      .field("interstitialId_ANDROID_MEDIATION", &AdsController::interstitialId_ANDROID_MEDIATION)
      .field("interstritialId_IPHONE_MEDIATION", &AdsController::interstritialId_IPHONE_MEDIATION)
      .field("rewardedVideoId_ANDROID_MEDIATION", &AdsController::rewardedVideoId_ANDROID_MEDIATION)
      .field("rewardedVideoId_IPHONE_MEDIATION", &AdsController::rewardedVideoId_IPHONE_MEDIATION)
      .field("go_PanelPause", &AdsController::go_PanelPause)
      .field("go_PanelAdsNotLoaded", &AdsController::go_PanelAdsNotLoaded);
  // The two rewarded operations are bound to the wrappers without arguments, which pass an empty
  // action.
  c.op("MY_ShowRewarded", &AdsController::show_rewarded_without_action)
      .op("MY_ShowRepeaterRewarded", &AdsController::show_repeater_rewarded_without_action)
      .op("MY_ShowRepeaterInterstitial", &AdsController::MY_ShowRepeaterInterstitial)
      .op("MY_VideoIsNotLoaded", &AdsController::MY_VideoIsNotLoaded)
      .op("UA_ClosePanelAdsNotLoaded", &AdsController::UA_ClosePanelAdsNotLoaded)
      .op("UA_Continue", &AdsController::UA_Continue);
}

namespace {

// Saves at once, so the alternation between networks carries on in the next run from the last
// flip.
void store_flag(PrefStore& store, const char* key, bool value) {
  store.set_int(key, value ? 1 : 0);
  store.save();
}

// A key that was never stored reads as 1, so in a first run every turn flag starts true: the main
// network is preferred for rewarded videos and mediation for repeater ads.
bool load_flag(PrefStore& store, const char* key) { return store.get_int(key, 1) == 1; }

}  // namespace

void AdsController::IsRewardedTurn(bool value) {
  _isRewardedTurn = value;
  store_flag(prefs(), kIsRewardedTurnKey, value);
}

void AdsController::IsRepeaterRewardedTurn(bool value) {
  _isRepeaterRewardedTurn = value;
  store_flag(prefs(), kIsRepeaterRewardedTurnKey, value);
}

void AdsController::IsRepeaterInterstitialTurn(bool value) {
  _isRepeaterInterstitialTurn = value;
  store_flag(prefs(), kIsRepeaterInterstitialTurnKey, value);
}

void AdsController::created() {
  // A later instance leaves before it touches This, the scene-load protection or the settings, so
  // the first one stays in charge with its state intact.
  if (AdsController* first = This.get(); first && first != this) {
    world().destroy(object());
    return;
  }
  This = Ref<AdsController>(this);
  world().keep_across_loads(object());
  // Has to happen before _Init, which hands these fields to the adapters, and before
  // LaunchAd::LoadAd, which reads its identifier through This.
  take_identifiers_from_settings();
}

void AdsController::take_identifiers_from_settings() {
  const Settings& settings = this->settings();
  const std::pair<std::string*, const char*> table[] = {
      {&gameID_ANDROID_PLACEMENT, "ads.placement.ids.android.game_id"},
      {&gameID_IPHONE_PLACEMENT, "ads.placement.ids.iphone.game_id"},
      {&launchId_ANDROID_MAIN, "ads.main.ids.android.app_open"},
      {&launchId_IPHONE_MAIN, "ads.main.ids.iphone.app_open"},
      {&bannerId_ANDROID_MAIN, "ads.main.ids.android.banner"},
      {&bannerId_IPHONE_MAIN, "ads.main.ids.iphone.banner"},
      {&interstitialId_ANDROID_MAIN, "ads.main.ids.android.interstitial"},
      {&interstitialId_IPHONE_MAIN, "ads.main.ids.iphone.interstitial"},
      {&rewardedVideoId_ANDROID_MAIN, "ads.main.ids.android.rewarded"},
      {&rewardedVideoId_IPHONE_MAIN, "ads.main.ids.iphone.rewarded"},
      {&bannerId_ANDROID_MEDIATION, "ads.mediation.ids.android.banner"},
      {&bannerId_IPHONE_MEDIATION, "ads.mediation.ids.iphone.banner"},
      {&interstitialId_ANDROID_MEDIATION, "ads.mediation.ids.android.interstitial"},
      {&interstritialId_IPHONE_MEDIATION, "ads.mediation.ids.iphone.interstitial"},
      {&rewardedVideoId_ANDROID_MEDIATION, "ads.mediation.ids.android.rewarded"},
      {&rewardedVideoId_IPHONE_MEDIATION, "ads.mediation.ids.iphone.rewarded"},
  };
  for (const auto& [field, key] : table) {
    std::string value = settings.get_string(key);
    // An empty setting leaves the level data's value in place, so a setting can replace an
    // identifier but cannot blank it.
    if (!value.empty()) *field = std::move(value);
  }
}

void AdsController::first_run() {
  // An instance that lost in created must not start the networks or subscribe to scene loads a
  // second time.
  if (This.get() != this) return;
  _Init();
}

void AdsController::_Init() {
  launchAds->LoadAd();
  // The world keeps the callback, so it holds a Ref and checks it on each call instead of
  // capturing a bare this.
  Ref<AdsController> self(this);
  world().on_scene_loaded([self](const std::string& scene) {
    if (AdsController* c = self.get()) c->_SceneLoaded(scene);
  });
  // Read once per run of the application and not written back: only a flip writes a key.
  _isRewardedTurn = load_flag(prefs(), kIsRewardedTurnKey);
  _isRepeaterRewardedTurn = load_flag(prefs(), kIsRepeaterRewardedTurnKey);
  _isRepeaterInterstitialTurn = load_flag(prefs(), kIsRepeaterInterstitialTurnKey);
  adsPlacement->MY_Init(gameID_ANDROID_PLACEMENT, gameID_IPHONE_PLACEMENT);
  adsMain->MY_Init(isUseBanner, bannerId_ANDROID_MAIN, bannerId_IPHONE_MAIN, positionBanner,
                   interstitialId_ANDROID_MAIN, interstitialId_IPHONE_MAIN,
                   rewardedVideoId_ANDROID_MAIN, rewardedVideoId_IPHONE_MAIN);
  // The position goes over in the main network's codes; Ads_Mediation::banner_position_for does
  // the translation.
  adsMediation->MY_Init(bannerId_ANDROID_MEDIATION, bannerId_IPHONE_MEDIATION, positionBanner,
                        interstitialId_ANDROID_MEDIATION, interstritialId_IPHONE_MEDIATION,
                        rewardedVideoId_ANDROID_MEDIATION, rewardedVideoId_IPHONE_MEDIATION);
}

void AdsController::destroyed() {
  // The removal of a duplicate also ends here and must leave the first instance registered.
  if (This.get() == this) This = {};
}

bool AdsController::MY_IsRewardedReady() const {
  return adsMain->MY_IsRewardedReady() || MY_IsRewardedReady_for_Repeater();
}

bool AdsController::MY_IsInterstitialReady() const {
  return adsMain->MY_IsInterstitialReady() || MY_IsInterstitialReady_for_Repeater();
}

// The main network is left out because repeater requests draw on mediation and placement alone.
bool AdsController::MY_IsRewardedReady_for_Repeater() const {
  return adsMediation->MY_IsRewardedReady() || adsPlacement->MY_IsRewardedReady();
}

bool AdsController::MY_IsInterstitialReady_for_Repeater() const {
  return adsMediation->MY_IsInterstitialReady() || adsPlacement->MY_IsInterstitialReady();
}

// Sets a state and does not count: two pauses in a row are undone by one resume. MY_ShowRewarded
// relies on this, since its fallback may pause again. Resuming sets the time scale to 1, whatever
// it was before the pause.
void AdsController::MY_GamePause(bool isPause) {
  _gamePaused = isPause;
  world().set_time_scale(isPause ? 0.0f : 1.0f);
  if (isPause)
    audio().pause_all();
  else
    audio().resume_all();
  go_PanelPause->set_active(isPause);
}

void AdsController::MY_ShowRewarded(AdAction action) {
  if (refuse_while_up()) return;
  if (MY_IsRewardedReady()) MY_GamePause(true);
  if (IsRewardedTurn() && adsMain->MY_IsRewardedReady()) {
    log_info("AdsController: rewarded video from the main network");
    adsMain->MY_ShowRewarded(std::move(action));
  } else {
    // Off-turn the fallback is asked even when the main network has a video loaded.
    show_repeater_rewarded(std::move(action));
  }
  // Flipped only after the branch has read it, and whichever network served. Starting from true
  // with all networks loaded, the first request goes to the main network, the second to the
  // fallback, the third to the main network again.
  IsRewardedTurn(!IsRewardedTurn());
}

void AdsController::MY_ShowRepeaterRewarded(AdAction action) {
  if (refuse_while_up()) return;
  show_repeater_rewarded(std::move(action));
}

// Kept apart from the public method because MY_ShowRewarded may already have paused the game, and
// refuse_while_up would then drop its own fallback.
void AdsController::show_repeater_rewarded(AdAction action) {
  if (MY_IsRewardedReady_for_Repeater()) MY_GamePause(true);
  const bool mediation = adsMediation->MY_IsRewardedReady();
  const bool placement = adsPlacement->MY_IsRewardedReady();
  const bool mediation_first = IsRepeaterRewardedTurn();
  // The flag matters only when both networks are loaded: true picks mediation, false picks
  // placement. With just one loaded, that one shows on either turn.
  if (mediation && (mediation_first || !placement)) {
    log_info("AdsController: rewarded video from the mediation network");
    adsMediation->MY_ShowRewarded(std::move(action));
  } else if (placement) {
    log_info("AdsController: rewarded video from the placement network");
    adsPlacement->MY_RewardedShow(std::move(action));
  } else {
    log_info("AdsController: no network has a rewarded video loaded");
    // The action is not run on this path, so the player gets the panel and no reward.
    MY_VideoIsNotLoaded();
  }
  IsRepeaterRewardedTurn(!IsRepeaterRewardedTurn());
}

// Chooses like the rewarded version, but with nothing loaded it shows no panel and the game runs
// on; the turn still flips.
void AdsController::MY_ShowRepeaterInterstitial() {
  if (refuse_while_up()) return;
  if (MY_IsInterstitialReady_for_Repeater()) MY_GamePause(true);
  const bool mediation = adsMediation->MY_IsInterstitialReady();
  const bool placement = adsPlacement->MY_IsInterstitialReady();
  const bool mediation_first = IsRepeaterInterstitialTurn();
  if (mediation && (mediation_first || !placement)) {
    log_info("AdsController: interstitial from the mediation network");
    adsMediation->MY_ShowInterstitial();
  } else if (placement) {
    log_info("AdsController: interstitial from the placement network");
    adsPlacement->MY_ShowInterstitial();
  }
  IsRepeaterInterstitialTurn(!IsRepeaterInterstitialTurn());
}

// One ad at a time: from the pause before a show until the player's continue, a request (a key
// or button pressed over the video, a repeater's turn) shows nothing and grants nothing.
bool AdsController::refuse_while_up() const {
  if (!_gamePaused) return false;
  log_info("AdsController: an ad is up; the request is dropped");
  return true;
}

// Pausing through MY_GamePause makes this panel count as an ad being up, so further requests are
// dropped until the game is resumed.
void AdsController::MY_VideoIsNotLoaded() {
  MY_GamePause(true);
  go_PanelAdsNotLoaded->set_active(true);
}

void AdsController::UA_ClosePanelAdsNotLoaded() {
  MY_GamePause(false);
  go_PanelAdsNotLoaded->set_active(false);
}

void AdsController::UA_Continue() { MY_GamePause(false); }

// Shows at most one ad per menu load, interstitials before rewarded videos and the main network
// before the others within each kind.
void AdsController::_SceneLoaded(const std::string& scene) {
  if (scene != "Menu") return;
  if (adsMain->MY_IsInterstitialReady()) {
    MY_GamePause(true);
    log_info("AdsController: interstitial from the main network");
    adsMain->MY_ShowInterstitial();
  } else if (MY_IsInterstitialReady_for_Repeater()) {
    // No pause beforehand, unlike the main network's branches: the repeater methods pause for
    // themselves and would refuse the request if the game were already paused.
    MY_ShowRepeaterInterstitial();
  } else if (adsMain->MY_IsRewardedReady()) {
    MY_GamePause(true);
    log_info("AdsController: rewarded video from the main network");
    // Calls the adapter directly, so the rewarded turn flag stays as it was; the empty action
    // means the video grants nothing.
    adsMain->MY_ShowRewarded({});
  } else if (MY_IsRewardedReady_for_Repeater()) {
    MY_ShowRepeaterRewarded({});
  }
}

void AdsController::app_pause(bool paused) {
  // Runs on the return to the application. ShowAdIfAvailable does nothing when no app-open ad is
  // loaded or one is already showing, and this path does not go through MY_GamePause.
  if (!paused) launchAds->ShowAdIfAvailable();
}

}  // namespace ny
