// Rewarded videos through the real program, scenes and simulated networks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "program_support.h"

using namespace ny::test;

TEST(AdsFlow, FourRewardedVideosTakeTurnsAndLeaveTheFlagsAsTheyStarted) {
  ProgramDir d;
  std::string script;
  // Each round waits 300 frames, asks for a video, leaves 20 seconds for it to play and taps
  // Continue.
  for (int i = 0; i < 4; ++i)
    script +=
        "wait 300f\ncall AdsController AdsController MY_ShowRewarded\nwait 20s\ntap Continue\n";
  d.write("ads.txt", script + "wait 10f\nquit\n");
  const auto dump = d / "dump.json";
  const RunResult r =
      d.run("--headless --seed 3 --script " + quote((d / "ads.txt").string()) + " --dump-scene " +
            quote(dump.string()) + " --data " + quote(data_dir()));
  ASSERT_EQ(r.code, 0) << r.err;
  // Main on its turn, then the fallback alternating mediation and placement.
  const char* expected[] = {"main", "mediation", "main", "placement"};
  std::size_t at = 0;
  for (const char* network : expected) {
    const std::string line =
        std::string("[info] AdsController: rewarded video from the ") + network + " network";
    // Each search starts just past the previous match, which checks the order as well as the
    // presence of the lines. The assertion must come before the increment, since npos plus one
    // would wrap to 0.
    at = r.err.find(line, at);
    ASSERT_NE(at, std::string::npos) << "missing, in order: " << line << "\n" << r.err;
    ++at;
  }
  EXPECT_EQ(nlohmann::json::parse(slurp(dump))["time_scale"], 1.0) << "continue resumes";

  const auto rows = d / "rows.txt";
  // Sorting by key fixes the row order, so the output can be compared as one string.
  const std::string cmd = "sqlite3 " + quote((d / "prefs.sqlite").string()) +
                          " \"select key, value from prefs where key like 'AdsController:%' order "
                          "by key\" >" +
                          quote(rows.string());
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The main turn flips on all four videos and the fallback turn on the second and fourth, both
  // even counts, so both flags are back at 1.
  EXPECT_EQ(slurp(rows),
            "AdsController: IsRepeaterRewardedTurn|1\nAdsController: IsRewardedTurn|1\n");
}
