// The game's one way to advertising: starts the three network adapters and the app-open ad once
// per run, decides which network shows each ad by three stored turn flags, falls back to the other
// networks when the preferred one has nothing loaded, and pauses the game (time scale 0, audio
// paused, the pause panel shown) before every ad until the player presses continue, and starts
// no other ad in between. The first
// instance is the single instance `This` and is kept across scene loads; a later one removes its
// own object.
//
// Ad identifiers are settings as well as level data: a non-empty setting replaces the field when
// the instance comes up (ads.<network>.ids.<android|iphone>.<format>, and
// ads.placement.ids.<platform>.game_id).
#pragma once

#include <string>

#include "ads/ad_support.h"
#include "platform/core/component.h"

namespace ny {

class Ads_Main;
class Ads_Mediation;
class Ads_Placement;
class LaunchAd;

class AdsController : public Component {
  NY_COMPONENT(AdsController)
 public:
  static inline Ref<AdsController> This;

  Ref<Ads_Placement> adsPlacement;
  std::string gameID_ANDROID_PLACEMENT;
  std::string gameID_IPHONE_PLACEMENT;
  Ref<Ads_Main> adsMain;
  Ref<LaunchAd> launchAds;
  std::string launchId_ANDROID_MAIN;
  std::string launchId_IPHONE_MAIN;
  bool isUseBanner = true;
  std::string bannerId_ANDROID_MAIN;
  std::string bannerId_IPHONE_MAIN;
  int positionBanner = 0;  // the main network's codes: 0 top ... 6 centre
  std::string interstitialId_ANDROID_MAIN;
  std::string interstitialId_IPHONE_MAIN;
  std::string rewardedVideoId_ANDROID_MAIN;
  std::string rewardedVideoId_IPHONE_MAIN;
  Ref<Ads_Mediation> adsMediation;
  std::string bannerId_ANDROID_MEDIATION;
  std::string bannerId_IPHONE_MEDIATION;
  std::string interstitialId_ANDROID_MEDIATION;
  std::string interstritialId_IPHONE_MEDIATION;
  std::string rewardedVideoId_ANDROID_MEDIATION;
  std::string rewardedVideoId_IPHONE_MEDIATION;
  Obj go_PanelPause;
  Obj go_PanelAdsNotLoaded;

  // The turn flags: reading gives the flag, assigning sets it and stores it (1 or 0) with a save.
  bool IsRewardedTurn() const { return _isRewardedTurn; }
  void IsRewardedTurn(bool value);
  bool IsRepeaterRewardedTurn() const { return _isRepeaterRewardedTurn; }
  void IsRepeaterRewardedTurn(bool value);
  bool IsRepeaterInterstitialTurn() const { return _isRepeaterInterstitialTurn; }
  void IsRepeaterInterstitialTurn(bool value);

  void MY_ShowRewarded(AdAction action);
  void MY_ShowRepeaterRewarded(AdAction action);
  void MY_ShowRepeaterInterstitial();
  bool MY_IsRewardedReady() const;
  bool MY_IsInterstitialReady() const;
  bool MY_IsRewardedReady_for_Repeater() const;
  bool MY_IsInterstitialReady_for_Repeater() const;
  void MY_GamePause(bool isPause);
  // True from an ad's pause until the ad is over: nothing else may set the game running.
  bool holds_game_pause() const { return _gamePaused; }
  void MY_VideoIsNotLoaded();
  void UA_ClosePanelAdsNotLoaded();
  void UA_Continue();

  // Level data and scripts bind operations without arguments: these ask for a video whose
  // reward grants nothing.
  void show_rewarded_without_action() { MY_ShowRewarded({}); }
  void show_repeater_rewarded_without_action() { MY_ShowRepeaterRewarded({}); }

  void created() override;
  void first_run() override;
  void app_pause(bool paused) override;
  void destroyed() override;

  static constexpr const char* kIsRewardedTurnKey = "AdsController: IsRewardedTurn";
  static constexpr const char* kIsRepeaterRewardedTurnKey = "AdsController: IsRepeaterRewardedTurn";
  static constexpr const char* kIsRepeaterInterstitialTurnKey =
      "AdsController: IsRepeaterInterstitialTurn";

 private:
  void _Init();
  void _SceneLoaded(const std::string& scene);
  void take_identifiers_from_settings();
  bool refuse_while_up() const;
  void show_repeater_rewarded(AdAction action);  // MY_ShowRepeaterRewarded past its check

  bool _gamePaused = false;
  bool _isRewardedTurn = false;
  bool _isRepeaterRewardedTurn = false;
  bool _isRepeaterInterstitialTurn = false;
};

}  // namespace ny
