// The program in a real window (under Xvfb in CI): what the player sees in the menu and the yard,
// and the message when there is no display at all.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <glm/glm.hpp>
#include <memory>
#include <set>

#include "platform/app/quality_probe.h"
#include "platform/store/pref_store.h"
#include "program_support.h"

using namespace ny::test;

namespace {

struct Png {
  int width = 0, height = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, stbi_image_free};
  glm::ivec3 at(int x, int y) const {
    const unsigned char* p = data.get() + (static_cast<std::size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2]};
  }
};

Png load(const std::filesystem::path& file) {
  Png png;
  int channels = 0;
  png.data.reset(stbi_load(file.c_str(), &png.width, &png.height, &channels, 4));
  return png;
}

bool have_display() { return std::getenv("DISPLAY") != nullptr; }

bool near(glm::ivec3 a, glm::ivec3 b, int tolerance) {
  const glm::ivec3 d = glm::abs(a - b);
  return d.x <= tolerance && d.y <= tolerance && d.z <= tolerance;
}

int distinct_colours(const Png& png) {
  std::set<int> seen;
  for (int y = 0; y < png.height; y += 4)
    for (int x = 0; x < png.width; x += 4) {
      const glm::ivec3 c = png.at(x, y);
      seen.insert((c.x << 16) | (c.y << 8) | c.z);
    }
  return static_cast<int>(seen.size());
}

}  // namespace

TEST(Window, TheMenuShowsWithTheStartButtonWhereItsRectSays) {
  if (!have_display()) GTEST_SKIP() << "no display";
  ProgramDir d;
  const auto shot = d / "menu.png";
  const RunResult r = d.run("--screenshot " + quote(shot.string()) + " --frames 30 --store " +
                            quote((d / "prefs.sqlite").string()) + " --data " + quote(data_dir()));
  ASSERT_EQ(r.code, 0) << r.err;
  const Png png = load(shot);
  ASSERT_TRUE(png.data) << "no PNG written";
  ASSERT_EQ(png.width, 1280);
  ASSERT_EQ(png.height, 720);
  EXPECT_GT(distinct_colours(png), 20) << "the menu is blank";

  // At the reference resolution one canvas unit is one pixel. The start button is 360 x 58,
  // centred 144 above the centre of the menu panel, which sits 70 below the screen's centre.
  const int cx = 640, cy = 360 + 70 - 144;
  const glm::ivec3 background = png.at(20, 700);
  const glm::ivec3 plate = png.at(cx - 150, cy);  // inside the button, left of its label
  EXPECT_FALSE(near(plate, background, 6)) << "no button at its place";
  EXPECT_TRUE(near(png.at(cx + 150, cy), plate, 4)) << "the plate is one colour across";
  EXPECT_TRUE(near(png.at(cx - 190, cy), background, 6)) << "left of the button is background";
  EXPECT_TRUE(near(png.at(cx, cy - 35), background, 6)) << "above the button is background";
  // The label is drawn on the plate.
  int ink = 0;
  for (int x = cx - 40; x < cx + 40; ++x) ink += !near(png.at(x, cy), plate, 20);
  EXPECT_GT(ink, 5) << "the START label is missing";
}

TEST(Window, TheYardRendersLitAtNight) {
  if (!have_display()) GTEST_SKIP() << "no display";
  ProgramDir d;
  // The intro skipped as a player would, so that the player's own view shows (the intro's
  // flight would be carried further along on a loaded machine by frame 20).
  d.write("skip.txt", kSkipIntro + "wait 300f\n");
  // Parallel tests share one X server and take the focus from each other; here that must not
  // open the pause menu over the yard.
  d.write("options.json", R"({"pause_on_focus_loss": false})");
  const auto shot = d / "yard.png";
  const RunResult r =
      d.run("--scene 'GameScene 1' --screenshot " + quote(shot.string()) + " --frames 20 --store " +
            quote((d / "prefs.sqlite").string()) + " --script " + quote((d / "skip.txt").string()) +
            " --data " + quote(data_dir()));
  ASSERT_EQ(r.code, 0) << r.err;
  const Png png = load(shot);
  ASSERT_TRUE(png.data);
  EXPECT_GT(distinct_colours(png), 50) << "the yard is blank";
  // Night: the sky is dark, while the flashlight's pool on the ground in front is brighter.
  const glm::ivec3 sky = png.at(640, 40);
  EXPECT_LT(sky.x + sky.y + sky.z, 3 * 40);
  int lit = 0;
  for (int x = 440; x < 840; x += 8) {
    const glm::ivec3 c = png.at(x, 500);
    lit += c.x + c.y + c.z > sky.x + sky.y + sky.z + 30;
  }
  EXPECT_GT(lit, 10) << "nothing in front of the player is lit";
}

TEST(Window, WithoutADisplayTheProgramSaysSoAndExits1) {
  ProgramDir d;
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " +
                          quote(NY_PROGRAM) + " --frames 5 --store " +
                          quote((d / "p.sqlite").string()) + " >" + quote((d / "o").string()) +
                          " 2>" + quote((d / "e").string());
  const int status = std::system(cmd.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  const std::string err = slurp(d / "e");
  EXPECT_NE(err.find("cannot open a window"), std::string::npos) << err;
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
}

// The bot is watchable: in the window it plays from the menu as it does headless, the window
// drawing what it does, and writes its report.
TEST(Window, TheBotPlaysInTheWindowFromTheMenuAndWritesItsReport) {
  if (!have_display()) GTEST_SKIP() << "no display";
  ProgramDir d;
  d.write("options.json", R"({"pause_on_focus_loss": false})");
  const RunResult r =
      d.run("--bot --seed 13 --frames 420 --screenshot " + quote((d / "bot.png").string()) +
            " --report " + quote((d / "r.json").string()) + " --dump-scene " +
            quote((d / "end.json").string()) + " --store " + quote((d / "prefs.sqlite").string()) +
            " --data " + quote(data_dir()));
  ASSERT_EQ(r.code, 0) << r.err;
  const auto report = nlohmann::json::parse(slurp(d / "r.json"));
  EXPECT_GE(report["frames"].get<long>(), 419);
  EXPECT_EQ(report["outcome"], "unfinished");
  EXPECT_EQ(report["nights"].size(), 1u);
  const auto end = nlohmann::json::parse(slurp(d / "end.json"));
  EXPECT_EQ(end["scene"], "GameScene 1") << "it pressed START";
  for (const auto& o : end["objects"]) {
    if (o["path"] != "Player") continue;
    const double dx = o["position"][0].get<double>() + 75.0;
    const double dz = o["position"][2].get<double>() - 46.5;
    EXPECT_GT(std::sqrt(dx * dx + dz * dz), 5.0)
        << "it walked out of the start: " << o["position"].dump();
  }
  EXPECT_GT(std::filesystem::file_size(d / "bot.png"), 1000u);
}

// A bug report a player can attach: a window session recorded with --record plays back headless
// to the same scene, byte for byte.
TEST(Window, ARecordedSessionPlaysBackToTheSameScene) {
  if (!have_display()) GTEST_SKIP() << "no display";
  ProgramDir d;
  // Night 2 (no intro), and other windows' focus left alone (tests share one display).
  for (const char* store : {"window.sqlite", "replay.sqlite"}) {
    ny::PrefStore s((d / store).string());
    s.set_int("Day", 2);
    s.commit_now();
  }
  d.write("options.json", R"({"pause_on_focus_loss": false})");
  d.write("play.txt",
          "wait 20f\nhold W\nwait 1s\nmouse_move 300 0\nwait 0.5s\nhold LeftShift\nwait 1s\n"
          "release LeftShift\nmouse_move -600 40\nwait 0.5s\nrelease W\nmouse_down Left\n"
          "mouse_up Left\nwait 0.5s\nquit\n");
  const RunResult window =
      d.run("--scene 'GameScene 1' --seed 11 --script " + quote((d / "play.txt").string()) +
            " --record " + quote((d / "recorded.txt").string()) + " --store " +
            quote((d / "window.sqlite").string()) + " --dump-scene " +
            quote((d / "window.json").string()) + " --data " + quote(data_dir()));
  ASSERT_EQ(window.code, 0) << window.err;
  const std::string recorded = slurp(d / "recorded.txt");
  EXPECT_NE(recorded.find("--seed 11"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("hold W"), std::string::npos) << recorded;

  const RunResult replay = d.run(
      "--headless --scene 'GameScene 1' --seed 11 --script " +
      quote((d / "recorded.txt").string()) + " --store " + quote((d / "replay.sqlite").string()) +
      " --dump-scene " + quote((d / "replay.json").string()) + " --data " + quote(data_dir()));
  ASSERT_EQ(replay.code, 0) << replay.err;
  EXPECT_TRUE(slurp(d / "window.json") == slurp(d / "replay.json"))
      << "the playback ends elsewhere than the session";
}

// A new player's first start in a window measures the machine on the first night's frames and
// keeps the quality it picked, saying so on the options page; a quality the player chose is
// never measured over.
TEST(Window, TheFirstStartPicksTheQualityByMeasuringTheMachine) {
  ProgramDir d;
  // Frames, not seconds: the measurement takes a number of frames (warm-up and samples on high,
  // then on medium), which a busy machine may not draw in a fixed time.
  constexpr int kFrames =
      2 * (ny::QualityProbe::kWarmUp + static_cast<int>(ny::QualityProbe::kSamples));
  d.write("play.txt", "wait " + std::to_string(kFrames + 30) + "f\nquit\n");
  d.write("options.json", R"({"pause_on_focus_loss": false})");
  const std::string run = "--scene 'GameScene 1' --store " + quote((d / "prefs.sqlite").string()) +
                          " --script " + quote((d / "play.txt").string()) + " --data " +
                          quote(data_dir());
  const RunResult r = d.run(run);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto options = nlohmann::json::parse(slurp(d / "options.json"));
  ASSERT_TRUE(options.contains("quality")) << r.err;
  const std::string q = options["quality"];
  EXPECT_TRUE(q == "low" || q == "medium" || q == "high") << q;
  std::string upper = q;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(options["quality_note"].get<std::string>().rfind("Quality " + upper + ", picked", 0),
            0u);
  EXPECT_NE(r.err.find("[info] quality: Quality " + upper), std::string::npos) << r.err;

  d.write("options.json", R"({"pause_on_focus_loss": false, "quality": "low"})");
  const RunResult chosen = d.run(run);
  ASSERT_EQ(chosen.code, 0) << chosen.err;
  EXPECT_EQ(chosen.err.find("[info] quality:"), std::string::npos) << "the player's choice holds";
  EXPECT_EQ(nlohmann::json::parse(slurp(d / "options.json"))["quality"], "low");
}
