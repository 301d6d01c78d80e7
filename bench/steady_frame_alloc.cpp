// Steady frames of the loaded menu and game scenes (no routine starting, no log line), run as
// the program runs them: store, telemetry client and the simulated ad networks all on. The game
// is on night 2 (no intro) with the player in the start area, and the interstitial that comes
// every few minutes of play is put off: a frame under an ad, or of a night's events, is not a
// steady one. Their
// time against an empty world's frame, and the heap allocations the main thread makes in them,
// whose goal is none. malloc, calloc and realloc are counted (operator new goes through malloc),
// so C libraries' allocations show as well as the game's; the binary fails when a frame
// allocates.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "ads/simulated_ad_networks.h"
#include "platform/app/app.h"
#include "platform/app/engine.h"
#include "platform/core/log.h"
#include "platform/store/pref_store.h"
#include "support/game_data.h"
#include "support/ratios.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {
// Counted on the thread that set it (the main thread, around a frame), not on the workers.
thread_local bool t_counting = false;
thread_local long t_allocs = 0;
inline void count() {
  if (t_counting) ++t_allocs;
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) {
  count();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  count();
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

void* operator new(std::size_t n) {
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// One app per scene, started and settled (first runs, lists, caches) before it is measured. Its
// store lives in a file of its own under the temporary folder, never the player's.
struct Running {
  std::unique_ptr<ny::App> app;
  std::unique_ptr<ny::SimulatedAdNetworks> ads;
};

Running started_app(const std::string& scene, const std::string& file) {
  Running r;
  ny::AppOptions o;
  o.store_path = (std::filesystem::temp_directory_path() / file).string();
  std::filesystem::remove(o.store_path);
  if (scene != "Menu") {
    o.data_dir = ny::bench::game_data_with("steady", ny::bench::put_off_repeating_ads);
    ny::PrefStore s(o.store_path);
    s.set_int("Day", 2);
    s.commit_now();
  }
  o.scene = scene;
  o.seed = 1;
  r.app = std::make_unique<ny::App>(o);
  if (!r.app->start()) {
    r.app.reset();
    return r;
  }
  r.ads = std::make_unique<ny::SimulatedAdNetworks>(r.app->settings(), r.app->world());
  for (int i = 0; i < 120; ++i) r.app->frame(1 / 60.f);
  return r;
}

void BM_SteadyFrame(benchmark::State& state, ny::App* app) {
  long allocs = 0;
  for (auto _ : state) {
    t_allocs = 0;
    t_counting = true;
    app->frame(1 / 60.f);
    t_counting = false;
    allocs += t_allocs;
  }
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}

void BM_EmptyWorldFrame(benchmark::State& state) {
  ny::Engine engine;
  engine.frame(1 / 60.f);
  for (auto _ : state) engine.frame(1 / 60.f);
}

}  // namespace

int main(int argc, char** argv) {
  ny::set_log_to_stderr(false);
  auto menu = started_app("Menu", "ny_bench_steady_menu.sqlite");
  auto game = started_app("GameScene 1", "ny_bench_steady_game.sqlite");
  if (!menu.app || !game.app) {
    std::fprintf(stderr, "could not start the scenes\n");
    return 1;
  }
  benchmark::RegisterBenchmark("steady_frame/menu", BM_SteadyFrame, menu.app.get())
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("steady_frame/game", BM_SteadyFrame, game.app.get())
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("steady_frame/empty_world", BM_EmptyWorldFrame)
      ->Unit(benchmark::kMicrosecond);
  const int status = ny::bench::run_and_print_ratios(
      argc, argv,
      {{"steady_frame/menu", "steady_frame/empty_world", 0},
       {"steady_frame/game", "steady_frame/empty_world", 0}},
      5, [](const ny::bench::RatioReporter& r) {
        int bad = 0;
        for (const char* name : {"steady_frame/menu", "steady_frame/game"}) {
          const auto* f = r.find(name);
          if (!f) continue;
          const auto it = f->counters.find("allocs_per_frame");
          const double per_frame = it == f->counters.end() ? 0.0 : it->second.value;
          std::printf("%s: %.3f heap allocations per steady frame (goal 0)\n", name, per_frame);
          if (per_frame > 0) bad = 1;
        }
        return bad;
      });
  game.app->finish();
  menu.app->finish();
  return status;
}
