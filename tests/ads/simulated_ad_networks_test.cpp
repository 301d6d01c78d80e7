// The program's own loop: a headless run on a fresh store whose script asks for four rewarded
// videos in a row and continues after each, with the simulated networks driven by its frames.
#include "ads/simulated_ad_networks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ads/ads_controller.h"
#include "ads_fixture.h"
#include "platform/app/app.h"
#include "platform/app/app_info.h"
#include "platform/core/log.h"
#include "platform/store/pref_store.h"

namespace ny::testing {
namespace {

namespace fs = std::filesystem;

// The process id in the name keeps test processes running at the same time out of each other's
// folder.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("ny_ads_run_" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
};

TEST(HeadlessRun, FourRewardedVideosLeaveTheTurnFlagsStored) {
  // Declared first so that it is destroyed last: the folder goes only after the app and the
  // reopened store have let go of their file.
  TempDir dir;
  const fs::path script = dir.path / "four_videos.txt";
  {
    // The inner block closes the stream, so the whole script is on disk before the app reads it.
    std::ofstream out(script);
    out << "# every network loads within a few seconds; each video plays 15 s\n";
    // One round is 3 s of loading and 17 s that outlast the 15 s video by 2 s, so the four rounds
    // take 80 s of script time.
    for (int i = 0; i < 4; ++i)
      out << "wait 3s\n"
          << "call AdsController AdsController MY_ShowRewarded\n"
          << "wait 17s\n"
          << "call AdsController AdsController UA_Continue\n";
    out << "quit\n";
  }
  const std::string store_path = (dir.path / "prefs.sqlite").string();
  app::reset_quit();
  LogCapture log;
  {
    AppOptions options;
    options.data_dir = fixtures_dir();
    options.store_path = store_path;
    options.script = script.string();
    options.seed = 3;
    App app(options);
    ASSERT_TRUE(app.start());
    // Built after the start, from the running app's settings and world, and declared after the app
    // so that it is destroyed before it.
    SimulatedAdNetworks networks(app.settings(), app.world());
    EXPECT_EQ(app.run_headless(), 0);
    EXPECT_EQ(app.world().time_scale(), 1.0f);
  }
  app::reset_quit();  // the script's quit is process-wide

  std::vector<std::string> served;
  // Finding the prefix at position 0 means the line starts with it; the lines keep the order in
  // which they were logged.
  for (const auto& line : log.lines(LogLevel::Info))
    if (line.rfind("AdsController: ", 0) == 0) served.push_back(line);
  EXPECT_EQ(served,
            (std::vector<std::string>{"AdsController: rewarded video from the main network",
                                      "AdsController: rewarded video from the mediation network",
                                      "AdsController: rewarded video from the main network",
                                      "AdsController: rewarded video from the placement network"}));
  EXPECT_EQ(log.count(LogLevel::Error, ""), 0);

  // Read back from the file the run wrote.
  PrefStore reopened(store_path);
  // The default of -1 tells a missing key from a stored 0.
  EXPECT_EQ(reopened.get_int(AdsController::kIsRewardedTurnKey, -1), 1);
  EXPECT_EQ(reopened.get_int(AdsController::kIsRepeaterRewardedTurnKey, -1), 1);
  // The script asks for rewarded videos only, so this key must never be written.
  EXPECT_FALSE(reopened.has_key(AdsController::kIsRepeaterInterstitialTurnKey));
}

}  // namespace
}  // namespace ny::testing

namespace ny::testing {

// The full-screen ad is a film, not a still: two moments of it draw different pictures (in
// every shot), and what the player reads is the countdown, never the network or its unit.
TEST(SimulatedAdScreen, TheHouseAdMovesAndKeepsTheNetworkToTheLog) {
  ads_sdk::OverlayState o;
  o.network = ads_sdk::NetworkKind::Main;
  o.format = ads_sdk::AdFormat::Rewarded;
  o.unit = "main-rewarded-android";
  o.rewarded = true;
  auto draw = [&o](double left) {
    o.seconds_left = left;
    std::vector<UiCommand> out;
    const UiRect close = SimulatedAdNetworks::draw_overlay(o, {1280, 720}, out);
    EXPECT_GT(close.width, 0.f);
    return out;
  };
  auto same = [](const std::vector<UiCommand>& a, const std::vector<UiCommand>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].index() != b[i].index()) return false;
      if (const auto* f = std::get_if<UiFillRect>(&a[i])) {
        const auto& g = std::get<UiFillRect>(b[i]);
        if (f->rect.x != g.rect.x || f->rect.y != g.rect.y || f->rect.width != g.rect.width ||
            f->color != g.color)
          return false;
      }
    }
    return true;
  };
  for (double left : {13.8, 8.6, 2.6}) {  // one moment in each of the three shots
    SCOPED_TRACE(left);
    const auto now = draw(left), later = draw(left - 0.4);
    EXPECT_FALSE(same(now, later)) << "the picture moved in 0.4 s";
    bool countdown = false;
    for (const UiCommand& c : now)
      if (const auto* t = std::get_if<UiText>(&c)) {
        EXPECT_EQ(t->text.find("simulated"), std::string::npos) << t->text;
        EXPECT_EQ(t->text.find("main-rewarded"), std::string::npos) << t->text;
        countdown = countdown || t->text.rfind("Reward in ", 0) == 0;
      }
    EXPECT_TRUE(countdown);
  }
}

}  // namespace ny::testing
