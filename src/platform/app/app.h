// The program around the game: options, the world, level data, the store, input, scripts and
// the frame loop. A window front end (render folder) drives the same App frame by frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/app/scene_manager.h"
#include "platform/app/settings.h"
#include "platform/core/world.h"
#include "platform/input/axes.h"
#include "platform/input/current.h"
#include "platform/input/cursor.h"
#include "platform/input/input.h"
#include "platform/input/script_player.h"
#include "platform/level/library.h"
#include "platform/store/pref_store.h"

namespace ny {

struct AppOptions {
  std::string data_dir;       // empty: found at start (see find_data_dir)
  std::string store_path;     // empty: the XDG location
  std::string settings_file;  // laid over data/settings.json
  std::string scene;          // empty: the first scene of the order ("Menu")
  std::optional<std::uint64_t> seed;
  std::string script;
  float frame_time = 1.0f / 60.0f;  // headless real frame time
  long frames = -1;                 // headless: stop after N frames (-1: no limit)
  std::string dump_scene;
  bool headless = true;
  bool touch = false;
  // Laid over every scene before it goes live (the program's --touch uses it).
  std::vector<SceneManager::FieldOverride> field_overrides;
};

std::string find_data_dir(const std::string& given);

class App {
public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  static App* current();

  // Loads settings, level data, the store and the first scene. False (with lines logged) when
  // the program cannot start.
  bool start();
  // One frame of `real_dt` seconds: input, script, the world's frame, the store's commit.
  void frame(float real_dt);
  // Runs headless frames until the end condition; returns the exit code.
  int run_headless();
  // Writes the scene dump if one was asked for, commits the store. Idempotent.
  void finish();
  bool should_stop() const;
  int exit_code() const;

  void focus_changed(bool focused);
  // The size of the screen the user interface lays out on (the window's, or 1280x720 headless).
  void set_screen_size(glm::vec2 size) { screen_size_ = size; }
  glm::vec2 screen_size() const { return screen_size_; }

  World& world() { return *world_; }
  Library& library() { return *library_; }
  SceneManager& scenes() { return *scenes_; }
  PrefStore& store() { return *store_; }
  Input& input() { return input_; }
  AxisRegistry& axes() { return axes_; }
  CursorState& cursor() { return cursor_; }
  const AppOptions& options() const { return options_; }
  long frames_run() const { return frames_run_; }

  // Filled by the user-interface layer: presses the UI object named `name` (script `tap`).
  std::function<bool(const std::string&)> tap_handler;
  // Filled by the physics layer: moves the player to a world position (script `warp`).
  std::function<bool(GameObject& player, glm::vec3 position)> warp_handler;
  // Called every frame after input is read and before the world's frame (window, UI).
  std::vector<std::function<void()>> before_frame;
  // Feeds the frame's live input events (the window's), before the script and the axes read them.
  std::function<void()> poll_events;

private:
  bool script_call(const std::string& path, const std::string& component, const std::string& op);
  bool script_warp(const std::string& name);

  AppOptions options_;
  std::unique_ptr<World> world_;
  std::unique_ptr<Library> library_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<PrefStore> store_;
  Input input_;
  AxisRegistry axes_;
  CursorState cursor_;
  InputServices previous_services_;
  PrefStore* previous_store_ = nullptr;
  std::unique_ptr<ScriptPlayer> script_;
  glm::vec2 screen_size_{1280.f, 720.f};
  long frames_run_ = 0;
  bool script_failed_ = false;
  bool dump_failed_ = false;  // the scene dump asked for could not be written: exit code 4
  bool start_failed_ = false;
  bool finished_ = false;
  bool focused_ = true;
  App* previous_app_ = nullptr;
};

}  // namespace ny
