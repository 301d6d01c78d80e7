// The pursuers through the real program in "GameScene 1", headless with a fixed seed: the trains
// come out when the player leaves the start area and take sidings; a train that sees the player
// turns into the monster, which walks to the player while the chase music takes over; after the
// chase time it walks back and the train runs again; a web turns both trains at once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "program_support.h"

using namespace ny::test;

namespace {

Played play(const ProgramDir& d, const std::string& script) {
  return play_game(d, kSkipIntro + script, "--scene 'GameScene 1' --seed 3");
}

}  // namespace

TEST(PursuersFlow, LeavingTheStartReleasesTheTrainsAndASightingSendsTheMonster) {
  ProgramDir d;
  // Still in the start area: the trains are hidden.
  Played before = play(d, "wait 60f\nquit\n");
  ASSERT_NE(before.find("Trains"), nullptr);
  EXPECT_FALSE((*before.find("Trains"))["active"].get<bool>());

  // Out of it, standing by the west line: both trains run; the circle train comes down the
  // west side, sees the player and turns into the monster, which walks to the player and
  // catches them: the player's own view goes, the caught view shows, the chase music fades.
  Played chase = play(d, kLeaveStart + "wait 10s\nquit\n");
  EXPECT_TRUE((*chase.find("Trains"))["active"].get<bool>());
  EXPECT_TRUE((*chase.find("Trains/Train"))["active"].get<bool>()) << "the routed train runs";
  EXPECT_NE(chase.log.find("route "), std::string::npos) << "and has passed a switch";
  EXPECT_FALSE((*chase.find("Trains/TrainCircle"))["active"].get<bool>()) << "it saw the player";
  const auto& player = *chase.find("Player");
  EXPECT_TRUE(chase.field(player, "LosePlayer", "Catched").get<bool>());
  EXPECT_FALSE(chase.component(player, "FirstPersonController")["enabled"].get<bool>());
  EXPECT_TRUE((*chase.find("Player/PlayerCatched"))["active"].get<bool>());
  EXPECT_FALSE((*chase.find("Player/FirstPersonCharacter"))["active"].get<bool>());
  EXPECT_TRUE(chase.tagged("Enemy").empty()) << "the monster became its catch scene";
  const auto markers = chase.tagged("ViewDirectionMarker");
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_LT(dist(*markers[0], player), 2.5) << "it caught the player where they stood";
  EXPECT_TRUE(chase.field(*chase.find("MusicChase"), "VolumeControler", "MusicOff").get<bool>());

  // A player who gets away (here: far across the yard) outlasts the chase time: the monster
  // walks back to its return point, the train runs again and the level music comes back.
  Played back = play(d, kLeaveStart + "wait 4s\nwarp Red2\nwait 34s\nquit\n");
  EXPECT_FALSE(back.field(*back.find("Player"), "LosePlayer", "Catched").get<bool>());
  EXPECT_TRUE(back.tagged("Enemy").empty());
  EXPECT_TRUE(back.tagged("BackPoint").empty() && back.tagged("BackToRail").empty());
  EXPECT_TRUE((*back.find("Trains/TrainCircle"))["active"].get<bool>());
  // Faded back in (the fade stops within a frame's step of the full volume).
  EXPECT_NEAR(back.field(*back.find("MusicLevel"), "AudioSource", "volume").get<double>(), 0.6,
              0.01);
}

// The first night opens on the flight over the yard with the player hidden in the start area:
// hiding them is not leaving it, so the trains stay away through the flight and after its skip
// until the player walks out.
TEST(PursuersFlow, TheTrainsWaitThroughTheFirstNightsFlightUntilThePlayerLeavesTheStart) {
  ProgramDir d;
  const std::string from_menu = "wait 10f\ntap Start\nwait 3s\n";
  Played flight = play_game(d, from_menu + "quit\n", "--seed 3");
  ASSERT_EQ(flight.dump["scene"], "GameScene 1");
  EXPECT_FALSE((*flight.find("Player"))["active"].get<bool>()) << "the flight is playing";
  EXPECT_FALSE((*flight.find("Trains"))["active"].get<bool>());
  Played skipped = play_game(d, from_menu + kSkipIntro + "wait 3s\nquit\n", "--seed 3");
  EXPECT_TRUE((*skipped.find("Player"))["active"].get<bool>());
  EXPECT_FALSE((*skipped.find("Trains"))["active"].get<bool>());
  Played out = play_game(d, from_menu + kSkipIntro + kLeaveStart + "quit\n", "--seed 3");
  EXPECT_TRUE((*out.find("Trains"))["active"].get<bool>());
}

TEST(PursuersFlow, WalkingIntoAWebTurnsBothTrainsIntoMonsters) {
  ProgramDir d;
  Played r = play(d, kLeaveStart + "wait 1s\nwarp WebWestShed\nwait 1s\nquit\n");
  EXPECT_FALSE((*r.find("Trains/Train"))["active"].get<bool>());
  EXPECT_FALSE((*r.find("Trains/TrainCircle"))["active"].get<bool>());
  EXPECT_EQ(r.tagged("Enemy").size(), 2u);
  EXPECT_TRUE(r.field(*r.find("Player"), "FirstPersonController", "Webbed").get<bool>());
  for (const auto& c : (*r.find("Canvas/WebScreen"))["components"]) {
    if (c["class"] == "Image") {
      EXPECT_TRUE(c["enabled"].get<bool>()) << "the overlay is up";
    }
  }
}

// A player who runs into the west shed, its door shut behind them, is no safer there: the
// monster opens the door and catches them inside.
TEST(PursuersFlow, TheMonsterFollowsAPlayerWhoHidesInAShed) {
  ProgramDir d;
  Played r = play(d, kLeaveStart + "wait 4s\nwarp ShedWest\nwait 12s\nquit\n");
  const auto& player = *r.find("Player");
  EXPECT_LT(dist(player, *r.find("Yard/Sheds/ShedWest")), 1.0) << "the player stayed inside";
  EXPECT_TRUE(r.field(player, "LosePlayer", "Catched").get<bool>());
  const auto markers = r.tagged("ViewDirectionMarker");
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_LT(dist(*markers[0], *r.find("Yard/Sheds/ShedWest")), 3.0) << "caught in the shed";
}

// A web over the view: strands across it that tear layer by layer as the web wears off, the
// hint the first time, and nothing left once the player is free.
TEST(PursuersFlow, AWebsStrandsTearAsItWearsOffAndTheFirstOneSaysWhatHappened) {
  ProgramDir d;
  auto strands = [](const Played& p) {
    std::string on;
    for (int i = 0; i < 3; ++i)
      on += p.component(p.at("Canvas/WebScreen/Strands" + std::to_string(i)), "Image")["enabled"]
                    .get<bool>()
                ? "1"
                : "0";
    return on;
  };
  const std::string to_web = "wait 10f\nwarp WebWestShed\n";
  Played caught =
      play_game(d, kSkipIntro + to_web + "wait 0.5s\nquit\n", "--scene 'GameScene 1' --seed 5");
  EXPECT_EQ(strands(caught), "111");
  EXPECT_TRUE(caught.at("Canvas/Hints/WebHint")["active"].get<bool>());
  EXPECT_EQ(caught.field(caught.at("Canvas/Hints/WebHint/Label"), "Text", "text"),
            "Caught in a web");
  Played wearing =
      play_game(d, kSkipIntro + to_web + "wait 3s\nquit\n", "--scene 'GameScene 1' --seed 5");
  EXPECT_EQ(strands(wearing), "011") << "the spiral has torn";
  Played worn =
      play_game(d, kSkipIntro + to_web + "wait 4.5s\nquit\n", "--scene 'GameScene 1' --seed 5");
  EXPECT_EQ(strands(worn), "001") << "and half the spokes";
  Played free =
      play_game(d, kSkipIntro + to_web + "wait 8s\nquit\n", "--scene 'GameScene 1' --seed 5");
  EXPECT_EQ(strands(free), "000");
}
