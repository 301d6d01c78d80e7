// The main ad network's SDK as the game sees it: banner views, interstitials, rewarded ads and
// app-open ads, each an object that loads one ad for one ad unit and reports what happens to it.
//
// Threads: every operation may be called from any thread and never blocks on the network. Every
// event and the app-open load callback are raised on the network's own thread, never on the
// caller's; a handler that touches game state must forward itself to the main thread.
// set_events() replaces (or, with an empty struct, clears) an object's handlers: once it returns,
// no old handler is running and none will be called again (when called from inside a handler,
// only the latter holds). Events an object raises before its first set_events() are kept and
// raised once it is called, so handlers may be attached just after a load. Handlers must not
// wait for the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ads_sdk/ad_types.h"

namespace ny::ads_sdk {

// Banner position codes of the main network.
namespace main_position {
inline constexpr int top = 0;
inline constexpr int bottom = 1;
inline constexpr int top_left = 2;
inline constexpr int top_right = 3;
inline constexpr int bottom_left = 4;
inline constexpr int bottom_right = 5;
inline constexpr int centre = 6;
}  // namespace main_position

// The anchor of a main network position code; codes outside 0..6 read as top.
BannerAnchor main_position_anchor(int position_code);
bool is_main_position(int position_code);

enum class ScreenOrientation { Portrait, Landscape };

struct BannerEvents {
  std::function<void()> on_loaded{};
  std::function<void(const AdError&)> on_failed_to_load{};
  std::function<void()> on_opened{};  // the player tapped the banner and its page opened
  std::function<void()> on_closed{};  // the player came back from that page
};

struct InterstitialEvents {
  std::function<void()> on_loaded{};
  std::function<void(const AdError&)> on_failed_to_load{};
  std::function<void()> on_opened{};  // the ad is on screen
  std::function<void(const AdError&)> on_failed_to_show{};
  std::function<void()> on_impression{};
  std::function<void(const AdValue&)> on_paid{};
  std::function<void()> on_closed{};  // the ad left the screen
};

struct RewardedEvents {
  std::function<void()> on_loaded{};
  std::function<void(const AdError&)> on_failed_to_load{};
  std::function<void()> on_opened{};
  std::function<void(const AdError&)> on_failed_to_show{};
  std::function<void()> on_impression{};
  std::function<void(const AdValue&)> on_paid{};
  std::function<void(const AdReward&)> on_reward_earned{};  // before on_closed
  std::function<void()> on_closed{};
};

struct AppOpenEvents {
  std::function<void()> on_opened{};  // presented
  std::function<void(const AdError&)> on_failed_to_show{};
  std::function<void()> on_impression{};
  std::function<void(const AdValue&)> on_paid{};
  std::function<void()> on_closed{};  // dismissed
};

class BannerView {
 public:
  virtual ~BannerView() = default;

  virtual const std::string& unit_id() const = 0;
  virtual BannerSize size() const = 0;
  virtual int position_code() const = 0;
  virtual void set_position(int position_code) = 0;
  virtual void set_events(BannerEvents events) = 0;

  // Asks for an ad; a later load replaces the current one. The banner is drawn while it holds a
  // loaded ad and is shown; it starts hidden.
  virtual void load(const AdRequest& request) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  // Takes the banner off screen for good: no more events, later calls do nothing.
  virtual void destroy() = 0;
};

// One interstitial: load once, show once. Loading an object a second time fails to load with
// error_code::invalid_request; make a new object for every ad instead.
class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;

  virtual const std::string& unit_id() const = 0;
  virtual void set_events(InterstitialEvents events) = 0;
  virtual void load(const AdRequest& request) = 0;
  // True once a load has succeeded, false again as soon as show() is called.
  virtual bool is_loaded() const = 0;
  // Without a loaded ad this fails to show with error_code::not_ready.
  virtual void show() = 0;
  virtual void destroy() = 0;  // no more events
};

// One rewarded ad, used like InterstitialAd. The reward is earned when the ad's countdown runs
// out; closing it earlier earns nothing.
class RewardedAd {
 public:
  virtual ~RewardedAd() = default;

  virtual const std::string& unit_id() const = 0;
  virtual void set_events(RewardedEvents events) = 0;
  virtual void load(const AdRequest& request) = 0;
  virtual bool is_loaded() const = 0;
  virtual void show() = 0;
  virtual void destroy() = 0;
};

// A loaded app-open ad, handed over by MainNetwork::load_app_open. It can be shown once.
class AppOpenAd {
 public:
  virtual ~AppOpenAd() = default;

  virtual const std::string& unit_id() const = 0;
  virtual ScreenOrientation orientation() const = 0;
  virtual void set_events(AppOpenEvents events) = 0;
  virtual void show() = 0;
  virtual void destroy() = 0;
};

// Exactly one of `ad` and `error` is set.
using AppOpenLoadCallback =
    std::function<void(std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error)>;

class MainNetwork {
 public:
  virtual ~MainNetwork() = default;

  virtual std::shared_ptr<BannerView> create_banner(std::string_view unit_id, BannerSize size,
                                                    int position_code) = 0;
  virtual std::shared_ptr<InterstitialAd> create_interstitial(std::string_view unit_id) = 0;
  virtual std::shared_ptr<RewardedAd> create_rewarded(std::string_view unit_id) = 0;

  // The callback runs once on the network's thread, unless cancelled first.
  virtual void load_app_open(std::string_view unit_id, ScreenOrientation orientation,
                             const AdRequest& request, AppOpenLoadCallback callback) = 0;
  // Drops the callbacks of every app-open load still in flight, with the same guarantee as
  // set_events(); an owner calls it before it goes away.
  virtual void cancel_app_open_loads() = 0;
};

}  // namespace ny::ads_sdk
