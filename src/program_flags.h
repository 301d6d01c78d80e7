// The program's flags, read the same way on every target: from the command line on the desktop,
// from the page's query parameters in the browser (which the page turns into the same words).
#pragma once

#include <glm/vec2.hpp>
#include <string>

#include "bot/bot.h"
#include "platform/app/app.h"

namespace ny {

struct ProgramFlags {
  AppOptions app;
  bool headless = false;
  bool version = false;
  bool check_data = false;
  bool bake_navmesh = false;
  bool bake_light = false;
  glm::ivec2 check_layout{0};  // --check-layout's screen size (0: not asked)
  std::string screenshot;
  std::string record;
  bool bot = false;
  bot::BotOptions bot_options;
  std::string report;
  // "window" or "fullscreen" when a flag asks for one; empty takes the player's option.
  std::string display;
};

// Reads the flags and sets the log level. Returns -1 when the program goes on, otherwise the
// exit code (after --help, or with what is wrong said on stderr). Flags that go together are
// checked here; --version, --check-data, --check-layout, --bake-navmesh and --bake-light are
// left to the caller.
int parse_program_flags(int argc, char** argv, ProgramFlags& flags);

}  // namespace ny
