// The game manager in small menu and game scenes: pause and resume, the look sensitivity and the
// loading bar.
#include "flow/game_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/stored_keys.h"
#include "flow_fixture.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "player/first_person_controller.h"

namespace ny::flow_test {
namespace {

// Tests that drive a manager through Escape presses, slider values and direct calls, step the
// frames by hand, then read the effects elsewhere: the world's time scale, the panels, the cursor,
// the player's controller, the store and the log. The manager is looked up again at each use, so
// no test holds a reference to it across frames or a scene change. The scratch directory is
// declared before the app, so it is destroyed after it and the store's folder outlives its user.
GameManager& manager(FlowApp& f) { return f.component<GameManager>("GameManager"); }

TEST(GameManagerPause, EscapeTwicePausesAndResumesWithDesktopControls) {
  ScratchDir dir;
  FlowApp f("GameScene 1", dir.store());
  ASSERT_TRUE(f.started());
  GameObject& pause = f.object("Canvas/Pause");
  GameObject& controls = f.object("Controls");
  auto& fpc = f.component<FirstPersonController>("Player");
  EXPECT_FALSE(controls.active_self()) << "desktop controls hide the touch controls";
  EXPECT_FALSE(f.cursor().visible());
  f.frame();

  // The second round starts from what the first resume left behind, so a flag that is not restored
  // fails under trace 1.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    f.cursor().set_lock(CursorLock::Locked);  // as the mouse look keeps it while playing
    f.press(Key::Escape);
    EXPECT_TRUE(manager(f).paused);
    EXPECT_EQ(f.world().time_scale(), 0.f);
    EXPECT_TRUE(pause.active_self());
    EXPECT_TRUE(fpc.LockRotateView);
    EXPECT_FALSE(fpc.m_MouseLook.lock_cursor);
    EXPECT_FALSE(f.cursor().locked());
    EXPECT_TRUE(f.cursor().visible());
    f.frames(3);  // stays paused without a key
    EXPECT_TRUE(manager(f).paused);

    f.press(Key::Escape);
    EXPECT_FALSE(manager(f).paused);
    EXPECT_EQ(f.world().time_scale(), 1.f);
    EXPECT_FALSE(pause.active_self());
    EXPECT_FALSE(fpc.LockRotateView);
    EXPECT_TRUE(fpc.m_MouseLook.lock_cursor) << "the mouse look locks the cursor again";
    EXPECT_FALSE(f.cursor().visible());
    // Resuming must not simply switch the touch controls on: with desktop controls they were
    // hidden before the pause and stay so.
    EXPECT_FALSE(controls.active_self());
  }
}

TEST(GameManagerPause, TouchControlsHideWhilePausedAndTheCursorIsLeftAlone) {
  ScratchDir dir;
  FlowApp f("TouchGame", dir.store());
  ASSERT_TRUE(f.started());
  GameObject& controls = f.object("Controls");
  auto& fpc = f.component<FirstPersonController>("Player");
  EXPECT_TRUE(controls.active_self());
  EXPECT_TRUE(f.cursor().visible());
  f.frame();
  // Whatever the cursor is doing, pause and resume do not touch it under touch controls.
  f.cursor().set_lock(CursorLock::Locked);
  // Locked is the opposite of what a desktop pause leaves, so a release that resume did not undo
  // would show in the checks below.
  f.cursor().set_visible(false);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    f.press(Key::Escape);
    EXPECT_EQ(f.world().time_scale(), 0.f);
    EXPECT_TRUE(f.object("Canvas/Pause").active_self());
    EXPECT_FALSE(controls.active_self());
    f.press(Key::Escape);
    EXPECT_EQ(f.world().time_scale(), 1.f);
    EXPECT_FALSE(f.object("Canvas/Pause").active_self());
    EXPECT_TRUE(controls.active_self());
    EXPECT_TRUE(f.cursor().locked());
    EXPECT_FALSE(f.cursor().visible());
    EXPECT_FALSE(fpc.LockRotateView);
  }
  // Touch controls take no look sensitivity from the manager.
  EXPECT_FLOAT_EQ(fpc.m_MouseLook.x_sensitivity, 2.f);
}

TEST(GameManagerSensitivity, TheLabelFollowsAtOnceAndTheLookChangesWhenThePanelCloses) {
  ScratchDir dir;
  FlowApp f("GameScene 1", dir.store());
  ASSERT_TRUE(f.started());
  auto& fpc = f.component<FirstPersonController>("Player");
  auto& slider = f.component<Slider>("Canvas/Settings/SensSlider");
  auto& label = f.component<Text>("Canvas/Settings/SensValue");
  f.frame();
  EXPECT_FLOAT_EQ(fpc.m_MouseLook.x_sensitivity, 30.f * 0.13f);  // 3.9
  EXPECT_FLOAT_EQ(fpc.m_MouseLook.y_sensitivity, 30.f * 0.13f);
  EXPECT_EQ(label.text(), "30");

  manager(f).SettingsOn();
  EXPECT_TRUE(f.object("Canvas/Settings").active_self());
  // 60 differs from the starting 30, so the two effects can be told apart: the label reads 60 a
  // frame later while the look stays at 30 * 0.13 = 3.9.
  slider.set_value(60.f);
  f.frame();
  EXPECT_EQ(label.text(), "60");
  f.frames(5);
  EXPECT_FLOAT_EQ(manager(f).looksens_value(), 30.f) << "not before the panel closes";
  EXPECT_FLOAT_EQ(fpc.m_MouseLook.x_sensitivity, 30.f * 0.13f);
  EXPECT_FALSE(f.store().has_key(keys::kLookSens)) << "the game scene does not wipe or write";

  manager(f).SettingsOff();
  EXPECT_FALSE(f.object("Canvas/Settings").active_self());
  // The manager takes the value within the call itself; the controller is only checked a frame
  // later, at 60 * 0.13 = 7.8.
  EXPECT_FLOAT_EQ(manager(f).looksens_value(), 60.f);
  f.frame();
  EXPECT_FLOAT_EQ(fpc.m_MouseLook.x_sensitivity, 60.f * 0.13f);
  EXPECT_FLOAT_EQ(fpc.m_MouseLook.y_sensitivity, 60.f * 0.13f);
  // Read from the file, not from the running store, so this also shows that closing the panel
  // wrote the value out, with its float type.
  EXPECT_EQ(read_store_file(dir.store()).at("looksens"), (StoredValue{"float", 60}));

  // The label writes the slider's value as a plain number without trailing zeros.
  const std::pair<float, const char*> shown[] = {
      {12.5f, "12.5"}, {5.f, "5"}, {100.f, "100"}, {33.3f, "33.3"}, {7.25f, "7.25"}};
  // The panel is closed by now, and the label still has to follow. 33.3 has no exact float, so
  // printing all its digits would not give "33.3".
  for (auto [value, text] : shown) {
    slider.set_value(value);
    f.frame();
    EXPECT_EQ(label.text(), text) << value;
  }
}

TEST(GameManagerSensitivity, TheMenuNeverTouchesTheMouseLook) {
  ScratchDir dir;
  FlowApp f("Menu", dir.store());
  ASSERT_TRUE(f.started());
  auto& fpc = f.component<FirstPersonController>("MenuPlayer");
  // Rules out touch controls as the reason the look stays as it was: here only the scene differs.
  ASSERT_TRUE(fpc.PcControls);
  manager(f).SettingsOn();
  f.component<Slider>("Canvas/Settings/SensSlider").set_value(80.f);
  manager(f).SettingsOff();
  f.frames(3);
  EXPECT_FLOAT_EQ(manager(f).looksens_value(), 80.f);
  // Applied as in the game scene, 80 would give 80 * 0.13 = 10.4. Three frames have passed since
  // the panel closed, where one is enough there.
  EXPECT_FLOAT_EQ(fpc.m_MouseLook.x_sensitivity, 2.f);
  EXPECT_FLOAT_EQ(fpc.m_MouseLook.y_sensitivity, 2.f);
}

TEST(GameManagerLoading, TheLoadingBarNeverPassesOneAndIsFullFromProgressNineTenths) {
  ScratchDir dir;
  LogCapture log;
  FlowApp f("Menu", dir.store());
  ASSERT_TRUE(f.started());
  f.frame();
  GameObject& loading = f.object("Canvas/Loading");
  auto& bar = f.component<Slider>("Canvas/Loading/LoadBar");
  std::vector<float> shown;
  // The bar belongs to the menu scene, so its values are recorded as they come and judged after
  // the switch without touching the bar again.
  bar.add_listener([&](float v) { shown.push_back(v); });
  ASSERT_FALSE(loading.active_self());

  ASSERT_TRUE(call_operation(manager(f), "StartClick"));
  EXPECT_TRUE(loading.active_self()) << "shown in the frame of the click";
  EXPECT_EQ(f.world().scene_name(), "Menu");
  // Capped at 30 frames, so a load that never finishes fails the next check instead of hanging the
  // test.
  for (int i = 0; i < 30 && f.world().scene_name() == "Menu"; ++i) f.frame();
  EXPECT_EQ(f.world().scene_name(), "GameScene 1");
  EXPECT_EQ(log.count(LogLevel::Info, "scene loaded: GameScene 1"), 1);
  // Headless, the read is done by the next frame: progress 0.9, the bar at 1, then the switch.
  ASSERT_FALSE(shown.empty());
  // A bar full at progress 0.9 would reach about 1.11 at progress 1 if it went on scaling, so all
  // recorded values are checked, not just the last.
  for (float v : shown) EXPECT_LE(v, 1.f);
  EXPECT_FLOAT_EQ(shown.back(), 1.f);
}

TEST(GameManagerMenu, TheMoreGamesLinksAreRefusedAndExitQuits) {
  ScratchDir dir;
  LinkRecorder links;
  LogCapture log;
  FlowApp f("Menu", dir.store());
  ASSERT_TRUE(f.started());
  manager(f).MoreGamesAndroid();
  manager(f).MoreGamesIOS();
  EXPECT_TRUE(links.opened.empty());
  // Two warnings for two calls: both asked for a link and were turned down, rather than doing
  // nothing.
  EXPECT_EQ(log.count(LogLevel::Warning, "open link refused"), 2);
  // Checked before Exit, so that the request seen afterwards can only come from that call.
  EXPECT_FALSE(app::quit_requested());
  manager(f).Exit();
  EXPECT_TRUE(app::quit_requested());
}

}  // namespace
}  // namespace ny::flow_test
