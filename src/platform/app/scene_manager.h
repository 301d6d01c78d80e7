// Scenes by name or by index (the order in data/scenes/scenes.json): load, reload, load in the
// background with a progress value. The switch itself happens at the end of a frame.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace ny {

class Library;

// A background load. progress() is 0 while the scene file is read and checked on a worker and
// 0.9 from the frame that finds it ready; the switch then happens at the end of that frame and
// done() turns true. Progress changes only on the main thread, between frames.
class SceneLoad {
 public:
  float progress() const { return progress_.load(); }
  bool done() const { return done_.load(); }
  bool failed() const { return failed_.load(); }
  const std::string& scene() const { return scene_; }

 private:
  friend class SceneManager;
  std::string scene_;
  std::atomic<float> progress_{0};
  std::atomic<bool> done_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> switch_asked_{false};
  // The scene file as read on the worker (null when it could not be read); its JSON stays in the
  // .cpp.
  struct Parsed;
  std::future<std::shared_ptr<Parsed>> parsed_;
  std::vector<std::string> errors_;
};

class SceneManager {
 public:
  static constexpr const char* kServiceName = "scene manager";

  SceneManager(World& world, const Library& library);
  ~SceneManager();

  // Replaces the scene at the end of this frame. False (with an error line) for an unknown scene.
  bool load(const std::string& name);
  bool load(int index);
  void reload();
  std::shared_ptr<SceneLoad> load_async(const std::string& name);
  // Loads at once (program start).
  bool load_now(const std::string& name);

  const std::string& active_name() const { return world_.scene_name(); }
  int active_index() const;
  int scene_count() const;
  const Library& library() const { return library_; }

  // Moves background loads along; the frame loop calls it once a frame.
  void poll();
  // A level-data value laid over every scene this manager builds, before the scene goes live
  // (so created callbacks see it): the program's `--touch` switches the player's controls.
  struct FieldOverride {
    std::string component;  // class name
    std::string field;      // registered field
    std::string value;      // as level data writes it: "false", "0.5", "\"text\""
  };
  void add_field_override(FieldOverride o) { overrides_->push_back(std::move(o)); }

  // Headless runs wait for a background read in the next frame's poll, so that a scripted run
  // switches scenes in the same frame however fast the machine is.
  void set_wait_for_loads(bool on) { wait_for_loads_ = on; }

 private:
  World& world_;
  const Library& library_;
  std::vector<std::shared_ptr<SceneLoad>> loads_;
  bool wait_for_loads_ = false;
  std::shared_ptr<std::vector<FieldOverride>> overrides_ =
      std::make_shared<std::vector<FieldOverride>>();
};

}  // namespace ny
