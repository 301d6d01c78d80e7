// Plain values shared by the three ad network interfaces: errors, rewards, paid values, banner
// sizes and anchors, and the on-screen state the window draws for the simulated networks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ny::ads_sdk {

enum class NetworkKind { Main, Mediation, Placement };
enum class AdFormat { Banner, Interstitial, Rewarded, AppOpen };

std::string_view network_name(NetworkKind network);  // "main", "mediation", "placement"
std::string_view format_name(AdFormat format);       // "banner", "interstitial", ...

// Error codes of the main and mediation networks (the placement network names its own codes).
namespace error_code {
inline constexpr int internal = 0;
inline constexpr int invalid_request = 1;
inline constexpr int network_error = 2;
inline constexpr int no_fill = 3;
inline constexpr int not_ready = 4;
inline constexpr int already_showing = 5;
inline constexpr int not_initialized = 6;
}  // namespace error_code

struct AdError {
  int code = error_code::internal;
  std::string message;
};

// What a rewarded ad grants when its countdown runs out.
struct AdReward {
  std::string type;
  double amount = 0.0;
};

// Revenue of one shown ad: an ISO currency code and an integer amount in micros of that currency.
struct AdValue {
  std::string currency_code;
  std::int64_t value = 0;
};

// Targeting and extras of a load. The game asks for untargeted ads, so a request carries nothing;
// a fresh one is built for every load.
struct AdRequest {};

struct BannerSize {
  int width = 320;
  int height = 50;
  static constexpr BannerSize standard() { return BannerSize{320, 50}; }
};

// Where a visible banner sits on screen, independent of each network's own position codes.
enum class BannerAnchor {
  TopLeft,
  TopCentre,
  TopRight,
  CentreLeft,
  Centre,
  CentreRight,
  BottomLeft,
  BottomCentre,
  BottomRight
};

std::string_view anchor_name(BannerAnchor anchor);

// A full-screen ad that a simulated network has on screen. The window draws it over the game
// and offers a close control that calls close on the network (or on SimulatedAds).
struct OverlayState {
  NetworkKind network = NetworkKind::Main;
  AdFormat format = AdFormat::Interstitial;
  std::string unit;            // ad unit identifier or placement name
  bool rewarded = false;       // closing before the countdown ends forfeits the reward
  double seconds_left = 0.0;   // of the ad's countdown, in simulated seconds; 0 once it ran out
  std::uint64_t sequence = 0;  // grows with every show; the newest overlay is drawn on top
};

struct VisibleBanner {
  NetworkKind network = NetworkKind::Main;
  std::string unit;
  int position_code = 0;  // in the network's own codes
  BannerAnchor anchor = BannerAnchor::TopCentre;
  BannerSize size;
};

}  // namespace ny::ads_sdk
