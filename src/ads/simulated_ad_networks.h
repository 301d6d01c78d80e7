// The ad networks of a run of the program. No real network exists on this machine, so the
// program brings up the three simulated networks from the "ads" settings, installs them for the
// ad components, and drives their clock with the world's real frame time: an ad lasts as long as
// its settings say in frames of the run, headless runs included, and a seeded run repeats.
//
// The window draws what screen() describes over the game (the full-screen ad on top, with its
// network, format and countdown, and the visible banners) and calls close_overlay() for the
// ad's close control.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ads_sdk/simulated_ads.h"
#include "platform/app/settings.h"
#include "platform/core/world.h"

namespace ny {

class SimulatedAdNetworks {
 public:
  // Reads settings' "ads" object (faults are logged and their defaults used), installs the
  // networks and hooks the clock to the end of each of the world's frames.
  SimulatedAdNetworks(const Settings& settings, World& world);
  // Uninstalls the networks. The ad components cope with networks that are gone, so this may
  // go before or after the world.
  ~SimulatedAdNetworks();
  SimulatedAdNetworks(const SimulatedAdNetworks&) = delete;
  SimulatedAdNetworks& operator=(const SimulatedAdNetworks&) = delete;

  // The newest one alive, for the window.
  static SimulatedAdNetworks* current();

  struct Screen {
    std::optional<ads_sdk::OverlayState> overlay;
    std::vector<ads_sdk::VisibleBanner> banners;
  };
  Screen screen() const;
  // The close control of the full-screen ad on top; false when none is on screen.
  bool close_overlay();

  ads_sdk::SimulatedAds& networks();
  // Lets real seconds pass on the networks' clock (the frame hook does it once a frame).
  void advance(double real_seconds);

 private:
  struct State;
  std::shared_ptr<State> state_;
  SimulatedAdNetworks* previous_ = nullptr;
};

}  // namespace ny
