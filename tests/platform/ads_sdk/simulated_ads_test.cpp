/*
 * Puts the three simulated networks behind one SimulatedAds object and checks what shows once they
 * are joined: which overlay is on top, which banners are listed, how settings reach a network, and
 * how the driven clock and the load counters behave. Handlers add strings to a Recorder, and on
 * the wall clock a test waits for a string before it looks at state, because events come later
 * than the calls that cause them. The start helpers bring up mediation and placement first; the
 * main network is used without such a step. Handlers hold the Recorder by reference, so it is
 * declared before the ads object and outlives it.
 */
#include "platform/ads_sdk/simulated_ads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads_test_support.h"
#include "platform/level/ads_settings_reader.h"

namespace ny::ads_sdk {
namespace {

using testing::fast_settings;
using testing::Recorder;

const std::string kKey(86, 'K');

// The handler goes in before initialize(), so the ready event has a listener whenever it comes. A
// failed ASSERT_TRUE leaves only this helper: the failure is recorded, but the calling test runs
// on.
void start_mediation(SimulatedAds& ads, Recorder& r) {
  ads.mediation().set_sdk_events({.on_initialized = [&r] { r.add("mediation ready"); }});
  ads.mediation().set_sdk_key(kKey);
  ads.mediation().initialize();
  ASSERT_TRUE(r.wait_for("mediation ready"));
}

// The completion handler travels with the call itself, so there is no order of setters to keep
// here.
void start_placement(SimulatedAds& ads, Recorder& r) {
  ads.placement().initialize("1", false, {.on_complete = [&r] { r.add("placement ready"); }});
  ASSERT_TRUE(r.wait_for("placement ready"));
}

// Which of `loads` loads of one format got an ad, in order, for a seed.
std::vector<bool> fills(NetworkKind network, std::uint64_t seed) {
  AdsSettings s = fast_settings();
  // All three networks get the same seed and fill, though only `network` is loaded from; two runs
  // can then differ only by the function's arguments.
  s.simulation.seed = seed;
  // At 0.5 both answers are likely. A probability of 0 or 1 would give the same list for every
  // seed, and comparing seeds would show nothing.
  const FillSetting half{FillMode::Probability, 0.5};
  s.main.interstitial.fill = half;
  s.mediation.interstitial.fill = half;
  s.placement.interstitial.fill = half;
  // Ready events get a recorder of their own: each entry of `r` becomes one element of the result,
  // so it may hold only yes and no.
  Recorder ready;
  Recorder r;
  SimulatedAds ads(s);
  if (network == NetworkKind::Mediation) start_mediation(ads, ready);
  if (network == NetworkKind::Placement) start_placement(ads, ready);
  // Mediation's handlers belong to the network rather than to an ad object, so one call before the
  // loop serves all its loads.
  ads.mediation().set_interstitial_events(
      {.on_loaded = [&r](const std::string&) { r.add("yes"); },
       .on_load_failed = [&r](const std::string&, const AdError&) { r.add("no"); }});
  const int loads = 40;
  // Keeps the main network's ad objects alive past their turn of the loop, since their answers
  // come later.
  std::vector<std::shared_ptr<InterstitialAd>> keep;
  for (int i = 0; i < loads; ++i) {
    switch (network) {
      case NetworkKind::Main: {
        auto ad = ads.main().create_interstitial("u");
        ad->set_events({.on_loaded = [&r] { r.add("yes"); },
                        .on_failed_to_load = [&r](const AdError&) { r.add("no"); }});
        ad->load(AdRequest{});
        keep.push_back(ad);
        break;
      }
      case NetworkKind::Mediation: {
        std::string unit = "u";  // one unit per load: a ready unit would ignore the next load
        unit += std::to_string(i);
        ads.mediation().load_interstitial(unit);
        break;
      }
      case NetworkKind::Placement:
        ads.placement().load("Interstitial_Android",
                             {.on_loaded = [&r](const std::string&) { r.add("yes"); },
                              .on_failed = [&r](const std::string&, PlacementError,
                                                const std::string&) { r.add("no"); }});
        break;
    }
  }
  // Nothing is asserted here. If answers are missing the list comes back shorter than 40, and the
  // test's size check on its first list catches that.
  r.wait_for_total(loads);
  std::vector<bool> out;
  for (const auto& e : r.events()) out.push_back(e == "yes");
  return out;
}

class ProbabilityFill : public ::testing::TestWithParam<NetworkKind> {};

// Two runs with seed 7 must agree load for load, and a run with seed 8 must not. The count must
// lie between 6 and 34 of 40, a wide band around the expected 20: it rules out a network that
// ignores the setting and fills all or none, without tying the test to exact draws.
TEST_P(ProbabilityFill, RepeatsForASeedAndDiffersForAnother) {
  const auto a = fills(GetParam(), 7);
  ASSERT_EQ(a.size(), 40u);
  EXPECT_EQ(fills(GetParam(), 7), a);
  EXPECT_NE(fills(GetParam(), 8), a);
  const auto filled = std::count(a.begin(), a.end(), true);
  EXPECT_GT(filled, 5);
  EXPECT_LT(filled, 35);
}

INSTANTIATE_TEST_SUITE_P(Networks, ProbabilityFill,
                         ::testing::Values(NetworkKind::Main, NetworkKind::Mediation,
                                           NetworkKind::Placement));

// Opens a main interstitial, then a mediation video over it, and closes them from the top down.
// With a show_duration of an hour neither ends by itself, so each close has to come from
// click_close().
TEST(SimulatedAds, TheNewestOverlayIsOnTopAndClosesFirst) {
  AdsSettings s = AdsSettings::defaults();
  s.mediation.init.delay = 0.0;
  for (FormatSettings* f : {&s.main.interstitial, &s.mediation.rewarded}) {
    f->load_delay = 0.0;
    f->show_duration = 3600.0;
  }
  Recorder r;
  SimulatedAds ads(s);
  start_mediation(ads, r);
  EXPECT_FALSE(ads.current_overlay().has_value());
  EXPECT_FALSE(ads.click_close());

  auto inter = ads.main().create_interstitial("main-inter");
  inter->set_events({.on_loaded = [&r] { r.add("main loaded"); },
                     .on_opened = [&r] { r.add("main opened"); },
                     .on_closed = [&r] { r.add("main closed"); }});
  inter->load(AdRequest{});
  MediationRewardedEvents med;
  med.on_loaded = [&r](const std::string&) { r.add("med loaded"); };
  med.on_displayed = [&r](const std::string&) { r.add("med displayed"); };
  med.on_reward_received = [&r](const std::string&, const AdReward&) { r.add("med reward"); };
  med.on_hidden = [&r](const std::string&) { r.add("med hidden"); };
  ads.mediation().set_rewarded_events(med);
  ads.mediation().load_rewarded("med-video");
  ASSERT_TRUE(r.wait_for("main loaded"));
  ASSERT_TRUE(r.wait_for("med loaded"));

  // Waiting for the first ad to open before showing the second settles which one is the newest.
  inter->show();
  ASSERT_TRUE(r.wait_for("main opened"));
  ads.mediation().show_rewarded("med-video");
  ASSERT_TRUE(r.wait_for("med displayed"));

  auto top = ads.current_overlay();
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->network, NetworkKind::Mediation);
  EXPECT_EQ(top->unit, "med-video");
  EXPECT_TRUE(ads.click_close());
  ASSERT_TRUE(r.wait_for("med hidden"));
  // The video was closed long before its hour was up, so hiding it must not bring a reward.
  EXPECT_EQ(r.count("med reward"), 0);

  // The interstitial was covered, not closed: it is on top again once the video has gone.
  top = ads.current_overlay();
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->network, NetworkKind::Main);
  EXPECT_EQ(top->format, AdFormat::Interstitial);
  EXPECT_FALSE(top->rewarded);
  EXPECT_TRUE(ads.click_close());
  ASSERT_TRUE(r.wait_for("main closed"));
  EXPECT_FALSE(ads.current_overlay().has_value());
}

TEST(SimulatedAds, ListsTheVisibleBannersOfBothBannerNetworks) {
  AdsSettings s = fast_settings();
  Recorder r;
  SimulatedAds ads(s);
  start_mediation(ads, r);
  auto main_banner = ads.main().create_banner("mb", BannerSize::standard(), main_position::top);
  main_banner->set_events({.on_loaded = [&r] { r.add("main banner"); }});
  main_banner->load(AdRequest{});
  main_banner->show();
  // The mediation banner is only created and shown; unlike the main one it gets no load call.
  ads.mediation().create_banner("xb", mediation_position::bottom_centre);
  ads.mediation().show_banner("xb");
  ASSERT_TRUE(r.wait_for("main banner"));
  // The mediation banner raises nothing; a rewarded load posted after it is due later.
  ads.mediation().set_rewarded_events({.on_loaded = [&r](const std::string&) { r.add("marker"); }});
  ads.mediation().load_rewarded("marker");
  ASSERT_TRUE(r.wait_for("marker"));
  const auto banners = ads.visible_banners();
  ASSERT_EQ(banners.size(), 2u);
  // Each network has its own position constants, but the list gives both banners a BannerAnchor,
  // so a caller needs no network's codes to place them.
  EXPECT_EQ(banners[0].network, NetworkKind::Main);
  EXPECT_EQ(banners[0].anchor, BannerAnchor::TopCentre);
  EXPECT_EQ(banners[1].network, NetworkKind::Mediation);
  EXPECT_EQ(banners[1].anchor, BannerAnchor::BottomCentre);
}

TEST(SimulatedAds, BuiltFromTheSettingsFileAndReconfiguredLater) {
  const auto parsed = parse_ads_settings(nlohmann::json::parse(R"({
    "time_scale": 0.001,
    "main": {"rewarded": {"fill": "never", "load_error": {"code": 2, "message": "offline"}}}
  })"));
  ASSERT_TRUE(parsed.ok());
  Recorder r;
  SimulatedAds ads(parsed.settings);
  // This pointer is used on both sides of configure(), so the new settings must take effect in the
  // same network object, not in a replacement.
  MainNetwork* main = ads.networks().main;
  ASSERT_EQ(main, &ads.main());
  EXPECT_EQ(ads.networks().placement, &ads.placement());

  auto first = main->create_rewarded("u");
  first->set_events({.on_loaded = [&r] { r.add("loaded"); },
                     .on_failed_to_load = [&r](const AdError& e) { r.add(e.message); }});
  first->load(AdRequest{});
  ASSERT_TRUE(r.wait_for("offline"));

  // Starts from the parsed settings so that only the rewarded fill changes; the time scale of
  // 0.001 stays.
  AdsSettings always = parsed.settings;
  always.main.rewarded.fill = {FillMode::Always, 1.0};
  ads.configure(always);
  auto second = main->create_rewarded("u");
  second->set_events({.on_loaded = [&r] { r.add("loaded"); },
                      .on_failed_to_load = [&r](const AdError& e) { r.add(e.message); }});
  second->load(AdRequest{});
  EXPECT_TRUE(r.wait_for("loaded"));
}

// On the driven clock an ad lasts its configured time of advance() calls, however quickly they
// come, and every event due is raised before advance() returns.
TEST(SimulatedAds, DrivenClockPlaysAnAdForItsConfiguredDuration) {
  AdsSettings s = AdsSettings::defaults();
  s.simulation.driven_clock = true;
  Recorder r;
  SimulatedAds ads(s);
  auto video = ads.main().create_rewarded("u");
  video->set_events({.on_loaded = [&r] { r.add("loaded"); },
                     .on_opened = [&r] { r.add("opened"); },
                     .on_reward_earned = [&r](const AdReward&) { r.add("reward"); },
                     .on_closed = [&r] { r.add("closed"); }});
  video->load(AdRequest{});
  ads.advance(0.4);
  EXPECT_EQ(r.count("loaded"), 0);
  ads.advance(0.1);  // the 0.5 s load delay
  EXPECT_EQ(r.events(), (std::vector<std::string>{"loaded"}));
  video->show();
  // A step of zero moves no time but still runs what is due now, which lets the opened event out.
  ads.advance(0.0);
  EXPECT_EQ(r.count("opened"), 1);
  // 14 * 60 steps of 1/60 s make 14 s. The ad should then have 1 s left of 15, and the tolerance
  // takes up the rounding of 840 small additions.
  for (int frame = 0; frame < 14 * 60; ++frame) ads.advance(1.0 / 60.0);
  EXPECT_EQ(r.count("reward"), 0);
  ASSERT_TRUE(ads.current_overlay().has_value());
  EXPECT_NEAR(ads.current_overlay()->seconds_left, 1.0, 1e-6);
  // 61 steps rather than 60: the rounded sum of 60 might stop just short of the end, and one more
  // frame passes it.
  for (int frame = 0; frame < 61; ++frame) ads.advance(1.0 / 60.0);
  EXPECT_EQ(r.events(), (std::vector<std::string>{"loaded", "opened", "reward", "closed"}));
  EXPECT_FALSE(ads.current_overlay().has_value());
}

// Each network counts the loads asked of it, those it refuses included.
TEST(SimulatedAds, CountsTheLoadsAskedFor) {
  AdsSettings s = AdsSettings::defaults();
  s.simulation.driven_clock = true;
  SimulatedAds ads(s);
  auto a = ads.main().create_interstitial("u");
  a->load(AdRequest{});
  a->load(AdRequest{});  // refused: an object loads once
  ads.main().create_rewarded("")->load(AdRequest{});
  ads.main().create_banner("b", BannerSize::standard(), main_position::top)->load(AdRequest{});
  ads.main().load_app_open("", ScreenOrientation::Portrait, AdRequest{}, {});
  // The counts are read before the only advance(), so a load has to be counted when it is asked
  // for, not when it is answered.
  EXPECT_EQ(ads.main().load_calls(AdFormat::Interstitial), 2);
  EXPECT_EQ(ads.main().load_calls(AdFormat::Rewarded), 1);
  EXPECT_EQ(ads.main().load_calls(AdFormat::Banner), 1);
  EXPECT_EQ(ads.main().load_calls(AdFormat::AppOpen), 1);

  ads.mediation().load_rewarded("r");  // before initialisation: refused, still counted
  EXPECT_EQ(ads.mediation().load_calls(AdFormat::Rewarded), 1);
  EXPECT_EQ(ads.mediation().load_calls(AdFormat::Interstitial), 0);
  // Placement counts by name, not by format: "Nope" gets a count of its own, and a name not asked
  // for reads 0.
  ads.placement().load("Rewarded_Android", {});
  ads.placement().load("Nope", {});
  EXPECT_EQ(ads.placement().load_calls("Rewarded_Android"), 1);
  EXPECT_EQ(ads.placement().load_calls("Nope"), 1);
  EXPECT_EQ(ads.placement().load_calls("Interstitial_Android"), 0);
  // Runs what the loads left pending. No handlers were given, so an answer must cope with having
  // nobody to call.
  ads.advance(1.0);
}

}  // namespace
}  // namespace ny::ads_sdk
