// Plays a parsed input script against an Input, frame by frame. Commands that need the world
// (tap, warp, call, quit) go to hooks the application provides.
#pragma once

#include <cstddef>
#include <functional>
#include <glm/vec2.hpp>
#include <map>
#include <string>

#include "platform/input/script.h"

namespace ny {

class Input;

// Each hook returns whether it succeeded; a failure is logged with the script line and the
// script goes on. A hook left empty makes its command fail the same way, except quit, which
// needs no hook: the script simply ends (see ScriptPlayer::quit_called).
struct ScriptHooks {
  std::function<bool(const std::string& name)> on_tap;
  std::function<bool(const std::string& name)> on_warp;
  std::function<bool(const std::string& path, const std::string& component,
                     const std::string& operation)>
      on_call;
  std::function<bool()> on_quit;
  // "option NAME VALUE" and "bind ACTION CONTROL": the player's options and key bindings.
  std::function<bool(const std::string& name, const std::string& value)> on_option;
  std::function<bool(const std::string& action, const std::string& control)> on_bind;
};

class ScriptPlayer {
 public:
  ScriptPlayer(Script script, ScriptHooks hooks);

  // Once a frame, after Input::begin_frame() and the live events. `real_dt` is the real time
  // since the previous frame (not scaled by the game's time scale). Runs commands until a wait
  // or the end: a wait of N frames lets N frames pass before the next command runs, a wait of
  // T seconds lets the following frames' real time add up to T. `press` puts the key down for
  // this frame and up at the next.
  void step(Input& input, float real_dt);

  // The last command has run and no wait is pending, or quit ran.
  bool finished() const;
  bool quit_called() const { return quit_called_; }
  // Commands that failed while playing (a hook returned false or threw, a finger not down).
  int failures() const { return failures_; }
  // Line of the next command to run, 0 once finished.
  int current_line() const;

 private:
  void run(const ScriptCommand& cmd, Input& input);
  // The parts of run(): keys and the mouse, fingers, and the commands a hook answers.
  void feed_keys_and_mouse(const ScriptCommand& cmd, Input& input);
  void feed_finger(const ScriptCommand& cmd, Input& input);
  void run_hook(const ScriptCommand& cmd);
  void fail(const ScriptCommand& cmd, const std::string& why);
  bool call_hook(const ScriptCommand& cmd, const std::function<bool()>& hook);

  Script script_;
  ScriptHooks hooks_;
  std::size_t next_ = 0;
  int frames_left_ = 0;
  double seconds_goal_ = 0.0;
  double seconds_elapsed_ = 0.0;
  bool waiting_frames_ = false;
  bool waiting_seconds_ = false;
  bool quit_called_ = false;
  int failures_ = 0;
  std::map<int, glm::vec2> fingers_;  // fingers this script holds down, at their last position
};

}  // namespace ny
