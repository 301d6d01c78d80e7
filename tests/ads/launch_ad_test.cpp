#include "ads/launch_ad.h"

#include <gtest/gtest.h>

#include <string>

#include "ads_fixture.h"
#include "platform/core/world_internals.h"

namespace ny::testing {
namespace {

using ads_sdk::AdFormat;

class AppOpen : public AdsRun {
 protected:
  int loads() { return sim().main().load_calls(AdFormat::AppOpen); }
  void resume() { WorldInternals::broadcast_app_pause(*world, false); }
  bool logged(const std::string& line) {
    for (const auto& l : log.lines(LogLevel::Info))
      if (l == line) return true;
    return false;
  }
};

// No ad, available, showing: a resume before the load does nothing, a resume with an ad shows
// it without pausing the game, a resume while it shows shows no second one, and its close loads
// the next, which the next resume shows.
TEST_F(AppOpen, GoesThroughItsThreeStates) {
  set("ads.main.app_open.paid", {{"currency", "EUR"}, {"value", 1234567890123}});
  start();
  EXPECT_EQ(loads(), 1);
  EXPECT_FALSE(launch_ad().has_ad());
  resume();
  run_for(0.1);
  EXPECT_FALSE(overlay());

  ASSERT_TRUE(run_until([&] { return launch_ad().has_ad(); }));
  WorldInternals::broadcast_app_pause(*world, true);  // nothing happens on pause
  run_for(0.1);
  EXPECT_FALSE(overlay());
  resume();
  const auto shown = wait_for_overlay();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->network, ads_sdk::NetworkKind::Main);
  EXPECT_EQ(shown->format, AdFormat::AppOpen);
  EXPECT_EQ(shown->unit, "main-app-open-android");
  ASSERT_TRUE(run_until([&] { return launch_ad().is_showing(); }));
  EXPECT_TRUE(running_freely()) << "the app-open ad does not pause the game";
  EXPECT_TRUE(logged("Displayed app open ad"));
  EXPECT_TRUE(logged("Recorded ad impression"));
  EXPECT_TRUE(logged("Received paid event. (currency: EUR, value: 1234567890123"));

  resume();
  run_for(0.5);
  ASSERT_TRUE(overlay());
  EXPECT_EQ(overlay()->sequence, shown->sequence) << "no second ad over the first";

  ASSERT_TRUE(run_until([&] { return !overlay(); }));
  frame();
  EXPECT_TRUE(logged("Closed app open ad"));
  EXPECT_FALSE(launch_ad().is_showing());
  EXPECT_EQ(loads(), 2) << "the next ad is asked for at once";
  ASSERT_TRUE(run_until([&] { return launch_ad().has_ad(); }));
  resume();
  const auto next = wait_for_overlay();
  ASSERT_TRUE(next);
  EXPECT_GT(next->sequence, shown->sequence);
}

// A failed load is logged and not tried again.
TEST_F(AppOpen, FailedLoadIsLoggedAndNotRetried) {
  set("ads.main.app_open.fill", "never");
  start();
  run_for(2.0);
  EXPECT_TRUE(logged("Failed to load the ad. (reason: No fill)"));
  run_for(120.0);
  EXPECT_EQ(loads(), 1);
  resume();
  run_for(1.0);
  EXPECT_FALSE(overlay());
}

// A failed presentation drops the ad and loads a new one.
TEST_F(AppOpen, FailedPresentationLoadsANewAd) {
  set("ads.main.app_open.outcome", "failed_to_show");
  start();
  ASSERT_TRUE(run_until([&] { return launch_ad().has_ad(); }));
  resume();
  ASSERT_TRUE(run_until([&] { return loads() == 2; }, 5.0));
  EXPECT_TRUE(logged("Failed to present the ad (reason: The ad could not be shown)"));
  EXPECT_FALSE(launch_ad().is_showing());
  ASSERT_TRUE(run_until([&] { return launch_ad().has_ad(); }));
}

}  // namespace
}  // namespace ny::testing
