#include "program_flags.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace ny {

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

// A file named on the command line: an empty name would quietly mean another file (the
// default store, the data found beside the program) or none.
std::string named(const std::string& v) {
  if (v.empty()) return "a file or folder name, not an empty one";
  return {};
}

// An output written at the end of the run, tried before anything starts: a run that plays to
// its end and then cannot write what was asked for has been played for nothing.
std::string writable(const std::string& v) {
  if (v.empty()) return "a file name to write, not an empty one";
  if (const std::string problem = output_path_problem(v); !problem.empty())
    return "'" + v + "' " + problem;
  return {};
}

const char* const kExitCodes = R"(Exit codes:
  0    the run ended as asked
  1    the program could not start (level data, settings, script, scene, window)
  2    --screenshot with --headless
  3    a command of the script failed
  4    the scene dump could not be written at the end
  5    headless: the saved state is not in the store (it could not be written, or saving was
       off in this run); the window says so on screen instead
  6    the bot's report could not be written at the end (whether the state was saved or not)
  105  a flag's value is refused, or flags that do not go together
)";
static_assert(kExitNotSaved == 5, "the exit codes --help lists");

// Values that would quietly do something else (a stopped clock, a run that never ends, a seed
// cut down to another) are refused with what is wanted.
std::string frame_count(const std::string& v) {
  long n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size() || n < 1)
    return "a number of frames, 1 or more (leave --frames out to run until the script or the "
           "player quits), not '" +
           v + "'";
  return {};
}

std::string frame_time(const std::string& v) {
  char* end = nullptr;
  const double t = std::strtod(v.c_str(), &end);
  // Below a ten-thousandth of a second a frame's time is lost in rounding (1e-300 is 0 as the
  // clock keeps it): the clock would stand still.
  if (v.empty() || end != v.c_str() + v.size() || !std::isfinite(t) || t < 1e-4 || t > 10)
    return "seconds per frame from 0.0001 to 10, such as 0.0166667, not '" + v + "'";
  return {};
}

std::string scene_name(const std::string& v) {
  if (v.find_first_not_of(" \t") == std::string::npos)
    return "a scene name such as \"GameScene 1\", not '" + v + "'";
  return {};
}

std::string seed_number(const std::string& v) {
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (ec != std::errc() || end != v.data() + v.size())
    return "a whole number from 0 to 18446744073709551615, not '" + v + "'";
  return {};
}

// What the command line says that has no field of its own in ProgramFlags: read as it stands,
// then laid into the flags once the whole line has parsed.
struct FlagWords {
  std::string log_level = "info";
  std::uint64_t seed = 0;
  CLI::Option* seed_given = nullptr;
  int nights = 0;
  bool windowed = false;
  bool fullscreen = false;
  std::string window_size;
  std::string layout_size;
};

// The flags of a run: how it goes, what it reads and what it writes. --help lists the flags in
// the order they are added here and in the two functions after it.
void add_run_flags(CLI::App& cli, ProgramFlags& flags, FlagWords& words) {
  AppOptions& opt = flags.app;
  cli.add_flag("--headless", flags.headless, "Run without window or sound");
  cli.add_option("--frames", opt.frames, "Stop after N frames")->check(frame_count);
  cli.add_option("--frame-time", opt.frame_time, "Real seconds per headless frame (default 1/60)")
      ->check(frame_time);
  cli.add_option("--scene", opt.scene, "Start in this scene instead of \"Menu\"")
      ->check(scene_name);
  words.seed_given =
      cli.add_option("--seed", words.seed, "Seed of every random draw")->check(seed_number);
  cli.add_option("--script", opt.script, "Drive the run with a script file")->check(named);
  cli.add_option("--store", opt.store_path, "Keep the saved state in this file")->check(named);
  cli.add_option("--data", opt.data_dir, "Level data folder")->check(named);
  cli.add_option("--settings", opt.settings_file, "Settings laid over data/settings.json")
      ->check(named);
  cli.add_option("--dump-scene", opt.dump_scene, "Write the scene as JSON at exit")
      ->check(writable);
  cli.add_option("--log-level", words.log_level, "info, warning or error")
      ->check(CLI::IsMember({"info", "warning", "error"}));
  cli.add_option("--screenshot", flags.screenshot, "Render in a window, save the last frame as PNG")
      ->check(writable);
  cli.add_option("--record", flags.record,
                 "Write the window session's input as a script --script plays back")
      ->check(writable);
  cli.add_flag("--touch", opt.touch, "Play with the on-screen touch controls");
}

void add_bot_flags(CLI::App& cli, ProgramFlags& flags, FlagWords& words) {
  cli.add_flag("--bot", flags.bot, "Let the bot play (headless or in the window)");
  cli.add_option("--nights", words.nights,
                 "With --bot: stop after N nights, starting new runs as they end (default: one "
                 "run)")
      ->check(CLI::Range(1, 1000000));
  cli.add_option("--report", flags.report, "With --bot: write the bot's report here as JSON")
      ->check(writable);
}

// The window's shape, and the runs that check or bake the data instead of playing.
void add_window_and_task_flags(CLI::App& cli, ProgramFlags& flags, FlagWords& words) {
  auto* windowed_flag =
      cli.add_flag("--windowed", words.windowed, "Open in a window (this run only)");
  cli.add_flag("--fullscreen", words.fullscreen, "Open fullscreen (this run only)")
      ->excludes(windowed_flag);
  cli.add_flag("--check-data", flags.check_data, "Check all level data and exit");
  cli.add_flag("--bake-navmesh", flags.bake_navmesh,
               "Build the navigation mesh of every scene that has one and write it into the "
               "level data, then exit");
  cli.add_flag("--bake-light", flags.bake_light,
               "Bake the light of every scene's static lamps and write it into the level data, "
               "then exit");
  cli.add_option("--window-size", words.window_size,
                 "Open the window at WIDTHxHEIGHT (default 1280x720)")
      ->check(size_check);
  cli.add_option("--check-layout", words.layout_size,
                 "Lay out every panel of every scene on a WIDTHxHEIGHT screen, print what "
                 "overlaps, is cut off or does not fit, and exit (1 when anything does)")
      ->check(size_check);
  cli.add_flag("--version", flags.version, "Print the version and exit");
}

// Flags that do not go together, said on stderr; the exit code, or -1 when they all fit.
int refuse_mismatched_flags(const ProgramFlags& flags, const FlagWords& words) {
  if (flags.headless && !flags.record.empty()) {
    std::fprintf(stderr, "--record records a window session; leave out --headless\n");
    return 105;
  }
  if (flags.headless && !flags.screenshot.empty()) {
    std::fprintf(stderr, "--screenshot needs a window; leave out --headless\n");
    return 2;
  }
  if (!flags.bot && (words.nights > 0 || !flags.report.empty())) {
    std::fprintf(stderr, "--nights and --report go with --bot\n");
    return 105;
  }
  if (flags.bot && !flags.app.script.empty()) {
    std::fprintf(stderr, "--bot plays by itself; leave out --script\n");
    return 105;
  }
  return -1;
}

// The bot's options from the flags and from the two variables a developer sets to watch it.
void set_bot_options(ProgramFlags& flags, int nights) {
  bot::BotOptions& bot_options = flags.bot_options;
  bot_options.nights = nights;
  bot_options.seed = flags.app.seed.value_or(0);
  bot_options.touch = flags.app.touch;
  if (const char* trace = std::getenv("NIGHTYARD_BOT_TRACE")) bot_options.trace = *trace == '1';
  // How long a night may go without a card delivered before the bot gives it up (seconds).
  if (const char* give_up = std::getenv("NIGHTYARD_BOT_GIVE_UP")) {
    char* end = nullptr;
    const double s = std::strtod(give_up, &end);
    if (end != give_up && *end == '\0' && std::isfinite(s) && s > 0) bot_options.stuck_after = s;
  }
}

}  // namespace

int parse_program_flags(int argc, char** argv, ProgramFlags& flags) {
  AppOptions& opt = flags.app;
  CLI::App cli{"Night Yard: a first-person survival-horror game in a night-time railway yard"};
  // One line: what is wrong with which flag.
  cli.failure_message(
      [](const CLI::App*, const CLI::Error& e) { return std::string(e.what()) + "\n"; });
  cli.footer(kExitCodes);
  FlagWords words;
  add_run_flags(cli, flags, words);
  add_bot_flags(cli, flags, words);
  add_window_and_task_flags(cli, flags, words);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  LogLevel level = LogLevel::Info;
  parse_log_level(words.log_level, level);
  set_log_level(level);
  if (!words.window_size.empty())
    parse_size(words.window_size, opt.window_size.x, opt.window_size.y);
  if (!words.layout_size.empty())
    parse_size(words.layout_size, flags.check_layout.x, flags.check_layout.y);
  if (flags.version || flags.check_data || flags.bake_navmesh || flags.bake_light ||
      flags.check_layout.x > 0)
    return -1;
  flags.display = words.windowed ? "window" : (words.fullscreen ? "fullscreen" : std::string());
  if (*words.seed_given) opt.seed = words.seed;

  if (const int refused = refuse_mismatched_flags(flags, words); refused >= 0) return refused;
  set_bot_options(flags, words.nights);
  // The on-screen touch controls instead of keyboard and mouse, in every scene.
  if (opt.touch) opt.field_overrides.push_back({"FirstPersonController", "PcControls", "false"});
  return -1;
}

}  // namespace ny
