// A mediation ad network that exists only on this machine: it initialises, fills, fails and
// shows ads as its settings say, raising every event on a thread of its own.
#pragma once

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ads_sdk/ad_settings.h"
#include "platform/ads_sdk/mediation_network.h"

namespace ny::ads_sdk {

class SimulatedMediationNetwork final : public MediationNetwork {
 public:
  // The settings' sdk_key is not used here: the game hands the key over through set_sdk_key.
  SimulatedMediationNetwork(const MediationSettings& settings,
                            const SimulationSettings& simulation);
  ~SimulatedMediationNetwork() override;  // stops the network's thread
  SimulatedMediationNetwork(const SimulatedMediationNetwork&) = delete;
  SimulatedMediationNetwork& operator=(const SimulatedMediationNetwork&) = delete;

  void set_sdk_key(std::string key) override;
  void initialize() override;
  bool is_initialized() const override;
  void set_sdk_events(MediationSdkEvents events) override;

  void set_interstitial_events(MediationInterstitialEvents events) override;
  void load_interstitial(std::string_view unit) override;
  bool is_interstitial_ready(std::string_view unit) const override;
  void show_interstitial(std::string_view unit) override;

  void set_rewarded_events(MediationRewardedEvents events) override;
  void load_rewarded(std::string_view unit) override;
  bool is_rewarded_ready(std::string_view unit) const override;
  void show_rewarded(std::string_view unit) override;

  void create_banner(std::string_view unit, int position_code) override;
  void show_banner(std::string_view unit) override;
  void hide_banner(std::string_view unit) override;
  void destroy_banner(std::string_view unit) override;

  void configure(const MediationSettings& settings);
  void set_time_scale(double scale);
  void set_auto_close(bool auto_close);
  // With a driven clock: moves it on, then waits until what it reached has been raised.
  void advance_clock(double wall_seconds);
  void settle() const;

  std::optional<OverlayState> current_overlay() const;
  bool click_close();
  std::vector<VisibleBanner> visible_banners() const;
  int initialize_calls() const;
  // Interstitial and rewarded loads asked for so far, ignored and refused ones included.
  int load_calls(AdFormat format) const;

  std::thread::id event_thread() const;

  struct Core;

 private:
  std::unique_ptr<Core> core_;
};

}  // namespace ny::ads_sdk
