// The windowed program: the App driven by a real window, its renderer, sound and live input.
#pragma once

#include <string>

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

}  // namespace ny
