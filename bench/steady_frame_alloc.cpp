// Steady frames of the loaded menu and game scenes (no routine starting, no log line): their
// time against an empty world's frame, and the heap allocations they make, whose goal is none.
// A counting operator new stands in for the allocator; the binary fails when a frame allocates.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "platform/app/app.h"
#include "platform/app/engine.h"
#include "platform/core/log.h"
#include "support/ratios.h"

namespace {
std::atomic<long> g_allocs{0};
std::atomic<bool> g_counting{false};
}  // namespace

void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocs.fetch_add(1, std::memory_order_relaxed);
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
std::unique_ptr<ny::App> started_app(const std::string& scene, const std::string& file) {
  ny::AppOptions o;
  o.store_path = (std::filesystem::temp_directory_path() / file).string();
  std::filesystem::remove(o.store_path);
  o.scene = scene;
  o.seed = 1;
  auto app = std::make_unique<ny::App>(o);
  if (!app->start()) return nullptr;
  for (int i = 0; i < 120; ++i) app->frame(1 / 60.f);
  return app;
}

void BM_SteadyFrame(benchmark::State& state, ny::App* app) {
  long allocs = 0;
  for (auto _ : state) {
    g_allocs = 0;
    g_counting = true;
    app->frame(1 / 60.f);
    g_counting = false;
    allocs += g_allocs.load();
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
  if (!menu || !game) {
    std::fprintf(stderr, "could not start the scenes\n");
    return 1;
  }
  benchmark::RegisterBenchmark("steady_frame/menu", BM_SteadyFrame, menu.get())
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("steady_frame/game", BM_SteadyFrame, game.get())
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
  game->finish();
  menu->finish();
  return status;
}
