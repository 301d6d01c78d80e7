// Walking the yard through the real program: keys, sprint and the touch joystick.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "program_support.h"

using namespace ny::test;

namespace {

// How far the player went from its start, in metres (the dump's world positions).
double travelled(const ProgramDir& d, const std::string& flags, const std::string& script) {
  d.write("walk.txt", kSkipIntro + script);
  const auto dump = d / "dump.json";
  std::filesystem::remove(d / "prefs.sqlite");
  const RunResult r = d.run("--headless --scene 'GameScene 1' " + flags + " --script " +
                            quote((d / "walk.txt").string()) + " --dump-scene " +
                            quote(dump.string()) + " --data " + quote(data_dir()));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("[error]"), std::string::npos) << r.err;
  const auto j = nlohmann::json::parse(slurp(dump));
  for (const auto& o : j["objects"])
    if (o["path"] == "Player") {
      const double dx = o["position"][0].get<double>() - (-75.0);
      const double dz = o["position"][2].get<double>() - 46.5;
      return std::sqrt(dx * dx + dz * dz);
    }
  ADD_FAILURE() << "no Player in the dump";
  return 0;
}

}  // namespace

TEST(PlayerFlow, WalkingSprintingAndTheJoystickMoveThePlayer) {
  ProgramDir d;
  constexpr double kWalk = 3.5;  // the player template's walkspeed
  const double walk = travelled(d, "", "wait 30f\nhold W\nwait 2s\nrelease W\nwait 30f\nquit\n");
  // Two seconds at walking speed, and the keyboard axis easing back to 0 after the release.
  EXPECT_GT(walk, 2 * kWalk * 0.9);
  EXPECT_LT(walk, 2 * kWalk + 1.5);

  const double sprint =
      travelled(d, "", "wait 30f\npress LeftShift\nhold W\nwait 2s\nrelease W\nwait 30f\nquit\n");
  EXPECT_GT(sprint, walk * 1.5) << "a Left Shift press sprints";

  const double touch = travelled(d, "--touch",
                                 "wait 30f\ntouch_down 1 200 500\nwait 2f\ntouch_move 1 200 420\n"
                                 "wait 2s\ntouch_up 1\nwait 30f\nquit\n");
  EXPECT_GT(touch, 2 * kWalk * 0.9) << "a drag on the joystick walks";
  EXPECT_LT(touch, 2 * kWalk + 1.5);
}

// The options are the player's: a script changes invert Y and a key, quits, and the next run
// (from a fresh store, as after the menu's wipe) plays with them.
TEST(PlayerFlow, OptionsAndBindingsSetInOneRunAreUsedByTheNext) {
  ProgramDir d;
  const Played first =
      play_game(d, "option invert_y on\nbind flashlight G\nquit\n", "--scene Menu --seed 1");
  const nlohmann::json file = nlohmann::json::parse(slurp(d / "options.json"));
  EXPECT_EQ(file["invert_y"], true);
  EXPECT_EQ(file["bindings"]["flashlight"], "G");

  const Played second = play_game(d, kSkipIntro + "press F\nwait 5f\npress G\nwait 5f\nquit\n",
                                  "--scene 'GameScene 1' --seed 1");
  EXPECT_EQ(second.log_count("invert_y on, flashlight on G"), 1) << second.log;
  // F is free, G switched the flashlight off.
  EXPECT_EQ(second.field(second.at("Player"), "Flashlight", "On"), false);
}
