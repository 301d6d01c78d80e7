// nightyard: plays in a window, or runs headless for tests, bots and benchmarks.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "ads/simulated_ad_networks.h"
#include "bot/bot.h"
#include "layout_check_main.h"
#include "platform/app/app.h"
#include "platform/app/app_info.h"
#include "platform/app/settings.h"
#include "platform/core/log.h"
#include "platform/level/library.h"
#include "program_flags.h"
#include "window_main.h"

namespace {

// Builds an App without starting it and turns its fault list into an exit status: 0 for an empty
// list, 1 otherwise. Faults go to stderr, one per line, and the clean summary to stdout.
int check_data(const std::string& data_dir) {
  const std::string dir = ny::find_data_dir(data_dir);
  ny::AppOptions options;
  options.data_dir = dir;
  ny::App app(options);
  std::vector<std::string> errors = app.check_data();
  for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  if (errors.empty()) {
    std::printf("level data in %s: no faults\n", dir.c_str());
    return 0;
  }
  std::fprintf(stderr, "level data in %s: %zu fault%s\n", dir.c_str(), errors.size(),
               errors.size() == 1 ? "" : "s");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // An output whose reader went away (`--dump-scene /dev/stdout | head -c 10`) is a write that
  // fails with EPIPE and says so (exit 4), not a run killed on the spot.
  std::signal(SIGPIPE, SIG_IGN);
  ny::ProgramFlags flags;
  // A negative result means carry on; zero or more ends the program at once with that exit status.
  if (const int code = ny::parse_program_flags(argc, argv, flags); code >= 0) return code;
  ny::AppOptions& opt = flags.app;
  if (flags.version) {
    std::printf("nightyard %s\n", ny::app::version().c_str());
    return 0;
  }
  if (flags.check_data) return check_data(opt.data_dir);
  if (flags.check_layout.x > 0) return ny::check_layout_program(opt.data_dir, flags.check_layout);
  // The modes are tested in order and the first match returns, so with both bake flags set only
  // the navmesh is baked.
  if (flags.bake_navmesh) {
    opt.headless = true;
    ny::App app(opt);
    return app.bake_navigation();
  }
  if (flags.bake_light) {
    opt.headless = true;
    ny::App app(opt);
    return app.bake_light();
  }
  if (flags.headless) {
    opt.headless = true;
    ny::app::set_link_opener([](const std::string& url) {
      ny::log_info("link not opened in a headless run: " + url);
      return false;
    });
    ny::App app(opt);
    if (!app.start()) return 1;
    // Built only after start() has succeeded, and declared after app, so it is destroyed before
    // the settings and world it was given.
    ny::SimulatedAdNetworks ads(app.settings(), app.world());
    if (!flags.bot) return app.run_headless();
    ny::bot::Bot player(app, flags.bot_options);
    app.set_event_source(&player);
    const int code = app.run_headless();
    // The app was lent a plain pointer to player, which is destroyed before app; clearing it first
    // leaves nothing dangling.
    app.set_event_source(nullptr);
    return ny::bot::finish_bot_run(player, flags.report, code);
  }
  opt.headless = false;
  // Null bot options tell the window run that no bot was asked for.
  return ny::run_window(opt, flags.screenshot, flags.display, flags.record,
                        flags.bot ? &flags.bot_options : nullptr, flags.report);
}
