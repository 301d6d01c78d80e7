/*
 * Puts a simulated set of ad networks into the world's services and draws its ads as UI commands.
 * The constructor builds the simulation from the settings and registers it, so that code asking
 * the services for AdNetworks reaches it. advance() feeds it time, build_commands() draws what
 * screen() reports and returns the close button's rectangle, and close_overlay() passes a click on
 * that button to the simulation. The destructor takes the services out again, so the world must
 * outlive this object.
 */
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
  // Without an "ads" section the parser gets a JSON null, so the absent case goes through the same
  // parsing as a present one.
  ads_sdk::AdsSettings s =
      ads_sdk::parse_ads_settings(ads ? *ads : nlohmann::json(nullptr)).settings;
  // Set after parsing, so it holds whatever the settings say: the simulation's time is handed to
  // it through advance().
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

// The poster: a dark yard under a lamp, a train's headlight far off, two red eyes low down.
void poster(std::vector<UiCommand>& ui, UiRect r, glm::vec4 accent, float unit) {
  // Shapes are appended from back to front, so the order of the pushes matters: this background
  // has to come first.
  ui.push_back(UiFillRect{r, {0.03f, 0.035f, 0.05f, 1}, 10 * unit});
  // The horizon lies 72% of the way down: in a poster 378 high, about 272 are sky and 106 are
  // ground.
  const float ground = r.y + r.height * 0.72f;
  ui.push_back(
      UiFillRect{{r.x, ground, r.width, r.y + r.height - ground}, {0.07f, 0.065f, 0.06f, 1}, 0});
  // Rails running off to the right.
  for (float dy : {0.f, 10.f * unit})
    ui.push_back(
        UiFillRect{{r.x + r.width * 0.35f, ground + 18 * unit + dy, r.width * 0.65f, 2 * unit},
                   {0.35f, 0.3f, 0.28f, 1},
                   0});
  // The lamp post and its pool of light.
  const float lamp_x = r.x + r.width * 0.2f;
  // Pushed before the post, so that the post stands in front of it; the alpha of 0.35 lets the
  // ground show through.
  ui.push_back(UiFillRect{{lamp_x - 60 * unit, ground - 6 * unit, 120 * unit, 24 * unit},
                          {0.45f, 0.35f, 0.15f, 0.35f},
                          12 * unit});
  ui.push_back(
      UiFillRect{{lamp_x, r.y + r.height * 0.25f, 4 * unit, ground - (r.y + r.height * 0.25f)},
                 {0.16f, 0.16f, 0.17f, 1},
                 0});
  // The lamp head is 16 units wide on a post of 4, so it starts 6 units to the left to sit
  // centred.
  ui.push_back(
      UiFillRect{{lamp_x - 6 * unit, r.y + r.height * 0.25f - 6 * unit, 16 * unit, 10 * unit},
                 {1.0f, 0.85f, 0.5f, 1},
                 5 * unit});
  // The train's headlight, far down the line.
  ui.push_back(UiFillRect{{r.x + r.width * 0.86f, ground - 2 * unit, 14 * unit, 14 * unit},
                          {1.0f, 0.95f, 0.8f, 1},
                          7 * unit});
  ui.push_back(UiFillRect{{r.x + r.width * 0.8f, ground - 14 * unit, 48 * unit, 38 * unit},
                          {1.0f, 0.9f, 0.6f, 0.12f},
                          19 * unit});
  // Eyes in the dark.
  const float eyes_x = r.x + r.width * 0.55f, eyes_y = ground - 26 * unit;
  // Two eyes 7 units wide and 16 apart leave a gap of 9; a corner radius of half the width makes
  // them round.
  for (float dx : {0.f, 16.f * unit})
    ui.push_back(UiFillRect{
        {eyes_x + dx, eyes_y, 7 * unit, 7 * unit}, {0.95f, 0.12f, 0.08f, 1}, 3.5f * unit});
  // The frame comes last so that no scenery covers it.
  ui.push_back(UiOutlineRect{r, accent, 2 * unit, 10 * unit});
}

}  // namespace

// Appends to the list without clearing it, banners first and then the overlay. The result is the
// close button's rectangle, or an empty one when no overlay is up, so a caller must not take it
// for a button in that case.
UiRect SimulatedAdNetworks::build_commands(glm::vec2 screen, std::vector<UiCommand>& ui) const {
  const Screen shown = this->screen();
  // Sizes are written for a screen 720 high and scale with the height alone: at 1080 the unit is
  // 1.5.
  const float unit = screen.y / 720.f;
  for (const ads_sdk::VisibleBanner& b : shown.banners) {
    // The banner's own size (320 x 50 and so on) at the screen's edge.
    const float w = static_cast<float>(b.size.width) * unit * 1.2f;
    // At a height of 1080 a 320 x 50 banner comes out 576 x 90.
    const float h = static_cast<float>(b.size.height) * unit * 1.2f;
    // The anchor's value is read as a cell of a 3 x 3 grid, counted row by row from the top left:
    // 7 gives column 1 and row 2, the bottom centre. Changing the order of the enum would move the
    // banners.
    const int col = static_cast<int>(b.anchor) % 3, row = static_cast<int>(b.anchor) / 3;
    const float x = col == 0 ? 0.f : col == 1 ? (screen.x - w) / 2 : screen.x - w;
    const float y = row == 0 ? 0.f : row == 1 ? (screen.y - h) / 2 : screen.y - h;
    const glm::vec4 accent = accent_of(b.network);
    ui.push_back(UiFillRect{{x, y, w, h}, {0.05f, 0.055f, 0.075f, 0.96f}, 4 * unit});
    ui.push_back(UiOutlineRect{{x, y, w, h}, accent, 1.5f * unit, 4 * unit});
    // With 0.62 of the height for the icon and 0.19 as its offset, equal margins are left above
    // and below.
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
    // The button starts 64 units from the banner's right edge and is 54 wide, which leaves a
    // margin of 10.
    const UiRect play{x + w - 64 * unit, y + (h - 26 * unit) / 2, 54 * unit, 26 * unit};
    ui.push_back(UiFillRect{play, accent, 13 * unit});
    text(ui, play, "PLAY", 12 * unit, {0.05f, 0.05f, 0.07f, 1});
    text(ui, {x + 3 * unit, y + 1 * unit, 20 * unit, 11 * unit}, "AD", 8 * unit,
         {0.6f, 0.62f, 0.66f, 1}, TextAlign::Left);
  }
  if (!shown.overlay) return {};
  const ads_sdk::OverlayState& o = *shown.overlay;
  const glm::vec4 accent = accent_of(o.network);
  // Fully opaque, so it hides the banners pushed before it.
  ui.push_back(UiFillRect{{0, 0, screen.x, screen.y}, {0.015f, 0.018f, 0.03f, 1.f}, 0});
  // On a 1280 x 720 screen the width is capped at 900, giving a height of 378; at 1000 x 720 the
  // 80% limit applies and the width is 800.
  const float pw = std::min(screen.x * 0.8f, 900 * unit), ph = pw * 0.42f;
  const UiRect art{(screen.x - pw) / 2, screen.y * 0.14f, pw, ph};
  poster(ui, art, accent, unit);
  text(ui, {art.x, art.y + 18 * unit, art.width, 60 * unit}, "NIGHT YARD", 48 * unit, accent);
  text(ui, {art.x, art.y + 74 * unit, art.width, 30 * unit},
       "Eight cards. Two trains that see. Five nights.", 20 * unit, {0.85f, 0.84f, 0.8f, 1});
  const float below = art.y + art.height + 24 * unit;
  // Rounded up, so that 0.3 s left still reads as 1 and 0 appears only when the time is really
  // over.
  const int left = static_cast<int>(std::ceil(o.seconds_left));
  std::string line;
  // A rewarded ad always has a line, the countdown or the earned notice. Other formats show bare
  // seconds and then nothing.
  if (o.rewarded)
    line = left > 0 ? fmt::format("Reward in {} s", left) : std::string("Reward earned");
  else if (left > 0)
    line = fmt::format("{} s", left);
  if (!line.empty())
    text(ui, {0, below, screen.x, 40 * unit}, line, 26 * unit, {0.93f, 0.91f, 0.86f, 1});
  std::string network(ads_sdk::network_name(o.network));
  // Any format other than the three tested is labelled a banner.
  const char* format = o.format == ads_sdk::AdFormat::Rewarded       ? "rewarded video"
                       : o.format == ads_sdk::AdFormat::AppOpen      ? "app-open ad"
                       : o.format == ads_sdk::AdFormat::Interstitial ? "interstitial"
                                                                     : "banner";
  text(ui, {16 * unit, 16 * unit, screen.x * 0.6f, 24 * unit},
       fmt::format("AD  ·  {}  ·  {} network  ·  {} (simulated)", format, network, o.unit),
       14 * unit, {0.55f, 0.57f, 0.62f, 1}, TextAlign::Left);
  // The button is drawn even while the countdown runs; what a click does then is up to
  // click_close().
  const float size = 44 * unit;
  const UiRect close{screen.x - size - 16 * unit, 16 * unit, size, size};
  ui.push_back(UiFillRect{close, {0.25f, 0.27f, 0.33f, 1}, size / 2});
  ui.push_back(
      UiText{close, "X", 22 * unit, {1, 1, 1, 1}, TextAlign::Centre, TextVAlign::Middle, false});
  return close;
}

// The reference points into state_, so it must not be kept beyond this object's life.
ads_sdk::SimulatedAds& SimulatedAdNetworks::networks() { return state_->ads; }

void SimulatedAdNetworks::advance(double real_seconds) { state_->ads.advance(real_seconds); }

}  // namespace ny
