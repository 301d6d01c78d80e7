// The options page of the menu's settings: the rows change the player's options, a key is
// chosen by pressing it, and a key another action had swaps the two and says so.
#include "flow/options_panel.h"

#include <gtest/gtest.h>

#include "flow/flow_fixture.h"
#include "platform/app/player_options.h"
#include "platform/ui/text.h"

using namespace ny;
using namespace ny::flow_test;

namespace {

// The tests open the menu's settings and then its options page by tapping, with a frame after a
// tap for the page to catch up, and compare what the labels say with what the options service
// holds. This helper reads a label by path, whether or not its panel is open. A missing object or
// one without text gives "(none)", so a wrong path fails as a readable mismatch instead of a null
// access.
std::string shown(FlowApp& app, const std::string& path) {
  GameObject* o = app.world().find_path(path);
  return o && o->get_component<Text>() ? o->get_component<Text>()->text() : "(none)";
}

}  // namespace

// The steps share one app and build on each other: the swap needs the R chosen before it, and the
// reset needs the changed bindings.
TEST(OptionsPage, ItsRowsChangeTheOptionsAndAKeyIsChosenByPressingIt) {
  ScratchDir dir;
  FlowApp app("Menu", dir.store(), kGameData);
  app.frames(3);
  ASSERT_TRUE(app.tap("SettingsButton"));
  app.frame();
  ASSERT_TRUE(app.tap("OptionsButton"));
  app.frame();
  const PlayerOptions& options = app.world().service<PlayerOptions>();

  EXPECT_EQ(shown(app, "Canvas/OptionsPage/Value invert_y/Label"), "OFF");
  ASSERT_TRUE(app.tap("Value invert_y"));
  app.frame();
  EXPECT_TRUE(options.toggle("invert_y"));
  EXPECT_EQ(shown(app, "Canvas/OptionsPage/Value invert_y/Label"), "ON");

  ASSERT_TRUE(app.tap("More field_of_view"));
  app.frame();
  // One tap is one step up from the default of 60.
  EXPECT_EQ(options.number("field_of_view"), 61);
  EXPECT_EQ(shown(app, "Canvas/OptionsPage/Value field_of_view"), "61");

  // The action's key: click it, press R.
  ASSERT_TRUE(app.tap("Key action"));
  app.frame();
  // The dots mean the row is waiting, so the next key pressed becomes the binding.
  EXPECT_EQ(shown(app, "Canvas/OptionsPage/Key action/Label"), "...");
  app.press(Key::R);
  EXPECT_EQ(options.bindings().bound("action"), Control::of(Key::R));
  EXPECT_EQ(shown(app, "Canvas/OptionsPage/Key action/Label"), "R");

  // The flashlight's F for the action: the two swap, and the page says so.
  ASSERT_TRUE(app.tap("Key action"));
  app.frame();
  app.press(Key::F);
  EXPECT_EQ(options.bindings().bound("action"), Control::of(Key::F));
  // The flashlight gets R because that is what the action held just before, not the action's
  // default key.
  EXPECT_EQ(options.bindings().bound("flashlight"), Control::of(Key::R));
  EXPECT_EQ(shown(app, "Canvas/OptionsPage/Message"),
            "F is now action; flashlight had it and moves to R");

  // Escape keeps the key; reset puts every action back.
  ASSERT_TRUE(app.tap("Key sprint"));
  app.frame();
  app.press(Key::Escape);
  EXPECT_EQ(options.bindings().bound("sprint"), Control::of(Key::LeftShift));
  ASSERT_TRUE(app.tap("ResetControls"));
  app.frame();
  // Two actions are off their defaults after the swap, so resetting a single row would not pass.
  EXPECT_TRUE(options.bindings().is_default());
  ASSERT_TRUE(app.tap("OptionsBack"));
  app.frame();
  EXPECT_FALSE(app.world().find_path("Canvas/OptionsPage")->active_self());
}

TEST(OptionsPage, ClosingTheSettingsPanelUnderItClosesThePageToo) {
  ScratchDir dir;
  FlowApp app("Menu", dir.store(), kGameData);
  app.frames(3);
  ASSERT_TRUE(app.tap("SettingsButton"));
  app.frame();
  ASSERT_TRUE(app.tap("OptionsButton"));
  app.frame();
  ASSERT_TRUE(app.world().find_path("Canvas/OptionsPage")->active_self());
  // The panel is switched off directly, with no button of the page involved, so the page has to
  // notice by itself in the next frame.
  app.world().find_path("Canvas/Settings")->set_active(false);
  app.frame();
  EXPECT_FALSE(app.world().find_path("Canvas/OptionsPage")->active_self());
}

TEST(OptionsPage, AQualityChosenOnThePageShowsOnTheSettingsPanelsButton) {
  ScratchDir dir;
  FlowApp app("Menu", dir.store(), kGameData);
  app.frames(3);
  ASSERT_TRUE(app.tap("SettingsButton"));
  app.frame();
  const std::string before = shown(app, "Canvas/Settings/QualityButton/Label");
  ASSERT_TRUE(app.tap("OptionsButton"));
  app.frame();
  ASSERT_TRUE(app.tap("Value quality"));
  app.frame();
  ASSERT_TRUE(app.tap("OptionsBack"));
  app.frame();
  const std::string after = shown(app, "Canvas/Settings/QualityButton/Label");
  // Guards against a button that already said MEDIUM before the tap, which the next check alone
  // would accept.
  EXPECT_NE(after, before);
  EXPECT_EQ(after, "QUALITY: MEDIUM");
  EXPECT_EQ(app.world().service<PlayerOptions>().quality(), "medium");
  // The page is closed again here, but its own label must agree with the button and the service.
  EXPECT_EQ(shown(app, "Canvas/OptionsPage/Value quality/Label"), "MEDIUM");
}
