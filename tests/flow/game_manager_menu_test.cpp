// The game's own menu scene (data/scenes/Menu.json) driven headless through its buttons and the
// mouse, with the store file checked afterwards.
#include <gtest/gtest.h>

#include <string>

#include "flow/game_manager.h"
#include "flow/sound_setting.h"
#include "flow_fixture.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "player/first_person_controller.h"

namespace ny::flow_test {
namespace {

// The store file without the night counter's "Day" = 1, which the menu may store beside the
// settings (whether it survives depends on which of the two menu components is created first).
StoreRows without_first_night(StoreRows rows) {
  if (auto it = rows.find("Day"); it != rows.end() && it->second == StoredValue{"int", 1})
    rows.erase(it);
  return rows;
}

TEST(MenuScene, AMenuOnlyRunLeavesExactlyTheTwoSettingsInTheStoreFile) {
  ScratchDir dir;
  LogCapture log;
  {
    FlowApp f("Menu", dir.store(), kGameData);
    ASSERT_TRUE(f.started());
    f.frames(30);
  }
  EXPECT_EQ(without_first_night(read_store_file(dir.store())), kFreshSettings);
  EXPECT_EQ(log.count(LogLevel::Error, ""), 0);
}

TEST(MenuScene, TheMenusButtonsAndSliderReachTheGameManager) {
  ScratchDir dir;
  LinkRecorder links;
  LogCapture log;
  FlowApp f("Menu", dir.store(), kGameData);
  ASSERT_TRUE(f.started());
  f.frame();
  auto& gm = f.component<GameManager>("GameManager");

  // Settings: drag the sensitivity slider's handle to the right with the mouse.
  ASSERT_TRUE(f.tap("SettingsButton"));
  ASSERT_TRUE(f.object("Canvas/Settings").active_self());
  auto& slider = f.component<Slider>("Canvas/Settings/SensSlider");
  auto& label = f.component<Text>("Canvas/Settings/SensValue");
  f.frame();
  ASSERT_FLOAT_EQ(slider.value(), 30.f);
  ASSERT_EQ(label.text(), "30");
  const UiRect handle = slider.handle_rect->screen_rect();
  const UiRect track = f.component<RectTransform>("Canvas/Settings/SensSlider").screen_rect();
  const glm::vec2 grab{handle.x + handle.width / 2, handle.y + handle.height / 2};
  const glm::vec2 to{track.x + track.width * 0.75f, grab.y};
  f.next_frame_input([&](Input& in) {
    in.on_mouse_motion(grab.x, grab.y, 0, 0);
    in.on_mouse_button(MouseButton::Left, true);
  });
  f.frame();
  f.next_frame_input([&](Input& in) { in.on_mouse_motion(to.x, to.y, to.x - grab.x, 0); });
  f.frame();
  const float dragged = slider.value();
  EXPECT_GT(dragged, 50.f);
  EXPECT_EQ(label.text(), GameManager::format_slider_value(dragged)) << "in the frame of the drag";
  f.next_frame_input([](Input& in) { in.on_mouse_button(MouseButton::Left, false); });
  f.frame();
  EXPECT_FLOAT_EQ(gm.looksens_value(), 30.f) << "not before the panel closes";

  // The sound button turns the sound off.
  auto& sound = f.component<SoundSetting>("Canvas");
  ASSERT_TRUE(f.tap("SoundButton"));
  EXPECT_EQ(sound.sound_value(), 0);
  EXPECT_TRUE(f.object("Canvas/Settings/SoundButton/SoundOff").active_self());
  EXPECT_FALSE(f.object("Canvas/Settings/SoundButton/SoundOn").active_self());
  f.frame();
  ASSERT_TRUE(f.tap("Back"));
  EXPECT_FALSE(f.object("Canvas/Settings").active_self());
  EXPECT_FLOAT_EQ(gm.looksens_value(), dragged);
  f.frame();
  EXPECT_EQ(without_first_night(read_store_file(dir.store())),
            (StoreRows{{"looksens", {"float", dragged}}, {"Sound", {"int", 0}}}));

  // Shop and back.
  ASSERT_TRUE(f.tap("ShopButton"));
  EXPECT_TRUE(f.object("Canvas/Shop").active_self());
  EXPECT_FALSE(f.object("Canvas/MenuScreen").active_self());
  f.frame();
  ASSERT_TRUE(f.tap("Back"));
  EXPECT_TRUE(f.object("Canvas/MenuScreen").active_self());
  EXPECT_FALSE(f.object("Canvas/Shop").active_self());

  // More games has no store page: its button is not shown, and the operation, still there for
  // level data, is refused and opens nothing.
  EXPECT_FALSE(f.object("Canvas/MenuScreen/MoreGames").active_self());
  gm.MoreGamesAndroid();
  EXPECT_TRUE(links.opened.empty());
  EXPECT_EQ(log.count(LogLevel::Warning, "open link refused"), 1);

  // Escape pauses the menu too; the menu's mouse look is never given the sensitivity.
  const float menu_look =
      f.component<FirstPersonController>("MenuPlayer").m_MouseLook.x_sensitivity;
  f.press(Key::Escape);
  EXPECT_EQ(f.world().time_scale(), 0.f);
  EXPECT_TRUE(f.object("Canvas/Pause").active_self());
  EXPECT_TRUE(f.cursor().visible());
  ASSERT_TRUE(f.tap("Resume"));
  EXPECT_EQ(f.world().time_scale(), 1.f);
  EXPECT_FALSE(f.object("Canvas/Pause").active_self());
  EXPECT_FALSE(f.cursor().locked()) << "no mouse look runs in the menu to capture the cursor";
  f.frame();
  EXPECT_FLOAT_EQ(f.component<FirstPersonController>("MenuPlayer").m_MouseLook.x_sensitivity,
                  menu_look);
  EXPECT_EQ(log.count(LogLevel::Error, ""), 0);

  // Start loads the game scene with the settings kept.
  ASSERT_TRUE(f.tap("Start"));
  EXPECT_TRUE(f.object("Canvas/Loading").active_self());
  for (int i = 0; i < 30 && f.world().scene_name() == "Menu"; ++i) f.frame();
  EXPECT_EQ(log.count(LogLevel::Info, "scene loaded: GameScene 1"), 1);
  EXPECT_FLOAT_EQ(f.store().get_float("looksens"), dragged);
  EXPECT_EQ(f.store().get_int("Sound"), 0);

  // There, once the intro is skipped, Escape pauses with the game scene's own pause panel, and
  // resumes.
  f.frame();
  f.skip_intro();
  auto& game = f.component<GameManager>("GameManager");
  f.press(Key::Escape);
  EXPECT_EQ(f.world().time_scale(), 0.f);
  EXPECT_TRUE(game.pauseMenu->active_self());
  EXPECT_TRUE(f.cursor().visible());
  f.press(Key::Escape);
  EXPECT_EQ(f.world().time_scale(), 1.f);
  EXPECT_FALSE(game.pauseMenu->active_self());
  EXPECT_FALSE(f.cursor().visible());
}

TEST(MenuScene, TheMenusExitButtonQuits) {
  ScratchDir dir;
  FlowApp f("Menu", dir.store(), kGameData);
  ASSERT_TRUE(f.started());
  f.frame();
  ASSERT_TRUE(f.tap("ExitButton"));
  EXPECT_TRUE(app::quit_requested());
}

}  // namespace
}  // namespace ny::flow_test
