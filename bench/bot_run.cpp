// The bot playing one night headless, from the menu's start button to the night's end, beside
// the same number of frames of a scripted idle night (the intro skipped, the player standing
// in the start area): how many simulated seconds a wall second plays, and what the bot's
// reading of the scene and its plans cost on top of the game's own frame. Time is the frames'
// only, not the program's start. For one core: taskset -c 0 build/bench_bot_run
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ads/simulated_ad_networks.h"
#include "bot/bot.h"
#include "platform/app/app.h"
#include "platform/app/app_info.h"
#include "platform/core/log.h"
#include "support/ratios.h"

namespace {

using namespace ny;
namespace fs = std::filesystem;

constexpr std::uint64_t kSeed = 13;
constexpr float kFrame = 1.0f / 60.0f;
long g_bot_frames = 0;     // frames of the bot's night, which the idle night plays too
double g_bot_seconds = 0;  // game seconds the bot's night lasted
double g_bot_wall = 0;     // wall seconds of its frames, the last iteration
double g_idle_wall = 0;

AppOptions options(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  AppOptions o;
  o.data_dir = NY_DATA_DIR;
  o.store_path = (dir / "prefs.sqlite").string();
  o.seed = kSeed;
  o.frame_time = kFrame;
  return o;
}

void BM_BotNight(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "ny_bench_bot_run";
  for (auto _ : state) {
    app::reset_quit();
    App app(options(dir));
    if (!app.start()) {
      state.SkipWithError("the game did not start");
      return;
    }
    SimulatedAdNetworks ads(app.settings(), app.world());
    bot::BotOptions bo;
    bo.seed = kSeed;
    bo.nights = 1;
    bot::Bot player(app, bo);
    app.set_event_source(&player);
    long frames = 0;
    const auto start = std::chrono::steady_clock::now();
    while (!player.done() && frames < 60L * 60 * 20) {
      app.frame(kFrame);
      ++frames;
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    app.set_event_source(nullptr);
    state.SetIterationTime(wall);
    const bot::BotReport r = player.report();
    if (!player.done() || r.nights.empty()) {
      state.SkipWithError("the bot's night did not end");
      return;
    }
    g_bot_frames = frames;
    g_bot_seconds = r.game_seconds;
    g_bot_wall = wall;
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["game_s"] = r.game_seconds;
  }
  app::reset_quit();
}

void BM_IdleNight(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "ny_bench_bot_idle";
  const long frames = g_bot_frames > 0 ? g_bot_frames : 15000;
  for (auto _ : state) {
    AppOptions o = options(dir);
    o.scene = "GameScene 1";
    o.script = (dir / "idle.txt").string();
    {
      std::FILE* f = std::fopen(o.script.c_str(), "w");
      if (!f) {
        state.SkipWithError("cannot write the script");
        return;
      }
      std::fputs("wait 2f\nmouse_down Left\nmouse_up Left\nwait 2f\ntap SkipButton\nwait 100000s\n",
                 f);
      std::fclose(f);
    }
    App app(o);
    if (!app.start()) {
      state.SkipWithError("the game did not start");
      return;
    }
    SimulatedAdNetworks ads(app.settings(), app.world());
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) app.frame(kFrame);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(wall);
    g_idle_wall = wall;
    state.counters["frames"] = static_cast<double>(frames);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ny::set_log_to_stderr(false);
  // The bot's night first: the idle night plays as many frames.
  benchmark::RegisterBenchmark("bot_run/bot_night", BM_BotNight)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("bot_run/idle_night", BM_IdleNight)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  std::vector<char*> args(argv, argv + argc);
  static char no_interleave[] = "--benchmark_enable_random_interleaving=false";
  args.push_back(no_interleave);
  return ny::bench::run_and_print_ratios(
      static_cast<int>(args.size()), args.data(), {{"bot_run/bot_night", "bot_run/idle_night", 0}},
      3, [](const ny::bench::RatioReporter& r) {
        const auto* bot = r.find("bot_run/bot_night");
        const auto* idle = r.find("bot_run/idle_night");
        if (!bot || !idle || g_bot_frames == 0) return 1;
        const auto seconds = [](const ny::bench::RatioReporter::Figures& f) {
          return f.real_time / benchmark::GetTimeUnitMultiplier(f.unit);
        };
        const double game = static_cast<double>(g_bot_frames) * kFrame;
        std::printf(
            "bot night: %ld frames, %.0f s of night played, %.0f simulated s per wall s "
            "(goal >= 600 on one core)\n",
            g_bot_frames, g_bot_seconds, game / seconds(*bot));
        std::printf("idle night: %.0f simulated s per wall s\n", game / seconds(*idle));
        return 0;
      });
}
