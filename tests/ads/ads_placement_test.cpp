#include "ads/ads_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads_fixture.h"

namespace ny::testing {
namespace {

class PlacementAdapter : public AdsRun {
 protected:
  int rewarded_loads() { return sim().placement().load_calls("Rewarded_Android"); }
  int interstitial_loads() { return sim().placement().load_calls("Interstitial_Android"); }
  std::vector<std::string> infos() { return log.lines(LogLevel::Info); }
  bool logged(LogLevel level, const std::string& line) {
    for (const auto& l : log.lines(level))
      if (l == line) return true;
    return false;
  }
};

TEST_F(PlacementAdapter, InitialisesWithTheAndroidGameIdAndLoadsBothPlacements) {
  start();
  EXPECT_EQ(placement_adapter().interstitial_placement(), "Interstitial_Android");
  EXPECT_EQ(placement_adapter().rewarded_placement(), "Rewarded_Android");
  EXPECT_FALSE(placement_adapter().IsReadyRewarded());
  ASSERT_TRUE(run_until([&] {
    return placement_adapter().IsReadyRewarded() && placement_adapter().IsReadyInterstitial();
  }));
  EXPECT_EQ(sim().placement().game_id(), "5550001");
  EXPECT_TRUE(logged(LogLevel::Info, "Placement ads initialization complete."));
  EXPECT_TRUE(logged(LogLevel::Info, "Ad Unit Interstitial_Android ready"));
  EXPECT_TRUE(logged(LogLevel::Info, "Interstitial ad is ready"));
  EXPECT_TRUE(logged(LogLevel::Info, "Ad Unit Rewarded_Android ready"));
  EXPECT_TRUE(logged(LogLevel::Info, "Rewarded video is ready"));
}

// A failed initialisation is logged with its code's name and tried again at once.
TEST_F(PlacementAdapter, FailedInitialisationIsLoggedAndRetried) {
  set("ads.placement.init.fail_first", 1);
  start();
  ASSERT_TRUE(run_until([&] { return placement_adapter().IsReadyRewarded(); }));
  EXPECT_TRUE(logged(LogLevel::Info,
                     "Placement ads initialization failed: INTERNAL - Initialisation failed"));
  EXPECT_EQ(sim().placement().initialize_calls(), 2);
}

// A load that fails names the placement, the error code's name and the message, and asks again
// at once.
TEST_F(PlacementAdapter, FailedLoadIsLoggedAndAskedAgainAtOnce) {
  set("ads.placement.interstitial.fill", "never");
  set("ads.placement.interstitial.load_error",
      {{"code", "NO_FILL"}, {"message", "Nothing to show"}});
  start();
  ASSERT_TRUE(run_until([&] { return interstitial_loads() >= 2; }));
  EXPECT_TRUE(logged(LogLevel::Info,
                     "Error loading Ad Unit: Interstitial_Android - NO_FILL - Nothing to show"));
  EXPECT_FALSE(placement_adapter().IsReadyInterstitial());
}

// The waits between later attempts are real time: an ad's pause, which holds the game's time at
// 0, does not hold the next attempt back.
TEST_F(PlacementAdapter, RetriesComeWhileAnAdsPauseHoldsTheGame) {
  set("ads.placement.interstitial.fill", "never");
  start();
  ASSERT_TRUE(run_until([&] { return interstitial_loads() >= 2; }));
  controller().MY_GamePause(true);
  const int before = interstitial_loads();
  run_for(5.0);  // longer than the first wait of 2 s
  EXPECT_GT(interstitial_loads(), before);
  EXPECT_EQ(world->time_scale(), 0.f);
}

// How a rewarded show ends decides the reward and the line logged; the placement is loaded again
// whatever the end, and is not ready until its next load report.
struct EndCase {
  const char* name;
  const char* outcome;
  LogLevel level;
  const char* line;
  int rewards;
};

class RewardedEnd : public PlacementAdapter, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RewardedEnd, DecidesTheRewardAndTheLine) {
  set("ads.placement.rewarded.outcome", GetParam().outcome);
  start();
  ASSERT_TRUE(run_until([&] { return placement_adapter().IsReadyRewarded(); }));
  const int loads = rewarded_loads();
  int rewards = 0;
  placement_adapter().MY_RewardedShow([&] { ++rewards; });
  EXPECT_TRUE(placement_adapter().IsReadyRewarded()) << "a show does not clear the flag";
  ASSERT_TRUE(run_until([&] { return rewarded_loads() > loads; }, 30.0));
  EXPECT_FALSE(placement_adapter().IsReadyRewarded());
  EXPECT_EQ(rewards, GetParam().rewards);
  if (GetParam().line)
    EXPECT_TRUE(logged(GetParam().level, GetParam().line));
  else
    EXPECT_EQ(log.count(LogLevel::Warning, "The ad"), 0);
  ASSERT_TRUE(run_until([&] { return placement_adapter().IsReadyRewarded(); }));
  run_for(20.0);
  EXPECT_EQ(rewards, GetParam().rewards) << "one action per completion";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RewardedEnd,
    ::testing::Values(EndCase{"Completed", "completed", LogLevel::Info, nullptr, 1},
                      EndCase{"Skipped", "skipped", LogLevel::Warning, "The ad was skipped.", 0},
                      EndCase{"EndedWithoutResult", "closed_without_reward", LogLevel::Warning,
                              "The ad did not finish due to an error.", 0},
                      EndCase{"FailedToShow", "failed_to_show", LogLevel::Info,
                              "Error showing Ad Unit Rewarded_Android: PLAYER_ERROR - The video "
                              "player failed",
                              0}),
    [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.name); });

// While a show runs the placement still reads ready, so a second request shows again; the
// network refuses it, the refusal is logged, and the first show still rewards once.
TEST_F(PlacementAdapter, SecondRequestDuringAShowIsRefusedByTheNetwork) {
  start();
  ASSERT_TRUE(run_until([&] { return placement_adapter().IsReadyRewarded(); }));
  int first = 0;
  int second = 0;
  placement_adapter().MY_RewardedShow([&] { ++first; });
  ASSERT_TRUE(wait_for_overlay());
  EXPECT_TRUE(placement_adapter().MY_IsRewardedReady());
  placement_adapter().MY_RewardedShow([&] { ++second; });
  run_for(1.0);
  EXPECT_TRUE(logged(LogLevel::Info,
                     "Error showing Ad Unit Rewarded_Android: ALREADY_SHOWING - Another ad is on "
                     "screen"));
  ASSERT_TRUE(run_until([&] { return first + second > 0; }));
  run_for(20.0);
  // The kept action is the second request's: it is the one that runs for the completion.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

// An interstitial's end resets and reloads its placement whatever the completion state.
TEST_F(PlacementAdapter, InterstitialIsReloadedWhateverItsEnd) {
  set("ads.placement.interstitial.outcome", "skipped");
  start();
  ASSERT_TRUE(run_until([&] { return placement_adapter().IsReadyInterstitial(); }));
  const int loads = interstitial_loads();
  placement_adapter().MY_ShowInterstitial();
  ASSERT_TRUE(run_until([&] { return interstitial_loads() > loads; }));
  EXPECT_FALSE(placement_adapter().IsReadyInterstitial());
  ASSERT_TRUE(run_until([&] { return placement_adapter().IsReadyInterstitial(); }));
  EXPECT_EQ(log.count(LogLevel::Warning, "The ad"), 0) << "those lines are the rewarded one's";
}

}  // namespace
}  // namespace ny::testing
