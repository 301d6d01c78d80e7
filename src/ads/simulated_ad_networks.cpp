#include "ads/simulated_ad_networks.h"

#include <nlohmann/json.hpp>

#include "platform/ads_sdk/ad_networks.h"
#include "platform/ads_sdk/ad_settings.h"

namespace ny {

namespace {

SimulatedAdNetworks* g_current = nullptr;

ads_sdk::AdsSettings read_settings(const Settings& settings) {
  const nlohmann::json* ads = settings.find("ads");
  ads_sdk::AdsSettings s =
      ads_sdk::parse_ads_settings(ads ? *ads : nlohmann::json(nullptr)).settings;
  s.simulation.driven_clock = true;
  return s;
}

}  // namespace

struct SimulatedAdNetworks::State {
  explicit State(const ads_sdk::AdsSettings& s) : ads(s) {}
  ads_sdk::SimulatedAds ads;
};

SimulatedAdNetworks::SimulatedAdNetworks(const Settings& settings, World& world)
    : state_(std::make_shared<State>(read_settings(settings))) {
  ads_sdk::install_ad_networks(state_->ads.networks());
  std::weak_ptr<State> weak = state_;
  World* w = &world;
  world.hooks.end_of_frame.push_back([weak, w] {
    if (auto s = weak.lock()) s->ads.advance(w->time().unscaled_delta);
  });
  previous_ = g_current;
  g_current = this;
}

SimulatedAdNetworks::~SimulatedAdNetworks() {
  const ads_sdk::AdNetworks installed = ads_sdk::installed_ad_networks();
  if (installed.main == &state_->ads.main()) ads_sdk::install_ad_networks({});
  if (g_current == this) g_current = previous_;
}

SimulatedAdNetworks* SimulatedAdNetworks::current() { return g_current; }

SimulatedAdNetworks::Screen SimulatedAdNetworks::screen() const {
  return Screen{state_->ads.current_overlay(), state_->ads.visible_banners()};
}

bool SimulatedAdNetworks::close_overlay() { return state_->ads.click_close(); }

ads_sdk::SimulatedAds& SimulatedAdNetworks::networks() { return state_->ads; }

void SimulatedAdNetworks::advance(double real_seconds) { state_->ads.advance(real_seconds); }

}  // namespace ny
