// The one scene rig the tests share: a world on the engine's own frame (the same Engine::frame
// the program runs), with the services a test asks for lent to it. By default that is what the
// game's components reach every frame: input, axes, cursor, a store in memory, settings, audio on
// the null device, the clip library (the game's sounds) and the material library. A test that
// shows behaviour without one of them leaves it out, and then meets the engine's "no ... service"
// error as the game would.
//
// Input is fed at the start of each frame through the rig's event source, the way the window
// feeds its events, so the axes and the user interface read it in the same frame.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/engine.h"
#include "platform/app/settings.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/core/world_internals.h"
#include "platform/input/axes.h"
#include "platform/input/cursor.h"
#include "platform/input/input.h"
#include "platform/level/library.h"
#include "platform/render/material.h"
#include "platform/store/pref_store.h"

namespace ny::test {

inline const std::string kSourceDir = NY_SOURCE_DIR;
inline const std::string kGameDataDir = kSourceDir + "/data";
inline const std::string& kGameData = kGameDataDir;

struct RigOptions {
  bool input = true;  // input, axes and cursor
  bool store = true;  // a PrefStore (in memory unless store_path is given)
  std::string store_path;
  bool settings = true;  // empty settings unless the test sets some
  bool audio = true;     // an AudioSystem on the null device
  bool clips = true;     // the clip library, looking in data/sounds
  bool materials = true;

  // None of them: for the engine's own parts, which reach no service (a test that needs one
  // lends it itself).
  static RigOptions bare() {
    RigOptions o;
    o.input = o.store = o.settings = o.audio = o.clips = o.materials = false;
    return o;
  }
};

// Input a test feeds, given to `input` at the start of a frame, as the window gives its events:
// after the input's per-frame reset and before anything reads it. Several feeds run in order.
class InputFeed : public EventSource {
 public:
  explicit InputFeed(Input& input) : input_(input) {}
  void queue(std::function<void(Input&)> feed) { queued_.push_back(std::move(feed)); }

 private:
  void pump() override {
    auto feeds = std::move(queued_);
    queued_.clear();
    for (auto& f : feeds) f(input_);
  }
  Input& input_;
  std::vector<std::function<void(Input&)>> queued_;
};

// The object at `path`, or an exception that fails the test with the path in its text.
inline GameObject& object_at(World& world, const std::string& path) {
  GameObject* o = world.find_path(path);
  if (!o) throw std::runtime_error("no object at " + path);
  return *o;
}
template <class T>
T& component_at(World& world, const std::string& path) {
  T* c = object_at(world, path).get_component<T>();
  if (!c) throw std::runtime_error(std::string("no ") + T::static_class_name() + " on " + path);
  return *c;
}

class SceneRig {
 public:
  explicit SceneRig(RigOptions options = {}) : options_(std::move(options)) {
    if (options_.store) store = std::make_unique<PrefStore>(options_.store_path);
    if (options_.clips) clips.set_folders({kGameDataDir + "/sounds"});
    Services& s = world().services();
    if (options_.input) {
      s.lend(input);
      s.lend(axes);
      s.lend(cursor);
    }
    if (store) s.lend(*store);
    if (options_.settings) s.lend(settings);
    if (options_.audio) s.lend(audio);
    if (options_.clips) s.lend(clips);
    if (options_.materials) s.lend(materials);
    engine_->set_event_source(&feed_);
  }
  ~SceneRig() {
    engine_.reset();  // the world's objects go while the services they reach are still here
  }
  SceneRig(const SceneRig&) = delete;
  SceneRig& operator=(const SceneRig&) = delete;

  World& world() { return engine_->world(); }
  Engine& engine() { return *engine_; }
  PrefStore& prefs() { return *store; }

  // One frame of `dt` real seconds; `feed` runs at the start of the frame, after the input's
  // per-frame reset and before anything reads the input.
  void frame(float dt, std::function<void(Input&)> feed = {}) {
    if (feed) feed_.queue(std::move(feed));
    engine_->frame(dt);
  }
  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  // Runs at the start of the next frame (several queue in order).
  void queue_input(std::function<void(Input&)> feed) { feed_.queue(std::move(feed)); }

  // Builds a scene from JSON with `library` (which may have no data folder), as the program's
  // load does; the faults go to `errors`.
  bool load_scene(const std::string& name, const nlohmann::json& scene, const Library& library,
                  std::vector<std::string>& errors, const std::string& file = "scene.json") {
    return WorldInternals::load_scene_now(
        world(), name, [&](World& w) { return library.build_scene(w, scene, file, errors); });
  }

  LogCapture log;
  Input input;
  AxisRegistry axes;
  CursorState cursor;
  std::unique_ptr<PrefStore> store;
  Settings settings;
  ClipLibrary clips;
  MaterialLibrary materials;
  AudioSystem audio;

 private:
  RigOptions options_;
  InputFeed feed_{input};
  std::unique_ptr<Engine> engine_ = std::make_unique<Engine>();  // after the services it borrows
};

}  // namespace ny::test
