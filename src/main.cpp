// nightyard: plays in a window, or runs headless for tests, bots and benchmarks.
#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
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
#include "window_main.h"

namespace {

// "1280x720" as a width and a height of at least 64 pixels each; false for anything else.
bool parse_size(const std::string& v, int& width, int& height) {
  const auto x = v.find('x');
  if (x == std::string::npos) return false;
  const auto [w_end, w_ec] = std::from_chars(v.data(), v.data() + x, width);
  const auto [h_end, h_ec] = std::from_chars(v.data() + x + 1, v.data() + v.size(), height);
  return w_ec == std::errc() && h_ec == std::errc() && w_end == v.data() + x &&
         h_end == v.data() + v.size() && width >= 64 && height >= 64 && width <= 16384 &&
         height <= 16384;
}

std::string size_check(const std::string& v) {
  int w = 0, h = 0;
  if (parse_size(v, w, h)) return {};
  return "a screen size as WIDTHxHEIGHT in pixels, such as 1280x720, not '" + v + "'";
}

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
  CLI::App cli{"Night Yard: a first-person survival-horror game in a night-time railway yard"};
  // One line: what is wrong with which flag.
  cli.failure_message(
      [](const CLI::App*, const CLI::Error& e) { return std::string(e.what()) + "\n"; });
  ny::AppOptions opt;
  bool headless = false, version = false, check = false, bake = false;
  std::string log_level = "info", screenshot, record;
  std::uint64_t seed = 0;
  cli.add_flag("--headless", headless, "Run without window or sound");
  // Values that would quietly do something else (a stopped clock, a run that never ends, a
  // seed cut down to another) are refused with what is wanted.
  cli.add_option("--frames", opt.frames, "Stop after N frames")
      ->check([](const std::string& v) -> std::string {
        long n = 0;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec != std::errc() || end != v.data() + v.size() || n < 1)
          return "a number of frames, 1 or more (leave --frames out to run until the script or "
                 "the player quits), not '" +
                 v + "'";
        return {};
      });
  cli.add_option("--frame-time", opt.frame_time, "Real seconds per headless frame (default 1/60)")
      ->check([](const std::string& v) -> std::string {
        char* end = nullptr;
        const double t = std::strtod(v.c_str(), &end);
        if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(t) || t <= 0 || t > 10)
          return "seconds per frame above 0 and at most 10, such as 0.0166667, not '" + v + "'";
        return {};
      });
  cli.add_option("--scene", opt.scene, "Start in this scene instead of \"Menu\"");
  auto* seed_opt = cli.add_option("--seed", seed, "Seed of every random draw")
                       ->check([](const std::string& v) -> std::string {
                         std::uint64_t n = 0;
                         const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
                         if (ec != std::errc() || end != v.data() + v.size())
                           return "a whole number from 0 to 18446744073709551615, not '" + v + "'";
                         return {};
                       });
  cli.add_option("--script", opt.script, "Drive the run with a script file");
  cli.add_option("--store", opt.store_path, "Keep the saved state in this file");
  cli.add_option("--data", opt.data_dir, "Level data folder");
  cli.add_option("--settings", opt.settings_file, "Settings laid over data/settings.json");
  cli.add_option("--dump-scene", opt.dump_scene, "Write the scene as JSON at exit");
  cli.add_option("--log-level", log_level, "info, warning or error")
      ->check(CLI::IsMember({"info", "warning", "error"}));
  cli.add_option("--screenshot", screenshot, "Render in a window, save the last frame as PNG");
  cli.add_option("--record", record,
                 "Write the window session's input as a script --script plays back");
  cli.add_flag("--touch", opt.touch, "Play with the on-screen touch controls");
  bool bot = false;
  int nights = 0;
  std::string report;
  cli.add_flag("--bot", bot, "Let the bot play (headless or in the window)");
  cli.add_option("--nights", nights,
                 "With --bot: stop after N nights, starting new runs as they end (default: one "
                 "run)")
      ->check(CLI::Range(1, 1000000));
  cli.add_option("--report", report, "With --bot: write the bot's report here as JSON");
  bool windowed = false, fullscreen = false;
  auto* windowed_flag = cli.add_flag("--windowed", windowed, "Open in a window (this run only)");
  cli.add_flag("--fullscreen", fullscreen, "Open fullscreen (this run only)")
      ->excludes(windowed_flag);
  cli.add_flag("--check-data", check, "Check all level data and exit");
  cli.add_flag("--bake-navmesh", bake,
               "Build the navigation mesh of every scene that has one and write it into the "
               "level data, then exit");
  std::string window_size, layout_size;
  cli.add_option("--window-size", window_size, "Open the window at WIDTHxHEIGHT (default 1280x720)")
      ->check(size_check);
  cli.add_option("--check-layout", layout_size,
                 "Lay out every panel of every scene on a WIDTHxHEIGHT screen, print what "
                 "overlaps, is cut off or does not fit, and exit (1 when anything does)")
      ->check(size_check);
  cli.add_flag("--version", version, "Print the version and exit");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  if (version) {
    std::printf("nightyard %s\n", ny::app::version().c_str());
    return 0;
  }
  ny::LogLevel level = ny::LogLevel::Info;
  ny::parse_log_level(log_level, level);
  ny::set_log_level(level);
  if (check) return check_data(opt.data_dir);
  if (!layout_size.empty()) {
    int w = 0, h = 0;
    parse_size(layout_size, w, h);
    return ny::check_layout_program(opt.data_dir, {w, h});
  }
  if (!window_size.empty()) parse_size(window_size, opt.window_size.x, opt.window_size.y);
  if (bake) {
    opt.headless = true;
    ny::App app(opt);
    return app.bake_navigation();
  }
  if (*seed_opt) opt.seed = seed;

  if (headless && !record.empty()) {
    std::fprintf(stderr, "--record records a window session; leave out --headless\n");
    return 105;
  }
  if (headless && !screenshot.empty()) {
    std::fprintf(stderr, "--screenshot needs a window; leave out --headless\n");
    return 2;
  }
  if (!bot && (nights > 0 || !report.empty())) {
    std::fprintf(stderr, "--nights and --report go with --bot\n");
    return 105;
  }
  if (bot && !opt.script.empty()) {
    std::fprintf(stderr, "--bot plays by itself; leave out --script\n");
    return 105;
  }
  ny::bot::BotOptions bot_options;
  bot_options.nights = nights;
  bot_options.seed = opt.seed.value_or(0);
  bot_options.touch = opt.touch;
  if (const char* trace = std::getenv("NIGHTYARD_BOT_TRACE")) bot_options.trace = *trace == '1';
  // How long a night may go without a card delivered before the bot gives it up (seconds).
  if (const char* give_up = std::getenv("NIGHTYARD_BOT_GIVE_UP")) {
    char* end = nullptr;
    const double s = std::strtod(give_up, &end);
    if (end != give_up && *end == '\0' && std::isfinite(s) && s > 0) bot_options.stuck_after = s;
  }
  // The on-screen touch controls instead of keyboard and mouse, in every scene.
  if (opt.touch) opt.field_overrides.push_back({"FirstPersonController", "PcControls", false});
  if (headless) {
    opt.headless = true;
    ny::app::set_link_opener([](const std::string& url) {
      ny::log_info("link not opened in a headless run: " + url);
      return false;
    });
    ny::App app(opt);
    if (!app.start()) return 1;
    ny::SimulatedAdNetworks ads(app.settings(), app.world());
    if (!bot) return app.run_headless();
    ny::bot::Bot player(app, bot_options);
    app.set_event_source(&player);
    const int code = app.run_headless();
    app.set_event_source(nullptr);
    return ny::bot::finish_bot_run(player, report, code);
  }
  opt.headless = false;
  return ny::run_window(opt, screenshot,
                        windowed ? "window" : (fullscreen ? "fullscreen" : std::string()), record,
                        bot ? &bot_options : nullptr, report);
}
