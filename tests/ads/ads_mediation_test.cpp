#include "ads/ads_mediation.h"

#include <gtest/gtest.h>

#include <string>

#include "ads_fixture.h"

namespace ny::testing {
namespace {

using ads_sdk::AdFormat;

// The controller's position (main network codes) becomes the mediation SDK's code.
TEST(MediationBannerPosition, MapsTheMainCodes) {
  namespace mp = ads_sdk::mediation_position;
  const std::pair<int, int> table[] = {
      {0, mp::top_centre},  {1, mp::bottom_centre}, {2, mp::top_left}, {3, mp::top_right},
      {4, mp::bottom_left}, {5, mp::bottom_right},  {6, mp::centred},  {7, mp::top_centre},
      {9, mp::top_centre},  {-1, mp::top_centre}};
  for (const auto& [main_code, mediation_code] : table)
    EXPECT_EQ(Ads_Mediation::banner_position_for(main_code), mediation_code) << main_code;
}

class MediationAdapter : public AdsRun {};

// Until the SDK reports its initialisation nothing is made or loaded; then the banner is made
// hidden at the mapped position and both full-screen units load.
TEST_F(MediationAdapter, WaitsForTheSdkThenMakesTheBannerHiddenAndLoads) {
  set("ads.mediation.init.delay", 3.0);
  start();
  run_for(2.5);
  EXPECT_FALSE(mediation_adapter().initialised());
  EXPECT_EQ(mediation_adapter().running_routines(), 1);
  EXPECT_EQ(sim().mediation().load_calls(AdFormat::Rewarded), 0);
  EXPECT_EQ(mediation_adapter().banner_position(), ads_sdk::mediation_position::bottom_centre);
  ASSERT_TRUE(run_until([&] { return mediation_adapter().MY_IsRewardedReady(); }));
  EXPECT_TRUE(mediation_adapter().MY_IsInterstitialReady());
  EXPECT_EQ(mediation_adapter().running_routines(), 0);
  EXPECT_TRUE(sim().mediation().visible_banners().empty()) << "made hidden";
  mediation_adapter().MY_ShowBanner();
  ASSERT_TRUE(run_until([&] { return !sim().mediation().visible_banners().empty(); }));
  EXPECT_EQ(sim().mediation().visible_banners().front().position_code,
            ads_sdk::mediation_position::bottom_centre);
}

// An SDK that never finishes initialising leaves the adapter waiting for good: nothing is ready,
// a request shows nothing, and the controller serves from the other networks.
TEST_F(MediationAdapter, SdkThatNeverInitialisesLeavesItOut) {
  set("ads.mediation.init.mode", "never");
  start();
  ASSERT_TRUE(run_until([&] { return placement_adapter().MY_IsRewardedReady(); }));
  run_for(10.0);
  EXPECT_FALSE(mediation_adapter().MY_IsRewardedReady());
  EXPECT_EQ(mediation_adapter().running_routines(), 1);
  int rewards = 0;
  mediation_adapter().MY_ShowRewarded([&] { ++rewards; });
  run_for(1.0);
  EXPECT_FALSE(overlay());

  controller().IsRewardedTurn(false);
  controller().MY_ShowRewarded([&] { ++rewards; });
  const auto shown = wait_for_overlay();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->network, ads_sdk::NetworkKind::Placement);
  ASSERT_TRUE(run_until([&] { return rewards == 1; }));
}

// A video hidden before its end grants nothing and is loaded again at once; a full one grants
// once per reward event.
TEST_F(MediationAdapter, RewardOnlyForAFullVideoAndReloadAfterEveryHide) {
  start();
  ASSERT_TRUE(run_until([&] { return mediation_adapter().MY_IsRewardedReady(); }));
  int rewards = 0;
  mediation_adapter().MY_ShowRewarded([&] { ++rewards; });
  ASSERT_TRUE(wait_for_overlay());
  run_for(4.0);
  const int loads = sim().mediation().load_calls(AdFormat::Rewarded);
  ASSERT_TRUE(networks->close_overlay());
  ASSERT_TRUE(
      run_until([&] { return sim().mediation().load_calls(AdFormat::Rewarded) > loads; }, 0.5));
  EXPECT_EQ(rewards, 0);

  ASSERT_TRUE(run_until([&] { return mediation_adapter().MY_IsRewardedReady(); }));
  mediation_adapter().MY_ShowRewarded([&] { ++rewards; });
  ASSERT_TRUE(wait_for_overlay());
  ASSERT_TRUE(run_until([&] { return !overlay(); }));
  run_for(5.0);
  EXPECT_EQ(rewards, 1);
}

// A show that fails is loaded again at once and grants nothing.
TEST_F(MediationAdapter, FailedDisplayReloadsAtOnce) {
  set("ads.mediation.interstitial.outcome", "failed_to_show");
  start();
  ASSERT_TRUE(run_until([&] { return mediation_adapter().MY_IsInterstitialReady(); }));
  const int loads = sim().mediation().load_calls(AdFormat::Interstitial);
  mediation_adapter().MY_ShowInterstitial();
  ASSERT_TRUE(
      run_until([&] { return sim().mediation().load_calls(AdFormat::Interstitial) > loads; }, 0.5));
  EXPECT_EQ(mediation_adapter().interstitial_failures(), 0) << "a failed show is not a failed load";
}

}  // namespace
}  // namespace ny::testing
