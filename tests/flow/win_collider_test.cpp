// The exit in "GameScene 1": the win panel for the player only, and the cursor freed 5 s later
// with desktop controls (never touched with the touch controls).
#include <gtest/gtest.h>

#include "flow/day_switcher.h"
#include "flow/night_app.h"
#include "platform/input/cursor.h"
#include "platform/physics/rigidbody.h"
#include "pursuers/lose_player.h"

using namespace ny;
using namespace ny::flow_test;

TEST(WinCollider, OnlyThePlayerWinsAndTheCursorIsFreedFiveSecondsLater) {
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "desktop");
    NightApp s({}, touch);
    s.run_for(3.2);  // past the intro's skip offer, which frees the cursor for its 3 s
    // A loose crate through the exit first: nothing.
    GameObject& crate = s.object("Yard/Crates/LooseCrate");
    warp_object(crate, {0, 1.5f, -53});
    s.run_for(0.3);
    EXPECT_FALSE(s.object("Canvas/WinPan").active_self());

    const bool locked_before = s.app.cursor().locked();
    warp_object(s.player(), {0, 1, -53});
    s.run_for(0.2);
    EXPECT_TRUE(s.object("Canvas/WinPan").active_self());
    s.run_for(4.5);
    EXPECT_EQ(s.app.cursor().locked(), locked_before);
    s.run_for(0.5);
    if (touch) {
      EXPECT_EQ(s.app.cursor().locked(), locked_before) << "never touched";
    } else {
      EXPECT_FALSE(s.app.cursor().locked());
      EXPECT_TRUE(s.app.cursor().visible());
      EXPECT_FALSE(s.on_player<FirstPersonController>().m_MouseLook.lock_cursor);
    }
  }
}

// Out through the exit, the player is safe: a monster on their heels stops where it is and
// catches nobody, a train's sighting sends no new one, and a video granted now starts no night
// over the win panel.
TEST(WinCollider, OnceThePlayerIsOutNothingHuntsOrCatchesThemAndNoNightStarts) {
  LogCapture log;
  NightApp s;
  Stalker& monster = s.monster_at({3, 0.05f, -58}, false);  // on the road out, hunting
  warp_object(s.player(), {0, 1, -53});
  s.run_for(0.2);
  ASSERT_TRUE(s.object("Canvas/WinPan").active_self());
  const glm::vec3 from = monster.transform().position();
  s.run_for(4);
  EXPECT_FALSE(s.on_player<LosePlayer>().Catched);
  ASSERT_NE(s.world().find_by_tag("Enemy"), nullptr);
  EXPECT_LT(glm::distance(s.world().find_by_tag("Enemy")->transform().position(), from), 0.5f)
      << "the monster stood still";
  s.on_player<LosePlayer>().Lose();  // the contact, reported anyway
  EXPECT_FALSE(s.on_player<LosePlayer>().Catched);

  s.object("Trains").set_active(true);
  s.object("Trains/TrainCircle").require_component<EnemyVision>().SpottedPlayer();
  s.frame();
  EXPECT_EQ(s.world().find_all_by_tag("Enemy").size(), 1u) << "no new monster";

  auto& days = s.object("GameManager").require_component<DaySwitcher>();
  const int day = days.Day;
  const int loads = log.count(LogLevel::Info, "scene loaded: GameScene 1");
  days.StartNewDay();  // what a granted video runs
  s.run_for(0.5);
  EXPECT_EQ(days.Day, day);
  EXPECT_EQ(log.count(LogLevel::Info, "scene loaded: GameScene 1"), loads) << "no new night";
  EXPECT_TRUE(s.object("Canvas/WinPan").active_self());
}
