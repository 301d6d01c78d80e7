/*
 * Presents three separate networks as one screen: settings and clock steps are handed to each in
 * turn, and what they report is merged. More than one network can have a full-screen ad up at the
 * same moment, so current_overlay() picks the newest and click_close() follows that choice.
 */
#include "platform/ads_sdk/simulated_ads.h"

namespace ny::ads_sdk {

SimulatedAds::SimulatedAds(const AdsSettings& settings)
    : main_(settings.main, settings.simulation),
      mediation_(settings.mediation, settings.simulation),
      placement_(settings.placement, settings.simulation) {}

void SimulatedAds::configure(const AdsSettings& settings) {
  main_.configure(settings.main);
  mediation_.configure(settings.mediation);
  placement_.configure(settings.placement);
  set_time_scale(settings.simulation.time_scale);
  set_auto_close(settings.simulation.auto_close);
}

void SimulatedAds::set_time_scale(double scale) {
  main_.set_time_scale(scale);
  mediation_.set_time_scale(scale);
  placement_.set_time_scale(scale);
}

void SimulatedAds::set_auto_close(bool auto_close) {
  main_.set_auto_close(auto_close);
  mediation_.set_auto_close(auto_close);
  placement_.set_auto_close(auto_close);
}

// The main network has raised all its due events before the mediation clock moves, so within one
// step the events of different networks do not come in order of due time.
void SimulatedAds::advance(double wall_seconds) {
  main_.advance_clock(wall_seconds);
  mediation_.advance_clock(wall_seconds);
  placement_.advance_clock(wall_seconds);
}

std::optional<OverlayState> SimulatedAds::current_overlay() const {
  std::optional<OverlayState> top;
  for (auto o :
       {main_.current_overlay(), mediation_.current_overlay(), placement_.current_overlay()}) {
    // Sequence numbers come from one counter for all networks, so they compare directly: 7 on
    // mediation lies over 4 on main.
    if (o && (!top || o->sequence > top->sequence)) top = std::move(o);
  }
  return top;
}

bool SimulatedAds::click_close() {
  const auto top = current_overlay();
  if (!top) return false;
  switch (top->network) {
    case NetworkKind::Main:
      return main_.click_close();
    case NetworkKind::Mediation:
      return mediation_.click_close();
    case NetworkKind::Placement:
      return placement_.click_close();
  }
  return false;
}

// Main banners come first, then mediation ones. The placement network is not asked for any.
std::vector<VisibleBanner> SimulatedAds::visible_banners() const {
  std::vector<VisibleBanner> out = main_.visible_banners();
  for (auto& b : mediation_.visible_banners()) out.push_back(std::move(b));
  return out;
}

}  // namespace ny::ads_sdk
