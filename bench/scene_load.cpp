// Loading "GameScene 1" headless to the end of its first frame as the game loads it (its
// navigation mesh read from the bake), beside the same load with the mesh built afresh from the
// scene's static colliders, and the load without navigation. The scene file is read and parsed
// once; each load builds every object of it anew into the same world.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/level/library.h"
#include "platform/nav/nav_mesh.h"
#include "support/ratios.h"
#include "support/scene_rig.h"

namespace {

using namespace ny;

enum class Navigation { Baked, Built, None };

struct Loader {
  test::SceneRig rig;
  Library library{NY_DATA_DIR};
  nlohmann::json scene, without;
  std::vector<std::string> errors;
  Loader() {
    rig.world().services().lend(library);
    if (auto j = library.read_scene("GameScene 1", errors)) scene = std::move(*j);
    without = scene;
    auto& objects = without["objects"];
    for (auto it = objects.begin(); it != objects.end(); ++it)
      if (it->value("name", "") == "Navigation") {
        objects.erase(it);
        break;
      }
  }
  void load(Navigation nav) {
    errors.clear();
    NavMesh::of(rig.world()).set_ignore_bakes(nav == Navigation::Built);
    rig.load_scene("GameScene 1", nav == Navigation::None ? without : scene, library, errors);
    rig.frame(1.0f / 60.0f);
  }
};

Loader* g_loader = nullptr;

void BM_Load(benchmark::State& state, Navigation navigation) {
  for (auto _ : state) g_loader->load(navigation);
  if (!g_loader->errors.empty()) state.SkipWithError(g_loader->errors.front().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  ny::set_log_to_stderr(false);
  Loader loader;
  g_loader = &loader;
  if (loader.scene.is_null()) {
    std::fprintf(stderr, "cannot read \"GameScene 1\"\n");
    return 1;
  }
  benchmark::RegisterBenchmark("scene_load/game", BM_Load, Navigation::Baked)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("scene_load/navigation_built", BM_Load, Navigation::Built)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("scene_load/without_navigation", BM_Load, Navigation::None)
      ->Unit(benchmark::kMillisecond);
  return ny::bench::run_and_print_ratios(
      argc, argv,
      {{"scene_load/game", "scene_load/without_navigation", 0},
       {"scene_load/navigation_built", "scene_load/without_navigation", 0}},
      5, [](const ny::bench::RatioReporter& r) {
        for (const char* name : {"scene_load/game", "scene_load/navigation_built"})
          if (const auto* f = r.find(name))
            std::printf("%s median %.1f ms (goal for the game's load <= 150 ms)\n", name,
                        f->real_time / benchmark::GetTimeUnitMultiplier(f->unit) * 1e3);
        return 0;
      });
}
