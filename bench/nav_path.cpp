// 1,000 path queries across the navigation mesh of "GameScene 1" through the engine (NavMesh::
// find_path: nearest polygons, the polygon path, the straight path) against the same Detour
// calls made directly on the same mesh, with the same pairs of points.
#include <DetourNavMeshQuery.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world_internals.h"
#include "platform/level/library.h"
#include "platform/nav/nav_mesh.h"
#include "support/ratios.h"
#include "support/scene_rig.h"

namespace {

using namespace ny;

struct Pair {
  glm::vec3 from, to;
};

// Everything is prepared in the constructor, so loading the scene, building the mesh and choosing
// the points stay outside the timed loops. Both benchmarks then read the same pairs and the same
// mesh.
struct Yard {
  test::SceneRig rig;
  Library library{NY_DATA_DIR};
  std::vector<Pair> pairs;
  NavMesh* nav = nullptr;

  Yard() {
    std::vector<std::string> errors;
    auto scene = library.read_scene("GameScene 1", errors);
    if (scene) rig.load_scene("GameScene 1", *scene, library, errors);
    nav = &NavMesh::of(rig.world());
    if (!nav->ready()) nav->build_from_scene(NavBuildSettings{});
    // Points on the mesh, spread over the yard, the same every run.
    Random random(7);
    // A pair is kept only when both random points find a place on the mesh; otherwise both are
    // dropped and drawn again. The candidates lie at height 0 in a box 150 by 90 units, centred on
    // the origin.
    while (pairs.size() < 1000) {
      const auto a = nav->nearest_point({random.range(-75, 75), 0, random.range(-45, 45)});
      const auto b = nav->nearest_point({random.range(-75, 75), 0, random.range(-45, 45)});
      if (a && b) pairs.push_back({*a, *b});
    }
  }
};

Yard* g_yard = nullptr;

void BM_EnginePath(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    // The index wraps, so with 1,000 pairs iteration 1,000 takes pair 0 again. It starts from 0 in
    // each run, as in the Detour loop, so both meet the pairs in the same order.
    const Pair& p = g_yard->pairs[i++ % g_yard->pairs.size()];
    benchmark::DoNotOptimize(g_yard->nav->find_path(p.from, p.to));
  }
}

void BM_DetourPath(benchmark::State& state) {
  const dtNavMeshQuery& q = *g_yard->nav->detour_query();
  const dtQueryFilter& filter = g_yard->nav->detour_filter();
  // Half extents of the search box: 2 to each side and 4 up and down, so the box is 4 by 8 by 4
  // around the point.
  const float reach[3] = {2, 4, 2};
  std::size_t i = 0;
  dtPolyRef polys[512];
  float corners[64 * 3];
  for (auto _ : state) {
    const Pair& p = g_yard->pairs[i++ % g_yard->pairs.size()];
    const float a[3] = {p.from.x, p.from.y, p.from.z}, b[3] = {p.to.x, p.to.y, p.to.z};
    float start[3], end[3];
    dtPolyRef sa = 0, sb = 0;
    q.findNearestPoly(a, reach, &filter, &sa, start);
    q.findNearestPoly(b, reach, &filter, &sb, end);
    int n = 0, nc = 0;
    q.findPath(sa, sb, start, end, &filter, polys, &n, 512);
    // With no polygon path there are no corners to find, and nc stays 0. The null arguments leave
    // out the corner flags and polygon references.
    if (n > 0) q.findStraightPath(start, end, polys, n, corners, nullptr, nullptr, &nc, 64);
    benchmark::DoNotOptimize(nc);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ny::set_log_to_stderr(false);
  Yard yard;
  g_yard = &yard;
  if (!yard.nav->ready()) {
    std::fprintf(stderr, "no navigation mesh for \"GameScene 1\"\n");
    return 1;
  }
  std::printf("\"GameScene 1\": %d navigation polygons, %zu path queries\n",
              yard.nav->polygon_count(), yard.pairs.size());
  benchmark::RegisterBenchmark("nav_path/engine", BM_EnginePath)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("nav_path/detour", BM_DetourPath)->Unit(benchmark::kMicrosecond);
  return ny::bench::run_and_print_ratios(
      argc, argv, {{"nav_path/engine", "nav_path/detour", 1.2}}, 5,
      [](const ny::bench::RatioReporter& r) {
        // The multiplier turns the reported time into seconds, and 1e6 into microseconds: 12 us
        // becomes 0.000012 s, then 12 again. A benchmark left out by a filter prints nothing.
        if (const auto* f = r.find("nav_path/engine"))
          std::printf("engine path query median %.2f us (goal <= 20 us)\n",
                      f->real_time / benchmark::GetTimeUnitMultiplier(f->unit) * 1e6);
        return 0;
      });
}
