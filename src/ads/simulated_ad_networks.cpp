#include "ads/simulated_ad_networks.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/ads_sdk/ad_networks.h"
#include "platform/ads_sdk/ad_settings.h"
#include "platform/core/services.h"

namespace ny {

namespace {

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
    : state_(std::make_shared<State>(read_settings(settings))), world_(world) {
  Services& s = world.services();
  s.make<ads_sdk::AdNetworks>(state_->ads.networks());
  s.lend(state_->ads);
  s.lend(*this);
}

SimulatedAdNetworks::~SimulatedAdNetworks() {
  Services& s = world_.services();
  if (s.find<SimulatedAdNetworks>() == this) {
    s.withdraw<SimulatedAdNetworks>();
    s.withdraw<ads_sdk::SimulatedAds>();
    s.withdraw<ads_sdk::AdNetworks>();
  }
}

SimulatedAdNetworks::Screen SimulatedAdNetworks::screen() const {
  return Screen{state_->ads.current_overlay(), state_->ads.visible_banners()};
}

bool SimulatedAdNetworks::close_overlay() { return state_->ads.click_close(); }

UiRect SimulatedAdNetworks::build_commands(glm::vec2 screen, std::vector<UiCommand>& ui) const {
  const Screen shown = this->screen();
  const float unit = screen.y / 720.f;
  for (const ads_sdk::VisibleBanner& b : shown.banners) {
    const float w = static_cast<float>(b.size.width) * unit * 1.2f;
    const float h = static_cast<float>(b.size.height) * unit * 1.2f;
    const int col = static_cast<int>(b.anchor) % 3, row = static_cast<int>(b.anchor) / 3;
    const float x = col == 0 ? 0.f : col == 1 ? (screen.x - w) / 2 : screen.x - w;
    const float y = row == 0 ? 0.f : row == 1 ? (screen.y - h) / 2 : screen.y - h;
    ui.push_back(UiFillRect{{x, y, w, h}, {0.86f, 0.85f, 0.80f, 0.95f}, 4 * unit});
    ui.push_back(UiText{{x, y, w, h},
                        fmt::format("AD  ·  {} network banner", ads_sdk::network_name(b.network)),
                        15 * unit,
                        {0.15f, 0.15f, 0.18f, 1},
                        TextAlign::Centre,
                        TextVAlign::Middle,
                        false});
  }
  if (!shown.overlay) return {};
  const ads_sdk::OverlayState& o = *shown.overlay;
  ui.push_back(UiFillRect{{0, 0, screen.x, screen.y}, {0.06f, 0.07f, 0.10f, 1.f}, 0});
  const float cy = screen.y / 2;
  auto label = [&](float y, float size, const std::string& text, glm::vec4 colour) {
    ui.push_back(UiText{{0, cy + y * unit, screen.x, size * 1.6f * unit},
                        text,
                        size * unit,
                        colour,
                        TextAlign::Centre,
                        TextVAlign::Middle,
                        false});
  };
  std::string network(ads_sdk::network_name(o.network));
  for (char& c : network) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char* format = o.format == ads_sdk::AdFormat::Rewarded       ? "Rewarded video"
                       : o.format == ads_sdk::AdFormat::AppOpen      ? "App-open ad"
                       : o.format == ads_sdk::AdFormat::Interstitial ? "Interstitial"
                                                                     : "Banner";
  label(-120, 44, network + " NETWORK", {0.96f, 0.66f, 0.22f, 1});
  label(-50, 26, format, {0.93f, 0.91f, 0.86f, 1});
  label(0, 18, "a simulated ad  ·  " + o.unit, {0.6f, 0.62f, 0.66f, 1});
  const int left = static_cast<int>(std::ceil(o.seconds_left));
  if (o.rewarded)
    label(60, 24, left > 0 ? fmt::format("Reward in {} s", left) : std::string("Reward earned"),
          {0.93f, 0.91f, 0.86f, 1});
  else if (left > 0)
    label(60, 24, fmt::format("{} s", left), {0.93f, 0.91f, 0.86f, 1});
  const float size = 44 * unit;
  const UiRect close{screen.x - size - 16 * unit, 16 * unit, size, size};
  ui.push_back(UiFillRect{close, {0.25f, 0.27f, 0.33f, 1}, size / 2});
  ui.push_back(
      UiText{close, "X", 22 * unit, {1, 1, 1, 1}, TextAlign::Centre, TextVAlign::Middle, false});
  return close;
}

ads_sdk::SimulatedAds& SimulatedAdNetworks::networks() { return state_->ads; }

void SimulatedAdNetworks::advance(double real_seconds) { state_->ads.advance(real_seconds); }

}  // namespace ny
