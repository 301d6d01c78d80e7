// Shared by the game-flow tests: a headless App over the small scenes in tests/flow/fixtures (or
// the game's own data), with its store in a scratch file, key presses and mouse steps fed through
// the platform Input, and a way to read the store file as another program would. The App brings
// the program's own engine and services, so this takes from the scene rig its input feed and its
// lookups rather than its world.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/app/app_info.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/level/registry.h"
#include "support/scene_rig.h"

namespace ny::flow_test {

namespace fs = std::filesystem;

inline const std::string kFixtures = std::string(NY_SOURCE_DIR) + "/tests/flow/fixtures";
using test::kGameData;
inline constexpr float kFrame = 1.0f / 60.0f;

// A folder of its own, removed afterwards.
struct ScratchDir {
  fs::path path;
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "ny_flow_XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "no scratch folder";
    path = tmpl;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string store() const { return (path / "prefs.sqlite").string(); }
};

// One row of the prefs table.
struct StoredValue {
  std::string kind;  // "int", "float" or "string"
  double number = 0;
  bool operator==(const StoredValue&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const StoredValue& v) {
  return os << v.kind << " " << v.number;
}
using StoreRows = std::map<std::string, StoredValue>;

// What the file holds, read through a connection of its own (as the sqlite3 tool would).
inline StoreRows read_store_file(const std::string& path) {
  StoreRows rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path;
    sqlite3_close_v2(db);
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "no prefs table in " << path << ": " << sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      rows[key ? key : ""] = StoredValue{kind ? kind : "", sqlite3_column_double(st, 2)};
    }
  }
  sqlite3_finalize(st);
  sqlite3_close_v2(db);
  return rows;
}

inline const StoreRows kFreshSettings{{"looksens", {"float", 30}}, {"Sound", {"int", 1}}};

// Links are recorded, never opened, while one of these lives.
struct LinkRecorder {
  std::vector<std::string> opened;
  LinkRecorder() {
    app::set_link_opener([this](const std::string& u) {
      opened.push_back(u);
      return true;
    });
  }
  ~LinkRecorder() { app::set_link_opener({}); }
  LinkRecorder(const LinkRecorder&) = delete;
  LinkRecorder& operator=(const LinkRecorder&) = delete;
};

// A headless App started in `scene`. Its frames are 1/60 s of real time.
class FlowApp {
 public:
  // `tweak` changes the options before the app is made (field overrides, a settings file).
  explicit FlowApp(const std::string& scene, std::string store_path,
                   const std::string& data_dir = kFixtures,
                   const std::function<void(AppOptions&)>& tweak = {})
      : app_(options(scene, std::move(store_path), data_dir, tweak)) {
    app::reset_quit();
    {
      LogCapture log;
      started_ = app_.start();
      if (!started_)
        for (const auto& line : log.lines(LogLevel::Error)) ADD_FAILURE() << line;
    }
    // Fed as the window's events are, ahead of the user interface's step.
    app_.set_event_source(&feed_);
  }
  ~FlowApp() { app::reset_quit(); }
  FlowApp(const FlowApp&) = delete;
  FlowApp& operator=(const FlowApp&) = delete;

  bool started() const { return started_; }
  App& app() { return app_; }
  World& world() { return app_.world(); }
  PrefStore& store() { return app_.store(); }
  CursorState& cursor() { return app_.cursor(); }

  void frame() { app_.frame(kFrame); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  // Lets `s` seconds of real frame time pass (at time scale 1, as much game time).
  void run_for(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }

  // Feeds input at the start of the next frame.
  void next_frame_input(std::function<void(Input&)> f) { feed_.queue(std::move(f)); }
  // A key goes down in the next frame and up in the one after; runs that frame.
  void press(Key k) {
    next_frame_input([k](Input& in) {
      in.on_key(k, true);
      in.on_key(k, false);
    });
    frame();
  }
  bool tap(const std::string& name) { return app_.tap(name); }
  // The first night opens on the intro flight: a click offers the skip button, which ends it;
  // the frame after, the player and the game manager are back.
  void skip_intro() {
    next_frame_input([](Input& in) {
      in.on_mouse_button(MouseButton::Left, true);
      in.on_mouse_button(MouseButton::Left, false);
    });
    frame();
    if (!tap("SkipButton")) ADD_FAILURE() << "no skip button offered";
    frames(2);
  }

  // A missing object or component fails the test (gtest reports the exception).
  GameObject& object(const std::string& path) { return test::object_at(world(), path); }
  template <class T>
  T& component(const std::string& path) {
    return test::component_at<T>(world(), path);
  }

 private:
  static AppOptions options(const std::string& scene, std::string store_path,
                            const std::string& data_dir,
                            const std::function<void(AppOptions&)>& tweak) {
    AppOptions o;
    o.data_dir = data_dir;
    o.store_path = std::move(store_path);
    o.scene = scene;
    o.seed = 7;
    o.headless = true;
    if (tweak) tweak(o);
    return o;
  }

  App app_;
  bool started_ = false;
  test::InputFeed feed_{app_.input()};
};

}  // namespace ny::flow_test
