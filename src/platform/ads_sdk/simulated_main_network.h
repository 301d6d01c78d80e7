// A main ad network that exists only on this machine: it fills, fails and shows ads as its
// settings say, raising every event on a thread of its own.
#pragma once

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ads_sdk/ad_settings.h"
#include "platform/ads_sdk/main_network.h"

namespace ny::ads_sdk {

class SimulatedMainNetwork final : public MainNetwork {
 public:
  SimulatedMainNetwork(const MainSettings& settings, const SimulationSettings& simulation);
  // Stops the network's thread; ad objects still held elsewhere go quiet.
  ~SimulatedMainNetwork() override;
  SimulatedMainNetwork(const SimulatedMainNetwork&) = delete;
  SimulatedMainNetwork& operator=(const SimulatedMainNetwork&) = delete;

  std::shared_ptr<BannerView> create_banner(std::string_view unit_id, BannerSize size,
                                            int position_code) override;
  std::shared_ptr<InterstitialAd> create_interstitial(std::string_view unit_id) override;
  std::shared_ptr<RewardedAd> create_rewarded(std::string_view unit_id) override;
  void load_app_open(std::string_view unit_id, ScreenOrientation orientation,
                     const AdRequest& request, AppOpenLoadCallback callback) override;
  void cancel_app_open_loads() override;

  // New behaviour for the loads and shows asked for from now on; the random streams go on.
  void configure(const MainSettings& settings);
  void set_time_scale(double scale);
  void set_auto_close(bool auto_close);
  // With a driven clock: moves it on, then waits until what it reached has been raised.
  void advance_clock(double wall_seconds);
  void settle() const;

  std::optional<OverlayState> current_overlay() const;
  bool click_close();
  std::vector<VisibleBanner> visible_banners() const;
  // The viewer taps the first visible banner: opened now, closed after the banner format's
  // show_duration. False when no banner is visible.
  bool click_banner();

  // Loads asked for so far, by format (banner loads, interstitial and rewarded object loads,
  // app-open loads), refused ones included.
  int load_calls(AdFormat format) const;

  std::thread::id event_thread() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace ny::ads_sdk
