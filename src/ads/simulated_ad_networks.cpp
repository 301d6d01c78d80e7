#include "ads/simulated_ad_networks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/ads_sdk/ad_networks.h"
#include "platform/ads_sdk/ad_settings.h"
#include "platform/core/log.h"
#include "platform/core/services.h"
#include "platform/level/ads_settings_reader.h"
#include "platform/level/settings_reader.h"

namespace ny {

namespace {

ads_sdk::AdsSettings read_settings(const Settings& settings) {
  const nlohmann::json* ads = find_setting(settings, "ads");
  ads_sdk::AdsSettings s =
      ads_sdk::parse_ads_settings(ads ? *ads : nlohmann::json(nullptr)).settings;
  s.simulation.driven_clock = true;
  return s;
}

}  // namespace

// Owns the simulation. The networks, the lent service and the reference from networks() all depend
// on it, so it has to stay alive while they are in use.
struct SimulatedAdNetworks::State {
  explicit State(const ads_sdk::AdsSettings& s) : ads(s) {}
  ads_sdk::SimulatedAds ads;
};

SimulatedAdNetworks::SimulatedAdNetworks(const Settings& settings, World& world)
    : state_(std::make_shared<State>(read_settings(settings))), world_(world) {
  Services& s = world.services();
  s.make<ads_sdk::AdNetworks>(state_->ads.networks());
  // Lent, not made: the simulation and this object keep their own lifetimes, which is why the
  // destructor has to withdraw them.
  s.lend(state_->ads);
  s.lend(*this);
}

SimulatedAdNetworks::~SimulatedAdNetworks() {
  Services& s = world_.services();
  // If another instance has been registered since, the entries are no longer ours and stay
  // untouched.
  if (s.find<SimulatedAdNetworks>() == this) {
    s.withdraw<SimulatedAdNetworks>();
    s.withdraw<ads_sdk::SimulatedAds>();
    s.withdraw<ads_sdk::AdNetworks>();
  }
}

// Asked afresh on every call; no copy of the overlay or the banners is kept here.
SimulatedAdNetworks::Screen SimulatedAdNetworks::screen() const {
  return Screen{state_->ads.current_overlay(), state_->ads.visible_banners()};
}

bool SimulatedAdNetworks::close_overlay() { return state_->ads.click_close(); }

namespace {

// Each network shows the game's own house ad in its colour, so their turns can be told apart.
glm::vec4 accent_of(ads_sdk::NetworkKind n) {
  switch (n) {
    case ads_sdk::NetworkKind::Main:
      return {0.96f, 0.66f, 0.22f, 1};
    case ads_sdk::NetworkKind::Mediation:
      return {0.35f, 0.8f, 0.75f, 1};
    // The placement network ends up here, as would any other kind.
    default:
      return {0.7f, 0.55f, 0.95f, 1};
  }
}

// Text is always centred vertically in its rectangle; only the horizontal alignment can be chosen.
void text(std::vector<UiCommand>& ui, UiRect r, std::string s, float size, glm::vec4 colour,
          TextAlign align = TextAlign::Centre) {
  ui.push_back(UiText{r, std::move(s), size, colour, align, TextVAlign::Middle, false});
}

float smooth(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

// A point of the ad's rectangle by its fractions across and down.
glm::vec2 point_in(const UiRect& r, float fx, float fy) {
  return glm::vec2(r.x + r.width * fx, r.y + r.height * fy);
}

// The first shot: the lamplit yard, a train's headlight coming down the line. `k` is seconds
// into the shot, in all three.
void house_ad_headlight(std::vector<UiCommand>& ui, UiRect r, float unit, float k) {
  const float ground = r.y + r.height * 0.66f;
  ui.push_back(
      UiFillRect{{r.x, ground, r.width, r.y + r.height - ground}, {0.07f, 0.065f, 0.06f, 1}, 0});
  // Rails converging on the far point where the train comes from.
  const glm::vec2 far = point_in(r, 0.78f, 0.66f);
  for (int i = 0; i < 7; ++i) {
    const float f = static_cast<float>(i) / 6.f, y = ground + (r.y + r.height - ground) * f;
    const float w = r.width * (0.05f + 0.6f * f);
    ui.push_back(
        UiFillRect{{far.x - w / 2, y, w, (1.5f + 5 * f) * unit}, {0.3f, 0.26f, 0.22f, 1}, 0});
  }
  // The lamp flickers, and its pool with it.
  const float flicker = 0.75f + 0.25f * std::sin(k * 23.f) * std::sin(k * 7.f);
  const glm::vec2 lamp = point_in(r, 0.18f, 0.22f);
  ui.push_back(UiFillRect{{lamp.x - 120 * unit, ground - 10 * unit, 240 * unit, 40 * unit},
                          {0.5f, 0.38f, 0.15f, 0.35f * flicker},
                          20 * unit});
  ui.push_back(
      UiFillRect{{lamp.x, lamp.y, 5 * unit, ground - lamp.y}, {0.16f, 0.16f, 0.17f, 1}, 0});
  ui.push_back(UiFillRect{{lamp.x - 8 * unit, lamp.y - 8 * unit, 22 * unit, 12 * unit},
                          {1.0f, 0.85f, 0.5f, flicker},
                          6 * unit});
  // The headlight grows as the train comes on.
  const float near = smooth(0.f, 5.f, k);
  const float size = (10 + 150 * near * near) * unit;
  const glm::vec2 c = far + glm::vec2(-r.width * 0.25f * near * near, r.height * 0.1f * near);
  ui.push_back(UiFillRect{{c.x - size * 1.6f, c.y - size * 1.6f, size * 3.2f, size * 3.2f},
                          {1.0f, 0.9f, 0.6f, 0.08f + 0.1f * near},
                          size * 1.6f});
  ui.push_back(
      UiFillRect{{c.x - size / 2, c.y - size / 2, size, size}, {1, 0.96f, 0.82f, 1}, size / 2});
}

// The second shot: the dark, and what waits in it.
void house_ad_eyes(std::vector<UiCommand>& ui, UiRect r, float unit, float k) {
  // Eyes open in the dark, blink, and come closer; a red pulse beats behind them.
  const float pulse = 0.5f + 0.5f * std::sin(k * 6.f);
  ui.push_back(UiFillRect{r, {0.35f, 0.02f, 0.02f, 0.12f * pulse}, 0});
  const float close_in = smooth(0.5f, 5.f, k);
  const float open = smooth(0.3f, 0.9f, k) * (std::fmod(k, 1.7f) < 0.12f ? 0.1f : 1.f);
  const glm::vec2 c = point_in(r, 0.5f, 0.5f - 0.05f * close_in);
  const float spread = (40 + 120 * close_in) * unit, eye = (10 + 34 * close_in) * unit;
  for (int i = 0; i < 4; ++i) {
    const float dx = (i % 2 == 0 ? -1.f : 1.f) * spread * (i < 2 ? 0.5f : 1.1f);
    const float dy = i < 2 ? 0.f : -0.45f * spread;
    const float e = i < 2 ? eye : eye * 0.6f;
    const float h = std::max(1.f, e * open);
    ui.push_back(UiFillRect{
        {c.x + dx - e, c.y + dy - e, 2 * e, 2 * e}, {0.9f, 0.1f, 0.06f, 0.12f * open}, e});
    ui.push_back(
        UiFillRect{{c.x + dx - e / 2, c.y + dy - h / 2, e, h}, {0.98f, 0.16f, 0.08f, 1}, e / 2});
  }
}

// The last shot: the title, the cards and the button to play.
void house_ad_title(std::vector<UiCommand>& ui, UiRect r, glm::vec4 accent, float unit, float k) {
  // The title comes up and the eight cards are dealt beneath it, one by one.
  const float fade = smooth(0.f, 1.2f, k);
  text(ui, {r.x, r.y + r.height * 0.2f, r.width, r.height * 0.18f}, "NIGHT YARD", 72 * unit,
       {accent.x, accent.y, accent.z, fade});
  text(ui, {r.x, r.y + r.height * 0.38f, r.width, r.height * 0.08f},
       "Eight cards. Two trains that see. Five nights.", 24 * unit, {0.85f, 0.84f, 0.8f, fade});
  const glm::vec4 cards[8] = {{0.85f, 0.1f, 0.1f, 1},  {1, 0.5f, 0.05f, 1},
                              {0.95f, 0.85f, 0.1f, 1}, {0.15f, 0.75f, 0.2f, 1},
                              {0.1f, 0.8f, 0.85f, 1},  {0.15f, 0.3f, 0.9f, 1},
                              {0.55f, 0.2f, 0.8f, 1},  {0.95f, 0.45f, 0.7f, 1}};
  const float cw = 56 * unit, ch = 80 * unit, gap = 16 * unit;
  const float x0 = r.x + (r.width - (8 * cw + 7 * gap)) / 2;
  for (int i = 0; i < 8; ++i) {
    const float dealt =
        smooth(1.f + 0.3f * static_cast<float>(i), 1.4f + 0.3f * static_cast<float>(i), k);
    if (dealt <= 0) continue;
    const float y = r.y + r.height * 0.56f + (1 - dealt) * 60 * unit;
    glm::vec4 c = cards[i];
    c.w = dealt;
    ui.push_back(UiFillRect{{x0 + static_cast<float>(i) * (cw + gap), y, cw, ch}, c, 6 * unit});
  }
  const float play = smooth(3.6f, 4.2f, k);
  const UiRect button{r.x + r.width / 2 - 110 * unit, r.y + r.height * 0.8f, 220 * unit, 48 * unit};
  ui.push_back(UiFillRect{button, {accent.x, accent.y, accent.z, play}, 24 * unit});
  text(ui, button, "PLAY FREE", 22 * unit, {0.05f, 0.05f, 0.07f, play});
}

// The game's own house ad, a short film in three shots of five seconds: the lamplit yard with a
// train's headlight coming down the line; the dark, where red eyes open and come closer; the
// title over the eight key cards. `t` is seconds into the film.
void house_ad(std::vector<UiCommand>& ui, UiRect r, glm::vec4 accent, float unit, double t) {
  const float s = static_cast<float>(std::fmod(std::max(0.0, t), 15.0));
  const int shot = t >= 15.0 ? 2 : static_cast<int>(s / 5.f);
  const float k = t >= 15.0 ? 5.f : s - 5.f * static_cast<float>(shot);  // seconds into the shot
  ui.push_back(UiFillRect{r, {0.02f, 0.025f, 0.04f, 1}, 0});
  if (shot == 0)
    house_ad_headlight(ui, r, unit, k);
  else if (shot == 1)
    house_ad_eyes(ui, r, unit, k);
  else
    house_ad_title(ui, r, accent, unit, k);
}

}  // namespace

UiRect SimulatedAdNetworks::build_commands(glm::vec2 screen, std::vector<UiCommand>& ui) const {
  const Screen shown = this->screen();
  const float unit = screen.y / 720.f;
  for (const ads_sdk::VisibleBanner& b : shown.banners) {
    // The banner's own size (320 x 50 and so on) at the screen's edge.
    const float w = static_cast<float>(b.size.width) * unit * 1.2f;
    const float h = static_cast<float>(b.size.height) * unit * 1.2f;
    const int col = static_cast<int>(b.anchor) % 3, row = static_cast<int>(b.anchor) / 3;
    const float x = col == 0 ? 0.f : col == 1 ? (screen.x - w) / 2 : screen.x - w;
    const float y = row == 0 ? 0.f : row == 1 ? (screen.y - h) / 2 : screen.y - h;
    const glm::vec4 accent = accent_of(b.network);
    ui.push_back(UiFillRect{{x, y, w, h}, {0.05f, 0.055f, 0.075f, 0.96f}, 4 * unit});
    ui.push_back(UiOutlineRect{{x, y, w, h}, accent, 1.5f * unit, 4 * unit});
    const float icon = h * 0.62f;
    ui.push_back(
        UiFillRect{{x + h * 0.19f, y + h * 0.19f, icon, icon}, {0.1f, 0.1f, 0.12f, 1}, icon / 2});
    ui.push_back(UiFillRect{
        {x + h * 0.19f + icon * 0.3f, y + h * 0.19f + icon * 0.3f, icon * 0.4f, icon * 0.4f},
        accent,
        icon * 0.2f});
    text(ui, {x + h, y + h * 0.08f, w * 0.55f, h * 0.5f}, "NIGHT YARD", 15 * unit, accent,
         TextAlign::Left);
    text(ui, {x + h, y + h * 0.5f, w * 0.6f, h * 0.42f}, "Five nights. One way out.", 11 * unit,
         {0.75f, 0.76f, 0.8f, 1}, TextAlign::Left);
    const UiRect play{x + w - 64 * unit, y + (h - 26 * unit) / 2, 54 * unit, 26 * unit};
    ui.push_back(UiFillRect{play, accent, 13 * unit});
    text(ui, play, "PLAY", 12 * unit, {0.05f, 0.05f, 0.07f, 1});
    text(ui, {x + 3 * unit, y + 1 * unit, 20 * unit, 11 * unit}, "AD", 8 * unit,
         {0.6f, 0.62f, 0.66f, 1}, TextAlign::Left);
  }
  if (!shown.overlay) return {};
  const ads_sdk::OverlayState& o = *shown.overlay;
  // Which network and unit filled the slot is for the people making the game, not the player.
  if (o.sequence != logged_sequence_) {
    logged_sequence_ = o.sequence;
    log_info(fmt::format("ad on screen: {}, {} network, unit {} (simulated)",
                         ads_sdk::format_name(o.format), ads_sdk::network_name(o.network), o.unit));
  }
  return draw_overlay(o, screen, ui);
}

UiRect SimulatedAdNetworks::draw_overlay(const ads_sdk::OverlayState& o, glm::vec2 screen,
                                         std::vector<UiCommand>& ui) {
  const float unit = std::min(screen.y / 720.f, screen.x / 1280.f);
  const glm::vec4 accent = accent_of(o.network);
  ui.push_back(UiFillRect{{0, 0, screen.x, screen.y}, {0.f, 0.f, 0.f, 1.f}, 0});
  // The video fills the screen's height at 16:9, letterboxed on a wider screen.
  const float vw = std::min(screen.x, screen.y * 16.f / 9.f), vh = vw * 9.f / 16.f;
  const UiRect video{(screen.x - vw) / 2, (screen.y - vh) / 2, vw, vh};
  // The video's clock runs with the countdown: a frame later is a later picture.
  const double played = kVideoSeconds - std::max(0.0, o.seconds_left);
  house_ad(ui, video, accent, unit, o.seconds_left > 0 ? played : kVideoSeconds);
  // The player's bar along the foot of the video.
  const float bar_h = 4 * unit;
  const float done = static_cast<float>(std::clamp(played / kVideoSeconds, 0.0, 1.0));
  ui.push_back(UiFillRect{
      {video.x, video.y + video.height - bar_h, video.width, bar_h}, {1, 1, 1, 0.18f}, 0});
  ui.push_back(
      UiFillRect{{video.x, video.y + video.height - bar_h, video.width * done, bar_h}, accent, 0});
  // The countdown in a pill at the top left, as ad players show it, and the close control at the
  // top right.
  const int left = static_cast<int>(std::ceil(o.seconds_left));
  std::string line;
  if (o.rewarded)
    line = left > 0 ? fmt::format("Reward in {} s", left) : std::string("Reward earned");
  else
    line = left > 0 ? fmt::format("Ad  \u00b7  {} s", left) : std::string("Ad");
  const UiRect pill{video.x + 16 * unit, video.y + 16 * unit, 190 * unit, 36 * unit};
  ui.push_back(UiFillRect{pill, {0, 0, 0, 0.55f}, 18 * unit});
  text(ui, pill, line, 18 * unit, {1, 1, 1, 0.95f});
  const float size = 40 * unit;
  const UiRect close{video.x + video.width - size - 16 * unit, video.y + 14 * unit, size, size};
  ui.push_back(UiFillRect{close, {0, 0, 0, 0.55f}, size / 2});
  ui.push_back(UiOutlineRect{close, {1, 1, 1, 0.6f}, 1.5f * unit, size / 2});
  ui.push_back(
      UiText{close, "X", 20 * unit, {1, 1, 1, 1}, TextAlign::Centre, TextVAlign::Middle, false});
  return close;
}

// The reference points into state_, so it must not be kept beyond this object's life.
ads_sdk::SimulatedAds& SimulatedAdNetworks::networks() { return state_->ads; }

void SimulatedAdNetworks::advance(double real_seconds) { state_->ads.advance(real_seconds); }

}  // namespace ny
