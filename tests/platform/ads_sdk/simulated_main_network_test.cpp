/*
 * Takes the simulated main network through loading, showing, closing and tearing down its ads, and
 * compares the events raised with exact lists. recording() turns each event into a string in a
 * Recorder, and FullScreenDriver hides the differences between the three full-screen formats, so
 * one test body can serve them all. Events are raised on the network's own thread, so a test waits
 * for a string before checking what must be true by then. Settings are edited before the network
 * is built from them. Recorders are declared before the network, because handlers refer to them
 * until it is gone.
 */
#include "platform/ads_sdk/simulated_main_network.h"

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
namespace main_network_test {

using testing::fast_settings;
using testing::Recorder;
using Events = std::vector<std::string>;

// Joins code and message so that one string comparison checks both: code 2 with "offline" gives
// "2:offline".
std::string text(const AdError& e) { return std::to_string(e.code) + ":" + e.message; }

// Builds an event struct whose handlers write to `r`. The formats' structs do not all have the
// same members, so each `requires` test sets a handler only where E has it. on_opened and
// on_closed are set without a test, so E must have both. The lambdas hold `r` by reference, so it
// must outlive the handlers.
template <class E>
E recording(Recorder& r) {
  E e;
  if constexpr (requires { e.on_loaded; }) e.on_loaded = [&r] { r.add("loaded"); };
  if constexpr (requires { e.on_failed_to_load; })
    e.on_failed_to_load = [&r](const AdError& err) { r.add("failed_to_load " + text(err)); };
  e.on_opened = [&r] { r.add("opened"); };
  if constexpr (requires { e.on_failed_to_show; })
    e.on_failed_to_show = [&r](const AdError& err) { r.add("failed_to_show " + text(err)); };
  if constexpr (requires { e.on_impression; }) e.on_impression = [&r] { r.add("impression"); };
  if constexpr (requires { e.on_paid; })
    e.on_paid = [&r](const AdValue& v) {
      r.add("paid " + v.currency_code + ":" + std::to_string(v.value));
    };
  if constexpr (requires { e.on_reward_earned; })
    e.on_reward_earned = [&r](const AdReward& w) {
      // The cast keeps the amount short: a floating-point 2 would otherwise be written as 2.000000
      // and match no expected string.
      r.add("reward " + w.type + ":" + std::to_string(static_cast<int>(w.amount)));
    };
  e.on_closed = [&r] { r.add("closed"); };
  return e;
}

// Loads one ad of a full-screen format, records its events and shows it once loaded.
class FullScreenDriver {
 public:
  FullScreenDriver(SimulatedMainNetwork& net, AdFormat format, Recorder& r)
      : net_(net), format_(format), r_(r) {}

  // Blocks until "loaded" is recorded. A load that fails gives false only after the recorder's
  // wait has run out, so tests that expect failure call start_load() instead.
  bool load() {
    start_load();
    return r_.wait_for("loaded");
  }

  void start_load() {
    switch (format_) {
      case AdFormat::Interstitial:
        interstitial_ = net_.create_interstitial("inter-unit");
        interstitial_->set_events(recording<InterstitialEvents>(r_));
        interstitial_->load(AdRequest{});
        break;
      case AdFormat::Rewarded:
        rewarded_ = net_.create_rewarded("rewarded-unit");
        rewarded_->set_events(recording<RewardedEvents>(r_));
        rewarded_->load(AdRequest{});
        break;
      default:
        // App open has no ad object before its load ends: the callback gets an error or the ad. It
        // stores the ad before recording "loaded", because that entry releases load() on the
        // test's thread, which may go straight on to show() and needs app_open_ set. The callback
        // holds `this`, so the driver must still exist when it runs.
        net_.load_app_open("open-unit", ScreenOrientation::Portrait, AdRequest{},
                           [this](std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
                             if (error) return r_.add("failed_to_load " + text(*error));
                             ad->set_events(recording<AppOpenEvents>(r_));
                             app_open_ = std::move(ad);
                             r_.add("loaded");
                           });
        break;
    }
  }

  // start_load() fills only the pointer of the driver's own format, so at most one of these calls
  // is made. If an app open load has not succeeded, none is.
  void show() {
    if (interstitial_) interstitial_->show();
    if (rewarded_) rewarded_->show();
    if (app_open_) app_open_->show();
  }

 private:
  // The network and the recorder are borrowed, so both must be declared before the driver.
  SimulatedMainNetwork& net_;
  AdFormat format_;
  Recorder& r_;
  std::shared_ptr<InterstitialAd> interstitial_;
  std::shared_ptr<RewardedAd> rewarded_;
  std::shared_ptr<AppOpenAd> app_open_;
};

// Returns a reference into `s`, so a caller can change the settings of whichever format it was
// given. Anything but the three full-screen formats gets the banner's.
FormatSettings& format_of(MainSettings& s, AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial:
      return s.interstitial;
    case AdFormat::Rewarded:
      return s.rewarded;
    case AdFormat::AppOpen:
      return s.app_open;
    default:
      return s.banner;
  }
}

// One row of the outcome table. `expected` must not be empty: the test waits for its last entry.
struct ShowCase {
  AdFormat format;
  ShowOutcome outcome;
  Events expected;  // after "loaded"
};

class MainShow : public ::testing::TestWithParam<ShowCase> {};

// Plays one ad to its outcome. Waiting for the last expected event and then comparing the whole
// list also catches events that are missing, doubled or out of order before it.
TEST_P(MainShow, RaisesTheOutcomesEventsInOrderOnTheNetworksThread) {
  const ShowCase& c = GetParam();
  AdsSettings s = fast_settings();
  FormatSettings& f = format_of(s.main, c.format);
  f.outcome = c.outcome;
  // The paid value and the reward are set for every row, even where no reward may appear: an
  // interstitial that raised one would fail the comparison.
  f.paid = AdValue{"USD", 1500};
  f.reward = {"night", 2};
  Recorder r;
  SimulatedMainNetwork net(s.main, s.simulation);
  FullScreenDriver ad(net, c.format, r);
  ASSERT_TRUE(ad.load());
  ad.show();
  ASSERT_TRUE(r.wait_for(c.expected.back()));
  Events want{"loaded"};
  want.insert(want.end(), c.expected.begin(), c.expected.end());
  EXPECT_EQ(r.events(), want);
  EXPECT_TRUE(r.all_on(net.event_thread()));
  EXPECT_NE(net.event_thread(), std::this_thread::get_id());
  // Read straight after the last event with no further wait, so the overlay must already be down
  // when "closed" is raised.
  EXPECT_FALSE(net.current_overlay().has_value());
}

// The start shared by every show in the table that opens. The paid entry comes from the value set
// in the test above; where a later test sets none, its list goes from "impression" straight on.
const Events kShown{"opened", "impression", "paid USD:1500"};

// `head` is taken by value, so kShown itself is not changed. with(kShown, {"closed"}) gives
// opened, impression, paid USD:1500, closed.
Events with(Events head, const Events& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Only a completed rewarded ad grants a reward; skipping it and closing it without reward give the
// same events. An ad that fails to show never opens, so its list is the failure alone, with no
// "closed" after it.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, MainShow,
    ::testing::Values(
        ShowCase{AdFormat::Rewarded, ShowOutcome::Completed,
                 with(kShown, {"reward night:2", "closed"})},
        ShowCase{AdFormat::Rewarded, ShowOutcome::Skipped, with(kShown, {"closed"})},
        ShowCase{AdFormat::Rewarded, ShowOutcome::ClosedWithoutReward, with(kShown, {"closed"})},
        ShowCase{AdFormat::Rewarded,
                 ShowOutcome::FailedToShow,
                 {"failed_to_show 0:The ad could not be shown"}},
        ShowCase{AdFormat::Interstitial, ShowOutcome::Completed, with(kShown, {"closed"})},
        ShowCase{AdFormat::Interstitial, ShowOutcome::Skipped, with(kShown, {"closed"})},
        ShowCase{AdFormat::Interstitial, ShowOutcome::ClosedWithoutReward,
                 with(kShown, {"closed"})},
        ShowCase{AdFormat::Interstitial,
                 ShowOutcome::FailedToShow,
                 {"failed_to_show 0:The ad could not be shown"}},
        ShowCase{AdFormat::AppOpen, ShowOutcome::Completed, with(kShown, {"closed"})},
        ShowCase{AdFormat::AppOpen, ShowOutcome::Skipped, with(kShown, {"closed"})},
        ShowCase{AdFormat::AppOpen,
                 ShowOutcome::FailedToShow,
                 {"failed_to_show 0:The ad could not be shown"}}));

TEST(SimulatedMainNetwork, NeverFillReportsTheConfiguredErrorForEveryFormat) {
  AdsSettings s = fast_settings();
  for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen}) {
    format_of(s.main, f).fill = {FillMode::Never, 0.0};
    format_of(s.main, f).load_error = {error_code::network_error, "offline"};
  }
  // One recorder per format, so each comparison below can demand exactly one event.
  std::vector<Recorder> recorders(3);
  SimulatedMainNetwork net(s.main, s.simulation);
  for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen}) {
    // The enum value less one is the index, which relies on the three formats having the values 1
    // to 3.
    Recorder& r = recorders[static_cast<std::size_t>(f) - 1];
    FullScreenDriver ad(net, f, r);
    ad.start_load();
    ASSERT_TRUE(r.wait_for("failed_to_load 2:offline")) << format_name(f);
    EXPECT_EQ(r.events(), Events{"failed_to_load 2:offline"});
    EXPECT_TRUE(r.all_on(net.event_thread()));
  }
}

TEST(SimulatedMainNetwork, LoadedFlagFollowsLoadAndShow) {
  AdsSettings s = fast_settings();
  Recorder r;
  SimulatedMainNetwork net(s.main, s.simulation);
  auto ad = net.create_rewarded("unit");
  ad->set_events(recording<RewardedEvents>(r));
  EXPECT_FALSE(ad->is_loaded());
  ad->show();  // nothing loaded yet
  ASSERT_TRUE(r.wait_for("failed_to_show 4:The ad is not loaded"));
  // The failed show did not use the object up: its one load is still to come.
  ad->load(AdRequest{});
  ASSERT_TRUE(r.wait_for("loaded"));
  EXPECT_TRUE(ad->is_loaded());
  ad->show();
  EXPECT_FALSE(ad->is_loaded());  // at once, not when the ad opens
  ASSERT_TRUE(r.wait_for("closed"));
  EXPECT_FALSE(ad->is_loaded());
  // An ad object serves one ad.
  ad->load(AdRequest{});
  EXPECT_TRUE(
      r.wait_for("failed_to_load 1:This ad object has already been loaded; create a new one"));
  EXPECT_FALSE(ad->is_loaded());
}

// An empty identifier is accepted by create_interstitial(); the failure comes only with load(), as
// an event.
TEST(SimulatedMainNetwork, EmptyUnitFailsToLoad) {
  AdsSettings s = fast_settings();
  Recorder r;
  SimulatedMainNetwork net(s.main, s.simulation);
  auto ad = net.create_interstitial("");
  ad->set_events(recording<InterstitialEvents>(r));
  ad->load(AdRequest{});
  EXPECT_TRUE(r.wait_for("failed_to_load 1:The ad unit identifier is empty"));
}

// Real time with an hour-long ad, so the test, not the clock, decides when it closes.
AdsSettings hour_long_ads() {
  AdsSettings s = AdsSettings::defaults();
  for (FormatSettings* f : {&s.main.interstitial, &s.main.rewarded, &s.main.app_open}) {
    f->load_delay = 0.0;
    f->show_duration = 3600.0;
  }
  return s;
}

// Closes a rewarded ad by hand while almost all of its hour remains, and checks what the overlay
// says about it before that.
TEST(SimulatedMainNetwork, ClosingARewardedVideoBeforeItsCountdownEndsGrantsNothing) {
  AdsSettings s = hour_long_ads();
  Recorder r;
  SimulatedMainNetwork net(s.main, s.simulation);
  EXPECT_FALSE(net.click_close());  // nothing on screen
  FullScreenDriver ad(net, AdFormat::Rewarded, r);
  ASSERT_TRUE(ad.load());
  ad.show();
  ASSERT_TRUE(r.wait_for("opened"));
  const auto overlay = net.current_overlay();
  ASSERT_TRUE(overlay.has_value());
  EXPECT_EQ(overlay->network, NetworkKind::Main);
  EXPECT_EQ(overlay->format, AdFormat::Rewarded);
  EXPECT_EQ(overlay->unit, "rewarded-unit");
  EXPECT_TRUE(overlay->rewarded);
  // Real time has passed since the ad opened, so the test can only give bounds: more than 0 and at
  // most the full 3600.
  EXPECT_GT(overlay->seconds_left, 0.0);
  EXPECT_LE(overlay->seconds_left, 3600.0);

  EXPECT_TRUE(net.click_close());
  EXPECT_FALSE(net.current_overlay().has_value());  // gone at once for the window
  // The second click finds nothing to close, even if the "closed" event of the first has not been
  // raised yet.
  EXPECT_FALSE(net.click_close());
  ASSERT_TRUE(r.wait_for("closed"));
  EXPECT_EQ(r.events(), (Events{"loaded", "opened", "impression", "closed"}));
}

// With auto_close off the end of the countdown grants the reward but leaves the ad up, so the
// reward comes before the click and does not depend on it.
TEST(SimulatedMainNetwork, WithoutAutoCloseTheAdWaitsForTheCloseControlAfterItsReward) {
  AdsSettings s = fast_settings();
  s.simulation.auto_close = false;
  Recorder r;
  SimulatedMainNetwork net(s.main, s.simulation);
  FullScreenDriver ad(net, AdFormat::Rewarded, r);
  ASSERT_TRUE(ad.load());
  ad.show();
  // The test sets no reward of its own, so the entry is the event's name followed by the type
  // "reward" and the amount 1.
  ASSERT_TRUE(r.wait_for("reward reward:1"));
  const auto overlay = net.current_overlay();
  ASSERT_TRUE(overlay.has_value());
  EXPECT_EQ(overlay->seconds_left, 0.0);
  EXPECT_EQ(r.count("closed"), 0);
  EXPECT_TRUE(net.click_close());
  ASSERT_TRUE(r.wait_for("closed"));
  EXPECT_EQ(r.events(), (Events{"loaded", "opened", "impression", "reward reward:1", "closed"}));
}

// Two ads may be loaded side by side; the limit is on showing them. Waiting for the first to open
// makes sure the second finds the screen taken, and the hour-long show keeps it taken. The limit
// holds within one network: SimulatedAds can stack ads of two.
TEST(SimulatedMainNetwork, OneFullScreenAdAtATime) {
  AdsSettings s = hour_long_ads();
  Recorder first, second;
  SimulatedMainNetwork net(s.main, s.simulation);
  FullScreenDriver a(net, AdFormat::Interstitial, first);
  FullScreenDriver b(net, AdFormat::Rewarded, second);
  ASSERT_TRUE(a.load());
  ASSERT_TRUE(b.load());
  a.show();
  ASSERT_TRUE(first.wait_for("opened"));
  b.show();
  EXPECT_TRUE(second.wait_for("failed_to_show 5:Another ad is on screen"));
  EXPECT_EQ(net.current_overlay()->format, AdFormat::Interstitial);
}

TEST(SimulatedMainNetwork, BannerIsDrawnWhileLoadedAndShown) {
  AdsSettings s = fast_settings();
  Recorder r;
  SimulatedMainNetwork net(s.main, s.simulation);
  auto banner = net.create_banner("banner-unit", BannerSize::standard(), main_position::bottom);
  BannerEvents e;
  e.on_loaded = [&r] { r.add("loaded"); };
  e.on_opened = [&r] { r.add("opened"); };
  e.on_closed = [&r] { r.add("closed"); };
  banner->set_events(e);
  banner->show();  // before its ad arrives: drawn once it has one
  EXPECT_TRUE(net.visible_banners().empty());
  banner->load(AdRequest{});
  ASSERT_TRUE(r.wait_for("loaded"));
  auto visible = net.visible_banners();
  ASSERT_EQ(visible.size(), 1u);
  EXPECT_EQ(visible[0].network, NetworkKind::Main);
  EXPECT_EQ(visible[0].unit, "banner-unit");
  // The overlay keeps the raw position code next to the anchor worked out from it.
  EXPECT_EQ(visible[0].position_code, main_position::bottom);
  EXPECT_EQ(visible[0].anchor, BannerAnchor::BottomCentre);
  EXPECT_EQ(visible[0].size.width, 320);
  EXPECT_EQ(visible[0].size.height, 50);

  EXPECT_TRUE(net.click_banner());
  ASSERT_TRUE(r.wait_for("closed"));
  EXPECT_EQ(r.events(), (Events{"loaded", "opened", "closed"}));
  EXPECT_TRUE(r.all_on(net.event_thread()));

  banner->hide();
  EXPECT_TRUE(net.visible_banners().empty());
  EXPECT_FALSE(net.click_banner());
  // Showing the banner again needs no second load: hiding it keeps the ad it has.
  banner->show();
  EXPECT_EQ(net.visible_banners().size(), 1u);
  banner->destroy();
  EXPECT_TRUE(net.visible_banners().empty());
  banner->load(AdRequest{});  // does nothing once destroyed
}

// A load that ends before any handler is attached has its report held. set_events() then lets it
// out, still on the network's thread and not inside the caller's set_events().
TEST(SimulatedMainNetwork, HandlersAttachedAfterTheLoadStillHearOfIt) {
  AdsSettings s = fast_settings();
  Recorder r;
  SimulatedMainNetwork net(s.main, s.simulation);
  auto banner = net.create_banner("late", BannerSize::standard(), main_position::top);
  banner->load(AdRequest{});
  auto silent = net.create_interstitial("never-attached");
  silent->load(AdRequest{});  // its held report is simply dropped with the object
  // A load asked for afterwards reports later: by then the banner's report has been raised.
  auto marker = net.create_interstitial("marker");
  marker->set_events({.on_loaded = [&r] { r.add("marker"); }});
  marker->load(AdRequest{});
  ASSERT_TRUE(r.wait_for("marker"));
  banner->set_events({.on_loaded = [&r] { r.add("banner loaded"); }});
  ASSERT_TRUE(r.wait_for("banner loaded"));
  EXPECT_TRUE(r.all_on(net.event_thread()));
  // Drops the object with its uncollected report while the network is still running.
  silent.reset();
}

// show() has already been called, so the lack of an ad is all that keeps the banner off the
// screen. No load_error is set here, so the error is the settings' own, code 3 with "No fill".
TEST(SimulatedMainNetwork, BannerThatGetsNoAdReportsItAndStaysOffScreen) {
  AdsSettings s = fast_settings();
  s.main.banner.fill = {FillMode::Never, 0.0};
  Recorder r;
  SimulatedMainNetwork net(s.main, s.simulation);
  auto banner = net.create_banner("b", BannerSize::standard(), main_position::top);
  BannerEvents e;
  e.on_failed_to_load = [&r](const AdError& err) { r.add("failed_to_load " + text(err)); };
  banner->set_events(e);
  banner->show();
  banner->load(AdRequest{});
  ASSERT_TRUE(r.wait_for("failed_to_load 3:No fill"));
  EXPECT_TRUE(net.visible_banners().empty());
}

TEST(SimulatedMainNetwork, UnknownBannerPositionIsWarnedAndDrawnAtTheTop) {
  LogCapture log;
  AdsSettings s = fast_settings();
  Recorder r;
  SimulatedMainNetwork net(s.main, s.simulation);
  auto banner = net.create_banner("b", BannerSize::standard(), 9);
  // Checked before any load, so the warning must come from create_banner() itself, and only once.
  EXPECT_EQ(log.count(LogLevel::Warning, "unknown position code 9"), 1);
  BannerEvents e;
  e.on_loaded = [&r] { r.add("loaded"); };
  banner->set_events(e);
  banner->show();
  banner->load(AdRequest{});
  ASSERT_TRUE(r.wait_for("loaded"));
  EXPECT_EQ(net.visible_banners().at(0).anchor, BannerAnchor::TopCentre);
}

// After set_events({}) returns, an old handler is neither running nor called again: a handler
// that finds the "cleared" flag set would be running on a destroyed owner in real code.
TEST(SimulatedMainNetwork, ClearedHandlersAreNeverCalledAfterTheClearReturns) {
  AdsSettings s = fast_settings();
  // With no delay the load's answer races with the clear below, which is the situation the test
  // needs.
  s.main.interstitial.load_delay = 0.0;
  std::atomic<int> late{0};
  std::atomic<int> calls{0};
  SimulatedMainNetwork net(s.main, s.simulation);
  // Odd rounds with a nonzero i % 7 pause for 10 to 60 microseconds before clearing; round 13
  // waits 60. The varied timing lets the clear fall before, during or after the handler.
  for (int i = 0; i < 200; ++i) {
    // Each round has its own flag, shared with the handler, so a late call would still read a live
    // object.
    auto cleared = std::make_shared<std::atomic<bool>>(false);
    auto ad = net.create_interstitial("unit");
    InterstitialEvents e;
    e.on_loaded = [cleared, &late, &calls] {
      ++calls;
      // Stretches the handler, so that a clear which did not wait for it would return and set the
      // flag before the check on the next line.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      if (*cleared) ++late;
    };
    ad->set_events(e);
    ad->load(AdRequest{});
    if (i % 2) std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 10));
    ad->set_events({});
    *cleared = true;
  }
  EXPECT_EQ(late, 0);
  // A round cleared before its report is raised makes no call, so the total may be below 200;
  // above it, some handler would have run twice.
  EXPECT_LE(calls, 200);
}

TEST(SimulatedMainNetwork, CancelledAppOpenLoadsNeverCallBack) {
  AdsSettings s = AdsSettings::defaults();
  s.main.app_open.load_delay = 0.02;  // real time: the cancel comes first
  Recorder r;
  SimulatedMainNetwork net(s.main, s.simulation);
  net.load_app_open("u", ScreenOrientation::Portrait, AdRequest{},
                    [&r](std::shared_ptr<AppOpenAd>, std::optional<AdError>) { r.add("first"); });
  // Cancels only what is already in flight: the load asked for next is still served.
  net.cancel_app_open_loads();
  // Due later than the first, so once it has called back the first would have too.
  net.load_app_open(
      "u", ScreenOrientation::Portrait, AdRequest{},
      [&r](std::shared_ptr<AppOpenAd> ad, std::optional<AdError>) {
        // Also checks that the ad carries the orientation given to its load. A missing ad is
        // recorded as "bad", so the wait for "second" fails.
        r.add(ad && ad->orientation() == ScreenOrientation::Portrait ? "second" : "bad");
      });
  ASSERT_TRUE(r.wait_for("second"));
  EXPECT_EQ(r.events(), Events{"second"});
}

// The driver still holds the ad after its show ends. A second show gets code 4, the same answer as
// an ad that was never loaded.
TEST(SimulatedMainNetwork, AppOpenAdShowsOnce) {
  AdsSettings s = fast_settings();
  Recorder r;
  SimulatedMainNetwork net(s.main, s.simulation);
  FullScreenDriver ad(net, AdFormat::AppOpen, r);
  ASSERT_TRUE(ad.load());
  ad.show();
  ASSERT_TRUE(r.wait_for("closed"));
  ad.show();
  EXPECT_TRUE(r.wait_for("failed_to_show 4:The ad is not loaded"));
}

// `ad` is declared outside the block, so it is still alive when the network goes away in the
// middle of its show. Later calls on it must return without a network thread, and the interrupted
// show raises no "closed".
TEST(SimulatedMainNetwork, AdsOutlivingTheirNetworkGoQuiet) {
  AdsSettings s = hour_long_ads();
  Recorder r;
  std::shared_ptr<RewardedAd> ad;
  {
    SimulatedMainNetwork net(s.main, s.simulation);
    ad = net.create_rewarded("unit");
    ad->set_events(recording<RewardedEvents>(r));
    ad->load(AdRequest{});
    ASSERT_TRUE(r.wait_for("loaded"));
    ad->show();
    ASSERT_TRUE(r.wait_for("opened"));
  }  // an hour-long show in progress: the thread is joined without waiting for it
  LogCapture log;
  ad->show();
  ad->load(AdRequest{});
  ad->set_events({});
  // At least one warning is asked for, which leaves open which of the three calls above log it.
  EXPECT_GE(log.count(LogLevel::Warning, "the network has shut down"), 1);
  EXPECT_EQ(r.count("closed"), 0);
}

}  // namespace main_network_test
}  // namespace ny::ads_sdk
