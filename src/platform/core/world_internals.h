// The engine's side of a world, kept out of World's public face: the frame's phases in the order
// the engine runs them, the guard every callback runs under, and loading a scene at once. Engine
// folders and tests include this; game code never needs it.
#pragma once

#include <string>
#include <utility>

#include "platform/core/world.h"

namespace ny {

struct WorldInternals {
  // Runs one callback of a component under the engine's guard: an EngineError (or any
  // exception) ends it with one error line naming the class and the callback.
  template <class F>
  static bool guarded(World& w, Component* c, const char* callback, F&& f) {
    return w.guarded(c, callback, std::forward<F>(f));
  }
  // The same for work with no owner (main-thread queue items, hooks).
  template <class F>
  static bool guarded(World& w, const char* where, F&& f) {
    return w.guarded(where, std::forward<F>(f));
  }
  // Whether the component takes part in per-frame and physics passes now.
  static bool is_runnable(const World& w, const Component& c) { return w.is_runnable(c); }
  static void broadcast_app_pause(World& w, bool paused) { w.broadcast_app_pause(paused); }
  // Replaces the scene at once (program start, tests).
  static bool load_scene_now(World& w, std::string name, const World::SceneBuilder& build) {
    return w.load_scene_now(std::move(name), build);
  }

  // ---- the frame's phases, in the order Engine::frame runs them ----
  static void begin_frame(World& w, float real_delta) { w.begin_frame(real_delta); }
  static void drain_main_queue(World& w) { w.drain_main_queue(); }
  static void run_first_runs(World& w) { w.run_first_runs(); }
  // True while the accumulator holds a fixed step; game time's delta is the step until
  // end_fixed_step.
  static bool begin_fixed_step(World& w) { return w.begin_fixed_step(); }
  static void run_physics_step_callbacks(World& w) { w.run_physics_step_callbacks(); }
  static void end_fixed_step(World& w) { w.end_fixed_step(); }
  static void run_updates(World& w) { w.run_updates(); }
  static void run_routines_and_calls(World& w) { w.run_routines_and_calls(); }
  static void end_of_frame(World& w) { w.end_of_frame(); }
};

}  // namespace ny
