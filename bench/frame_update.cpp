// 10,000 components' per-frame callbacks through the engine's frame, against a plain loop of
// 10,000 virtual calls on the same component objects (same memory, so the ratio is the engine's
// own cost: its frame steps, checks and guards). A loop over small packed objects is printed too,
// to show what memory layout alone is worth.
#include <memory>
#include <vector>

#include "platform/app/engine.h"
#include "platform/core/world.h"
#include "support/ratios.h"

namespace {

volatile int g_sink = 0;

class Ticker : public ny::Component {
  NY_COMPONENT(Ticker)
 public:
  int n = 0;
  void update() override { n += 1; }
};

struct PlainBase {
  virtual ~PlainBase() = default;
  virtual void update() = 0;
};
struct PlainTicker : PlainBase {
  int n = 0;
  void update() override { n += 1; }
};

constexpr int kCount = 10000;

struct Fixture {
  ny::Engine engine;
  std::vector<ny::Component*> same;
  std::vector<std::unique_ptr<PlainBase>> packed;
  Fixture() {
    ny::World& world = engine.world();
    world.set_fixed_step(1e9f);  // no physics steps: the update pass is what is measured
    for (int i = 0; i < kCount; ++i)
      same.push_back(&world.create_object("t").add_component<Ticker>());
    engine.frame(1 / 60.f);  // first runs
    for (int i = 0; i < kCount; ++i) packed.push_back(std::make_unique<PlainTicker>());
  }
};

Fixture* g_fixture = nullptr;

void BM_EngineFrame(benchmark::State& state) {
  for (auto _ : state) g_fixture->engine.frame(1 / 60.f);
}

void BM_PlainLoopSameComponents(benchmark::State& state) {
  for (auto _ : state)
    for (ny::Component* c : g_fixture->same) c->update();
}

void BM_PlainLoopPackedObjects(benchmark::State& state) {
  for (auto _ : state) {
    for (auto& p : g_fixture->packed) p->update();
    g_sink = g_sink + static_cast<PlainTicker*>(g_fixture->packed[0].get())->n;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Fixture fixture;
  g_fixture = &fixture;
  benchmark::RegisterBenchmark("frame/engine", BM_EngineFrame)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("frame/plain_same_components", BM_PlainLoopSameComponents)
      ->Unit(benchmark::kMicrosecond);
  // Layout only, for reference: what packing the objects would be worth.
  benchmark::RegisterBenchmark("frame/plain_packed_objects", BM_PlainLoopPackedObjects)
      ->Unit(benchmark::kMicrosecond);
  return ny::bench::run_and_print_ratios(
      argc, argv,
      {{"frame/engine", "frame/plain_same_components", 1.10},
       {"frame/plain_packed_objects", "frame/plain_same_components", 0}});
}
