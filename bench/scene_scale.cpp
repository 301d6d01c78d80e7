// The headless game frame as the program runs it (store, ad networks, telemetry client, both
// trains running and a monster chasing the player), with the yard's static scenery copied 1, 4
// and 16 times beside the yard: objects that never move should cost nothing per frame, so the
// frame at 16x stays near the frame at 1x. Also printed: the context switches of the whole
// process over 10,000 such frames (the worker threads woken for nothing show up there).
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/simulated_ad_networks.h"
#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/store/pref_store.h"
#include "pursuers/enemy_vision.h"
#include "pursuers/lose_player.h"
#include "pursuers/stalker.h"
#include "support/game_data.h"
#include "support/ratios.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Component classes of scenery that never moves.
bool is_static_scenery(const json& o) {
  static const std::vector<std::string> kStatic = {"MeshRenderer", "BoxCollider", "MeshCollider",
                                                   "SphereCollider", "CapsuleCollider"};
  if (o.contains("template")) return false;
  for (const json& c : o.value("components", json::array())) {
    const std::string cls = c.value("class", "");
    if (std::find(kStatic.begin(), kStatic.end(), cls) == kStatic.end()) return false;
  }
  for (const json& ch : o.value("children", json::array()))
    if (!is_static_scenery(ch)) return false;
  return true;
}

// `copies` of the yard's static scenery in "GameScene 1" (the first is the yard itself), each
// 600 m further east, outside the play area. The copies load hidden and are shown once the
// scene runs: the monster's navigation mesh is the yard's alone (the baked one), as in the
// game, and not one stretched over 10 km.
void add_copies(json& scene, int copies, int& static_objects) {
  json statics = json::array();
  // Static subtrees anywhere under the yard, each placed at its parents' offset (rotations are
  // left out: where exactly a copy stands does not change what it costs).
  std::function<void(const json&, glm::vec3)> gather = [&](const json& o, glm::vec3 at) {
    glm::vec3 here = at;
    if (o.contains("position") && o["position"].is_array() && o["position"].size() == 3)
      here += glm::vec3(o["position"][0].get<float>(), o["position"][1].get<float>(),
                        o["position"][2].get<float>());
    if (is_static_scenery(o)) {
      json copy = o;
      copy["name"] = o.value("name", "Static") + "#" + std::to_string(statics.size());
      copy["position"] = {here.x, here.y, here.z};
      statics.push_back(std::move(copy));
      return;
    }
    for (const json& ch : o.value("children", json::array())) gather(ch, here);
  };
  for (const json& o : scene["objects"])
    if (o.value("name", "") == "Yard")
      for (const json& ch : o.value("children", json::array())) gather(ch, glm::vec3(0));
  int per_copy = 0;
  std::function<int(const json&)> count = [&](const json& o) {
    int n = 1;
    for (const json& ch : o.value("children", json::array())) n += count(ch);
    return n;
  };
  for (const json& o : statics) per_copy += count(o);
  static_objects = per_copy * copies;
  for (int k = 1; k < copies; ++k) {
    json copy = {{"name", "YardCopy" + std::to_string(k)},
                 {"position", {600.0 * k, 0, 0}},
                 {"active", false},
                 {"children", statics}};
    scene["objects"].push_back(std::move(copy));
  }
}

std::string scaled_data(int copies, int& static_objects) {
  return ny::bench::game_data_with("scale_" + std::to_string(copies), [&](json& scene) {
    add_copies(scene, copies, static_objects);
    ny::bench::put_off_repeating_ads(scene);
  });
}

// One running game: started on night 2 (no intro), settled, a monster set on the player. The
// state is held steady, or the figures would measure whatever the night came to: the trains'
// sight is cut to a metre (their rays are still cast every frame) so that they never see the
// player and keep running, and the monster starts again from the farther train whenever it
// comes within a few metres, so that it chases and never catches.
struct Game {
  std::unique_ptr<ny::App> app;
  std::unique_ptr<ny::SimulatedAdNetworks> ads;
  ny::Obj monster;
  float closest = 1e9f;  // the monster's nearest approach, and the frame it came that close
  long closer_at = 0;
  long frames = 0;
  long restarts = 0;
  int static_objects = 0;

  explicit Game(int copies) {
    ny::AppOptions o;
    o.data_dir = scaled_data(copies, static_objects);
    o.store_path =
        (fs::temp_directory_path() / ("ny_bench_scale_" + std::to_string(copies) + ".sqlite"))
            .string();
    fs::remove(o.store_path);
    {
      ny::PrefStore s(o.store_path);
      s.set_int("Day", 2);
      s.commit_now();
    }
    o.scene = "GameScene 1";
    o.seed = 1;
    app = std::make_unique<ny::App>(o);
    if (!app->start()) {
      app.reset();
      return;
    }
    ads = std::make_unique<ny::SimulatedAdNetworks>(app->settings(), app->world());
    for (ny::GameObject* r : app->world().roots())
      if (r->name().rfind("YardCopy", 0) == 0) r->set_active(true);
    for (const char* path : kTrains)
      if (ny::GameObject* t = app->world().find_path(path))
        if (auto* vision = t->get_component<ny::EnemyVision>()) vision->Range = 1.0f;
    for (int i = 0; i < 120; ++i) app->frame(1 / 60.f);
    // Out of the start area, where the trains run.
    if (ny::GameObject* p = player()) {
      const glm::vec3 at = p->transform().position();
      p->transform().set_position({kOutside.x, at.y, kOutside.y});
    }
    for (int i = 0; i < 60; ++i) app->frame(1 / 60.f);
    release_monster();
  }
  ~Game() {
    if (app) app->finish();
    ads.reset();
  }

  static constexpr glm::vec2 kOutside{-50.0f, 30.0f};
  static constexpr const char* kTrains[] = {"Trains/TrainCircle", "Trains/Train"};

  ny::GameObject* player() {
    if (!player_.get()) player_ = ny::handle_of(app->world().find_by_tag("Player"));
    return player_.get();
  }
  ny::Obj player_;

  // Both trains running, one monster chasing: true while the night is as the figures need it.
  bool steady() {
    ny::World& w = app->world();
    for (const char* path : kTrains)
      if (ny::GameObject* t = w.find_path(path); !t || !t->active_in_hierarchy()) return false;
    ny::GameObject* p = player();
    auto* lose = p ? p->get_component<ny::LosePlayer>() : nullptr;
    return monster.get() && lose && !lose->Catched && w.time_scale() == 1.0f;
  }

  // A monster where the farther train is, chasing the player.
  void release_monster() {
    ny::World& w = app->world();
    ny::GameObject* p = player();
    ny::GameObject* far = nullptr;
    float best = -1;
    for (const char* path : kTrains) {
      ny::GameObject* t = w.find_path(path);
      if (!t || !p) continue;
      const float d = glm::length(t->transform().position() - p->transform().position());
      if (d > best) best = d, far = t;
    }
    for (ny::GameObject* r : w.roots())
      if (r->name().rfind("Spider", 0) == 0) w.destroy(*r);
    monster = {};
    closest = 1e9f;
    closer_at = frames;
    auto* vision = far ? far->get_component<ny::EnemyVision>() : nullptr;
    if (!vision || !vision->Spider) return;
    // On the ground between the player and that train, 25 m from the player: far enough for
    // a chase of some seconds, and never inside the running train.
    const glm::vec3 to = p->transform().position();
    glm::vec3 away = far->transform().position() - to;
    away.y = 0;
    const glm::vec3 at = glm::vec3(to.x, 0.2f, to.z) + glm::normalize(away) * kChaseFrom;
    if (ny::GameObject* m = w.spawn(*vision->Spider, at, glm::quat(1, 0, 0, 0))) {
      monster = m->handle();
      if (auto* stalker = m->get_component<ny::Stalker>()) stalker->Start();
    }
    ++restarts;
  }

  void frame() {
    app->frame(1 / 60.f);
    ++frames;
    ny::GameObject* m = monster.get();
    ny::GameObject* p = player();
    const float d = m && p ? glm::length(m->transform().position() - p->transform().position()) : 0;
    // Started again when it comes close, and when it has come no closer for 3 s (a path that
    // ends short of the player, behind a fence).
    if (d + 0.5f < closest) closest = d, closer_at = frames;
    if (!m || !p || d < kCloseEnough || frames - closer_at > 180) release_monster();
  }
  static constexpr float kCloseEnough = 6.0f;
  static constexpr float kChaseFrom = 25.0f;
};

void BM_GameFrame(benchmark::State& state, Game* game) {
  const long restarts = game->restarts;
  for (auto _ : state) game->frame();
  state.counters["static_objects"] = game->static_objects;
  state.counters["monster_starts"] = static_cast<double>(game->restarts - restarts);
  if (!game->steady())
    state.SkipWithError(
        "the night changed under the benchmark (a train turned or the player was caught)");
}

long context_switches() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw + u.ru_nivcsw;
}

}  // namespace

int main(int argc, char** argv) {
  ny::set_log_to_stderr(false);
  std::vector<std::unique_ptr<Game>> games;
  for (int copies : {1, 4, 16}) {
    games.push_back(std::make_unique<Game>(copies));
    if (!games.back()->app) {
      std::fprintf(stderr, "could not start \"GameScene 1\" with %dx the scenery\n", copies);
      return 1;
    }
  }
  if (!games[0]->app->world().find_by_tag("Player")) {
    std::fprintf(stderr, "no player in \"GameScene 1\"\n");
    return 1;
  }
  const char* names[] = {"scene_scale/1x", "scene_scale/4x", "scene_scale/16x"};
  for (int i = 0; i < 3; ++i)
    benchmark::RegisterBenchmark(names[i], BM_GameFrame, games[i].get())
        ->Unit(benchmark::kMicrosecond);
  const int status = ny::bench::run_and_print_ratios(
      argc, argv,
      {{"scene_scale/4x", "scene_scale/1x", 1.3}, {"scene_scale/16x", "scene_scale/1x", 1.3}}, 5,
      [](const ny::bench::RatioReporter& r) {
        if (const auto* f = r.find("scene_scale/1x"))
          std::printf("headless game frame at 1x: %.1f us median (goal <= 100)\n", f->real_time);
        return 0;
      });

  // Context switches over 10,000 frames of the 1x game, everything on.
  Game& one = *games[0];
  const long before = context_switches();
  for (int i = 0; i < 10000; ++i) one.frame();
  const long switches = context_switches() - before;
  std::printf("context switches per 10,000 headless frames: %ld (goal < 100)\n", switches);
  return status;
}
