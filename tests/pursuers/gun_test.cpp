// The gun in "GameScene 1": dry and live shots, the delay between live shots, shots that must
// do nothing, the aim at the moment of the shot, five hits that stun, the trains a shot wakes,
// and the starting bullets of a weapon level.
#include "pursuers/gun.h"

#include <gtest/gtest.h>

#include "ads/ads_controller.h"
#include "flow/night_app.h"
#include "flow/stored_keys.h"
#include "platform/anim/animator.h"
#include "platform/ui/rect_transform.h"
#include "pursuers/lose_player.h"

using namespace ny;
using namespace ny::flow_test;

namespace {

// In the fenced start the player faces north; a monster 2.5 m ahead fills the lower view.
constexpr glm::vec3 kAhead{-75, 0.05f, 44};

struct GunScene : NightApp {
  Gun& gun() { return on_player<Gun>(); }
  const std::string& gun_state() { return on_player<Animator>().current_state_name(1); }
  // Looks down at a monster standing just ahead, and lets the aim ray find it.
  void aim_low() {
    move_mouse(0, 51);
    frame();
  }
};

}  // namespace

TEST(Gun, DryShotsClickAsOftenAsPressedAndNothingElse) {
  GunScene s;
  s.gun().Bullets = 0;
  for (int i = 0; i < 3; ++i) {
    s.click();
    s.frame();
  }
  EXPECT_EQ(s.count_named("DryClick"), 3);
  EXPECT_EQ(s.gun_state(), "BlankShot");
  EXPECT_EQ(s.count_named("MuzzleFlash"), 0);
  EXPECT_FALSE(s.gun().ShootDelay) << "a dry shot has no delay";
  s.run_for(2.1);
  EXPECT_EQ(s.count_named("DryClick"), 0) << "each click is gone 2 s later";
}

TEST(Gun, ASecondLiveShotInsideTheDelayIsIgnoredEntirely) {
  GunScene s;
  s.click();
  EXPECT_EQ(s.gun().Bullets, 4);
  EXPECT_EQ(s.gun_state(), "GunShoot");
  EXPECT_EQ(s.object("Canvas/Ammo/BulletCounter").require_component<Text>().text(), "4");
  s.run_for(0.2);
  s.click();
  EXPECT_EQ(s.gun().Bullets, 4);
  EXPECT_EQ(s.count_named("MuzzleFlash"), 1);
  EXPECT_EQ(s.count_named("DryClick"), 0);
  s.run_for(0.35);
  s.click();
  EXPECT_EQ(s.gun().Bullets, 3) << "the delay is over";
}

TEST(Gun, ShotsWhilePausedOrAfterTheCatchDoNothing) {
  struct Case {
    const char* what;
    std::function<void(GunScene&)> set_up;
  };
  const Case cases[] = {
      {"paused", [](GunScene& s) { s.manager().Pause(); }},
      {"caught", [](GunScene& s) { s.on_player<LosePlayer>().Catched = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GunScene s;
    c.set_up(s);
    s.gun().Shoot();  // as the touch fire control does
    s.gun().Bullets = 0;
    s.gun().Shoot();
    s.frame();
    EXPECT_EQ(s.count_named("MuzzleFlash") + s.count_named("DryClick"), 0);
    EXPECT_FALSE(s.gun().ShootDelay);
  }
}

TEST(Gun, TheShotHitsWhatTheAimLastFoundAndFiveHitsStun) {
  GunScene s;
  Stalker& monster = s.monster_at(kAhead);
  s.frame();
  // Aimed at it, then up at the sky before firing: the shot hits nothing.
  s.aim_low();
  EXPECT_EQ(s.gun().Stalker.get(), &monster.object());
  s.move_mouse(0, -250);
  EXPECT_EQ(s.gun().Stalker.get(), nullptr);
  s.click();
  EXPECT_EQ(monster.HP, 100);
  EXPECT_EQ(s.gun().Bullets, 4);
  // Back down on it: each live shot takes 20, the fifth from full stuns.
  s.move_mouse(0, 250);
  s.run_for(0.5);
  s.gun().Bullets = 5;
  for (int i = 0; i < 5; ++i) {
    s.click();
    s.run_for(0.5);
  }
  EXPECT_TRUE(monster.Stuned);
  EXPECT_EQ(s.gun().Bullets, 0);
  EXPECT_FALSE(s.on_player<LosePlayer>().Catched);
}

TEST(Gun, ALiveShotNearATrainWakesItEvenWhenItMisses) {
  GunScene s;
  GameObject& trains = s.object("Trains");
  trains.set_active(true);
  GameObject& train = s.object("Trains/TrainCircle");
  // Behind the train, out of its sight but inside its alert radius.
  warp_object(s.player(), train.transform().position() - train.transform().forward() * 15.0f +
                              glm::vec3(0, 1, 0));
  s.frame();
  ASSERT_TRUE(train.require_component<EnemyVision>().PlayerZone);
  ASSERT_TRUE(train.active_self());
  s.gun().Bullets = 0;
  s.click();
  EXPECT_TRUE(train.active_self()) << "a dry shot alerts nobody";
  s.gun().Bullets = 5;
  s.move_mouse(0, -250);
  s.click();
  s.frame();
  EXPECT_FALSE(train.active_self());
  EXPECT_EQ(s.world().find_all_by_tag("Enemy").size(), 1u);
}

TEST(Gun, AWeaponLevelSetsTheStartingBullets) {
  const std::pair<int, int> levels[] = {{1, 5}, {2, 10}, {3, 15}, {5, 25}};
  for (auto [level, bullets] : levels) {
    SCOPED_TRACE(level);
    // Through the store, as an upgrade leaves it for the next scene load.
    NightApp s([level = level](const std::string& path) {
      if (level > 1) store_int(path, keys::kCurrentIndex, level);
    });
    EXPECT_EQ(s.on_player<Gun>().Bullets, bullets);
    EXPECT_EQ(s.object("Canvas/Ammo/BulletCounter").require_component<Text>().text(),
              std::to_string(bullets));
  }
}

// The click that closes a panel is the panel's: CONTINUE on the ad controller's pause panel and
// RESUME on the pause menu, clicked with the mouse, fire nothing. The next click is a shot.
TEST(Gun, TheClickThatClosesAPanelIsNotAShot) {
  struct Case {
    const char* button;
    std::function<void(GunScene&)> open;
  };
  const Case cases[] = {
      {"AdsController/Canvas/PanelPause/Box/Continue",
       [](GunScene&) { AdsController::This->MY_GamePause(true); }},  // as a video's end leaves it
      {"Canvas/Pause/Resume", [](GunScene& s) { s.app.press(Key::Escape); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    GunScene s;
    s.run_for(3.2);  // past the intro's skip offer
    c.open(s);
    s.frame();
    const UiRect r = s.object(c.button).require_component<RectTransform>().screen_rect();
    const glm::vec2 at{r.x + r.width / 2, r.y + r.height / 2};
    s.app.next_frame_input([&](Input& in) { in.on_mouse_motion(at.x, at.y, 0, 0); });
    s.frame();
    s.click();
    s.frame();
    EXPECT_EQ(s.world().time_scale(), 1.f) << "the click closed the panel";
    EXPECT_EQ(s.gun().Bullets, 5) << "and fired nothing";
    s.run_for(0.5);
    s.click();
    s.frame();
    EXPECT_EQ(s.gun().Bullets, 4) << "the next click is a shot";
  }
}
