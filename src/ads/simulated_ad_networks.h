// The ad networks of a run of the program. No real network exists on this machine, so the
// program brings up the three simulated networks from the "ads" settings and lends them to the
// world for the ad components; the engine's frame drives their clock with the world's real frame
// time: an ad lasts as long as its settings say in frames of the run, headless runs included,
// and a seeded run repeats.
//
// The window draws what build_commands() gives over the game (the full-screen ad on top, the
// game's own animated house ad with its countdown, and the visible banners; which network and
// unit filled it goes to the log) and calls close_overlay() for the
// ad's close control.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ads_sdk/simulated_ads.h"
#include "platform/app/settings.h"
#include "platform/core/world.h"
#include "platform/render/render_frame.h"

namespace ny {

class SimulatedAdNetworks {
 public:
  static constexpr const char* kServiceName = "ad screen";

  // Reads settings' "ads" object (faults are logged and their defaults used) and lends the
  // networks to the world.
  SimulatedAdNetworks(const Settings& settings, World& world);
  // Withdraws the networks. The ad components cope with networks that are gone. Goes before the
  // world.
  ~SimulatedAdNetworks();
  SimulatedAdNetworks(const SimulatedAdNetworks&) = delete;
  SimulatedAdNetworks& operator=(const SimulatedAdNetworks&) = delete;

  struct Screen {
    std::optional<ads_sdk::OverlayState> overlay;
    std::vector<ads_sdk::VisibleBanner> banners;
  };
  Screen screen() const;
  // The close control of the full-screen ad on top; false when none is on screen.
  bool close_overlay();
  // The full-screen ad and banners, drawn over everything as a real SDK's views would be, in
  // screen pixels. Returns the close control's rect (empty when no full-screen ad shows).
  UiRect build_commands(glm::vec2 screen, std::vector<UiCommand>& out) const;

  // The full-screen ad alone: the game's animated house ad with the countdown, the player's bar
  // and the close control; returns the close control's rect.
  static UiRect draw_overlay(const ads_sdk::OverlayState& overlay, glm::vec2 screen,
                             std::vector<UiCommand>& out);
  static constexpr double kVideoSeconds = 15.0;  // the house ad's length

  ads_sdk::SimulatedAds& networks();
  // Lets real seconds pass on the networks' clock (the frame hook does it once a frame).
  void advance(double real_seconds);

 private:
  struct State;
  std::shared_ptr<State> state_;
  World& world_;
  mutable std::uint64_t logged_sequence_ = 0;  // the last full-screen ad said in the log
};

}  // namespace ny
