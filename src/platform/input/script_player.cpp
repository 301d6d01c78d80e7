/*
 * Runs a script's command list from front to back, one burst a frame. step() first uses up a
 * pending wait, then hands commands to run() until it meets another wait, the end or a quit. run()
 * splits them between calls into Input and calls to the application's hooks. A command that cannot
 * be carried out goes to fail(), which counts and logs it, and the list goes on. The position, the
 * wait and the held fingers are kept between frames, so a player plays its script once.
 */
#include "platform/input/script_player.h"

#include <cmath>
#include <exception>
#include <utility>

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace ny {

namespace {

// Frame times are floats summed one frame at a time; without some slack "wait 0.5s" at 1/60 s
// could take 31 frames instead of 30.
constexpr double kSecondsSlack = 1e-5;

}  // namespace

ScriptPlayer::ScriptPlayer(Script script, ScriptHooks hooks)
    : script_(std::move(script)), hooks_(std::move(hooks)) {}

// A wait that ends the script has already moved next_ past the list, so the two waiting flags keep
// the script unfinished until that wait is spent.
bool ScriptPlayer::finished() const {
  return quit_called_ ||
         (next_ >= script_.commands.size() && !waiting_frames_ && !waiting_seconds_);
}

// While a wait is pending next_ is already past it, so this gives the line of the command after
// the wait, and 0 during a wait that ends the script.
int ScriptPlayer::current_line() const {
  if (finished() || next_ >= script_.commands.size()) return 0;
  return script_.commands[next_].line;
}

void ScriptPlayer::step(Input& input, float real_dt) {
  if (finished()) return;
  if (waiting_frames_) {
    // The frame that read the wait does not count: after "wait 2f" in frame 10, frame 11 leaves 1
    // and returns, and frame 12 reaches 0 and goes on.
    if (--frames_left_ > 0) return;
    waiting_frames_ = false;
  }
  if (waiting_seconds_) {
    // A NaN added here would make the comparison below false and end the wait at once, so a bad
    // frame time adds nothing.
    if (std::isfinite(real_dt) && real_dt > 0.0f) seconds_elapsed_ += real_dt;
    if (seconds_elapsed_ + kSecondsSlack < seconds_goal_) return;
    waiting_seconds_ = false;
  }
  while (next_ < script_.commands.size() && !quit_called_) {
    const ScriptCommand& cmd = script_.commands[next_++];
    if (cmd.op == ScriptOp::WaitFrames) {
      if (cmd.frames > 0) {
        waiting_frames_ = true;
        frames_left_ = cmd.frames;
        return;
      }
      continue;
    }
    if (cmd.op == ScriptOp::WaitSeconds) {
      // A wait within the slack does not pause, so "wait 0s" costs no frame.
      if (cmd.seconds > kSecondsSlack) {
        waiting_seconds_ = true;
        seconds_goal_ = cmd.seconds;
        // Time past the goal is not carried over: a 0.5 s wait at 0.2 s a frame ends at 0.6, and
        // the next wait starts from 0 again.
        seconds_elapsed_ = 0.0;
        return;
      }
      continue;
    }
    run(cmd, input);
  }
}

void ScriptPlayer::run(const ScriptCommand& cmd, Input& input) {
  switch (cmd.op) {
    case ScriptOp::Press:
    case ScriptOp::Hold:
    case ScriptOp::Release:
    case ScriptOp::MouseMove:
    case ScriptOp::MouseAt:
    case ScriptOp::MouseDown:
    case ScriptOp::MouseUp:
      feed_keys_and_mouse(cmd, input);
      break;
    case ScriptOp::TouchDown:
    case ScriptOp::TouchMove:
    case ScriptOp::TouchUp:
      feed_finger(cmd, input);
      break;
    case ScriptOp::Tap:
    case ScriptOp::Warp:
    case ScriptOp::Call:
    case ScriptOp::Option:
    case ScriptOp::Bind:
    case ScriptOp::Quit:
      run_hook(cmd);
      break;
    case ScriptOp::WaitSeconds:
    case ScriptOp::WaitFrames:
      break;  // handled by step
  }
}

void ScriptPlayer::feed_keys_and_mouse(const ScriptCommand& cmd, Input& input) {
  switch (cmd.op) {
    case ScriptOp::Press:
      // A down and up within one frame: Input keeps it down for this frame, up at the next.
      input.on_key(cmd.key, true);
      input.on_key(cmd.key, false);
      break;
    case ScriptOp::Hold:
      input.on_key(cmd.key, true);
      break;
    case ScriptOp::Release:
      input.on_key(cmd.key, false);
      break;
    case ScriptOp::MouseMove: {
      // The new position and the motion must agree: from (100, 50), "mouse_move 10 -5" reports
      // position (110, 45) with motion (10, -5).
      const glm::vec2 to = input.mouse_position() + cmd.vec;
      input.on_mouse_motion(to.x, to.y, cmd.vec.x, cmd.vec.y);
      break;
    }
    case ScriptOp::MouseAt:
      input.on_mouse_motion(cmd.vec.x, cmd.vec.y, 0, 0);  // the pointer put there, no motion
      break;
    case ScriptOp::MouseDown:
      input.on_mouse_button(cmd.button, true);
      break;
    case ScriptOp::MouseUp:
      input.on_mouse_button(cmd.button, false);
      break;
    default:
      break;
  }
}

// A finger the script holds is remembered where it last was, so touch_up lifts it there.
void ScriptPlayer::feed_finger(const ScriptCommand& cmd, Input& input) {
  const auto it = fingers_.find(cmd.touch_id);
  const bool down = it != fingers_.end();
  if (cmd.op == ScriptOp::TouchDown) {
    if (down) {
      fail(cmd, "finger " + std::to_string(cmd.touch_id) + " is already down");
      return;
    }
    fingers_[cmd.touch_id] = cmd.vec;
    input.on_touch(cmd.touch_id, TouchPhase::Began, cmd.vec.x, cmd.vec.y);
    return;
  }
  if (!down) {
    fail(cmd, "finger " + std::to_string(cmd.touch_id) + " is not down");
    return;
  }
  if (cmd.op == ScriptOp::TouchMove) {
    it->second = cmd.vec;
    input.on_touch(cmd.touch_id, TouchPhase::Moved, cmd.vec.x, cmd.vec.y);
    return;
  }
  // Copied out because erasing the entry makes the iterator invalid.
  const glm::vec2 at = it->second;
  fingers_.erase(it);
  input.on_touch(cmd.touch_id, TouchPhase::Ended, at.x, at.y);
}

void ScriptPlayer::run_hook(const ScriptCommand& cmd) {
  switch (cmd.op) {
    case ScriptOp::Tap:
      if (hooks_.on_tap) {
        call_hook(cmd, [this, &cmd] { return hooks_.on_tap(cmd.name); });
      } else {
        fail(cmd, "nothing handles tap here");
      }
      break;
    case ScriptOp::Warp:
      if (hooks_.on_warp) {
        call_hook(cmd, [this, &cmd] { return hooks_.on_warp(cmd.name); });
      } else {
        fail(cmd, "nothing handles warp here");
      }
      break;
    case ScriptOp::Call:
      if (hooks_.on_call) {
        call_hook(cmd,
                  [this, &cmd] { return hooks_.on_call(cmd.path, cmd.component, cmd.operation); });
      } else {
        fail(cmd, "nothing handles call here");
      }
      break;
    case ScriptOp::Option:
    case ScriptOp::Bind: {
      // Both carry their first word in path and their second in operation. The reference binds to
      // the hook in hooks_, so no function object is copied.
      const auto& hook = cmd.op == ScriptOp::Option ? hooks_.on_option : hooks_.on_bind;
      if (hook)
        call_hook(cmd, [&hook, &cmd] { return hook(cmd.path, cmd.operation); });
      else
        fail(cmd, "nothing handles options here");
      break;
    }
    case ScriptOp::Quit:
      // Set before the hook runs, so the script ends even when the hook fails; step() then runs
      // nothing after the quit.
      quit_called_ = true;
      if (hooks_.on_quit) call_hook(cmd, [this] { return hooks_.on_quit(); });
      break;
    default:
      break;
  }
}

// A hook that returns false and one that throws a std::exception each count as one failure; an
// exception of another type passes through to the caller of step().
bool ScriptPlayer::call_hook(const ScriptCommand& cmd, const std::function<bool()>& hook) {
  try {
    if (hook()) return true;
    fail(cmd, "failed");
  } catch (const std::exception& e) {
    fail(cmd, std::string("failed: ") + e.what());
  }
  return false;
}

void ScriptPlayer::fail(const ScriptCommand& cmd, const std::string& why) {
  ++failures_;
  log_error(script_.file + ":" + std::to_string(cmd.line) + ": " + cmd.text + ": " + why);
}

}  // namespace ny
