/*
 * Checks a simulated placement network, where listeners are handed over with each initialize, load
 * or show call. The helpers build listeners that write one line of text per callback into a
 * Recorder, and the tests wait for a line before they compare, since the callbacks run on the
 * network's own thread. The usual path is initialize, load, show, with a fresh load for another
 * show; leaving a step out gives a named error through the listener of the call that was refused.
 * The last test covers the promise made by clear_listeners().
 */
#include "platform/ads_sdk/simulated_placement_network.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads_test_support.h"
#include "platform/core/log.h"

namespace ny::ads_sdk {
namespace placement_network_test {

using testing::fast_settings;
using testing::Recorder;
using Events = std::vector<std::string>;

// Uses the error's name where the other parts are plain text, so a refused load reads "NO_FILL:No
// fill".
std::string text(PlacementError e, const std::string& message) {
  return std::string(placement_error_name(e)) + ":" + message;
}

PlacementInitListener init_listener(Recorder& r) {
  return {[&r] { r.add("init complete"); },
          [&r](PlacementError e, const std::string& m) { r.add("init failed " + text(e, m)); }};
}

PlacementLoadListener load_listener(Recorder& r) {
  return {[&r](const std::string& p) { r.add("loaded " + p); },
          [&r](const std::string& p, PlacementError e, const std::string& m) {
            r.add("load failed " + p + " " + text(e, m));
          }};
}

// The callbacks are matched by position, with the failure first, unlike the two listeners above.
// Start and click take the same arguments, so swapping them would still compile and show up only
// in the expected lists.
PlacementShowListener show_listener(Recorder& r) {
  return {[&r](const std::string& p, PlacementError e, const std::string& m) {
            r.add("show failed " + p + " " + text(e, m));
          },
          [&r](const std::string& p) { r.add("start " + p); },
          [&r](const std::string& p) { r.add("click " + p); },
          [&r](const std::string& p, ShowCompletion c) {
            // The completion state is recorded as its number. In the table below, 1 goes with
            // Completed, 0 with Skipped and 2 with ClosedWithoutReward.
            r.add("complete " + p + " " + std::to_string(static_cast<int>(c)));
          }};
}

class PlacementTest : public ::testing::Test {
 protected:
  void start(const AdsSettings& s) {
    net_ = std::make_unique<SimulatedPlacementNetwork>(s.placement, s.simulation);
    // The listener is passed in the call itself, so it is in place before any report can be made.
    net_->initialize("1234567", false, init_listener(r_));
    ASSERT_TRUE(r_.wait_for("init complete"));
    EXPECT_TRUE(net_->is_initialized());
    EXPECT_EQ(net_->game_id(), "1234567");
    EXPECT_FALSE(net_->test_mode());
    // Drops "init complete", which would otherwise stand at the head of the list that the show
    // test compares in full.
    r_.clear();
  }

  // Must stay above net_: members are destroyed in reverse order, and the listeners refer to this
  // recorder.
  Recorder r_;
  std::unique_ptr<SimulatedPlacementNetwork> net_;
};

// `expected` holds what follows "loaded"; its last entry is waited for, so it cannot be empty.
struct ShowCase {
  const char* placement;
  ShowOutcome outcome;
  Events expected;
};

class PlacementShow : public PlacementTest, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(PlacementShow, ReportsTheCompletionStateOnTheNetworksThread) {
  const ShowCase& c = GetParam();
  AdsSettings s = fast_settings();
  // A case names a placement and not a format, so both formats get the same outcome and the
  // network finds the right one from the placement. The click is set for FailedToShow too, whose
  // row expects none.
  for (FormatSettings* f : {&s.placement.interstitial, &s.placement.rewarded}) {
    f->outcome = c.outcome;
    f->click = true;
  }
  start(s);
  const std::string p = c.placement;
  net_->load(p, load_listener(r_));
  ASSERT_TRUE(r_.wait_for("loaded " + p));
  net_->show(p, show_listener(r_));
  // The last expected line is waited for, so the ones before it must already be recorded when the
  // lists are compared.
  ASSERT_TRUE(r_.wait_for(c.expected.back()));
  Events want{"loaded " + p};
  want.insert(want.end(), c.expected.begin(), c.expected.end());
  EXPECT_EQ(r_.events(), want);
  EXPECT_TRUE(r_.all_on(net_->event_thread()));
  EXPECT_NE(net_->event_thread(), std::this_thread::get_id());
  // A load serves one show.
  net_->show(p, show_listener(r_));
  // This holds for the PLAYER_ERROR row as well: a show that failed has still used up its load.
  EXPECT_TRUE(r_.wait_for("show failed " + p + " NOT_READY:The placement is not loaded"));
}

// The start and click lines are the same in the rows that reach the screen; the final number tells
// the outcomes apart. A failed show gives neither start nor complete.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PlacementShow,
    ::testing::Values(ShowCase{"Rewarded_Android",
                               ShowOutcome::Completed,
                               {"start Rewarded_Android", "click Rewarded_Android",
                                "complete Rewarded_Android 1"}},
                      ShowCase{"Rewarded_Android",
                               ShowOutcome::Skipped,
                               {"start Rewarded_Android", "click Rewarded_Android",
                                "complete Rewarded_Android 0"}},
                      ShowCase{"Rewarded_Android",
                               ShowOutcome::ClosedWithoutReward,
                               {"start Rewarded_Android", "click Rewarded_Android",
                                "complete Rewarded_Android 2"}},
                      ShowCase{
                          "Rewarded_Android",
                          ShowOutcome::FailedToShow,
                          {"show failed Rewarded_Android PLAYER_ERROR:The video player failed"}},
                      ShowCase{"Interstitial_Android",
                               ShowOutcome::Completed,
                               {"start Interstitial_Android", "click Interstitial_Android",
                                "complete Interstitial_Android 1"}},
                      ShowCase{"Interstitial_Android",
                               ShowOutcome::Skipped,
                               {"start Interstitial_Android", "click Interstitial_Android",
                                "complete Interstitial_Android 0"}}));

TEST_F(PlacementTest, NeverFillReportsTheNamedError) {
  AdsSettings s = fast_settings();
  s.placement.interstitial.fill = {FillMode::Never, 0.0};
  start(s);
  net_->load("Interstitial_Android", load_listener(r_));
  EXPECT_TRUE(r_.wait_for("load failed Interstitial_Android NO_FILL:No fill"));
}

TEST_F(PlacementTest, UnknownPlacementIsAnInvalidArgument) {
  AdsSettings s = fast_settings();
  start(s);
  // The swapped letters are intended. The name has to be one the settings do not know, and the
  // message must repeat it as it was given.
  net_->load("Rewarded_Andriod", load_listener(r_));
  EXPECT_TRUE(r_.wait_for(
      "load failed Rewarded_Andriod INVALID_ARGUMENT:Unknown placement 'Rewarded_Andriod'"));
}

TEST_F(PlacementTest, ClosingTheRewardedVideoEarlyIsASkip) {
  AdsSettings s = AdsSettings::defaults();
  s.placement.init.delay = 0.0;
  s.placement.rewarded.load_delay = 0.0;
  // Long enough that the video cannot finish by itself, so the completion at the end can only come
  // from click_close().
  s.placement.rewarded.show_duration = 3600.0;
  // The interstitial is loaded while the rewarded video is on screen, so its load must not take
  // long either.
  s.placement.interstitial.load_delay = 0.0;
  start(s);
  net_->load("Rewarded_Android", load_listener(r_));
  ASSERT_TRUE(r_.wait_for("loaded Rewarded_Android"));
  net_->show("Rewarded_Android", show_listener(r_));
  ASSERT_TRUE(r_.wait_for("start Rewarded_Android"));
  const auto overlay = net_->current_overlay();
  ASSERT_TRUE(overlay.has_value());
  EXPECT_EQ(overlay->network, NetworkKind::Placement);
  EXPECT_EQ(overlay->format, AdFormat::Rewarded);
  EXPECT_EQ(overlay->unit, "Rewarded_Android");
  EXPECT_TRUE(overlay->rewarded);

  // A second ad while one is on screen is refused.
  net_->load("Interstitial_Android", load_listener(r_));
  ASSERT_TRUE(r_.wait_for("loaded Interstitial_Android"));
  net_->show("Interstitial_Android", show_listener(r_));
  ASSERT_TRUE(
      r_.wait_for("show failed Interstitial_Android ALREADY_SHOWING:Another ad is on screen"));

  // The refused interstitial has not replaced the video, so this closes the rewarded one. The 0
  // that follows is the number the table expects for Skipped.
  EXPECT_TRUE(net_->click_close());
  EXPECT_TRUE(r_.wait_for("complete Rewarded_Android 0"));
}

TEST(SimulatedPlacementNetwork, LoadBeforeInitialisationFails) {
  AdsSettings s = fast_settings();
  Recorder r;
  SimulatedPlacementNetwork net(s.placement, s.simulation);
  net.load("Rewarded_Android", load_listener(r));
  EXPECT_TRUE(
      r.wait_for("load failed Rewarded_Android NOT_INITIALIZED:The SDK is not initialised"));
}

TEST(SimulatedPlacementNetwork, FailsTheFirstAttemptsThenCompletes) {
  AdsSettings s = fast_settings();
  s.placement.init.fail_first = 2;
  // The settings store the error code as a plain integer, hence the cast; the listener gets it
  // back as a PlacementError, printed as TIMEOUT.
  s.placement.init.error = {static_cast<int>(PlacementError::Timeout), "slow"};
  Recorder r;
  SimulatedPlacementNetwork net(s.placement, s.simulation);
  // The three calls are made without waiting in between, so the exact list below also proves that
  // reports come in the order of the calls: failed, failed, complete.
  for (int i = 0; i < 3; ++i) net.initialize("77", true, init_listener(r));
  ASSERT_TRUE(r.wait_for("init complete"));
  EXPECT_EQ(r.events(),
            (Events{"init failed TIMEOUT:slow", "init failed TIMEOUT:slow", "init complete"}));
  EXPECT_TRUE(r.all_on(net.event_thread()));
  EXPECT_TRUE(net.is_initialized());
  EXPECT_TRUE(net.test_mode());
  EXPECT_EQ(net.initialize_calls(), 3);
}

TEST(SimulatedPlacementNetwork, InitialisationThatNeverCompletesCallsNothing) {
  AdsSettings s = fast_settings();
  s.placement.init.mode = InitMode::Never;
  Recorder r;
  SimulatedPlacementNetwork net(s.placement, s.simulation);
  net.initialize("77", false, init_listener(r));
  net.load("Rewarded_Android", load_listener(r));  // a marker due after any init report
  ASSERT_TRUE(
      r.wait_for("load failed Rewarded_Android NOT_INITIALIZED:The SDK is not initialised"));
  // The one event is the failed load. An init report of either kind would make it two.
  EXPECT_EQ(r.events().size(), 1u);
  EXPECT_FALSE(net.is_initialized());
}

TEST(SimulatedPlacementNetwork, EmptyGameIdFailsInitialisation) {
  AdsSettings s = fast_settings();
  Recorder r;
  SimulatedPlacementNetwork net(s.placement, s.simulation);
  // Nothing else in the settings asks for a failure, so the error comes from the empty identifier.
  net.initialize("", false, init_listener(r));
  EXPECT_TRUE(r.wait_for("init failed INVALID_ARGUMENT:The game identifier is empty"));
  EXPECT_FALSE(net.is_initialized());
}

// The flag is raised right after clear_listeners() returns. A callback that sees it raised was
// still running, or started, after the clear, and is counted in `late`.
TEST(SimulatedPlacementNetwork, ClearedListenersAreNeverCalledAfterTheClearReturns) {
  AdsSettings s = fast_settings();
  s.placement.init.delay = 0.0;
  s.placement.interstitial.load_delay = 0.0;
  Recorder r;
  std::atomic<int> late{0};
  SimulatedPlacementNetwork net(s.placement, s.simulation);
  net.initialize("1", false, init_listener(r));
  ASSERT_TRUE(r.wait_for("init complete"));
  for (int i = 0; i < 200; ++i) {
    // Shared with the callback by value, so a callback that outlived this pass would still read a
    // valid flag.
    auto cleared = std::make_shared<std::atomic<bool>>(false);
    PlacementLoadListener l;
    l.on_loaded = [cleared, &late](const std::string&) {
      // Holds the callback open, which gives a clear that does not wait for it time to return and
      // raise the flag before the check.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      if (*cleared) ++late;
    };
    net.load("Interstitial_Android", l);
    // Varies where the clear falls in relation to the callback. Even passes clear at once; odd
    // ones wait 0 to 60 microseconds, such as 30 for i = 3 and 0 for i = 7.
    if (i % 2) std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 10));
    net.clear_listeners();
    *cleared = true;
  }
  EXPECT_EQ(late, 0);
}

}  // namespace placement_network_test
}  // namespace ny::ads_sdk
