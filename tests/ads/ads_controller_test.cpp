#include "ads/ads_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ads_fixture.h"
#include "platform/level/ads_settings_reader.h"

namespace ny::testing {
namespace {

using ads_sdk::NetworkKind;

constexpr const char* kTurn = AdsController::kIsRewardedTurnKey;
constexpr const char* kRepeaterTurn = AdsController::kIsRepeaterRewardedTurnKey;
constexpr const char* kInterstitialTurn = AdsController::kIsRepeaterInterstitialTurnKey;

class Controller : public AdsRun {};

// Four rewarded videos on a fresh store with every network loaded take turns main, mediation,
// main, placement; each reward runs once on the main thread, every close leaves the game paused
// until continue, and the flags are stored after each request.
TEST_F(Controller, FourRewardedRequestsTakeTurnsAndStoreTheFlags) {
  start();
  ASSERT_TRUE(run_until([&] { return every_rewarded_loaded(); }));
  EXPECT_TRUE(running_freely());

  struct Step {
    NetworkKind network;
    int turn, repeater_turn;
  };
  const Step steps[] = {{NetworkKind::Main, 0, -1},
                        {NetworkKind::Mediation, 1, 0},
                        {NetworkKind::Main, 0, 0},
                        {NetworkKind::Placement, 1, 1}};
  std::vector<std::thread::id> reward_threads;
  std::vector<double> reward_after;  // run time from the request to the reward
  int step_no = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("request " + std::to_string(step_no + 1));
    ASSERT_TRUE(run_until([&] { return every_rewarded_loaded(); }));
    const double asked = world->time().unscaled_time;
    controller().MY_ShowRewarded([&, asked] {
      reward_threads.push_back(std::this_thread::get_id());
      reward_after.push_back(world->time().unscaled_time - asked);
    });
    EXPECT_TRUE(paused_for_ad());
    EXPECT_EQ(stored(kTurn), step.turn);
    EXPECT_EQ(stored(kRepeaterTurn), step.repeater_turn);
    EXPECT_EQ(stored(kInterstitialTurn), -1);

    const auto shown = wait_for_overlay();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->network, step.network);
    EXPECT_EQ(shown->format, ads_sdk::AdFormat::Rewarded);
    EXPECT_TRUE(shown->rewarded);

    ASSERT_TRUE(run_until([&] { return static_cast<int>(reward_threads.size()) == step_no + 1; }));
    ASSERT_TRUE(run_until([&] { return !overlay(); }));
    run_for(2.0);
    EXPECT_TRUE(paused_for_ad()) << "closing the ad does not resume the game";
    EXPECT_TRUE(call("UA_Continue"));
    EXPECT_TRUE(running_freely());
    ++step_no;
  }
  for (auto id : reward_threads) EXPECT_EQ(id, test_thread);
  // The rewarded format plays 15 s of the run's frame time, however fast the frames run.
  for (double after : reward_after) {
    EXPECT_GE(after, 15.0);
    EXPECT_LT(after, 15.5);
  }
  EXPECT_EQ(log.count(LogLevel::Info, "AdsController: rewarded video from the main network"), 2);
  EXPECT_EQ(log.count(LogLevel::Info, "AdsController: rewarded video from the mediation network"),
            1);
  EXPECT_EQ(log.count(LogLevel::Info, "AdsController: rewarded video from the placement network"),
            1);
}

// The flags are read once when the controller starts: a stored 0 counts, anything but 1 is false,
// and a wipe during the run changes nothing until the next start.
TEST_F(Controller, StoredFlagsAreReadOnceAtStart) {
  store.set_int(kTurn, 0);
  store.set_int(kRepeaterTurn, 7);
  start();
  EXPECT_FALSE(controller().IsRewardedTurn());
  EXPECT_FALSE(controller().IsRepeaterRewardedTurn());
  EXPECT_TRUE(controller().IsRepeaterInterstitialTurn());
  EXPECT_FALSE(store.has_key(kInterstitialTurn)) << "reading writes nothing back";

  store.delete_all();
  ASSERT_TRUE(run_until([&] { return every_rewarded_loaded(); }));
  controller().MY_ShowRewarded({});
  // Off-turn with a stored 7 (false): the placement network goes first.
  const auto shown = wait_for_overlay();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->network, NetworkKind::Placement);
  EXPECT_EQ(stored(kTurn), 1);
  EXPECT_EQ(stored(kRepeaterTurn), 1);
}

// Off-turn, with only the main network loaded, the fallback finds nothing: the game pauses and
// says no video is available, though the main network has one, and the action never runs.
TEST_F(Controller, OffTurnWithOnlyTheMainNetworkLoadedShowsTheNotLoadedPanel) {
  set("ads.mediation.rewarded.fill", "never");
  set("ads.placement.rewarded.fill", "never");
  store.set_int(kTurn, 0);
  start();
  ASSERT_TRUE(run_until([&] { return main_adapter().MY_IsRewardedReady(); }));
  run_for(3.0);

  int rewards = 0;
  controller().MY_ShowRewarded([&] { ++rewards; });
  EXPECT_TRUE(paused_for_ad());
  EXPECT_TRUE(not_loaded_panel_shown());
  run_for(30.0);
  EXPECT_EQ(rewards, 0);
  EXPECT_FALSE(overlay());
  EXPECT_TRUE(main_adapter().MY_IsRewardedReady());
  EXPECT_EQ(stored(kTurn), 1);
  EXPECT_EQ(stored(kRepeaterTurn), 0);
}

// With nothing loaded anywhere both panels show over the paused game; closing the not-loaded
// panel resumes it and hides both.
TEST_F(Controller, NothingLoadedShowsBothPanelsAndClosingResumes) {
  for (const char* network : {"main", "mediation", "placement"})
    set(std::string("ads.") + network + ".rewarded.fill", "never");
  start();
  run_for(3.0);
  EXPECT_FALSE(controller().MY_IsRewardedReady());

  int rewards = 0;
  controller().MY_ShowRewarded([&] { ++rewards; });
  EXPECT_TRUE(paused_for_ad());
  EXPECT_TRUE(not_loaded_panel_shown());
  EXPECT_EQ(log.count(LogLevel::Info, "AdsController: no network has a rewarded video loaded"), 1);

  EXPECT_TRUE(call("UA_ClosePanelAdsNotLoaded"));
  EXPECT_TRUE(running_freely());
  EXPECT_FALSE(not_loaded_panel_shown());
  run_for(5.0);
  EXPECT_EQ(rewards, 0);
}

// The repeater asks after secondsFirst and then every secondsRepeating seconds of game time.
// With no interstitial anywhere nothing pauses, yet the flag flips each time; once one is loaded
// it is shown over the paused game, and while paused the repeater asks nothing.
TEST_F(Controller, RepeaterFlipsItsFlagWithNothingLoadedAndStopsWhilePaused) {
  set("ads.mediation.interstitial.fill", "never");
  set("ads.placement.interstitial.fill", "never");
  start("Repeater");
  run_for(0.9);
  EXPECT_EQ(stored(kInterstitialTurn), -1);
  run_for(0.2);  // 1 s: the first request
  EXPECT_EQ(stored(kInterstitialTurn), 0);
  EXPECT_TRUE(running_freely());
  run_for(2.0);  // 3 s: the second
  EXPECT_EQ(stored(kInterstitialTurn), 1);
  EXPECT_TRUE(running_freely());
  EXPECT_FALSE(overlay());

  ads_sdk::AdsSettings now = ads_sdk::parse_ads_settings(settings["ads"]).settings;
  now.mediation.interstitial.fill = {ads_sdk::FillMode::Always, 1.0};
  sim().configure(now);
  // The mediation network retries its failed loads and now gets an ad. Whichever network the
  // repeater's turn names first, only the mediation network has one, so it is shown.
  ASSERT_TRUE(run_until([&] { return mediation_adapter().MY_IsInterstitialReady(); }));
  const int flag_before = stored(kInterstitialTurn);
  ASSERT_TRUE(run_until([&] { return stored(kInterstitialTurn) != flag_before; }));
  EXPECT_TRUE(paused_for_ad());
  const auto shown = wait_for_overlay();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->network, NetworkKind::Mediation);
  EXPECT_EQ(shown->format, ads_sdk::AdFormat::Interstitial);

  const int flag_paused = stored(kInterstitialTurn);
  run_for(20.0);
  EXPECT_EQ(stored(kInterstitialTurn), flag_paused) << "game time stands still for the repeater";
  call("UA_Continue");
  ASSERT_TRUE(run_until([&] { return stored(kInterstitialTurn) != flag_paused; }, 3.0));
}

// Returning to the menu shows the first ad that applies; the load of the scene the controller
// came up in does not count, and IsRewardedTurn is neither read nor flipped there.
struct MenuCase {
  const char* name;
  std::vector<const char*> never;  // settings paths whose fill is "never"
  NetworkKind network;
  ads_sdk::AdFormat format;
};

class MenuReturn : public AdsRun, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuReturn, ShowsTheFirstAdThatApplies) {
  for (const char* path : GetParam().never) set(path, "never");
  start("Menu");
  ASSERT_TRUE(run_until([&] {
    return main_adapter().MY_IsRewardedReady() || mediation_adapter().MY_IsRewardedReady();
  }));
  run_for(3.0);
  EXPECT_FALSE(overlay()) << "the first load of the menu shows nothing";
  const int turn_before = stored(kTurn);

  scenes->load("GameScene 1");
  run_for(1.0);
  EXPECT_FALSE(overlay());
  EXPECT_TRUE(running_freely());

  scenes->load("Menu");
  frame();
  EXPECT_TRUE(paused_for_ad());
  const auto shown = wait_for_overlay();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->network, GetParam().network);
  EXPECT_EQ(shown->format, GetParam().format);
  EXPECT_EQ(stored(kTurn), turn_before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuReturn,
    ::testing::Values(
        MenuCase{"MainInterstitial", {}, NetworkKind::Main, ads_sdk::AdFormat::Interstitial},
        MenuCase{"RepeaterInterstitial",
                 {"ads.main.interstitial.fill"},
                 NetworkKind::Mediation,
                 ads_sdk::AdFormat::Interstitial},
        MenuCase{"MainRewarded",
                 {"ads.main.interstitial.fill", "ads.mediation.interstitial.fill",
                  "ads.placement.interstitial.fill"},
                 NetworkKind::Main,
                 ads_sdk::AdFormat::Rewarded},
        MenuCase{"RepeaterRewarded",
                 {"ads.main.interstitial.fill", "ads.mediation.interstitial.fill",
                  "ads.placement.interstitial.fill", "ads.main.rewarded.fill"},
                 NetworkKind::Mediation,
                 ads_sdk::AdFormat::Rewarded}),
    [](const ::testing::TestParamInfo<MenuCase>& p) { return std::string(p.param.name); });

// A video shown on the way back to the menu grants nothing, even though the last rewarded
// request on that network carried an action.
TEST_F(Controller, MenuVideoGrantsNothing) {
  for (const char* path : {"ads.main.interstitial.fill", "ads.mediation.interstitial.fill",
                           "ads.placement.interstitial.fill"})
    set(path, "never");
  start("Menu");
  ASSERT_TRUE(run_until([&] { return main_adapter().MY_IsRewardedReady(); }));
  int rewards = 0;
  controller().MY_ShowRewarded([&] { ++rewards; });
  ASSERT_TRUE(run_until([&] { return rewards == 1 && !overlay(); }));
  call("UA_Continue");
  ASSERT_TRUE(run_until([&] { return main_adapter().MY_IsRewardedReady(); }));

  scenes->load("Menu");
  const auto shown = wait_for_overlay();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->network, NetworkKind::Main);
  ASSERT_TRUE(run_until([&] { return !overlay(); }));
  EXPECT_EQ(rewards, 1);
}

// A reward that loads the game scene (the next night) leaves the new scene paused, with the pause
// panel of the surviving controller shown, until the player continues; the scene's own
// controller removes itself.
TEST_F(Controller, RewardThatReloadsTheSceneLeavesItPausedUntilContinue) {
  start("GameScene 1");
  ASSERT_TRUE(run_until([&] { return main_adapter().MY_IsRewardedReady(); }));
  AdsController* first = AdsController::This.get();
  GameObject* pause_panel = first->go_PanelPause.get();
  int nights = 0;
  controller().MY_ShowRewarded([&] {
    ++nights;
    scenes->load("GameScene 1");
  });
  ASSERT_TRUE(run_until([&] { return nights == 1; }));
  frame();
  EXPECT_EQ(world->scene_name(), "GameScene 1");
  EXPECT_EQ(AdsController::This.get(), first);
  EXPECT_EQ(first->go_PanelPause.get(), pause_panel);
  EXPECT_TRUE(paused_for_ad());
  run_for(30.0);
  EXPECT_TRUE(paused_for_ad());
  EXPECT_EQ(world->find_components<AdsController>(true).size(), 1u);
  call("UA_Continue");
  EXPECT_TRUE(running_freely());
}

// A controller brought by a reloaded scene keeps the first: its flags, its adapters and panels.
TEST_F(Controller, SecondControllerFromAReloadedSceneKeepsTheFirst) {
  start("Menu");
  ASSERT_TRUE(run_until([&] { return every_rewarded_loaded(); }));
  AdsController* first = AdsController::This.get();
  Ads_Main* main = first->adsMain.get();
  GameObject* panel = first->go_PanelAdsNotLoaded.get();
  controller().MY_ShowRewarded({});  // flips IsRewardedTurn to false in memory
  ASSERT_TRUE(wait_for_overlay());
  ASSERT_TRUE(run_until([&] { return !overlay(); }));
  call("UA_Continue");
  store.delete_all();  // a second controller that read the store would start on the main turn

  for (const char* scene : {"GameScene 1", "Menu", "Repeater"}) {
    SCOPED_TRACE(scene);
    scenes->load(scene);
    frame();
    frame();
    EXPECT_EQ(AdsController::This.get(), first);
    EXPECT_EQ(world->find_components<AdsController>(true).size(), 1u);
    EXPECT_EQ(world->find_components<Ads_Main>(true).size(), 1u);
    EXPECT_EQ(first->adsMain.get(), main);
    EXPECT_EQ(first->go_PanelAdsNotLoaded.get(), panel);
    EXPECT_FALSE(first->IsRewardedTurn());
    if (overlay()) {
      ASSERT_TRUE(run_until([&] { return !overlay(); }));
    }
    call("UA_Continue");
  }
  EXPECT_EQ(log.count(LogLevel::Error, ""), 0);
}

// Identifiers set in the settings replace the level data; the SDK key reaches the network and
// no log line.
TEST_F(Controller, IdentifiersComeFromTheSettingsAndTheKeyIsNeverLogged) {
  start();
  EXPECT_EQ(controller().gameID_ANDROID_PLACEMENT, "5550001");  // level data said otherwise
  EXPECT_EQ(controller().positionBanner, 1);                    // not a setting: level data
  EXPECT_EQ(controller().interstritialId_IPHONE_MEDIATION, "mediation-interstitial-iphone");
  EXPECT_EQ(controller().launchId_ANDROID_MAIN, "main-app-open-android");
  ASSERT_TRUE(run_until([&] { return every_rewarded_loaded(); }));
  EXPECT_EQ(sim().placement().game_id(), "5550001");
  EXPECT_FALSE(sim().placement().test_mode());
  EXPECT_TRUE(sim().mediation().is_initialized());

  const std::string key = settings["ads"]["mediation"]["sdk_key"].get<std::string>();
  for (const auto& e : log.entries()) EXPECT_EQ(e.text.find(key), std::string::npos) << e.text;
  for (const auto& e : log.entries())
    EXPECT_EQ(e.text.find(key.substr(0, 20)), std::string::npos) << e.text;
}

// Without a key the mediation network never starts; the controller serves from the others.
TEST_F(Controller, MissingSdkKeyLeavesTheMediationNetworkOut) {
  set("ads.mediation.sdk_key", "");
  start();
  ASSERT_TRUE(run_until([&] {
    return main_adapter().MY_IsRewardedReady() && placement_adapter().MY_IsRewardedReady();
  }));
  run_for(5.0);
  EXPECT_FALSE(mediation_adapter().initialised());
  EXPECT_FALSE(mediation_adapter().MY_IsRewardedReady());
  EXPECT_EQ(log.count(LogLevel::Warning, "Ads_Mediation: no SDK key in the settings"), 1);

  controller().MY_ShowRewarded({});  // the main network's turn
  ASSERT_TRUE(wait_for_overlay());
  ASSERT_TRUE(run_until([&] { return !overlay() && main_adapter().MY_IsRewardedReady(); }));
  call("UA_Continue");
  // Off-turn, mediation first by its flag, but it has nothing: the placement network serves.
  controller().MY_ShowRewarded({});
  const auto shown = wait_for_overlay();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->network, NetworkKind::Placement);
}

// Events still on their way when the controller's object goes (queued for the main thread, or
// not yet raised) find nothing to call.
TEST_F(Controller, EventsAfterTheControllerIsGoneAreDropped) {
  start();
  networks->advance(1.5);  // every first load and initialisation reports, into the main queue
  ASSERT_GT(world->main_queue().pending(), 0u);
  const int ready_lines = log.count(LogLevel::Info, "ready");
  world->destroy_now(controller().object());
  EXPECT_EQ(AdsController::This.get(), nullptr);
  run_for(20.0);
  EXPECT_EQ(log.count(LogLevel::Info, "ready"), ready_lines);
  EXPECT_EQ(log.count(LogLevel::Error, ""), 0);
}

}  // namespace
}  // namespace ny::testing
