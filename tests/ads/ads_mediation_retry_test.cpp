// When the adapters ask again after failures: the mediation network's doubling waits, the waits
// of the main and placement networks, their reset on success, and game time standing still while
// the game is paused for an ad.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads_fixture.h"
#include "platform/level/ads_settings_reader.h"

namespace ny::testing {
namespace {

using ads_sdk::AdFormat;

// Loads and initialisations report at once (see Retry::SetUp), so the gaps between attempts are
// the waits alone, plus the frame or two an event takes to reach the main thread.
constexpr double kSlack = 0.15;  // a few frames of 1/30 s

void expect_gaps(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_GE(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_GE(got[i], want[i] - 1e-6) << "gap " << i + 1;
    EXPECT_LT(got[i], want[i] + kSlack) << "gap " << i + 1;
  }
}

class Retry : public AdsRun {
 protected:
  void SetUp() override {
    AdsRun::SetUp();
    for (const char* path :
         {"ads.main.banner", "ads.main.interstitial", "ads.main.rewarded", "ads.main.app_open",
          "ads.mediation.banner", "ads.mediation.interstitial", "ads.mediation.rewarded",
          "ads.placement.interstitial", "ads.placement.rewarded"})
      set(std::string(path) + ".load_delay", 0.0);
    set("ads.mediation.init.delay", 0.0);
    set("ads.placement.init.delay", 0.0);
  }
};

// Ten failed rewarded loads in a row wait 2, 4, 8, 16, 32, 64, 64, 64, 64, 64 s of game time.
TEST_F(Retry, MediationWaitsDoubleUpTo64Seconds) {
  set("ads.mediation.rewarded.fill", "never");
  start();
  const auto loads =
      times_it_rises([&] { return sim().mediation().load_calls(AdFormat::Rewarded); }, 400.0);
  expect_gaps(gaps(loads), {2, 4, 8, 16, 32, 64, 64, 64, 64, 64});
  EXPECT_GE(mediation_adapter().rewarded_failures(), 10);
  EXPECT_EQ(mediation_adapter().interstitial_failures(), 0) << "the two kinds count apart";
  EXPECT_EQ(log.count(LogLevel::Info, "mediation"), 0) << "load failures are not logged";
}

// A success between failures starts the waits again at 2 s.
TEST_F(Retry, MediationSuccessResetsTheWait) {
  set("ads.mediation.interstitial.fill", "never");
  start();
  const auto first =
      times_it_rises([&] { return sim().mediation().load_calls(AdFormat::Interstitial); }, 15.0);
  expect_gaps(gaps(first), {2, 4, 8});

  ads_sdk::AdsSettings now = ads_sdk::parse_ads_settings(settings["ads"]).settings;
  now.mediation.interstitial.fill = {ads_sdk::FillMode::Always, 1.0};
  sim().configure(now);
  ASSERT_TRUE(run_until([&] { return mediation_adapter().MY_IsInterstitialReady(); }, 20.0));
  ASSERT_TRUE(run_until([&] { return mediation_adapter().interstitial_failures() == 0; }, 0.2));

  now.mediation.interstitial.fill = {ads_sdk::FillMode::Never, 0.0};
  sim().configure(now);
  mediation_adapter().MY_ShowInterstitial();  // hidden at the end: loaded again at once, fails
  const auto second = times_it_rises(
      [&] { return sim().mediation().load_calls(AdFormat::Interstitial); }, 15.0, false);
  ASSERT_GE(second.size(), 2u);
  expect_gaps(gaps(second), {2});
}

// The waits count game time: while the game is paused for an ad no retry is made.
TEST_F(Retry, NoMediationRetryWhileThePauseLasts) {
  set("ads.mediation.rewarded.fill", "never");
  start();
  run_for(1.0);
  controller().MY_VideoIsNotLoaded();
  const int before = sim().mediation().load_calls(AdFormat::Rewarded);
  run_for(200.0);
  EXPECT_EQ(sim().mediation().load_calls(AdFormat::Rewarded), before);
  call("UA_ClosePanelAdsNotLoaded");
  run_for(3.0);
  EXPECT_GT(sim().mediation().load_calls(AdFormat::Rewarded), before);
}

// The main and placement networks ask again at once after a first failure, then wait 2, 4 ...
// 64 s, so a device without a connection does not ask every frame.
struct BackoffCase {
  const char* name;
  std::vector<std::pair<const char*, nlohmann::json>> settings;
  std::function<int(ads_sdk::SimulatedAds&)> attempts;
};

class Backoff : public Retry, public ::testing::WithParamInterface<BackoffCase> {};

TEST_P(Backoff, RetriesAtOnceThenWaitsDoublingTo64Seconds) {
  for (const auto& [path, value] : GetParam().settings) set(path, value);
  start();
  const auto attempts = times_it_rises([&] { return GetParam().attempts(sim()); }, 250.0);
  const auto g = gaps(attempts);
  ASSERT_GE(g.size(), 8u);
  EXPECT_LT(g[0], kSlack) << "the first failure is retried at once";
  expect_gaps(std::vector<double>(g.begin() + 1, g.end()), {2, 4, 8, 16, 32, 64, 64});
}

INSTANTIATE_TEST_SUITE_P(
    Networks, Backoff,
    ::testing::Values(
        BackoffCase{
            "MainRewarded",
            {{"ads.main.rewarded.fill", "never"}},
            [](ads_sdk::SimulatedAds& s) { return s.main().load_calls(AdFormat::Rewarded); }},
        BackoffCase{
            "MainInterstitial",
            {{"ads.main.interstitial.fill", "never"}},
            [](ads_sdk::SimulatedAds& s) { return s.main().load_calls(AdFormat::Interstitial); }},
        BackoffCase{"MainBanner",
                    {{"ads.main.banner.fill", "never"}},
                    [](ads_sdk::SimulatedAds& s) { return s.main().load_calls(AdFormat::Banner); }},
        BackoffCase{
            "PlacementRewarded",
            {{"ads.placement.rewarded.fill", "never"}},
            [](ads_sdk::SimulatedAds& s) { return s.placement().load_calls("Rewarded_Android"); }},
        BackoffCase{"PlacementInterstitial",
                    {{"ads.placement.interstitial.fill", "never"}},
                    [](ads_sdk::SimulatedAds& s) {
                      return s.placement().load_calls("Interstitial_Android");
                    }},
        BackoffCase{"PlacementInitialisation",
                    {{"ads.placement.init.fail_first", 100000}},
                    [](ads_sdk::SimulatedAds& s) { return s.placement().initialize_calls(); }}),
    [](const ::testing::TestParamInfo<BackoffCase>& p) { return std::string(p.param.name); });

// A load that succeeds after failures starts the count again: the next failure is retried at
// once.
TEST_F(Retry, MainSuccessStartsTheCountAgain) {
  set("ads.main.rewarded.fill", "never");
  start();
  run_for(7.5);  // attempts at about 0, 0, 2, 6
  EXPECT_EQ(sim().main().load_calls(AdFormat::Rewarded), 4);
  ads_sdk::AdsSettings now = ads_sdk::parse_ads_settings(settings["ads"]).settings;
  now.main.rewarded.fill = {ads_sdk::FillMode::Always, 1.0};
  sim().configure(now);
  ASSERT_TRUE(run_until([&] { return main_adapter().MY_IsRewardedReady(); }, 20.0));

  now.main.rewarded.fill = {ads_sdk::FillMode::Never, 0.0};
  sim().configure(now);
  main_adapter().MY_ShowRewarded({});
  const auto attempts =
      times_it_rises([&] { return sim().main().load_calls(AdFormat::Rewarded); }, 25.0, false);
  ASSERT_GE(attempts.size(), 3u);
  const auto g = gaps(attempts);
  EXPECT_LT(g[0], kSlack) << "after the close: failed, then at once";
  expect_gaps(std::vector<double>(g.begin() + 1, g.end()), {2});
}

}  // namespace
}  // namespace ny::testing
