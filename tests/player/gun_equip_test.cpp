// The weapon levels in "GameScene 1": the models and previews shown, four upgrades to the top,
// a fifth that changes and reports nothing, the stored keys and the menu's wipe.
#include "player/gun_equip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "flow/night_app.h"
#include "flow/stored_keys.h"
#include "platform/net/local_servers.h"

using namespace ny;
using namespace ny::flow_test;

namespace {

// Which of the five entries under `parent` ("Gun" or "Next" and a number) are shown.
std::string shown(NightApp& s, const std::string& parent, const std::string& stem) {
  // The result has one digit per entry in order from 1 to 5, so "01000" means that only the second
  // is switched on. It reads each object's own flag, which lets the previews be checked without
  // opening the pause menu.
  std::string out;
  for (int i = 1; i <= 5; ++i)
    out += s.object(parent + "/" + stem + std::to_string(i)).active_self() ? '1' : '0';
  return out;
}
const std::string kGuns = "Player/FirstPersonCharacter/Guns";
const std::string kPreviews = "Canvas/Pause/UpgradePreview";

}  // namespace

TEST(GunEquip, UpgradesClimbToTheTopLevelAndStoreEachStepAtOnce) {
  // Created before the game so that messages logged while the scene loads are captured too.
  LogCapture log;
  NightApp s;
  auto& equip = s.on_player<GunEquip>();
  EXPECT_EQ(equip.CurrentIndex, 1);
  EXPECT_EQ(shown(s, kGuns, "Gun"), "10000");
  EXPECT_EQ(shown(s, kPreviews, "Next"), "01000");
  const char* guns[] = {"01000", "00100", "00010", "00001"};
  const char* previews[] = {"00100", "00010", "00001", "00000"};
  // On the first pass the level goes from 1 to 2, so the second gun shows and the third is
  // previewed. On the last pass it reaches 5 and no preview is left.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 2);
    equip._Upgrade();
    EXPECT_EQ(equip.CurrentIndex, i + 2);
    EXPECT_EQ(s.app.store().get_int(keys::kCurrentIndex), i + 2);
    // The stored next index stays one above the level even at the top, where it becomes 6 although
    // there are only five entries.
    EXPECT_EQ(s.app.store().get_int(keys::kNextIndex), i + 3);
    EXPECT_EQ(shown(s, kGuns, "Gun"), guns[i]);
    EXPECT_EQ(shown(s, kPreviews, "Next"), previews[i]);
  }
  // One warning for each upgrade that took effect. The same total after the fifth call is what
  // proves that call silent.
  EXPECT_EQ(log.count(LogLevel::Warning, "Ads must be here"), 4);
  // At the top a further reward changes nothing and reports nothing.
  equip._Upgrade();
  EXPECT_EQ(equip.CurrentIndex, 5);
  EXPECT_EQ(s.app.store().get_int(keys::kCurrentIndex), 5);
  EXPECT_EQ(log.count(LogLevel::Warning, "Ads must be here"), 4);
  EXPECT_EQ(shown(s, kGuns, "Gun"), "00001");
  EXPECT_EQ(log.count(LogLevel::Error, ""), 0);
}

TEST(GunEquip, UpgradingMidNightKeepsTheBulletsAndTheMenuWipesTheLevel) {
  // The level is written to the store before the game opens it, so the night starts with the
  // second gun and one upgrade leads to the third.
  NightApp s([](const std::string& path) { store_int(path, keys::kCurrentIndex, 2); });
  EXPECT_EQ(shown(s, kGuns, "Gun"), "01000");
  s.on_player<GunEquip>()._Upgrade();
  EXPECT_EQ(s.object(kGuns + "/Gun3").active_self(), true);
  s.manager().ToMenu();
  s.app.frames(30);
  // The checks on the keys mean something only once the menu has loaded, so the test stops here if
  // it has not.
  ASSERT_EQ(s.world().scene_name(), "Menu");
  EXPECT_FALSE(s.app.store().has_key(keys::kCurrentIndex));
  EXPECT_FALSE(s.app.store().has_key(keys::kNextIndex));
}

TEST(GunEquip, TheDesktopUpgradeKeyAsksForAVideoUnlessPaused) {
  LogCapture log;
  NightApp s;
  s.app.press(Key::U);
  EXPECT_EQ(log.count(LogLevel::Info, "rewarded video"), 1);
  s.manager().Pause();
  s.app.press(Key::U);
  // The count runs over the whole capture, so a total still at 1 means the paused press added
  // nothing.
  EXPECT_EQ(log.count(LogLevel::Info, "rewarded video"), 1) << "the pause menu has its button";
}

TEST(WeaponShop, TheMenusPanelListsTheFiveWeaponsWithTheirBulletsAndMarksTheLevel) {
  ScratchDir dir;
  FlowApp app("Menu", dir.store(), kGameData);
  app.frame();
  ASSERT_TRUE(app.tap("ShopButton"));
  app.frame();
  // Looks the row up anew on each call, so it reads the text as it stands after the panel opened.
  const auto row = [&](int i) {
    return app.object("Canvas/Shop/Weapons/Level" + std::to_string(i))
        .require_component<Text>()
        .text();
  };
  EXPECT_EQ(row(1), "1. PISTOL   5 BULLETS A NIGHT   < YOURS") << "the menu starts every run at 1";
  EXPECT_EQ(row(3), "3. SUBMACHINE GUN   15 BULLETS A NIGHT");
  EXPECT_EQ(row(5), "5. HUNTING RIFLE   25 BULLETS A NIGHT");
  EXPECT_NE(app.object("Canvas/Shop/Offer").require_component<Text>().text().find("PISTOL"),
            std::string::npos);
}

TEST(GunEquip, EachUpgradeIsReportedToTheGamesServerWithTheNewLevel) {
  // Declared before the game so that it is destroyed after it and can take reports for as long as
  // the game runs.
  test::RecordingServer server;
  NightApp s({}, false, {{"telemetry", {{"base_address", server.url("")}}}});
  auto& equip = s.on_player<GunEquip>();
  equip._Upgrade();
  equip._Upgrade();
  // The launch and the night are reported too; wait for the two weapon reports.
  std::vector<std::string> weapons;
  // Each pass runs a frame and sleeps a millisecond, so the wait lasts at least two seconds before
  // giving up. The list is rebuilt from everything received, so no report is counted twice.
  for (int i = 0; i < 2000 && weapons.size() < 2; ++i) {
    s.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    weapons.clear();
    for (const auto& r : server.seen())
      if (r.path == "/user-brambleton/got-weapon")
        weapons.push_back(r.form.find("weapon_number")->second);
  }
  std::sort(weapons.begin(), weapons.end());  // two connections: either may land first
  EXPECT_EQ(weapons, (std::vector<std::string>{"2", "3"}));
}
