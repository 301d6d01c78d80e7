// The catch on the player in "GameScene 1": what it switches off and on, for each control
// scheme; the stunned monster that catches nobody; one night ended for a catch reported twice;
// the turn to the monster's marker.
#include "pursuers/lose_player.h"

#include <gtest/gtest.h>

#include <cmath>

#include "flow/night_app.h"
#include "player/for_cam_rotate.h"

using namespace ny;
using namespace ny::flow_test;

namespace {

float heading_of(const Transform& t) {
  const glm::vec3 f = t.forward();
  return glm::degrees(std::atan2(f.x, -f.z));
}

}  // namespace

TEST(LosePlayer, ACatchEndsThePlayersControlAndShowsTheCaughtView) {
  for (bool pc : {true, false}) {
    SCOPED_TRACE(pc ? "desktop" : "touch");
    NightApp s({}, !pc);
    s.monster_at({-60, 0.05f, 30});
    s.frame();
    auto& fpc = s.on_player<FirstPersonController>();
    GameObject& controls = s.object("Canvas/Controls");
    const bool shown = controls.active_self();
    EXPECT_EQ(shown, !pc);
    s.on_player<LosePlayer>().Lose();
    EXPECT_EQ(controls.active_self(), shown && pc) << "only the touch controls are hidden";
    EXPECT_FALSE(fpc.enabled());
    EXPECT_FALSE(s.on_player<ForCamRotate>().enabled());
    EXPECT_TRUE(s.object("Player/PlayerCatched").active_self());
    EXPECT_FALSE(s.object("Player/FirstPersonCharacter").active_self());
    EXPECT_FALSE(s.object("Player/FirstPersonCharacter/Guns").active_self());
    EXPECT_TRUE(s.on_player<LosePlayer>().Catched);
  }
}

TEST(LosePlayer, AStunnedMonsterCatchesNobody) {
  LogCapture log;
  NightApp s;
  s.monster_at({-60, 0.05f, 30}).Stuned = true;
  s.frame();
  s.on_player<LosePlayer>().Lose();
  EXPECT_FALSE(s.on_player<LosePlayer>().Catched);
  EXPECT_TRUE(s.on_player<FirstPersonController>().enabled());
  EXPECT_TRUE(s.object("Player/FirstPersonCharacter").active_self());
  s.run_for(6);
  EXPECT_EQ(log.count(LogLevel::Info, "rewarded video"), 0);
}

TEST(LosePlayer, ACatchReportedTwiceEndsOneNight) {
  LogCapture log;
  NightApp s;
  s.monster_at({-60, 0.05f, 30});
  s.frame();
  s.on_player<LosePlayer>().Lose();
  s.on_player<LosePlayer>().Lose();
  s.run_for(5.5);
  EXPECT_EQ(log.count(LogLevel::Info, "rewarded video"), 1);
}

TEST(LosePlayer, TheCaughtPlayerTurnsToTheMarkerAtMostAllTheWayInOneStep) {
  NightApp s;
  s.monster_at({-60, 0.05f, 30});
  s.frame();
  Transform& t = s.player().transform();
  const float before = heading_of(t);
  s.on_player<LosePlayer>().Lose();
  s.frame();
  EXPECT_NEAR(heading_of(t), before, 0.01f) << "no marker: the player keeps facing as they did";

  // A marker due east comes in after the catch: a 60th of a second closes a tenth of the angle,
  // a whole second (fraction 6, capped at 1) the rest.
  GameObject& marker = s.world().create_object("Marker");
  marker.set_tag("ViewDirectionMarker");
  marker.transform().set_position(t.position() + glm::vec3(10, 0, 0));
  s.frame();
  EXPECT_NEAR(heading_of(t), before + (90 - before) * 0.1f, 0.5f);
  s.app.app().frame(1.0);
  EXPECT_NEAR(heading_of(t), 90, 0.01f);
}
