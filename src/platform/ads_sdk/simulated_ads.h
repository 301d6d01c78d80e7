// The three simulated ad networks of a run, built from the "ads" settings, with what the window
// needs to draw them: the full-screen ad on top and its close control, and the visible banners.
#pragma once

#include <optional>
#include <vector>

#include "platform/ads_sdk/ad_networks.h"
#include "platform/ads_sdk/ad_settings.h"
#include "platform/ads_sdk/simulated_main_network.h"
#include "platform/ads_sdk/simulated_mediation_network.h"
#include "platform/ads_sdk/simulated_placement_network.h"

namespace ny::ads_sdk {

class SimulatedAds {
 public:
  static constexpr const char* kServiceName = "simulated ad networks";

  explicit SimulatedAds(const AdsSettings& settings);
  // Stops the three networks' threads. Withdraw the networks from any world they were lent to
  // first.
  ~SimulatedAds() = default;
  SimulatedAds(const SimulatedAds&) = delete;
  SimulatedAds& operator=(const SimulatedAds&) = delete;

  SimulatedMainNetwork& main() { return main_; }
  SimulatedMediationNetwork& mediation() { return mediation_; }
  SimulatedPlacementNetwork& placement() { return placement_; }
  AdNetworks networks() { return AdNetworks{&main_, &mediation_, &placement_}; }

  // New behaviour for all three networks, for what is asked from now on (the seed stays).
  void configure(const AdsSettings& settings);
  void set_time_scale(double scale);
  void set_auto_close(bool auto_close);
  // With the driven clock (settings.simulation.driven_clock): lets `wall_seconds` pass on all
  // three networks and returns once every event due by then has been raised.
  void advance(double wall_seconds);

  // The newest full-screen ad on screen of any network.
  std::optional<OverlayState> current_overlay() const;
  // Closes that ad; false when none is on screen.
  bool click_close();
  std::vector<VisibleBanner> visible_banners() const;

 private:
  SimulatedMainNetwork main_;
  SimulatedMediationNetwork mediation_;
  SimulatedPlacementNetwork placement_;
};

}  // namespace ny::ads_sdk
