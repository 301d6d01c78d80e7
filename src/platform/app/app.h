// The program around the game: options, level data, scripts, and the services it owns and
// lends to its engine's world (settings, store, input, scene manager, audio, clips, materials,
// HTTP). Headless runs and the window call the same frame; the window then renders.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <optional>
#include <string>

#include "platform/app/engine.h"
#include "platform/app/player_options.h"
#include "platform/app/scene_manager.h"
#include "platform/app/settings.h"
#include "platform/audio/audio_system.h"
#include "platform/core/world.h"
#include "platform/input/axes.h"
#include "platform/input/cursor.h"
#include "platform/input/input.h"
#include "platform/input/script_player.h"
#include "platform/net/http.h"
#include "platform/render/material.h"
#include "platform/store/pref_store.h"

namespace ny {

class Library;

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
  bool sound = false;  // open a sound device (the window); otherwise the null device
  bool touch = false;
  glm::ivec2 window_size{0};  // the window's size in pixels (0: the default)
  // Laid over every scene before it goes live (the program's --touch uses it).
  std::vector<SceneManager::FieldOverride> field_overrides;
};

std::string find_data_dir(const std::string& given);

// A headless run whose saved state is not in the store (listed in the program's --help).
inline constexpr int kExitNotSaved = 5;

class App {
 public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Loads settings, level data, the store and the first scene. False (with lines logged) when
  // the program cannot start.
  bool start();
  // One frame of `real_dt` seconds (see Engine::frame).
  void frame(float real_dt) { engine_.frame(real_dt); }
  // Checks every file of the data folder as level data (nothing is started); the faults.
  std::vector<std::string> check_data();
  // Builds the navigation mesh of every scene that has navigation settings and writes it into
  // the data folder (navmesh/<scene>.navmesh); 0 when all were written.
  int bake_navigation();
  // Bakes the light of every scene's static lamps (lights marked `baked`) and writes it into the
  // data folder (lightbake/<scene>.lightbake); 0 when all were written.
  int bake_light();
  // Runs headless frames until the end condition; returns the exit code (kExitNotSaved when the
  // run ended well but its saved state did not reach the store).
  int run_headless();
  // Writes the scene dump if one was asked for, commits the store. Idempotent.
  void finish();
  bool should_stop() const;
  int exit_code() const;

  void focus_changed(bool focused);
  void set_screen_size(glm::vec2 size) { engine_.set_screen_size(size); }
  glm::vec2 screen_size() const { return engine_.screen_size(); }
  void set_event_source(EventSource* source) { engine_.set_event_source(source); }

  Engine& engine() { return engine_; }
  World& world() { return engine_.world(); }
  Library& library() { return *library_; }
  SceneManager& scenes() { return *scenes_; }
  PrefStore& store() { return *store_; }
  PlayerOptions& options() { return *player_options_; }
  Settings& settings() { return settings_; }
  Input& input() { return input_; }
  AxisRegistry& axes() { return axes_; }
  CursorState& cursor() { return cursor_; }
  AudioSystem& audio() { return audio_; }
  HttpClient& http() { return *http_; }
  const AppOptions& options() const { return options_; }
  long frames_run() const { return engine_.frames_run(); }

  // A pointer down and up at the centre of the UI object named `name` (the script's `tap`).
  bool tap(const std::string& name);

 private:
  // The steps of start(), in order; a false one stops the start.
  bool load_settings();
  void open_saved_state();  // the store and the player's options
  void open_level_data();   // sounds, the audio device, the library and the scene manager
  bool start_script();
  ScriptHooks script_hooks();
  bool load_first_scene();
  // Every scene's baked navigation mesh that no longer matches its scene.
  std::vector<std::string> check_baked_navigation(const Library& lib);
  // Every scene with baked lamps whose light bake is missing, unreadable or stale.
  std::vector<std::string> check_light_bakes(const Library& lib);
  // Puts the player's options where they act: the bindings on the input, the mix on the sound.
  void apply_player_options();
  bool script_call(const std::string& path, const std::string& component, const std::string& op);
  bool script_warp(const std::string& name);

  // Declared before the engine, so that they outlive the world's objects.
  AppOptions options_;
  Settings settings_;
  Input input_;
  AxisRegistry axes_;
  CursorState cursor_;
  ClipLibrary clips_;
  MaterialLibrary materials_;
  AudioSystem audio_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<PrefStore> store_;
  std::unique_ptr<PlayerOptions> player_options_;
  std::unique_ptr<Library> library_;
  std::unique_ptr<ScriptPlayer> script_;
  Engine engine_;
  std::unique_ptr<SceneManager> scenes_;  // waits for its background reads before the world goes
  bool dump_failed_ = false;  // the scene dump asked for could not be written: exit code 4
  bool start_failed_ = false;
  bool finished_ = false;
  bool focused_ = true;
};

}  // namespace ny
