/*
 * Builds one navigation mesh, saves it to a temporary file and checks when that file may be loaded
 * again. Loading takes a hash of geometry and settings, and a bake with another hash, foreign
 * content or missing bytes is refused with a message. The steps share one path and overwrite,
 * truncate and finally delete it, so their order matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app/engine.h"
#include "platform/nav/nav_mesh.h"

namespace ny {
namespace {

// A 20 x 20 m floor with a 4 m block in the middle, as triangles.
std::vector<glm::vec3> floor_with_block() {
  std::vector<glm::vec3> t;
  // Splits a quad into triangles a-b-c and a-c-d, so corners must go round the edge in order. The
  // six calls give 36 vertices, wound so that floor and block faces point outwards.
  const auto quad = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    for (glm::vec3 v : {a, b, c, a, c, d}) t.push_back(v);
  };
  quad({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10});
  quad({-2, 3, -2}, {-2, 3, 2}, {2, 3, 2}, {2, 3, -2});
  quad({-2, 0, -2}, {-2, 3, -2}, {2, 3, -2}, {2, 0, -2});
  quad({-2, 0, 2}, {2, 0, 2}, {2, 3, 2}, {-2, 3, 2});
  quad({-2, 0, -2}, {-2, 0, 2}, {-2, 3, 2}, {-2, 3, -2});
  quad({2, 0, -2}, {2, 3, -2}, {2, 3, 2}, {2, 0, 2});
  return t;
}

TEST(NavMeshBake, ABakeLoadsOnlyForTheGeometryAndSettingsItWasMadeFrom) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("ny_bake_" + std::to_string(::getpid()));
  const std::string path = NavMesh::baked_path(dir.string(), "Yard");
  Engine engine;
  NavMesh built(engine.world());
  std::string error;
  const auto geometry = floor_with_block();
  ASSERT_TRUE(built.build(geometry, NavBuildSettings{}, error)) << error;
  ASSERT_TRUE(built.save_baked(path, error)) << error;

  NavMesh loaded(engine.world());
  std::string problem;
  EXPECT_TRUE(loaded.load_baked(path, NavMesh::hash_input(geometry, NavBuildSettings{}), problem));
  EXPECT_TRUE(problem.empty());
  EXPECT_TRUE(loaded.loaded_from_bake());
  EXPECT_EQ(loaded.polygon_count(), built.polygon_count());
  // The straight line at z = 0 runs through the block between x = -2 and 2, so a complete path has
  // to bend.
  const NavPathResult a = built.find_path({-8, 0, 0}, {8, 0, 0});
  const NavPathResult b = loaded.find_path({-8, 0, 0}, {8, 0, 0});
  EXPECT_EQ(b.status, NavPathResult::Status::Complete);
  EXPECT_EQ(a.corners, b.corners) << "the same mesh, the same path around the block";

  struct Case {
    const char* what;
    std::uint64_t hash;
    const char* problem;
  };
  NavBuildSettings wider;
  wider.agent_radius = 0.6f;
  auto moved = geometry;
  moved[0].x += 0.5f;
  for (const Case& c : {Case{"other settings", NavMesh::hash_input(geometry, wider), "stale"},
                        Case{"moved geometry", NavMesh::hash_input(moved, {}), "stale"}}) {
    SCOPED_TRACE(c.what);
    // A fresh mesh each time, so ready() cannot be true from an earlier load.
    NavMesh m(engine.world());
    problem.clear();
    EXPECT_FALSE(m.load_baked(path, c.hash, problem));
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_FALSE(m.ready());
  }
  // Not a bake, a bake cut short, and none at all.
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a navigation mesh at all"; }
  NavMesh m(engine.world());
  problem.clear();
  EXPECT_FALSE(m.load_baked(path, 1, problem));
  EXPECT_NE(problem.find("not a baked navigation mesh"), std::string::npos) << problem;
  // Restores a valid bake first. The matching hash is passed below, so the missing 100 bytes are
  // the only reason to refuse.
  ASSERT_TRUE(built.save_baked(path, error));
  fs::resize_file(path, fs::file_size(path) - 100);
  problem.clear();
  EXPECT_FALSE(m.load_baked(path, built.geometry_hash(), problem));
  EXPECT_NE(problem.find("cut short"), std::string::npos) << problem;
  fs::remove_all(dir);
  problem.clear();
  // A missing file also returns false, and only the empty problem tells it from a bad one.
  EXPECT_FALSE(m.load_baked(path, 1, problem));
  EXPECT_TRUE(problem.empty()) << "no bake is not a fault";
}

}  // namespace
}  // namespace ny
