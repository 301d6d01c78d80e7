// The menu and pause flow through the real program and the shipped scenes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "program_support.h"

using namespace ny::test;

namespace {

// Scans the dump linearly for an exact path match. The pointer refers into the dump, so the dump
// must outlive it, and a path that isn't there gives null, which the caller has to check before
// dereferencing.
const nlohmann::json* find_object(const nlohmann::json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

}  // namespace

TEST(MenuFlow, TappingStartLoadsTheGameSceneAndEscapePausesAndResumes) {
  ProgramDir d;
  // One run of the program: the keys typed once the intro is skipped, and the state expected at
  // the end. No press and two presses both expect a time scale of 1.0 with the panel hidden, one
  // press expects 0.0 with it shown, so together the rows pin Escape as a toggle.
  struct Case {
    const char* escapes;
    double time_scale;
    bool pause_panel;
  };
  const Case cases[] = {{"", 1.0, false},
                        {"press Escape\nwait 3f\n", 0.0, true},
                        {"press Escape\nwait 3f\npress Escape\nwait 3f\n", 1.0, false}};
  for (const Case& c : cases) {
    // The three runs share one folder: the script and the dump are overwritten each time, while
    // prefs.sqlite carries over from one case to the next.
    d.write("play.txt",
            std::string("wait 3f\ntap Start\nwait 20f\n") + kSkipIntro + c.escapes + "quit\n");
    const auto dump = d / "dump.json";
    const RunResult r =
        d.run("--headless --script " + quote((d / "play.txt").string()) + " --dump-scene " +
              quote(dump.string()) + " --data " + quote(data_dir()));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("[info] scene loaded: GameScene 1\n"), std::string::npos) << r.err;
    const auto j = nlohmann::json::parse(slurp(dump));
    EXPECT_EQ(j["scene"], "GameScene 1");
    EXPECT_EQ(j["time_scale"], c.time_scale) << c.escapes;
    const nlohmann::json* pause = find_object(j, "Canvas/Pause");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ((*pause)["active"], c.pause_panel) << c.escapes;
  }
}

// The two settings, and the night the menu's day counter stores: nothing else.
TEST(MenuFlow, AfterShowingOnlyTheMenuTheStoreHoldsTheTwoSettingsAndNightOne) {
  ProgramDir d;
  const RunResult r = d.run("--headless --frames 30 --data " + quote(data_dir()));
  ASSERT_EQ(r.code, 0) << r.err;
  // Read back with the sqlite3 tool, as a person checking the file would.
  const auto out = d / "rows.txt";
  // Ordering by key makes the text comparable, and SQLite's default byte order puts capitals
  // first, hence looksens after Sound. The typeof column shows the storage class, so a number
  // stored as text would fail here.
  const std::string cmd = "sqlite3 " + quote((d / "prefs.sqlite").string()) +
                          " \"select key, kind, typeof(value), value from prefs order by key\" >" +
                          quote(out.string());
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(slurp(out), "Day|int|integer|1\nSound|int|integer|1\nlooksens|float|real|30.0\n");
}

// No store page is set up: MORE GAMES, which would lead nowhere, is not shown, and the button
// under it takes its place. The first night's flight says how to skip it until a click offers
// the skip.
TEST(MenuFlow, MoreGamesIsHiddenAndTheIntroSaysAClickOffersTheSkip) {
  ProgramDir d;
  Played menu = play_game(d, "wait 5f\nquit\n", "");
  EXPECT_FALSE(menu.at("Canvas/MenuScreen/MoreGames")["active"].get<bool>());
  const auto& exit = menu.at("Canvas/MenuScreen/ExitButton");
  EXPECT_EQ(menu.field(exit, "RectTransform", "anchored_position")[1].get<double>(), 72.0);

  Played flying = play_game(d, "wait 1s\nquit\n", "--scene 'GameScene 1'");
  EXPECT_TRUE(flying.at("Canvas/SkipHint")["active"].get<bool>());
  EXPECT_EQ(flying.field(flying.at("Canvas/SkipHint"), "Text", "text"), "Click to skip the flight");
  Played offered = play_game(d, "wait 1s\nmouse_down Left\nmouse_up Left\nwait 5f\nquit\n",
                             "--scene 'GameScene 1'");
  EXPECT_FALSE(offered.at("Canvas/SkipHint")["active"].get<bool>());
  EXPECT_TRUE(offered.at("Canvas/SkipButton")["active"].get<bool>());
}
