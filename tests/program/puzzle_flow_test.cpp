// The key-and-lock puzzle and the night cycle through the real program and "GameScene 1".
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "program_support.h"

using namespace ny::test;

namespace {

// Runs the sqlite3 command-line tool on the program's store and catches its output through a file.
// The tool prints one line per row, so a single value comes back with its newline, as "8\n"; a key
// that was never stored gives an empty string, which cannot pass for "0\n".
std::string rows(const ProgramDir& d, const std::string& query) {
  const auto out = d / "rows.txt";
  const std::string cmd = "sqlite3 " + quote((d / "prefs.sqlite").string()) + " " + quote(query) +
                          " >" + quote(out.string());
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return slurp(out);
}

// The result points into the dump, so the parsed JSON must outlive it; both tests keep it in a
// named local. Null means no object has exactly this path.
const nlohmann::json* find_object(const nlohmann::json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

}  // namespace

TEST(PuzzleFlow, EightCardsDeliveredOneByOneOpenTheExitGate) {
  ProgramDir d;
  std::string script = kSkipIntro + "wait 10f\n";
  // Each round warps to one card, such as KeyCardRed, presses E there, then warps to Lock and
  // presses E again, so a card is delivered before the next is fetched.
  for (const char* c : {"Red", "Orange", "Yellow", "Green", "Cyan", "Blue", "Purple", "Pink"})
    script += std::string("warp KeyCard") + c +
              "\nwait 5f\npress E\nwait 5f\nwarp Lock\nwait 5f\npress E\nwait 50f\n";
  d.write("keys.txt", script + "warp ExitGate\nwait 5f\npress E\nwait 120f\nquit\n");
  const auto dump = d / "dump.json";
  const RunResult r = d.run("--headless --scene 'GameScene 1' --seed 5 --script " +
                            quote((d / "keys.txt").string()) + " --dump-scene " +
                            quote(dump.string()) + " --data " + quote(data_dir()));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(rows(d, "select value from prefs where key = 'KeyCards'"), "8\n");
  EXPECT_EQ(rows(d, "select value from prefs where key = 'KeyInHand'"), "0\n");
  EXPECT_EQ(rows(d, "select count(*) from prefs where key like '%Lamp' and value = 1"), "8\n");
  // The gate's "Open" swung its wings out.
  const auto j = nlohmann::json::parse(slurp(dump));
  const nlohmann::json* hinge = find_object(j, "Doors/ExitGate/LeftHinge");
  ASSERT_NE(hinge, nullptr);
  EXPECT_NEAR((*hinge)["rotation"][1].get<double>(), 95.0, 0.5);
}

TEST(PuzzleFlow, FiveNightsEndOnTheLoseScreen) {
  ProgramDir d;
  std::string script = kSkipIntro + "wait 300f\n";
  // The fifth round is the one that must lose: five switches are asked for, but NextDay is
  // expected only four times.
  for (int i = 0; i < 5; ++i)
    script += "call GameManager DaySwitcher DaySwitch\nwait 22s\ntap Continue\nwait 300f\n";
  d.write("nights.txt", script + "quit\n");
  const auto dump = d / "dump.json";
  const RunResult r = d.run("--headless --scene 'GameScene 1' --seed 5 --script " +
                            quote((d / "nights.txt").string()) + " --dump-scene " +
                            quote(dump.string()) + " --data " + quote(data_dir()));
  ASSERT_EQ(r.code, 0) << r.err;
  int next_days = 0;
  // Stepping one past each match keeps find from returning the same one again.
  for (std::size_t at = 0; (at = r.err.find("[info] NextDay\n", at)) != std::string::npos; ++at)
    ++next_days;
  EXPECT_EQ(next_days, 4) << r.err;
  EXPECT_NE(r.err.find("[info] You Lose\n"), std::string::npos) << r.err;
  EXPECT_EQ(rows(d, "select value from prefs where key = 'Day'"), "6\n");
  const auto j = nlohmann::json::parse(slurp(dump));
  const nlohmann::json* lose = find_object(j, "Canvas/LoseScreen");
  ASSERT_NE(lose, nullptr);
  EXPECT_TRUE((*lose)["active"].get<bool>());
}
