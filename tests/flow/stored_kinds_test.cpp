// Values a store may hold that this build did not write: another kind than the game reads (a
// hand edit, an older build), or a night beyond the run's. The game plays on with its defaults
// and never writes a 0 it read by mistake over the player's setting.
#include <gtest/gtest.h>

#include <climits>

#include "flow/day_switcher.h"
#include "flow/game_manager.h"
#include "flow/night_app.h"

using namespace ny;
using namespace ny::flow_test;

namespace {

void store_string(const std::string& path, const char* key, const char* value) {
  PrefStore s(path);
  s.set_string(key, value);
  s.commit_now();
}

}  // namespace

TEST(StoredKinds, ALookSensitivityOfAnotherKindReadsAsAbsentAndTheWipeKeepsTheDefault) {
  struct Case {
    const char* what;
    void (*write)(const std::string& store);
  };
  const Case cases[] = {
      {"an int", [](const std::string& p) { store_int(p, "looksens", 77); }},
      {"a string", [](const std::string& p) { store_string(p, "looksens", "77"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    c.write(dir.store());
    {
      FlowApp menu("Menu", dir.store(), kGameData);
      menu.frames(2);
      const float sens = menu.component<GameManager>("GameManager").looksens_value();
      EXPECT_GT(sens, 1.f) << "the view can turn";
    }
    PrefStore after(dir.store());
    EXPECT_TRUE(after.has_float("looksens")) << "the wipe wrote the setting back as a number";
    EXPECT_GT(after.get_float("looksens"), 1.f);
  }
}

TEST(StoredKinds, AStoredNightOutsideTheRunPlaysAsTheNearestAndEndsOnTheLoseScreen) {
  struct Case {
    const char* what;
    void (*write)(const std::string& store);
    int night;
  };
  const Case cases[] = {
      {"the largest int", [](const std::string& p) { store_int(p, "Day", INT_MAX); }, 5},
      {"a negative night", [](const std::string& p) { store_int(p, "Day", -3); }, 1},
      {"a string", [](const std::string& p) { store_string(p, "Day", "4"); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NightApp s(c.write);
    DaySwitcher& days = s.object("GameManager").require_component<DaySwitcher>();
    EXPECT_EQ(days.Day, c.night);
    if (c.night != DaySwitcher::kLastNight) continue;
    days.StartNewDay();
    s.frame();
    EXPECT_TRUE(s.object("Canvas/LoseScreen").active_self()) << "the last night was played";
    EXPECT_EQ(days.Day, DaySwitcher::kLastNight + 1);
  }
}
