// The three wipes of the store and what survives each, read back from the store file itself.
#include "flow/stored_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/game_manager.h"
#include "flow_fixture.h"

namespace ny::flow_test {
namespace {

// Every run-state key of the game, each with a value a fresh run never has.
std::vector<std::string> run_state_keys() {
  std::vector<std::string> k{keys::kDay,
                             keys::kKeyInHand,
                             keys::kFirstKeyHinted,
                             keys::kKeyCards,
                             keys::kCurrentIndex,
                             keys::kNextIndex,
                             keys::kIsRewardedTurn,
                             keys::kIsRepeaterRewardedTurn,
                             keys::kIsRepeaterInterstitialTurn};
  for (int i = 0; i < 8; ++i) {
    k.push_back(keys::kSpawnIndex[i]);
    k.push_back(keys::kColorPicked[i]);
    k.push_back(keys::kColorKey[i]);
    k.push_back(keys::kDoorLamp[i]);
  }
  return k;
}

// A store file as a run in night 3 leaves it, with settings the player changed (a stored sound
// switch of 5 counts as off and is copied unchanged by the settings wipes).
StoreRows seed_store(const std::string& path, bool with_settings = true) {
  PrefStore s(path);
  StoreRows rows;
  int n = 2;
  for (const std::string& k : run_state_keys()) {
    s.set_int(k, n);
    rows[k] = {"int", double(n++)};
  }
  if (with_settings) {
    s.set_float(keys::kLookSens, 12.5f);
    s.set_int(keys::kSound, 5);
    rows[keys::kLookSens] = {"float", 12.5};
    rows[keys::kSound] = {"int", 5};
  }
  s.commit_now();
  return rows;
}

const StoreRows kChangedSettings{{"looksens", {"float", 12.5}}, {"Sound", {"int", 5}}};

GameManager& manager(FlowApp& f) { return f.component<GameManager>("GameManager"); }

TEST(Wipes, EachWipeKeepsWhatItShouldInTheStoreFile) {
  enum class Kept { Settings, Nothing, Everything };
  struct Case {
    const char* name;
    const char* scene;
    std::function<void(FlowApp&)> run;
    Kept kept;
    const char* scene_after;
    float time_scale_after;  // the test sets 0.25 before `run`
  };
  const Case cases[] = {
      {"menu entry at start", "Menu", [](FlowApp& f) { f.frame(); }, Kept::Settings, "Menu", 0.25f},
      {"back to the menu", "GameScene 1",
       [](FlowApp& f) {
         manager(f).ToMenu();
         f.frame();
       },
       Kept::Settings, "Menu", 1.0f},
      {"try again", "GameScene 1",
       [](FlowApp& f) {
         manager(f).TryAgainClick();
         f.frame();
       },
       Kept::Settings, "GameScene 1", 1.0f},  // as back to the menu: the new night runs
      {"L in the game", "GameScene 1", [](FlowApp& f) { f.press(Key::L); }, Kept::Nothing,
       "GameScene 1", 0.25f},
      {"L in the menu", "Menu", [](FlowApp& f) { f.press(Key::L); }, Kept::Nothing, "Menu", 0.25f},
      {"restart", "GameScene 1",
       [](FlowApp& f) {
         manager(f).Restart();
         f.run_for(0.5);
       },
       Kept::Everything, "GameScene 1", 1.0f},  // as try again: the restarted night runs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const StoreRows seeded = seed_store(dir.store());
    LogCapture log;
    FlowApp f(c.scene, dir.store());
    ASSERT_TRUE(f.started());
    f.world().set_time_scale(0.25f);
    c.run(f);
    EXPECT_EQ(f.world().scene_name(), c.scene_after);
    EXPECT_FLOAT_EQ(f.world().time_scale(), c.time_scale_after);
    switch (c.kept) {
      case Kept::Settings:
        // Saved by the wipe itself: on disk at the end of the frame.
        EXPECT_EQ(read_store_file(dir.store()), kChangedSettings);
        break;
      case Kept::Everything:
        EXPECT_EQ(log.count(LogLevel::Info, "scene loaded: GameScene 1"), 2) << "reloaded";
        f.app().finish();
        EXPECT_EQ(read_store_file(dir.store()), seeded);
        break;
      case Kept::Nothing:
        EXPECT_EQ(f.store().size(), 0u);
        EXPECT_FALSE(f.store().save_pending()) << "the debug wipe asks for no save";
        f.app().finish();  // the commit on quit writes the wipe out
        EXPECT_TRUE(read_store_file(dir.store()).empty());
        break;
    }
    EXPECT_EQ(log.count(LogLevel::Error, ""), 0);
  }
}

TEST(Wipes, AbsentSettingsAreWrittenWithTheManagersDefaults) {
  ScratchDir dir;
  seed_store(dir.store(), /*with_settings=*/false);
  FlowApp f("Menu", dir.store());
  ASSERT_TRUE(f.started());
  f.frame();
  EXPECT_EQ(read_store_file(dir.store()), kFreshSettings);
}

TEST(Wipes, TheFirstStartStoresTheDefaultSettingsWhateverTheSliderShows) {
  ScratchDir dir;  // no store file yet
  FlowApp f("Menu", dir.store());
  ASSERT_TRUE(f.started());
  f.frame();
  EXPECT_EQ(read_store_file(dir.store()), kFreshSettings);
  // The slider started at 50 in the scene; the stored 30 wins once the manager first runs.
  EXPECT_FLOAT_EQ(f.component<Slider>("Canvas/Settings/SensSlider").value(), 30.f);
  EXPECT_FLOAT_EQ(manager(f).looksens_value(), 30.f);
}

TEST(Wipes, AfterTheDebugWipeTheNextMenuEntryWritesTheDefaultsAgain) {
  ScratchDir dir;
  seed_store(dir.store());
  FlowApp f("GameScene 1", dir.store());
  ASSERT_TRUE(f.started());
  f.press(Key::L);
  EXPECT_EQ(f.store().size(), 0u);
  manager(f).ToMenu();
  f.frame();
  EXPECT_EQ(f.world().scene_name(), "Menu");
  EXPECT_EQ(read_store_file(dir.store()), kFreshSettings) << "12.5 and 5 went with the wipe";
}

}  // namespace
}  // namespace ny::flow_test
