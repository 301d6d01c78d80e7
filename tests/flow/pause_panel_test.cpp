// The pause panel's ways out of a night: each leaves the player in a running night, never in one
// whose time still stands still behind a panel that is gone.
#include <gtest/gtest.h>

#include "ads/ads_controller.h"
#include "flow/game_manager.h"
#include "flow/night_app.h"
#include "flow/stored_keys.h"
#include "platform/ui/rect_transform.h"

using namespace ny;
using namespace ny::flow_test;

TEST(PausePanel, TryAgainLeavesANightThatRuns) {
  for (const char* button : {"TryAgain"}) {
    SCOPED_TRACE(button);
    NightApp s;
    s.app.press(Key::Escape);
    ASSERT_EQ(s.world().time_scale(), 0.f);
    ASSERT_TRUE(s.app.tap(std::string("Pause/") + button) || s.app.tap(button));
    s.run_for(1.0);
    if (s.world().find_path("Cutscene") && s.world().find_path("Cutscene")->active_in_hierarchy())
      s.app.skip_intro();
    EXPECT_EQ(s.world().time_scale(), 1.f);
    EXPECT_FALSE(s.manager().paused);
    EXPECT_FALSE(s.object("Canvas/Pause").active_self());
    const double before = s.world().time().time;
    s.run_for(0.5);
    EXPECT_NEAR(s.world().time().time - before, 0.5, 0.05) << "game time runs again";
  }
}

// Escape opens and closes the player's pause menu; pressed over an ad's pause it must not set the
// game running under the ad. The ad's end does.
TEST(PausePanel, EscapeTwiceOverAnAdLeavesTheAdsPauseHolding) {
  NightApp s;
  AdsController* ads = AdsController::This.get();
  ASSERT_NE(ads, nullptr);
  ads->MY_GamePause(true);  // what showing a video does
  s.app.press(Key::Escape);
  EXPECT_TRUE(s.manager().paused);
  s.app.press(Key::Escape);
  EXPECT_FALSE(s.manager().paused);
  EXPECT_EQ(s.world().time_scale(), 0.f) << "the ad still plays";
  s.run_for(0.5);
  EXPECT_EQ(s.world().time_scale(), 0.f);
  ads->UA_Continue();  // the ad is over
  EXPECT_EQ(s.world().time_scale(), 1.f);
}

// RESTART NIGHT in the pause menu restarts the night there and then: the player need not press
// RESUME for its short wait to pass. The night and its progress are kept.
TEST(PausePanel, RestartNightRestartsTheNightWithoutWaitingForResume) {
  NightApp s([](const std::string& store) {
    store_int(store, keys::kDay, 3);
    store_int(store, keys::kKeyCards, 2);
  });
  s.run_for(4);  // past the night's announcement
  LogCapture log;
  s.app.press(Key::Escape);
  ASSERT_EQ(s.world().time_scale(), 0.f);
  ASSERT_TRUE(s.app.tap("Restart"));
  s.run_for(0.2);
  EXPECT_EQ(log.count(LogLevel::Info, "scene loaded: GameScene 1"), 1) << "the night restarted";
  EXPECT_EQ(s.world().time_scale(), 1.f);
  EXPECT_FALSE(s.manager().paused) << "a fresh manager";
  EXPECT_FALSE(s.object("Canvas/Pause").active_self());
  EXPECT_EQ(s.app.store().get_int(keys::kDay), 3);
  EXPECT_EQ(s.app.store().get_int(keys::kKeyCards), 2);
}

// On the touch controls the PAUSE button is the touch player's Escape: a finger on it pauses as
// Escape would (the controls hide, the pause menu shows, time stands still) and moves neither
// the stick nor the look; RESUME brings the controls back.
TEST(PausePanel, TouchPlayersPauseWithTheirOwnButton) {
  NightApp s({}, true);
  s.run_for(4);  // past the night's announcement
  GameObject& controls = s.object("Canvas/Controls");
  ASSERT_TRUE(controls.active_self());
  const UiRect r =
      s.object("Canvas/Controls/PauseButton").require_component<RectTransform>().screen_rect();
  const glm::vec2 at{r.x + r.width / 2, r.y + r.height / 2};
  const glm::quat facing = s.player().transform().rotation();
  s.app.next_frame_input([&](Input& in) { in.on_touch(0, TouchPhase::Began, at.x, at.y); });
  s.frame();
  s.app.next_frame_input([&](Input& in) { in.on_touch(0, TouchPhase::Ended, at.x, at.y); });
  s.frame();
  EXPECT_TRUE(s.manager().paused);
  EXPECT_EQ(s.world().time_scale(), 0.f);
  EXPECT_TRUE(s.object("Canvas/Pause").active_self());
  EXPECT_FALSE(controls.active_self());
  EXPECT_EQ(s.player().transform().rotation(), facing) << "the look did not take the finger";
  ASSERT_TRUE(s.app.tap("Resume"));
  s.frame();
  EXPECT_FALSE(s.manager().paused);
  EXPECT_TRUE(controls.active_self());
}
