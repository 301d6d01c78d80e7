/*
 * Checks a simulated mediation network by the events it raises and by what its readiness, overlay
 * and banner calls answer. Callbacks turn an event into a line of text in a Recorder, and a test
 * waits for the line it needs before it compares lists or counts, because events arrive on the
 * network's own thread. Callbacks go in before the calls that raise them, and the key goes in
 * before initialize(). Tests on the fixture start from a finished initialisation, while the plain
 * ones build their own network to look at the time before or during it.
 */
#include "platform/ads_sdk/simulated_mediation_network.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ads_test_support.h"
#include "platform/core/log.h"

namespace ny::ads_sdk {
namespace mediation_network_test {

using testing::fast_settings;
using testing::Recorder;
using Events = std::vector<std::string>;

// 86 characters: 26 lower case, 26 upper case, 10 digits, "_" and "-", then 22 more letters. The
// malformed-key test derives its bad keys from this one, so a change of length or alphabet here
// changes what those cases prove.
const std::string kKey =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-abcdefghijklmnopqrstuv";

std::string text(const AdError& e) { return std::to_string(e.code) + ":" + e.message; }

// The callbacks hold the recorder by reference, so it must outlive the network they are given to.
template <class E>
E recording(Recorder& r) {
  E e;
  e.on_loaded = [&r](const std::string& u) { r.add("loaded " + u); };
  e.on_load_failed = [&r](const std::string& u, const AdError& err) {
    r.add("load_failed " + u + " " + text(err));
  };
  e.on_displayed = [&r](const std::string& u) { r.add("displayed " + u); };
  e.on_display_failed = [&r](const std::string& u, const AdError& err) {
    r.add("display_failed " + u + " " + text(err));
  };
  e.on_clicked = [&r](const std::string& u) { r.add("clicked " + u); };
  e.on_paid = [&r](const std::string& u, const AdValue& v) {
    r.add("paid " + u + " " + v.currency_code + ":" + std::to_string(v.value));
  };
  // Decided at compile time: an event struct without on_reward_received drops the assignment, so
  // one template serves both the interstitial and the rewarded events.
  if constexpr (requires { e.on_reward_received; })
    e.on_reward_received = [&r](const std::string& u, const AdReward& w) {
      r.add("reward " + u + " " + w.type);
    };
  e.on_hidden = [&r](const std::string& u) { r.add("hidden " + u); };
  return e;
}

// A network that has been given the key and reported its initialisation.
class MediationTest : public ::testing::Test {
 protected:
  // A failed ASSERT_TRUE leaves this function, not the test that called it.
  void start(const AdsSettings& s) {
    net_ = std::make_unique<SimulatedMediationNetwork>(s.mediation, s.simulation);
    net_->set_sdk_events({[this] { r_.add("initialized"); }});
    net_->set_interstitial_events(recording<MediationInterstitialEvents>(r_));
    net_->set_rewarded_events(recording<MediationRewardedEvents>(r_));
    net_->set_sdk_key(kKey);
    net_->initialize();
    ASSERT_TRUE(r_.wait_for("initialized"));
    EXPECT_TRUE(net_->is_initialized());
    // The show test compares the whole event list, so "initialized" must not be left in it.
    r_.clear();
  }

  // Declared before net_ so that it is destroyed after it; the network's callbacks write here.
  Recorder r_;
  std::unique_ptr<SimulatedMediationNetwork> net_;
};

// `expected` leaves out the leading "loaded u1", which the test adds. It must not be empty, since
// its last entry is the one waited for.
struct ShowCase {
  AdFormat format;
  ShowOutcome outcome;
  Events expected;
};

class MediationShow : public MediationTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(MediationShow, RaisesTheOutcomesEventsForTheUnitOnTheNetworksThread) {
  const ShowCase& c = GetParam();
  AdsSettings s = fast_settings();
  FormatSettings& f =
      c.format == AdFormat::Rewarded ? s.mediation.rewarded : s.mediation.interstitial;
  f.outcome = c.outcome;
  // Click and paid are set for the failing outcome too, so that row also proves neither is raised
  // when the ad does not appear.
  f.click = true;
  f.paid = AdValue{"USD", 7};
  f.reward.type = "night";
  start(s);
  const bool rewarded = c.format == AdFormat::Rewarded;
  auto load = [&] { rewarded ? net_->load_rewarded("u1") : net_->load_interstitial("u1"); };
  auto ready = [&] {
    return rewarded ? net_->is_rewarded_ready("u1") : net_->is_interstitial_ready("u1");
  };
  EXPECT_FALSE(ready());
  load();
  ASSERT_TRUE(r_.wait_for("loaded u1"));
  EXPECT_TRUE(ready());
  // The same unit name in the other format stays unready: readiness belongs to format and unit
  // together.
  EXPECT_FALSE(rewarded ? net_->is_interstitial_ready("u1") : net_->is_rewarded_ready("u1"));
  rewarded ? net_->show_rewarded("u1") : net_->show_interstitial("u1");
  // The show uses up the ad by the time the call returns, before its events have been waited for,
  // and this holds for FailedToShow as well.
  EXPECT_FALSE(ready());
  ASSERT_TRUE(r_.wait_for(c.expected.back()));
  // For a completed rewarded ad this gives six lines: loaded, displayed, paid, clicked, reward,
  // hidden. Comparing whole lists also fixes their order.
  Events want{"loaded u1"};
  want.insert(want.end(), c.expected.begin(), c.expected.end());
  EXPECT_EQ(r_.events(), want);
  EXPECT_TRUE(r_.all_on(net_->event_thread()));
  EXPECT_NE(net_->event_thread(), std::this_thread::get_id());
  // Once hidden (or failed), the unit loads again.
  load();
  // The first "loaded u1" is still recorded, so a plain wait for that text could be met by the
  // earlier load.
  EXPECT_TRUE(r_.wait_for("loaded u1", 2));
}

const Events kDisplayed{"displayed u1", "paid u1 USD:7", "clicked u1"};

// Takes `head` by value, so the shared kDisplayed list is not changed by the rows that extend it.
Events with(Events head, const Events& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// A reward line appears in just one row, the completed rewarded ad, and comes before "hidden". A
// failed show replaces the whole sequence with a single line.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, MediationShow,
    ::testing::Values(
        ShowCase{AdFormat::Rewarded, ShowOutcome::Completed,
                 with(kDisplayed, {"reward u1 night", "hidden u1"})},
        ShowCase{AdFormat::Rewarded, ShowOutcome::Skipped, with(kDisplayed, {"hidden u1"})},
        ShowCase{AdFormat::Rewarded, ShowOutcome::ClosedWithoutReward,
                 with(kDisplayed, {"hidden u1"})},
        ShowCase{AdFormat::Rewarded,
                 ShowOutcome::FailedToShow,
                 {"display_failed u1 0:The ad could not be shown"}},
        ShowCase{AdFormat::Interstitial, ShowOutcome::Completed, with(kDisplayed, {"hidden u1"})},
        ShowCase{AdFormat::Interstitial, ShowOutcome::Skipped, with(kDisplayed, {"hidden u1"})},
        ShowCase{AdFormat::Interstitial,
                 ShowOutcome::FailedToShow,
                 {"display_failed u1 0:The ad could not be shown"}}));

TEST_F(MediationTest, NeverFillReportsTheUnitAndTheConfiguredError) {
  AdsSettings s = fast_settings();
  s.mediation.interstitial.fill = {FillMode::Never, 0.0};
  s.mediation.interstitial.load_error = {204, "nothing to show"};
  start(s);
  net_->load_interstitial("inter-7");
  ASSERT_TRUE(r_.wait_for("load_failed inter-7 204:nothing to show"));
  EXPECT_FALSE(net_->is_interstitial_ready("inter-7"));
  // Showing a unit that failed to load is answered with an event of its own, code 4, and not with
  // the load error 204.
  net_->show_interstitial("inter-7");
  EXPECT_TRUE(r_.wait_for("display_failed inter-7 4:The ad is not ready"));
}

TEST_F(MediationTest, UnitsAreSeparateAndASecondLoadOfALoadingUnitIsIgnored) {
  AdsSettings s = fast_settings();
  start(s);
  net_->load_rewarded("a");
  net_->load_rewarded("a");
  net_->load_rewarded("b");
  ASSERT_TRUE(r_.wait_for("loaded a"));
  ASSERT_TRUE(r_.wait_for("loaded b"));
  net_->load_rewarded("a");  // ready already
  net_->show_rewarded("b");
  // Waiting through the whole show of "b" gives a wrongly accepted load of "a" time to report
  // before the count: three calls for "a" must leave one "loaded a".
  ASSERT_TRUE(r_.wait_for("hidden b"));
  EXPECT_EQ(r_.count("loaded a"), 1);
  EXPECT_TRUE(net_->is_rewarded_ready("a"));
  EXPECT_FALSE(net_->is_rewarded_ready("b"));
}

TEST_F(MediationTest, ClosingTheRewardedVideoEarlyGrantsNothing) {
  AdsSettings s = AdsSettings::defaults();
  s.mediation.init.delay = 0.0;
  s.mediation.rewarded.load_delay = 0.0;
  // An hour on screen, so the ad cannot run out during the test and only click_close() ends it.
  // The zero delays above keep initialisation and loading from slowing the test.
  s.mediation.rewarded.show_duration = 3600.0;
  start(s);
  net_->load_rewarded("v");
  ASSERT_TRUE(r_.wait_for("loaded v"));
  net_->show_rewarded("v");
  ASSERT_TRUE(r_.wait_for("displayed v"));
  const auto overlay = net_->current_overlay();
  ASSERT_TRUE(overlay.has_value());
  EXPECT_EQ(overlay->network, NetworkKind::Mediation);
  EXPECT_EQ(overlay->format, AdFormat::Rewarded);
  EXPECT_EQ(overlay->unit, "v");
  EXPECT_GT(overlay->seconds_left, 0.0);
  EXPECT_TRUE(net_->click_close());
  ASSERT_TRUE(r_.wait_for("hidden v"));
  // The last word is the reward type, which this test leaves at its default, so this text has to
  // follow that default.
  EXPECT_EQ(r_.count("reward v reward"), 0);
}

TEST(SimulatedMediationNetwork, LoadsBeforeInitialisationFail) {
  AdsSettings s = fast_settings();
  Recorder r;
  SimulatedMediationNetwork net(s.mediation, s.simulation);
  net.set_rewarded_events(recording<MediationRewardedEvents>(r));
  net.load_rewarded("u");
  EXPECT_TRUE(r.wait_for("load_failed u 6:The SDK is not initialised"));
}

TEST(SimulatedMediationNetwork, InitialisationThatNeverCompletes) {
  AdsSettings s = fast_settings();
  s.mediation.init.mode = InitMode::Never;
  // With no delay, a wrongly raised report would be due at once, ahead of the marker.
  s.mediation.init.delay = 0.0;
  Recorder r;
  SimulatedMediationNetwork net(s.mediation, s.simulation);
  net.set_sdk_events({[&r] { r.add("initialized"); }});
  net.set_sdk_key(kKey);
  net.initialize();
  // Anything the network would have raised by now runs before this marker, due later.
  net.set_rewarded_events(recording<MediationRewardedEvents>(r));
  net.load_rewarded("u");
  ASSERT_TRUE(r.wait_for("load_failed u 6:The SDK is not initialised"));
  EXPECT_EQ(r.count("initialized"), 0);
  EXPECT_FALSE(net.is_initialized());
}

TEST(SimulatedMediationNetwork, FirstAttemptsNeverCompleteThenOneDoes) {
  AdsSettings s = fast_settings();
  // The first two calls raise nothing and the third completes. All three are counted by
  // initialize_calls(), the fruitless ones included.
  s.mediation.init.fail_first = 2;
  Recorder r;
  SimulatedMediationNetwork net(s.mediation, s.simulation);
  net.set_sdk_events({[&r] { r.add("initialized"); }});
  net.set_sdk_key(kKey);
  net.initialize();
  net.initialize();
  EXPECT_FALSE(net.is_initialized());
  net.initialize();
  ASSERT_TRUE(r.wait_for("initialized"));
  EXPECT_EQ(r.count("initialized"), 1);
  EXPECT_EQ(net.initialize_calls(), 3);
}

TEST(SimulatedMediationNetwork, MalformedKeyIsReportedWithoutRevealingIt) {
  AdsSettings s = fast_settings();
  s.mediation.init.delay = 0.0;
  // Three ways to be malformed: empty, one character short (85), and the right length (86) with a
  // character outside the alphabet.
  for (const std::string& key : {std::string(), kKey.substr(1), kKey.substr(1) + "!"}) {
    LogCapture log;
    Recorder r;
    SimulatedMediationNetwork net(s.mediation, s.simulation);
    net.set_sdk_events({[&r] { r.add("initialized"); }});
    net.set_sdk_key(key);
    net.initialize();
    // Read without waiting, so the error has to be logged before initialize() returns. The log is
    // new for each key, hence exactly 1.
    EXPECT_EQ(log.count(LogLevel::Error, "SDK key is missing or malformed"), 1);
    if (!key.empty()) {
      // The first 20 characters are enough to notice a key that is logged in part. An empty key
      // has none to look for.
      EXPECT_FALSE(log.contains(key.substr(0, 20)));
    }
    EXPECT_FALSE(net.is_initialized());
  }
  // The well-formed key is never logged either.
  LogCapture log;
  Recorder r;
  SimulatedMediationNetwork net(s.mediation, s.simulation);
  net.set_sdk_events({[&r] { r.add("initialized"); }});
  net.set_sdk_key(kKey);
  net.initialize();
  ASSERT_TRUE(r.wait_for("initialized"));
  EXPECT_FALSE(log.contains(kKey.substr(0, 20)));
}

TEST_F(MediationTest, BannerAtItsPositionIsDrawnOnlyWhileShown) {
  AdsSettings s = fast_settings();
  start(s);
  net_->create_banner("ban", mediation_position::bottom_centre);
  net_->show_banner("ban");
  // The banner's load reports no event; a rewarded load posted after it is due later.
  net_->load_rewarded("marker");
  ASSERT_TRUE(r_.wait_for("loaded marker"));
  auto visible = net_->visible_banners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].network, NetworkKind::Mediation);
  EXPECT_EQ(visible[0].unit, "ban");
  // The banner reports both the position code it was created with and the anchor that code stands
  // for.
  EXPECT_EQ(visible[0].position_code, mediation_position::bottom_centre);
  EXPECT_EQ(visible[0].anchor, BannerAnchor::BottomCentre);
  net_->hide_banner("ban");
  EXPECT_TRUE(net_->visible_banners().empty());
  // Shown again first, so that the next check proves destroying a visible banner removes it
  // without a hide.
  net_->show_banner("ban");
  net_->destroy_banner("ban");
  EXPECT_TRUE(net_->visible_banners().empty());
  net_->show_banner("ban");  // unknown unit: nothing
  EXPECT_TRUE(net_->visible_banners().empty());
}

TEST(SimulatedMediationNetwork, BannerBeforeInitialisationIsRefused) {
  LogCapture log;
  AdsSettings s = fast_settings();
  SimulatedMediationNetwork net(s.mediation, s.simulation);
  net.create_banner("ban", mediation_position::top_centre);
  net.show_banner("ban");
  // Two refused calls, but one warning between them.
  EXPECT_EQ(log.count(LogLevel::Warning, "before the SDK is initialised"), 1);
  EXPECT_TRUE(net.visible_banners().empty());
}

}  // namespace mediation_network_test
}  // namespace ny::ads_sdk
