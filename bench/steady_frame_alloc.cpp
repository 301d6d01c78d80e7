// Counts heap allocations in steady frames of a loaded scene (no routine starting, no log
// line): the goal is none. A counting operator new stands in for the allocator.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/app/app.h"
#include "platform/core/log.h"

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

int main(int argc, char** argv) {
  ny::AppOptions o;
  o.store_path = "";  // memory-only store: disk work is the store benchmark's business
  o.scene = argc > 1 ? argv[1] : "GameScene 1";
  o.seed = 1;
  ny::set_log_to_stderr(false);
  ny::App app(o);
  if (!app.start()) {
    std::fprintf(stderr, "could not start\n");
    return 1;
  }
  for (int i = 0; i < 120; ++i) app.frame(1 / 60.f);  // settle: first runs, lists, caches
  constexpr int kFrames = 600;
  g_allocs = 0;
  g_counting = true;
  for (int i = 0; i < kFrames; ++i) app.frame(1 / 60.f);
  g_counting = false;
  const long n = g_allocs.load();
  std::printf("scene \"%s\": %ld heap allocations in %d steady frames (%.3f per frame; goal 0)\n",
              o.scene.c_str(), n, kFrames, static_cast<double>(n) / kFrames);
  return n == 0 ? 0 : 1;
}
