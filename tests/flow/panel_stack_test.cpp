// The one stacking rule of the game's screen: a panel over the game (pause, settings, the win
// and lose screens, the night's black screen, the ad controller's panel, the intro and the
// caught view) hides the crosshair and the HUD under it.
#include <gtest/gtest.h>

#include <functional>

#include "ads/ads_controller.h"
#include "flow/night_app.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

using namespace ny;
using namespace ny::flow_test;

namespace {

struct Drawn {
  bool crosshair = false;
  bool bullets = false;  // the HUD's bullet box
  bool night = false;    // the HUD's night label
};

Drawn drawn(NightApp& s) {
  const UiRect cross =
      s.object("Canvas/Crosshair").require_component<RectTransform>().screen_rect();
  std::vector<UiCommand> out;
  UiSystem::of(s.world()).build_commands(s.world(), kDefaultUiScreenSize, out);
  Drawn d;
  auto same = [](const UiRect& a, const UiRect& b) {
    return std::abs(a.x - b.x) < 0.5f && std::abs(a.y - b.y) < 0.5f &&
           std::abs(a.width - b.width) < 0.5f && std::abs(a.height - b.height) < 0.5f;
  };
  for (const UiCommand& c : out) {
    if (const auto* f = std::get_if<UiFillRect>(&c); f && same(f->rect, cross)) d.crosshair = true;
    if (const auto* i = std::get_if<UiImage>(&c); i && same(i->rect, cross)) d.crosshair = true;
    if (const auto* t = std::get_if<UiText>(&c)) {
      if (t->text == "BULLETS") d.bullets = true;
      if (t->text.rfind("NIGHT ", 0) == 0 && t->rect.y < 100) d.night = true;
    }
  }
  return d;
}

}  // namespace

TEST(PanelStack, EveryPanelOverTheGameHidesTheCrosshairAndTheHud) {
  struct Case {
    const char* panel;
    std::function<void(NightApp&)> show;
  };
  const Case cases[] = {
      {"pause", [](NightApp& s) { s.app.press(Key::Escape); }},
      {"settings",
       [](NightApp& s) {
         s.app.press(Key::Escape);
         s.object("Canvas/Settings").set_active(true);
       }},
      {"lose screen", [](NightApp& s) { s.object("Canvas/LoseScreen").set_active(true); }},
      {"win panel", [](NightApp& s) { s.object("Canvas/WinPan").set_active(true); }},
      {"ad controller's panel", [](NightApp&) { AdsController::This->MY_GamePause(true); }},
      {"caught view", [](NightApp& s) { s.object("Player/PlayerCatched").set_active(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    NightApp s;
    s.run_for(3.5);  // past the night's black screen, if any
    const Drawn before = drawn(s);
    ASSERT_TRUE(before.crosshair && before.bullets && before.night) << "the HUD during play";
    c.show(s);
    s.frame();
    const Drawn after = drawn(s);
    EXPECT_FALSE(after.crosshair);
    EXPECT_FALSE(after.bullets);
    EXPECT_FALSE(after.night);
  }
}

// The covers that come and go with the night's own screens: the intro's flight on the first
// night, the black screen that opens a later one.
TEST(PanelStack, TheIntroAndTheNightsBlackScreenHideTheHudUntilTheyEnd) {
  {
    SCOPED_TRACE("intro flight");
    NightApp s({}, false, nullptr, true);
    s.run_for(1.0);
    ASSERT_TRUE(s.object("Cutscene").active_in_hierarchy());
    const Drawn flying = drawn(s);
    EXPECT_FALSE(flying.crosshair || flying.bullets || flying.night);
    s.app.skip_intro();
    s.frame();
    const Drawn after = drawn(s);
    EXPECT_TRUE(after.crosshair && after.bullets && after.night);
  }
  {
    SCOPED_TRACE("night 2's black screen");
    NightApp s([](const std::string& store) { store_int(store, "Day", 2); });
    const Drawn black = drawn(s);
    EXPECT_FALSE(black.crosshair || black.bullets || black.night);
    s.run_for(3.5);
    const Drawn after = drawn(s);
    EXPECT_TRUE(after.crosshair && after.bullets && after.night);
  }
}
