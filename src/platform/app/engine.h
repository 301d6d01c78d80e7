// The engine's frame. An Engine owns a world; the program (App) and tests lend it the services
// they have, and frame() steps whichever of them are there, in one pass read top to bottom:
//
//   1. platform events: the event source (the window), the script, the input axes, background
//      scene loads, pointer input for the user interface
//   2. the main-thread queue
//   3. first-run callbacks that are due
//   4. fixed steps: physics-step callbacks, the physics world's step, trigger callbacks
//   5. per-frame callbacks
//   6. routines and delayed calls that are due
//   7. end of frame: destructions, then a scene switch
//   8. late work: sounds follow their objects, the store commits, the ad networks' clock
//
// Rendering and presenting are the window's: it calls frame() and then draws.
#pragma once

#include <glm/vec2.hpp>

#include "platform/core/world.h"

namespace ny {

class Input;
class ScriptPlayer;

// Feeds a frame's platform events (a window's) into the input state, before anything reads it.
class EventSource {
 public:
  virtual ~EventSource() = default;
  virtual void pump() = 0;
};

class Engine {
 public:
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  World& world() { return world_; }
  const World& world() const { return world_; }

  // One frame of `real_dt` seconds (clamped as FrameTime says).
  void frame(float real_dt);

  void set_event_source(EventSource* source) { events_ = source; }
  void set_script(ScriptPlayer* script) { script_ = script; }
  // The size of the screen the user interface lays out on (the window's, or 1280x720 headless).
  void set_screen_size(glm::vec2 size) { screen_size_ = size; }
  glm::vec2 screen_size() const { return screen_size_; }
  long frames_run() const { return frames_run_; }

  // A stall never runs more fixed steps than this in one frame.
  static constexpr int kMaxFixedSteps = 1000;

 private:
  World world_;
  EventSource* events_ = nullptr;
  ScriptPlayer* script_ = nullptr;
  glm::vec2 screen_size_{1280.f, 720.f};
  long frames_run_ = 0;
};

}  // namespace ny
