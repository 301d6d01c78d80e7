// Two trains of a locomotive and three wagons each, on the oval with a junction, stepped for
// 10,000 frames through their locomotives' per-frame work (speed, the run along the rails, the
// wagons placed behind, characters pushed aside), against a plain loop that moves eight points
// along the same pieces by the same distances.
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world_internals.h"
#include "platform/level/library.h"
#include "platform/railway/locomotive.h"
#include "platform/railway/track_piece.h"
#include "support/ratios.h"
#include "support/scene_rig.h"

namespace {

using namespace ny;
using nlohmann::json;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFrames = 10000;

json arc(float cx, float cz, float radius, float from_deg, float to_deg) {
  json pts = json::array();
  for (int i = 0; i < 9; ++i) {
    const float a = (from_deg + (to_deg - from_deg) * float(i) / 8.0f) * 3.14159265f / 180.0f;
    pts.push_back({cx + radius * std::cos(a), 0, cz + radius * std::sin(a)});
  }
  return pts;
}

json piece(const std::string& name, json points, json next) {
  return {{"name", name},
          {"components", {{{"class", "TrackPiece"}, {"points", points}, {"next", next}}}}};
}

json train(const std::string& name, float distance) {
  json children = json::array();
  json wagons = json::array();
  for (int k = 1; k <= 3; ++k) {
    std::string wagon = "Wagon";
    wagon += std::to_string(k);
    children.push_back({{"name", wagon}});
    std::string path = name;
    path += '/';
    path += wagon;
    wagons.push_back(path);
  }
  children.insert(children.begin(), json{{"name", "Loco"},
                                         {"components",
                                          {{{"class", "Locomotive"},
                                            {"max_speed", 12},
                                            {"track", "South"},
                                            {"distance", distance},
                                            {"wagons", wagons},
                                            {"coupling_distance", 12}}}}});
  return {{"name", name}, {"children", children}};
}

struct Yard {
  test::SceneRig rig;
  Library library{""};
  std::vector<Locomotive*> locos;
  std::vector<TrackPiece*> pieces;  // the loop, in order
  Yard() {
    json objects = json::array({
        piece("South", json::array({{-40, 0, -25}, {40, 0, -25}}), {"Siding", "East"}),
        piece("East", arc(40, 0, 25, -90, 90), {"North"}),
        piece("Siding", json::array({{40, 0, -25}, {50, 0, -12}, {50, 0, 12}, {40, 0, 25}}),
              {"North"}),
        piece("North", json::array({{40, 0, 25}, {-40, 0, 25}}), {"West"}),
        piece("West", arc(-40, 0, 25, 90, 270), {"South"}),
        train("TrainA", 40),
        train("TrainB", 79),
    });
    objects[2]["active"] = false;  // the siding is hidden: both trains keep to the loop
    std::vector<std::string> errors;
    rig.load_scene("Rail", {{"objects", objects}}, library, errors);
    for (const char* t : {"TrainA/Loco", "TrainB/Loco"})
      locos.push_back(&rig.world().find_path(t)->require_component<Locomotive>());
    for (const char* p : {"South", "East", "North", "West"})
      pieces.push_back(&rig.world().find_path(p)->require_component<TrackPiece>());
    rig.frame(kFrame);  // first runs
  }
};

Yard* g_yard = nullptr;

void BM_Trains(benchmark::State& state) {
  for (auto _ : state)
    for (int f = 0; f < kFrames; ++f)
      for (Locomotive* l : g_yard->locos)
        WorldInternals::guarded(g_yard->rig.world(), l, "update", [&] { l->update(); });
}

// Eight points, each with its piece and its place on it, moved on by the same distance a frame
// and written to the transform of an object under a parent, as the trains' cars are.
void BM_PlainPoints(benchmark::State& state) {
  struct Point {
    std::size_t piece;
    float s;
    GameObject* object;
  };
  std::vector<Point> points;
  World& w = g_yard->rig.world();
  // Under a parent, as the cars sit under their train.
  GameObject& parent = w.create_object("Points");
  for (int i = 0; i < 8; ++i)
    points.push_back({0, 5.0f * float(i), &w.create_object(std::to_string(i), &parent)});
  const auto& pieces = g_yard->pieces;
  const float step = 12.0f * kFrame;
  for (auto _ : state)
    for (int f = 0; f < kFrames; ++f)
      for (Point& p : points) {
        p.s += step;
        while (p.s > pieces[p.piece]->length()) {
          p.s -= pieces[p.piece]->length();
          p.piece = (p.piece + 1) % pieces.size();
        }
        const TrackPiece& t = *pieces[p.piece];
        glm::vec3 at, d;
        t.place_at(p.s, at, d);
        p.object->transform().set_position(at);
        p.object->transform().set_rotation(
            glm::angleAxis(std::atan2(-d.x, -d.z), glm::vec3(0, 1, 0)));
      }
  w.destroy_now(parent);
}

}  // namespace

int main(int argc, char** argv) {
  ny::set_log_to_stderr(false);
  Yard yard;
  g_yard = &yard;
  benchmark::RegisterBenchmark("railway/two_trains_10000_frames", BM_Trains)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("railway/plain_8_points_10000_frames", BM_PlainPoints)
      ->Unit(benchmark::kMillisecond);
  return ny::bench::run_and_print_ratios(
      argc, argv, {{"railway/two_trains_10000_frames", "railway/plain_8_points_10000_frames", 2.0}},
      5, [](const ny::bench::RatioReporter& r) {
        if (const auto* f = r.find("railway/two_trains_10000_frames"))
          std::printf("per frame, both trains: %.2f us\n",
                      f->real_time / benchmark::GetTimeUnitMultiplier(f->unit) * 1e6 / kFrames);
        return 0;
      });
}
