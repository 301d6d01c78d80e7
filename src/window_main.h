// The windowed program: the App driven by a real window, its renderer, sound and live input.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bot/bot.h"
#include "platform/app/app.h"

namespace ny {

// Plays in a window; with a screenshot path, renders options.frames frames (default 30), saves
// the last one as PNG and exits. Returns the exit code (1 when no display can be opened).
// `display`: "window", "borderless" or "fullscreen" from the command line; empty takes the
// player's option.
// `record`: a file the session's input is written to as a script (see ScriptRecorder).
// `bot`: the bot plays (the window's own input still counts), its report written to `report`.
int run_window(AppOptions options, const std::string& screenshot, const std::string& display = {},
               const std::string& record = {}, const bot::BotOptions* bot = nullptr,
               const std::string& report = {});

// The same session a frame at a time, for a host that owns the loop (the browser's animation
// frames).
class WindowRun {
 public:
  // Opens the window and starts the game; nullptr (with `code` the exit code) when it cannot.
  static std::unique_ptr<WindowRun> start(AppOptions options, const std::string& screenshot,
                                          const std::string& display, const std::string& record,
                                          const bot::BotOptions* bot, const std::string& report,
                                          int& code);
  ~WindowRun();  // finish()
  WindowRun(const WindowRun&) = delete;
  WindowRun& operator=(const WindowRun&) = delete;

  // Runs and draws one frame; false once the run is over. `may_sleep`: the player's frame-rate
  // cap may sleep the rest of the frame away (a host with its own frame clock says false).
  bool frame(bool may_sleep = true);
  // The screenshot, the recording and the bot's report; the exit code. Idempotent.
  int finish();
  App& app();
  // Seconds between one frame and the one before it, every frame of the run.
  const std::vector<double>& frame_times() const;
  // The share of the window's size the last frame's 3D was drawn at.
  float scene_scale() const;

 private:
  struct Parts;
  explicit WindowRun(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> p_;
};

}  // namespace ny
