/*
 * Runs the scene manager, the app info helpers, the settings loader and a whole headless app
 * against real files. A test that needs files makes a temporary folder, fills it, hands its path
 * to the object under test, and loses it when the test ends. The scene tests share one two-scene
 * layout whose first scene holds a component that counts its creations, so a rebuild shows up as a
 * number. The state folder and the link opener belong to the whole process, so the tests that set
 * them hand back an empty value before they end.
 */
#include "platform/app/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/app/app_info.h"
#include "platform/app/scene_manager.h"
#include "platform/app/settings.h"
#include "platform/core/log.h"
#include "platform/level/library.h"
#include "platform/level/registry.h"

using namespace ny;
namespace fs = std::filesystem;

namespace {

// The process id keeps parallel test runs apart and the counter keeps folders within one run
// apart: the first in process 4242 is ny_app_4242_0. Declare it before the objects that use its
// files, so that it is destroyed after them. Pass it by reference, since a copy's destructor would
// delete the folder under the original.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("ny_app_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  // An ofstream does not create folders, hence the parent first. The stream is a temporary that
  // closes at the end of its statement, so the text can be read as soon as this returns.
  void write(const std::string& rel, const std::string& text) const {
    fs::create_directories((path / rel).parent_path());
    std::ofstream(path / rel) << text;
  }
  static inline int n = 0;
};

class Loaded : public Component {
  NY_COMPONENT(Loaded)
 public:
  // Static, because the instances go away with their scene while the tests still need the total.
  // It is never reset on its own; set it to 0 before counting.
  static inline int created_count = 0;
  void created() override { ++created_count; }
};
NY_REGISTER_COMPONENT(Loaded) {}

// The "order" list gives the indices the tests use: One is 0 and Two is 1.
void write_two_scenes(const TempDir& d) {
  d.write("scenes/scenes.json", R"({"order": ["One", "Two"]})");
  d.write("scenes/One.json",
          R"({"objects": [{"name": "A", "components": [{"class": "Loaded"}]}]})");
  d.write("scenes/Two.json", R"({"objects": [{"name": "B"}]})");
}

}  // namespace

TEST(SceneManager, LoadsByNameAndIndexAtTheEndOfTheFrameAndReloads) {
  TempDir d;
  write_two_scenes(d);
  Engine engine;
  World& w = engine.world();
  Library lib(d.path.string());
  SceneManager sm(w, lib);
  LogCapture log;
  std::vector<std::string> loaded;
  w.on_scene_loaded([&](const std::string& n) { loaded.push_back(n); });
  // Unlike load, load_now has taken effect when it returns, so the index is checked with no frame
  // in between.
  ASSERT_TRUE(sm.load_now("One"));
  EXPECT_EQ(sm.active_index(), 0);
  ASSERT_TRUE(sm.load(1));
  EXPECT_EQ(sm.active_name(), "One") << "the switch waits for the end of the frame";
  engine.frame(1 / 60.f);
  EXPECT_EQ(sm.active_name(), "Two");
  EXPECT_NE(w.find_by_name("B"), nullptr);
  EXPECT_EQ(w.find_by_name("A"), nullptr);
  // Drops the creation from the load_now above. From here load("One") and reload each build object
  // A once, which makes the 2 expected below.
  Loaded::created_count = 0;
  sm.load("One");
  engine.frame(1 / 60.f);
  sm.reload();
  engine.frame(1 / 60.f);
  EXPECT_EQ(Loaded::created_count, 2);
  // One entry per completed switch: load_now, load(1), load("One") and the reload, which announces
  // the scene again under the same name.
  EXPECT_EQ(loaded, (std::vector<std::string>{"One", "Two", "One", "One"}));
  EXPECT_EQ(log.count(LogLevel::Info, "scene loaded: One"), 3);
  // An unknown name and an index past the two scenes are both refused at the call, each with one
  // error line.
  EXPECT_FALSE(sm.load("Nowhere"));
  EXPECT_FALSE(sm.load(7));
  EXPECT_EQ(log.lines(LogLevel::Error).size(), 2u);
}

TEST(SceneManager, ABackgroundLoadReportsProgressAndSwitchesAtAFrameEnd) {
  TempDir d;
  write_two_scenes(d);
  Engine engine;
  World& w = engine.world();
  Library lib(d.path.string());
  SceneManager sm(w, lib);
  sm.load_now("One");
  auto load = sm.load_async("Two");
  float last = 0;
  int frames = 0;
  // The frame limit turns a load that never finishes into a failed done() check below instead of a
  // hang.
  while (!load->done() && frames < 600) {
    sm.poll();
    // Checked between poll and the frame, while the switch is still to come: progress may not fall
    // and stays at 0.9 or less until then.
    EXPECT_GE(load->progress(), last);
    EXPECT_LE(load->progress(), 0.9f);
    last = load->progress();
    engine.frame(1 / 60.f);
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the file is read on a worker
  }
  EXPECT_TRUE(load->done());
  EXPECT_EQ(sm.active_name(), "Two");
  // A scene that does not exist has failed by the time the call returns, with no poll or frame
  // needed.
  auto bad = sm.load_async("Nowhere");
  EXPECT_TRUE(bad->failed());
}

TEST(AppInfo, LanguageNamesComeFromTheLocale) {
  // Encoding, "@" suffix and letter case make no difference. For zh the country chooses the
  // script, and zh alone stays plain Chinese.
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "English"},
      {"de_DE.UTF-8@euro", "German"},
      {"pt", "Portuguese"},
      {"zh_CN.UTF-8", "ChineseSimplified"},
      {"zh_TW", "ChineseTraditional"},
      {"zh", "Chinese"},
      {"nb_NO", "Norwegian"},
      {"sr_RS", "SerboCroatian"},
      {"eo", "Unknown"},
      {"C", "Unknown"},
      {"", "Unknown"},
      {"EN_gb", "English"},
  };
  for (auto [loc, name] : cases) EXPECT_EQ(app::language_name_for_locale(loc), name) << loc;
}

TEST(AppInfo, TheDeviceIdentifierIsMadeOnceAndKept) {
  TempDir d;
  app::set_state_dir(d.path.string());
  const std::string id = app::device_identifier();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(app::device_identifier(), id);
  app::set_state_dir((d.path / "other").string());
  const std::string other = app::device_identifier();
  EXPECT_NE(other, id);
  // Another folder gave another identifier in between, so getting the first one back cannot come
  // from a single remembered value.
  app::set_state_dir(d.path.string());
  EXPECT_EQ(app::device_identifier(), id) << "read back from its file";
  EXPECT_FALSE(app::device_model().empty());
  app::set_state_dir({});
}

TEST(AppInfo, OnlyHttpAndHttpsLinksAreOpened) {
  std::vector<std::string> opened;
  app::set_link_opener([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  LogCapture log;
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/game", true},
      {"http://example.org", true},
      {"HTTPS://EXAMPLE.ORG", true},
      {"", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"http:///path", false},
      {"https://a.org/x y", false},
      {"https://a.org/\n--flag", false},
      {"-https://a.org", false},
      {"ftp://a.org", false},
  };
  int refused = 0;
  for (auto [url, ok] : cases) {
    EXPECT_EQ(app::open_link(url), ok) << url;
    // Counts the expected refusals from the table, nine of its twelve rows, so a new row needs no
    // change to the warning check. The 3 accepted links are a fixed number and do need one.
    refused += !ok;
  }
  EXPECT_EQ(opened.size(), 3u);
  EXPECT_EQ(log.count(LogLevel::Warning, "open link refused"), refused);
  // The opener holds a reference to the local `opened`, so it must not outlive this test.
  app::set_link_opener({});
}

TEST(Settings, AnOverlayChangesOnlyTheKeysItNames) {
  TempDir d;
  d.write("base.json", R"({"store": 2, "telemetry": {"base_address": "https://a", "x": 1}})");
  d.write("over.json", R"({"telemetry": {"base_address": "http://127.0.0.1:9"}})");
  d.write("bad.json", R"({"telemetry": )");
  std::vector<std::string> errors;
  Settings s =
      Settings::load((d.path / "base.json").string(), (d.path / "over.json").string(), errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(s.get_int("store"), 2);
  EXPECT_EQ(s.get_string("telemetry.base_address"), "http://127.0.0.1:9");
  EXPECT_EQ(s.get_int("telemetry.x"), 1);
  EXPECT_EQ(s.get_string("telemetry.nope", "dflt"), "dflt");
  // The same `errors` is passed again. It was empty after the good load, so the single entry must
  // come from bad.json.
  Settings::load((d.path / "base.json").string(), (d.path / "bad.json").string(), errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("bad.json: /: invalid JSON"), std::string::npos);
}

TEST(Settings, AnOverlaysTypoIsNamedInAWarningAndAValueOfTheWrongKindIsAnError) {
  TempDir d;
  d.write("base.json", R"({"store": 2, "telemetry": {"base_address": ""}, "ads": {"main": {}}})");
  // 2.0 over 2 is number over number and passes, the misspelt key only warns, and 5 over a string
  // is the one error. "fill" is missing from the base too, yet nothing under /ads warns.
  d.write("over.json",
          R"({"store": 2.0, "telemetry": {"base_adress": "http://x", "base_address": 5},
                           "ads": {"main": {"fill": 0.5}}})");
  std::vector<std::string> errors;
  LogCapture log;
  Settings::load((d.path / "base.json").string(), (d.path / "over.json").string(), errors);
  ASSERT_EQ(errors.size(), 1u) << "a number for a number is fine; the ads check their own";
  EXPECT_NE(errors[0].find("over.json: /telemetry/base_address: expected a string, found a number"),
            std::string::npos)
      << errors[0];
  EXPECT_EQ(log.count(LogLevel::Warning, "/telemetry/base_adress: no such setting"), 1);
  EXPECT_EQ(log.count(LogLevel::Warning, "/ads"), 0);
}

TEST(App, FocusLossCommitsTheStoreAndPausesTheGame) {
  TempDir d;
  write_two_scenes(d);
  AppOptions o;
  o.data_dir = d.path.string();
  o.store_path = (d.path / "prefs.sqlite").string();
  o.frames = 3;
  // Keeps every value in order, so the check below catches a repeated or missing call as well as a
  // wrong one.
  struct Pausable : Component {
    NY_COMPONENT(Pausable)
    std::vector<bool> seen;
    void app_pause(bool p) override { seen.push_back(p); }
  };
  App a(o);
  ASSERT_TRUE(a.start());
  auto& p = a.world().create_object("p").add_component<Pausable>();
  a.frame(1 / 60.f);
  a.store().set_int("k", 5);
  a.focus_changed(false);
  {
    // A second store on the same file, opened while the app still runs, sees 5 only if the value
    // has reached the file; otherwise the fallback -1 shows.
    PrefStore other(o.store_path);
    EXPECT_EQ(other.get_int("k", -1), 5) << "written at once on focus loss";
  }
  a.focus_changed(true);
  EXPECT_EQ(p.seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(a.run_headless(), 0);
}
