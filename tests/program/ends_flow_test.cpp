// The ends of a night through the real program, headless with fixed seeds and only the controls
// a player has: caught and sent to the next night by a rewarded video, the monster stunned by
// five level-1 hits, the gun upgraded twice through videos, and the way out through the gate.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "program_support.h"

using namespace ny::test;

namespace {

const std::string kClick = "mouse_down Left\nmouse_up Left\n";

std::string text_of(const Played& p, const std::string& path) {
  return p.field(p.at(path), "Text", "text").get<std::string>();
}

// The player's heading in degrees (0 is north, -Z), and the heading from the player to `o`.
double heading(const nlohmann::json& player) { return player["rotation"][1].get<double>(); }
double heading_to(const nlohmann::json& from, const nlohmann::json& to) {
  const double dx = to["position"][0].get<double>() - from["position"][0].get<double>();
  const double dz = to["position"][2].get<double>() - from["position"][2].get<double>();
  return std::fmod(std::atan2(-dx, -dz) * 180.0 / M_PI + 360.0, 360.0);
}

}  // namespace

TEST(EndsFlow, CaughtFromTheMenuOnTheVideoGoesToTheSecondNight) {
  ProgramDir d;
  const std::string to_the_catch = "wait 3f\ntap Start\nwait 20f\n" + kSkipIntro + kLeaveStart;

  // Caught: the monster's catch scene stands where it got the player, the player faces it.
  Played caught = play_game(d, to_the_catch + "wait 8s\nquit\n", "--seed 3");
  const auto& player = caught.at("Player");
  ASSERT_TRUE(caught.field(player, "LosePlayer", "Catched").get<bool>());
  EXPECT_TRUE(caught.at("Player/PlayerCatched")["active"].get<bool>());
  const auto marker = caught.tagged("ViewDirectionMarker");
  ASSERT_EQ(marker.size(), 1u);
  const double off =
      std::fabs(std::remainder(heading(player) - heading_to(player, *marker[0]), 360));
  EXPECT_LT(off, 3.0) << "the caught player turned to the monster";

  // 5 s later the rewarded video; its reward starts night 2, stored. The monster and the
  // player's own body both report the one contact: one night ends, not two.
  Played next = play_game(
      d,
      to_the_catch + "wait 8s\nwait 22s\ntap Continue\nwait 300f\n" + kClick + "wait 30s\nquit\n",
      "--seed 3");
  EXPECT_EQ(next.log_count("[info] NextDay\n"), 1) << next.log;
  EXPECT_EQ(next.log_count("[info] scene loaded: GameScene 1\n"), 2);
  EXPECT_EQ(stored(d, "Day"), "2");
  EXPECT_EQ(next.field(next.at("GameManager"), "DaySwitcher", "Day").get<int>(), 2);
  EXPECT_FALSE(next.field(next.at("Player"), "LosePlayer", "Catched").get<bool>());
  EXPECT_FALSE(next.at("Cutscene")["active"].get<bool>()) << "no intro on night 2";
  EXPECT_EQ(text_of(next, "Canvas/DayAnnounceBlackScreen/Screen/Title"), "NIGHT 2");
  EXPECT_FALSE(next.at("Canvas/DayAnnounceBlackScreen/Screen")["active"].get<bool>())
      << "the announcement cleared itself";
}

TEST(EndsFlow, FiveLevelOneHitsStunTheMonster) {
  ProgramDir d;
  // The monster comes down the west line at the player, who aims a little right and down at it
  // and fires as fast as the gun allows.
  std::string script = kSkipIntro + kLeaveStart + "mouse_move 23 10\nwait 2.95s\n";
  for (int i = 0; i < 5; ++i) script += kClick + "wait 0.51s\n";
  Played p = play_game(d, script + "quit\n", "--scene 'GameScene 1' --seed 3");
  const auto monsters = p.tagged("Enemy");
  ASSERT_EQ(monsters.size(), 1u);
  EXPECT_TRUE(p.field(*monsters[0], "Stalker", "Stuned").get<bool>());
  EXPECT_EQ(p.field(p.at("Player"), "Gun", "Bullets").get<int>(), 0);
  EXPECT_EQ(text_of(p, "Canvas/Ammo/BulletCounter"), "0");
  EXPECT_FALSE(p.field(p.at("Player"), "LosePlayer", "Catched").get<bool>())
      << "a stunned monster does not catch";
}

TEST(EndsFlow, TwoUpgradesThroughVideosGiveFifteenBulletsAfterARestart) {
  ProgramDir d;
  const std::string upgrade = "press U\nwait 22s\ntap Continue\nwait 60f\n";
  Played p = play_game(d,
                       kSkipIntro + "wait 4s\n" + upgrade + upgrade +
                           // RESTART NIGHT from the pause menu.
                           "press Escape\nwait 5f\ntap Restart\nwait 30f\n" + kSkipIntro +
                           "wait 10f\nquit\n",
                       "--scene 'GameScene 1' --seed 3");
  EXPECT_EQ(p.log_count("[warning] Ads must be here\n"), 2);
  EXPECT_EQ(p.log_count("[info] scene loaded: GameScene 1\n"), 2);
  EXPECT_EQ(stored(d, "CurrentIndex"), "3");
  EXPECT_EQ(stored(d, "NextIndex"), "4");
  EXPECT_EQ(p.field(p.at("Player"), "Gun", "Bullets").get<int>(), 15);
  EXPECT_EQ(text_of(p, "Canvas/Ammo/BulletCounter"), "15");
  EXPECT_TRUE(p.at("Player/FirstPersonCharacter/Guns/Gun3")["active"].get<bool>());
  EXPECT_FALSE(p.at("Player/FirstPersonCharacter/Guns/Gun1")["active"].get<bool>());
}

// U pressed again and again while the upgrade's video plays reaches neither the game nor the ad
// controller: one video, one upgrade.
TEST(EndsFlow, UPressedDuringTheUpgradesVideoStartsNoOtherVideo) {
  ProgramDir d;
  Played p = play_game(d,
                       kSkipIntro +
                           "wait 4s\npress U\nwait 2s\npress U\nwait 2s\npress U\nwait 20s\n"
                           "tap Continue\nwait 60f\nquit\n",
                       "--scene 'GameScene 1' --seed 3");
  EXPECT_EQ(p.log_count("AdsController: rewarded video from"), 1);
  EXPECT_EQ(p.log_count("[warning] Ads must be here\n"), 1);
  EXPECT_EQ(stored(d, "CurrentIndex"), "2");
  EXPECT_EQ(p.dump["time_scale"].get<double>(), 1.0) << "the game runs after CONTINUE";
}

TEST(EndsFlow, EightCardsOpenTheGateAndTheExitShowsTheWinPanel) {
  ProgramDir d;
  std::string script = kSkipIntro + "wait 10f\n";
  for (const char* c : {"Red", "Orange", "Yellow", "Green", "Cyan", "Blue", "Purple", "Pink"})
    script += std::string("warp KeyCard") + c +
              "\nwait 5f\npress E\nwait 5f\nwarp Lock\nwait 5f\npress E\nwait 50f\n";
  // Through the open gate and on along the road out.
  script += "warp ExitGate\nwait 5f\npress E\nwait 120f\nhold W\nwait 1.5s\nrelease W\n";
  Played early = play_game(d, script + "wait 4s\nquit\n", "--scene 'GameScene 1' --seed 5");
  EXPECT_TRUE(early.at("Canvas/WinPan")["active"].get<bool>());
  EXPECT_EQ(text_of(early, "Canvas/WinPan/Nights"), "You got out of the yard on night 1 of 5.");
  // The night in one line: night, time in the yard, cards, shots.
  const std::string summary = text_of(early, "Canvas/WinPan/Summary");
  EXPECT_EQ(summary.rfind("NIGHT 1  \u00b7  ", 0), 0u) << summary;
  EXPECT_NE(summary.find(" IN THE YARD  \u00b7  8 OF 8 CARDS  \u00b7  0 SHOTS"), std::string::npos)
      << summary;
  EXPECT_EQ(text_of(early, "Canvas/Hints/CountHint/Label"),
            "8 of 8 cards in: the gate in the north fence opens");
  EXPECT_LT(early.at("Player")["position"][2].get<double>(), -52.0);
  EXPECT_GT(early.at("Player")["position"][1].get<double>(), 0.5) << "on the road, not falling";
}

// The lock says how many cards are in at each delivery, for the hint's whole time after the last
// one (five deliveries take longer than the first one's hint lasts).
TEST(EndsFlow, EachDeliveryToTheLockSaysHowManyCardsAreIn) {
  ProgramDir d;
  std::string script = kSkipIntro + "wait 10f\n";
  for (const char* c : {"Red", "Orange", "Yellow", "Green", "Cyan"})
    script += std::string("warp KeyCard") + c +
              "\nwait 5f\npress E\nwait 5f\nwarp Lock\nwait 5f\npress E\nwait 50f\n";
  Played p = play_game(d, script + "quit\n", "--scene 'GameScene 1' --seed 5");
  EXPECT_TRUE(p.at("Canvas/Hints/CountHint")["active"].get<bool>());
  EXPECT_EQ(text_of(p, "Canvas/Hints/CountHint/Label"), "5 of 8 cards in the lock");
}

// Caught, with no video to go on: once the controller's notice or pause panel is closed, the
// caught player has a way on with the controls they have. No network fills: the panel says so,
// WATCH A VIDEO asks again, TRY AGAIN starts a new run. A video closed before its end: the panel
// says so, BACK TO MENU leads out.
TEST(EndsFlow, ACaughtPlayerWithNoVideoToGoOnIsOfferedAWayOn) {
  const std::string caught = kSkipIntro + "wait 30f\nhold W\nwait 3s\nrelease W\nwait 16s\n";
  const auto status = [](const Played& p) { return text_of(p, "Canvas/CaughtPanel/Status"); };
  {
    ProgramDir d;
    d.write("never.json",
            R"({"ads": {"main": {"rewarded": {"fill": "never"}},
                        "mediation": {"rewarded": {"fill": "never"}},
                        "placement": {"rewarded": {"fill": "never"}}}})");
    const std::string flags =
        "--scene 'GameScene 1' --seed 3 --settings " + quote((d / "never.json").string());
    Played offered = play_game(d, caught + "tap Close\nwait 10f\nquit\n", flags);
    ASSERT_TRUE(offered.field(offered.at("Player"), "LosePlayer", "Catched").get<bool>());
    EXPECT_TRUE(offered.at("Canvas/CaughtPanel")["active"].get<bool>());
    EXPECT_NE(status(offered).find("No video is ready"), std::string::npos) << status(offered);
    EXPECT_EQ(offered.dump["time_scale"].get<double>(), 1.0);

    Played again = play_game(
        d, caught + "tap Close\nwait 10f\ntap WatchVideo\nwait 10f\ntap Close\nwait 10f\nquit\n",
        flags);
    EXPECT_EQ(again.log_count("AdsController: no network has a rewarded video loaded"), 2)
        << "asked again";
    EXPECT_TRUE(again.at("Canvas/CaughtPanel")["active"].get<bool>());

    Played over =
        play_game(d, caught + "tap Close\nwait 10f\ntap TryAgain\nwait 30f\nquit\n", flags);
    EXPECT_EQ(over.log_count("[info] scene loaded: GameScene 1\n"), 2);
    EXPECT_FALSE(over.field(over.at("Player"), "LosePlayer", "Catched").get<bool>());
    EXPECT_FALSE(over.at("Canvas/CaughtPanel")["active"].get<bool>());
    EXPECT_EQ(text_of(over, "Canvas/DayLabel"), "NIGHT 1") << "a new run";
  }
  {
    ProgramDir d;
    d.write("skip.json", R"({"ads": {"main": {"rewarded": {"outcome": "skipped"}}}})");
    const std::string flags =
        "--scene 'GameScene 1' --seed 3 --settings " + quote((d / "skip.json").string());
    const std::string closed = caught + "wait 20s\ntap Continue\nwait 10f\n";
    Played offered = play_game(d, closed + "quit\n", flags);
    EXPECT_EQ(offered.log_count("AdsController: rewarded video from the main network"), 1);
    EXPECT_TRUE(offered.at("Canvas/CaughtPanel")["active"].get<bool>());
    EXPECT_NE(status(offered).find("closed before its end"), std::string::npos);
    Played out = play_game(d, closed + "tap ToMenu\nwait 60f\nquit\n", flags);
    EXPECT_EQ(out.dump["scene"], "Menu");
  }
}
