#include "ads/ads_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/ads_mediation.h"
#include "ads_fixture.h"
#include "platform/level/ads_settings_reader.h"

namespace ny::testing {
namespace {

using ads_sdk::AdFormat;
using ads_sdk::NetworkKind;

class MainAdapter : public AdsRun {
 protected:
  bool banner_of(NetworkKind network) {
    const auto all = banners();
    return std::any_of(all.begin(), all.end(),
                       [&](const ads_sdk::VisibleBanner& b) { return b.network == network; });
  }
  ads_sdk::AdsSettings current_sim_settings() {
    return ads_sdk::parse_ads_settings(settings["ads"]).settings;
  }
};

// While the own banner fails to load, the mediation banner stands in at the same place; the
// next own banner that loads hides it again.
TEST_F(MainAdapter, MediationBannerStandsInWhileTheOwnOneFails) {
  set("ads.main.banner.fill", "never");
  start();
  ASSERT_TRUE(run_until([&] { return banner_of(NetworkKind::Mediation); }));
  EXPECT_FALSE(banner_of(NetworkKind::Main));
  const auto stand_in = banners().front();
  EXPECT_EQ(stand_in.unit, "mediation-banner-android");
  EXPECT_EQ(stand_in.position_code, ads_sdk::mediation_position::bottom_centre);
  EXPECT_EQ(stand_in.anchor, ads_sdk::BannerAnchor::BottomCentre);

  ads_sdk::AdsSettings now = current_sim_settings();
  now.main.banner.fill = {ads_sdk::FillMode::Always, 1.0};
  sim().configure(now);
  ASSERT_TRUE(run_until([&] { return banner_of(NetworkKind::Main); }, 120.0));
  EXPECT_FALSE(banner_of(NetworkKind::Mediation));
  const auto own = banners().front();
  EXPECT_EQ(own.unit, "main-banner-android");
  EXPECT_EQ(own.position_code, ads_sdk::main_position::bottom);
  EXPECT_EQ(own.anchor, ads_sdk::BannerAnchor::BottomCentre);
}

// The banner is shown again after every scene load, even after something hid it.
TEST_F(MainAdapter, BannerIsShownAgainAfterEverySceneLoad) {
  start();
  ASSERT_TRUE(run_until([&] { return banner_of(NetworkKind::Main); }));
  main_adapter().MY_HideBanner();
  EXPECT_FALSE(banner_of(NetworkKind::Main));
  scenes->load("GameScene 1");
  frame();
  EXPECT_TRUE(banner_of(NetworkKind::Main));

  main_adapter().MY_DisableBanner();
  EXPECT_FALSE(banner_of(NetworkKind::Main));
  scenes->load("Menu");
  frame();
  EXPECT_FALSE(banner_of(NetworkKind::Main)) << "a disabled banner stays away";
}

// With isUseBanner false no banner is made or shown, and the mediation banner is never touched,
// even while it exists.
TEST_F(MainAdapter, WithoutBannerUseNoBannerEverShows) {
  start("Menu", [&] { controller().isUseBanner = false; });
  ASSERT_TRUE(run_until([&] { return mediation_adapter().initialised(); }));
  for (const char* scene : {"GameScene 1", "Menu"}) {
    run_for(10.0);
    scenes->load(scene);
  }
  run_for(10.0);
  EXPECT_EQ(sim().main().load_calls(AdFormat::Banner), 0);
  EXPECT_EQ(main_adapter().banner(), nullptr);
  EXPECT_TRUE(banners().empty());
}

// A shown interstitial is no longer ready; its close makes and loads a new object.
TEST_F(MainAdapter, InterstitialIsNotReadyFromItsShowUntilTheNextLoad) {
  start();
  ASSERT_TRUE(run_until([&] { return main_adapter().MY_IsInterstitialReady(); }));
  EXPECT_EQ(sim().main().load_calls(AdFormat::Interstitial), 1);
  main_adapter().MY_ShowInterstitial();
  EXPECT_FALSE(main_adapter().MY_IsInterstitialReady());
  const auto shown = wait_for_overlay();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->network, NetworkKind::Main);
  EXPECT_EQ(shown->format, AdFormat::Interstitial);
  EXPECT_EQ(shown->unit, "main-interstitial-android");
  ASSERT_TRUE(run_until([&] { return !overlay(); }));
  EXPECT_FALSE(main_adapter().MY_IsInterstitialReady());
  ASSERT_TRUE(run_until([&] { return main_adapter().MY_IsInterstitialReady(); }));
  EXPECT_EQ(sim().main().load_calls(AdFormat::Interstitial), 2)
      << "a new object, loaded once; loading the old one again would fail";
  EXPECT_EQ(log.count(LogLevel::Error, ""), 0);
}

// Every rewarded video of a run runs its own action once, when the reward is earned; a video
// closed before its end earns nothing; asking while nothing is loaded does nothing.
TEST_F(MainAdapter, EachRewardRunsTheActionOfItsRequestOnce) {
  set("ads.auto_close", false);  // the viewer closes each ad with the close control
  start();
  std::vector<std::string> ran;
  for (const char* name : {"first", "second", "third"}) {
    ASSERT_TRUE(run_until([&] { return main_adapter().MY_IsRewardedReady(); }));
    main_adapter().MY_ShowRewarded([&ran, name] { ran.push_back(name); });
    main_adapter().MY_ShowRewarded([&ran] { ran.push_back("while not ready"); });
    ASSERT_TRUE(run_until([&] { return !ran.empty() && ran.back() == name; }));
    run_for(3.0);
    ASSERT_TRUE(networks->close_overlay());
    run_for(0.2);
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));

  // Closed halfway: no reward, and the next video loads all the same.
  ASSERT_TRUE(run_until([&] { return main_adapter().MY_IsRewardedReady(); }));
  main_adapter().MY_ShowRewarded([&ran] { ran.push_back("closed early"); });
  ASSERT_TRUE(wait_for_overlay());
  run_for(5.0);
  ASSERT_TRUE(networks->close_overlay());
  ASSERT_TRUE(run_until([&] { return main_adapter().MY_IsRewardedReady(); }));
  EXPECT_EQ(ran.size(), 3u);
}

// A rewarded video that fails to show grants nothing and is not replaced: the main network then
// offers no rewarded video for the rest of the run, and the controller uses the others.
// A video that failed to show is used up; the main network loads a fresh one, as the other two
// networks do, instead of offering none for the rest of the run.
TEST_F(MainAdapter, AFailedRewardedShowLoadsAFreshVideo) {
  set("ads.main.rewarded.outcome", "failed_to_show");
  start();
  ASSERT_TRUE(run_until([&] { return every_rewarded_loaded(); }));
  int rewards = 0;
  controller().MY_ShowRewarded([&] { ++rewards; });
  run_for(30.0);
  EXPECT_EQ(rewards, 0);
  EXPECT_FALSE(overlay());
  EXPECT_TRUE(paused_for_ad()) << "the player continues by the panel";
  EXPECT_EQ(sim().main().load_calls(AdFormat::Rewarded), 2);
  EXPECT_TRUE(main_adapter().MY_IsRewardedReady());
  call("UA_Continue");

  controller().MY_ShowRewarded({});  // off-turn: the mediation network
  const auto second = wait_for_overlay();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->network, NetworkKind::Mediation);
  ASSERT_TRUE(run_until([&] { return !overlay(); }));
  call("UA_Continue");
  controller().MY_ShowRewarded({});  // the main turn again: its fresh video is asked for
  ASSERT_TRUE(run_until([&] { return sim().main().load_calls(AdFormat::Rewarded) == 3; }));
}

}  // namespace
}  // namespace ny::testing
