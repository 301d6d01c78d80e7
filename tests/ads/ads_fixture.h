// A run of the ad components as the program has it: the fixture scenes (each holding the ad
// controller object), a memory store, the simulated networks from the fixture settings with their
// clock driven by the frames, and frames of a fixed real time. Tests change the settings before
// start() to make networks fail, and step frames until something happens.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ads/ads_controller.h"
#include "ads/ads_main.h"
#include "ads/ads_mediation.h"
#include "ads/ads_placement.h"
#include "ads/launch_ad.h"
#include "ads/simulated_ad_networks.h"
#include "platform/app/scene_manager.h"
#include "platform/app/settings.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/main_queue.h"
#include "platform/core/world.h"
#include "platform/level/library.h"
#include "platform/level/registry.h"
#include "platform/level/settings_reader.h"
#include "platform/store/pref_store.h"
#include "support/scene_rig.h"

namespace ny::testing {

inline std::string fixtures_dir() { return std::string(NY_SOURCE_DIR) + "/tests/ads/fixtures"; }

inline nlohmann::json fixture_settings() {
  std::vector<std::string> errors;
  Settings s = Settings::load(fixtures_dir() + "/settings.json", "", errors);
  EXPECT_TRUE(errors.empty());
  return settings_json(s);
}

class AdsRun : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 30.0f;

  void SetUp() override { settings = fixture_settings(); }

  void TearDown() override {
    networks.reset();  // withdrawn; the components cope with networks that are gone
    scenes.reset();
    rig.reset();
    world = nullptr;
    library.reset();
  }

  // Sets a value in the settings, by a path of keys ("ads.main.rewarded.fill").
  void set(std::string_view dotted, nlohmann::json value) {
    Settings s = settings_from_json(settings);
    set_setting(s, dotted, std::move(value));
    settings = settings_json(s);
  }

  // `before_first_frame` may change level data after the scene is built and before anything
  // first runs.
  void start(const std::string& scene = "Menu",
             const std::function<void()>& before_first_frame = {}) {
    networks.reset();
    scenes.reset();
    rig.reset();
    test::RigOptions options;
    options.store = false;  // the run's store below, kept across starts
    options.audio = false;
    rig = std::make_unique<test::SceneRig>(options);
    world = &rig->world();
    world->services().lend(store);
    world->services().lend(audio);
    rig->settings = settings_from_json(settings);
    library = std::make_unique<Library>(fixtures_dir());
    ASSERT_TRUE(library->errors().empty());
    scenes = std::make_unique<SceneManager>(*world, *library);
    world->services().lend(*scenes);
    networks = std::make_unique<SimulatedAdNetworks>(rig->settings, *world);
    ASSERT_TRUE(scenes->load_now(scene));
    if (before_first_frame) before_first_frame();
    frame();  // first runs: the controller starts everything
    ASSERT_NE(AdsController::This.get(), nullptr);
  }

  void frame() { rig->frame(kFrame); }

  void run_for(double real_seconds) {
    const double end = world->time().unscaled_time + real_seconds;
    while (world->time().unscaled_time + 1e-9 < end) frame();
  }

  // Steps frames until `done` holds; false when it still does not after `limit` real seconds.
  bool run_until(const std::function<bool()>& done, double limit = 300.0) {
    const double end = world->time().unscaled_time + limit;
    while (!done()) {
      if (world->time().unscaled_time > end) return false;
      frame();
    }
    return true;
  }

  AdsController& controller() { return *AdsController::This.get(); }
  Ads_Main& main_adapter() { return *controller().adsMain; }
  Ads_Mediation& mediation_adapter() { return *controller().adsMediation; }
  Ads_Placement& placement_adapter() { return *controller().adsPlacement; }
  LaunchAd& launch_ad() { return *controller().launchAds; }
  ads_sdk::SimulatedAds& sim() { return networks->networks(); }

  bool call(const char* operation) { return call_operation(controller(), operation); }

  bool every_rewarded_loaded() {
    return main_adapter().MY_IsRewardedReady() && mediation_adapter().MY_IsRewardedReady() &&
           placement_adapter().MY_IsRewardedReady();
  }
  bool every_interstitial_loaded() {
    return main_adapter().MY_IsInterstitialReady() &&
           mediation_adapter().MY_IsInterstitialReady() &&
           placement_adapter().MY_IsInterstitialReady();
  }

  // The stored int, or -1 when the key is absent.
  int stored(const char* key) const { return store.has_key(key) ? store.get_int(key) : -1; }

  bool paused_for_ad() {
    return world->time_scale() == 0.0f && audio.paused_all() &&
           controller().go_PanelPause->active_self();
  }
  bool running_freely() {
    return world->time_scale() == 1.0f && !audio.paused_all() &&
           !controller().go_PanelPause->active_self();
  }
  bool not_loaded_panel_shown() { return controller().go_PanelAdsNotLoaded->active_self(); }

  std::optional<ads_sdk::OverlayState> overlay() { return networks->screen().overlay; }
  std::vector<ads_sdk::VisibleBanner> banners() { return networks->screen().banners; }

  // The game times at which `count` went up, over `seconds` of frames; what it counted before
  // is stamped with the first frame's time.
  std::vector<double> times_it_rises(const std::function<int()>& count, double seconds,
                                     bool from_zero = true) {
    std::vector<double> out;
    int last = from_zero ? 0 : count();
    const double end = world->time().unscaled_time + seconds;
    while (world->time().unscaled_time < end) {
      frame();
      const int now = count();
      for (int i = last; i < now; ++i) out.push_back(world->time().time);
      last = now;
    }
    return out;
  }

  static std::vector<double> gaps(const std::vector<double>& times) {
    std::vector<double> out;
    for (std::size_t i = 1; i < times.size(); ++i) out.push_back(times[i] - times[i - 1]);
    return out;
  }

  // Waits for the next full-screen ad to come on screen and returns it.
  std::optional<ads_sdk::OverlayState> wait_for_overlay(double limit = 10.0) {
    if (!run_until([&] { return overlay().has_value(); }, limit)) return std::nullopt;
    return overlay();
  }

  LogCapture log;
  AudioSystem audio;  // this test's own: no pause carries over between tests
  PrefStore store{""};
  nlohmann::json settings;
  std::unique_ptr<test::SceneRig> rig;
  World* world = nullptr;
  std::unique_ptr<Library> library;
  std::unique_ptr<SceneManager> scenes;
  std::unique_ptr<SimulatedAdNetworks> networks;
  const std::thread::id test_thread = std::this_thread::get_id();
};

}  // namespace ny::testing
