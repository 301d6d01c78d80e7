// The routing in "GameScene 1" as the player meets it: each switch sends the routed train into
// the sector it serves, across the ground the player walks there (the sidings dip some 20 m into
// their sectors). The trains are kept blind, so that a player standing in the open is not hunted
// meanwhile; the test prints the share of time the routed train spends in each sector.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "flow/night_app.h"
#include "platform/physics/physics_queries.h"
#include "pursuers/enemy_vision.h"

using namespace ny;
using namespace ny::flow_test;

namespace {

int sector_of(glm::vec3 p) { return p.z > 0 ? (p.x < 0 ? 0 : 1) : (p.x < 0 ? 3 : 2); }

struct Watch {
  std::array<double, 4> share{};  // of the time, the routed train in each sector
  double deep_in_mine = 0;        // seconds it ran more than 12 m in from the loop there
};

Watch watch_routed_train(glm::vec3 player_at, double minutes) {
  NightApp s;
  warp_object(s.player(), player_at);
  s.object("Trains").set_active(true);
  for (const char* t : {"Trains/Train", "Trains/TrainCircle"})
    s.object(t).require_component<EnemyVision>().set_enabled(false);
  const int mine = sector_of(player_at);
  const int frames = static_cast<int>(minutes * 60 * 60);
  Watch w;
  for (int i = 0; i < frames; ++i) {
    s.frame();
    const glm::vec3 t = s.object("Trains/Train").transform().position();
    w.share[static_cast<std::size_t>(sector_of(t))] += 1.0 / frames;
    if (sector_of(t) == mine && std::abs(t.z) < 38 - 12 && std::abs(t.x) < 58)
      w.deep_in_mine += 1.0 / 60;
  }
  return w;
}

}  // namespace

TEST(RoutingInTheYard, EachSwitchSendsTheRoutedTrainAcrossThePlayersGroundInItsSector) {
  const glm::vec3 spots[4] = {{-30, 1, 22}, {20, 1, 24}, {38, 1, -24}, {-36, 1, -24}};
  std::array<Watch, 4> watched;
  for (std::size_t k = 0; k < 4; ++k) {
    watched[k] = watch_routed_train(spots[k], 10);
    EXPECT_GT(watched[k].deep_in_mine, 10.0) << "sector " << k << ": the train never came in";
  }
  for (std::size_t k = 0; k < 4; ++k) {
    double elsewhere = 0;
    for (std::size_t j = 0; j < 4; ++j)
      if (j != k) elsewhere += watched[j].share[k] / 3;
    std::printf(
        "sector %zu: the routed train there %.1f %% of the time with the player in it, "
        "%.1f %% with the player elsewhere; %.0f s deep in it\n",
        k, 100 * watched[k].share[k], 100 * elsewhere, watched[k].deep_in_mine);
  }
}
