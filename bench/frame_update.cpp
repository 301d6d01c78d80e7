// 10,000 components' per-frame callbacks through the engine's frame, against a plain loop of
// 10,000 virtual calls on the same component objects (same memory, so the ratio is the engine's
// own cost: its frame steps, checks and guards). A loop over small packed objects is printed too,
// to show what memory layout alone is worth.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/app/engine.h"
#include "platform/core/world.h"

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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  constexpr int kCount = 10000;
  constexpr int kReps = 2000;
  ny::Engine engine;
  ny::World& world = engine.world();
  world.set_fixed_step(1e9f);  // no physics steps: the update pass is what is measured
  std::vector<ny::Component*> same;
  for (int i = 0; i < kCount; ++i) same.push_back(&world.create_object("t").add_component<Ticker>());
  engine.frame(1 / 60.f);  // first runs

  std::vector<std::unique_ptr<PlainBase>> plain;
  for (int i = 0; i < kCount; ++i) plain.push_back(std::make_unique<PlainTicker>());

  std::vector<double> engine_ns, plain_ns, packed_ns;
  using clock = std::chrono::steady_clock;
  for (int r = 0; r < kReps; ++r) {
    auto t0 = clock::now();
    engine.frame(1 / 60.f);
    auto t1 = clock::now();
    for (ny::Component* c : same) c->update();
    auto t2 = clock::now();
    for (auto& p : plain) p->update();
    g_sink = g_sink + static_cast<PlainTicker*>(plain[0].get())->n;
    auto t3 = clock::now();
    engine_ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    plain_ns.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
    packed_ns.push_back(std::chrono::duration<double, std::nano>(t3 - t2).count());
  }
  const double e = median(engine_ns), p = median(plain_ns), k = median(packed_ns);
  std::printf("10000 per-frame callbacks, median of %d frames\n", kReps);
  std::printf("  engine frame                  : %9.1f us\n", e / 1000);
  std::printf("  plain loop, same components   : %9.1f us\n", p / 1000);
  std::printf("  plain loop, packed objects    : %9.1f us (layout only, for reference)\n", k / 1000);
  std::printf("  ratio engine / plain          : %9.2f  (goal <= 1.30)\n", e / p);
  return 0;
}
