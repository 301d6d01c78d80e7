// The navigation and railway test yard through the real program: the walker goes round the shed
// to its goal, and a script throws the junction so the train takes the siding.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "program_support.h"

using namespace ny::test;

namespace {

const nlohmann::json* find(const nlohmann::json& dump, const std::string& path) {
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

}  // namespace

TEST(RailwayYardFlow, TheWalkerRoundsTheShedAndACallThrowsTheJunction) {
  ProgramDir d;
  // The train starts 26 m along the south side at 7 m/s: it reaches the junction after 2 s.
  // Thrown at once, the junction sends it into the siding, whose far end is x = 21.5 m.
  d.write("yard.txt", "wait 5f\ncall Track/South TrackPiece SwitchNext\nwait 6s\nquit\n");
  const auto dump_path = d / "dump.json";
  const RunResult r = d.run("--headless --scene 'Railway Yard' --seed 2 --script " +
                            quote((d / "yard.txt").string()) + " --dump-scene " +
                            quote(dump_path.string()) + " --data " + quote(data_dir()));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("[error]"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("[warning] navigation"), std::string::npos) << "the bake is current";
  const auto dump = nlohmann::json::parse(slurp(dump_path));

  const auto* walker = find(dump, "Walker");
  ASSERT_NE(walker, nullptr);
  const double dx = (*walker)["position"][0].get<double>(),
               dz = (*walker)["position"][2].get<double>() - 6;
  EXPECT_LT(std::sqrt(dx * dx + dz * dz), 1.3) << "at the goal in front of the shed";

  const auto* siding = find(dump, "Track/Siding");
  const auto* east = find(dump, "Track/East");
  ASSERT_TRUE(siding && east);
  EXPECT_TRUE((*siding)["active_self"].get<bool>());
  EXPECT_FALSE((*east)["active_self"].get<bool>());
  // After 6 s at up to 7 m/s the locomotive is on the siding's inner curve, not the oval's:
  // the east curve reaches out to x = 28.
  const auto* loco = find(dump, "Train/Loco");
  ASSERT_NE(loco, nullptr);
  const double x = (*loco)["position"][0].get<double>();
  EXPECT_GT(x, 14.5);
  EXPECT_LT(x, 21.6) << "on the siding";
}
