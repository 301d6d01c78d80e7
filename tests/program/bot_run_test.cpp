// The bot plays the built program through its keyboard and mouse, headless: a whole run to its
// end, an hour of runs one after another, and the same night for the same seed every time.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "program_support.h"

namespace ny {
namespace {

using test::ProgramDir;
using test::quote;
using test::RunResult;
using test::slurp;

#ifdef NY_SANITIZED_BUILD
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::vector<std::string> error_lines(const std::string& log) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = log.find("[error]", at)) != std::string::npos) {
    const std::size_t end = log.find('\n', at);
    out.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? log.size() : end;
  }
  return out;
}

// Seed 13 is caught on its first night (with shots at the monster) and escapes on the
// second: the game is lost and won through its controls in one run, from the menu's start
// button on. (A change to the level may move this to another seed: `tools/balance` lists them.)
TEST(BotRun, PlaysARunFromTheMenuToItsEscapeAndIsCaughtOnTheWay) {
  ProgramDir d;
  const auto report = d / "r.json";
  const RunResult r = d.run("--headless --bot --seed 13 --report " + quote(report.string()));
  ASSERT_EQ(r.code, 0) << r.err;
  for (const std::string& e : error_lines(r.err)) ADD_FAILURE() << e;
  const auto j = nlohmann::json::parse(slurp(report));
  EXPECT_EQ(j["outcome"], "escaped");
  EXPECT_EQ(j["runs"], 1);
  EXPECT_EQ(j["cards_delivered"], 8);
  EXPECT_GE(j["catches"].get<int>(), 1);
  EXPECT_GE(j["night_reached"].get<int>(), 2);
  EXPECT_GE(j["shots"].get<int>(), 1);
  ASSERT_FALSE(j["nights"].empty());
  EXPECT_EQ(j["nights"].back()["outcome"], "escaped");
  for (std::size_t i = 0; i + 1 < j["nights"].size(); ++i)
    EXPECT_EQ(j["nights"][i]["outcome"], "caught") << "night " << i + 1;
  EXPECT_GT(j["seconds_to_escape"].get<double>(), 60.0);
  EXPECT_GT(j["frames"].get<long>(), 1000);
  EXPECT_GT(j["frame_ms"]["median"].get<double>(), 0.0);
  // The game's own record of the run agrees: the store holds the night it ended on.
  EXPECT_EQ(test::stored(d, "Day"), std::to_string(j["night_reached"].get<int>()));
  EXPECT_NE(r.err.find("bot report written"), std::string::npos);
}

// On the touch controls the bot walks with the stick, looks with a finger on the look panel and
// taps the buttons: seed 3 brings all eight cards in and leaves on the first night.
TEST(BotRun, PlaysWithTheTouchControlsToo) {
  ProgramDir d;
  const auto report = d / "r.json";
  const RunResult r = d.run("--headless --bot --touch --seed 3 --report " + quote(report.string()));
  ASSERT_EQ(r.code, 0) << r.err;
  for (const std::string& e : error_lines(r.err)) ADD_FAILURE() << e;
  const auto j = nlohmann::json::parse(slurp(report));
  EXPECT_EQ(j["outcome"], "escaped");
  EXPECT_EQ(j["cards_delivered"], 8);
}

// Runs end and new ones begin as a player's would (Play again after an escape, Try again after
// the last night): an hour of play at 60 frames a second with no error, and memory that stays
// what it was after the first minute. Memory is the heap's bytes in use, which a seeded run
// repeats exactly: the resident figure keeps the room of the allocator's biggest moment and
// moved by more than a percent with the layout of a scene alone. The heap swings by a few
// percent with the moment a run ends in (a scene switch holds two scenes); a leak of even a
// hundred bytes a frame would be twenty megabytes. The sanitizer build plays five minutes and looks
// for its own reports instead (its allocator keeps freed memory aside, so the figure means
// nothing).
TEST(BotRun, AnHourOfRunsLogsNoErrorAndKeepsItsMemory) {
  ProgramDir d;
  const auto report = d / "soak.json";
  const long frames = kSanitized ? 5 * 60 * 60 : 60 * 60 * 60;
  const RunResult r = d.run(
      "--headless --bot --seed 2 --nights 100000 --frame-time 0.0166667 "
      "--frames " +
      std::to_string(frames) + " --report " + quote(report.string()));
  ASSERT_EQ(r.code, 0) << r.err.substr(r.err.size() > 4000 ? r.err.size() - 4000 : 0);
  for (const std::string& e : error_lines(r.err)) ADD_FAILURE() << e;
  EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << "a sanitizer's report";
  const auto j = nlohmann::json::parse(slurp(report));
  EXPECT_GE(j["frames"].get<long>(), frames - 2);
  EXPECT_GE(j["nights"].size(), kSanitized ? 1u : 8u);
  if (!kSanitized) {
    EXPECT_GE(j["runs"].get<int>(), 2) << "runs ended and new ones began";
    const double first = j["heap_kb_after_first_minute"].get<double>();
    const double end = j["heap_kb_end"].get<double>();
    ASSERT_GT(first, 0.0);
    EXPECT_LT(end, first * 1.1) << "heap in use " << first << " kB after a minute, " << end
                                << " kB after an hour";
  }
}

// The bot reads only the scene and the frame's clock, so its night is the same for one seed:
// ten plays give the same dump byte for byte.
TEST(BotRun, TheSameSeedPlaysTheSameNightTenTimesOver) {
  ProgramDir d;
  std::string first;
  for (int i = 0; i < 10; ++i) {
    std::filesystem::remove(d / "prefs.sqlite");
    const auto dump = d / ("dump" + std::to_string(i) + ".json");
    const RunResult r =
        d.run("--headless --bot --seed 5 --frames 2400 --dump-scene " + quote(dump.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string now = slurp(dump);
    ASSERT_FALSE(now.empty());
    if (i == 0)
      first = now;
    else
      EXPECT_TRUE(now == first) << "play " << i + 1 << " differs from the first";
  }
  // It got somewhere in that time: out of the start area and into the yard.
  const auto j = nlohmann::json::parse(first);
  for (const auto& o : j["objects"]) {
    if (o["path"] == "Player") {
      EXPECT_LT(o["position"][2].get<double>(), 40.0) << o["position"].dump();
    }
  }
}

// A night that brings no card for too long is given up as a player would give it up: the pause
// menu's way back to the menu, and a new run from its start button.
TEST(BotRun, AStuckNightIsGivenUpThroughThePauseMenuAndANewRunBegins) {
  ProgramDir d;
  const auto report = d / "r.json";
  const std::string cmd = "NIGHTYARD_BOT_GIVE_UP=6 " + quote(NY_PROGRAM) +
                          " --headless --bot --seed 4 --nights 2 --store " +
                          quote((d / "stuck.sqlite").string()) + " --report " +
                          quote(report.string()) + " 2>" + quote((d / "err.txt").string());
  ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(d / "err.txt");
  const auto j = nlohmann::json::parse(slurp(report));
  ASSERT_EQ(j["nights"].size(), 2u);
  EXPECT_EQ(j["nights"][0]["outcome"], "stuck");
  EXPECT_EQ(j["nights"][1]["outcome"], "stuck");
  EXPECT_EQ(j["runs"], 2) << "the second night began a new run";
  EXPECT_NE(slurp(d / "err.txt").find("[info] scene loaded: Menu"), std::string::npos);
}

TEST(BotRun, ItsFlagsAreCheckedBeforeAnythingRuns) {
  ProgramDir d;
  struct Case {
    std::string args, says;
  } cases[] = {
      {"--headless --nights 3", "--nights and --report go with --bot"},
      {"--headless --report r.json", "--nights and --report go with --bot"},
      {"--headless --bot --script x.txt", "--bot plays by itself"},
      {"--headless --bot --nights 0", "--nights"},
  };
  for (const Case& c : cases) {
    const RunResult r = d.run(c.args);
    EXPECT_NE(r.code, 0) << c.args;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
  }
  const RunResult r = d.run("--headless --bot --seed 1 --frames 5 --report " +
                            quote((d / "no-such-folder" / "r.json").string()));
  EXPECT_EQ(r.code, 6) << r.err;
  EXPECT_NE(r.err.find("bot report: cannot write"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace ny
