// The mediation network's SDK as the game sees it: one SDK started with an account key, then
// interstitials, rewarded ads and banners addressed by ad unit identifier. Its events are raised
// for any unit and name the unit they are about.
//
// Threads: operations may be called from any thread and never block on the network; events are
// raised on the network's own thread. The set_*_events() calls replace (or, with an empty struct,
// clear) one group of handlers with the same guarantee as the main network's set_events(): once
// they return, no old handler is running or will be called. Handlers must not wait for the main
// thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ads_sdk/ad_types.h"

namespace ny::ads_sdk {

// Banner position codes of the mediation network.
namespace mediation_position {
inline constexpr int top_left = 0;
inline constexpr int top_centre = 1;
inline constexpr int top_right = 2;
inline constexpr int centred = 3;
inline constexpr int centre_left = 4;
inline constexpr int centre_right = 5;
inline constexpr int bottom_left = 6;
inline constexpr int bottom_centre = 7;
inline constexpr int bottom_right = 8;
}  // namespace mediation_position

// The anchor of a mediation position code; codes outside 0..8 read as top centre.
BannerAnchor mediation_position_anchor(int position_code);
bool is_mediation_position(int position_code);

// The account key is 86 letters, digits, '_' or '-'. Checks the form only.
bool is_well_formed_sdk_key(std::string_view key);
inline constexpr std::size_t sdk_key_length = 86;

struct MediationSdkEvents {
  std::function<void()> on_initialized{};
};

struct MediationInterstitialEvents {
  std::function<void(const std::string& unit)> on_loaded{};
  std::function<void(const std::string& unit, const AdError&)> on_load_failed{};
  std::function<void(const std::string& unit)> on_displayed{};
  std::function<void(const std::string& unit, const AdError&)> on_display_failed{};
  std::function<void(const std::string& unit)> on_clicked{};
  std::function<void(const std::string& unit, const AdValue&)> on_paid{};
  std::function<void(const std::string& unit)> on_hidden{};  // the ad left the screen
};

struct MediationRewardedEvents {
  std::function<void(const std::string& unit)> on_loaded{};
  std::function<void(const std::string& unit, const AdError&)> on_load_failed{};
  std::function<void(const std::string& unit)> on_displayed{};
  std::function<void(const std::string& unit, const AdError&)> on_display_failed{};
  std::function<void(const std::string& unit)> on_clicked{};
  std::function<void(const std::string& unit, const AdValue&)> on_paid{};
  std::function<void(const std::string& unit, const AdReward&)>
      on_reward_received{};  // before hidden
  std::function<void(const std::string& unit)> on_hidden{};
};

class MediationNetwork {
 public:
  virtual ~MediationNetwork() = default;

  // The key is kept for the network's own use; it is never logged.
  virtual void set_sdk_key(std::string key) = 0;
  // Starts initialising; on_initialized fires when done. A missing or malformed key, like an
  // unreachable network, leaves the SDK initialising for good.
  virtual void initialize() = 0;
  virtual bool is_initialized() const = 0;
  virtual void set_sdk_events(MediationSdkEvents events) = 0;

  virtual void set_interstitial_events(MediationInterstitialEvents events) = 0;
  // Before initialisation completes a load fails with error_code::not_initialized. Loading a unit
  // that is loading or ready does nothing.
  virtual void load_interstitial(std::string_view unit) = 0;
  virtual bool is_interstitial_ready(std::string_view unit) const = 0;
  // A unit that is not ready fails to display with error_code::not_ready.
  virtual void show_interstitial(std::string_view unit) = 0;

  virtual void set_rewarded_events(MediationRewardedEvents events) = 0;
  virtual void load_rewarded(std::string_view unit) = 0;
  virtual bool is_rewarded_ready(std::string_view unit) const = 0;
  virtual void show_rewarded(std::string_view unit) = 0;

  // Creates (or recreates) the banner of a unit at a mediation position code and starts loading
  // it; it stays hidden until show_banner. Needs a completed initialisation.
  virtual void create_banner(std::string_view unit, int position_code) = 0;
  virtual void show_banner(std::string_view unit) = 0;
  virtual void hide_banner(std::string_view unit) = 0;
  virtual void destroy_banner(std::string_view unit) = 0;
};

}  // namespace ny::ads_sdk
