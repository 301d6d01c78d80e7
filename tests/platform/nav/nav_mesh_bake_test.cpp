/*
 * Checks that a navigation mesh saved to a file comes back as the same mesh, and that a file which
 * is stale, cut short or damaged is refused with a reason. A small floor with a block is built
 * into a NavMesh and baked, and the resulting bytes are then altered at different depths: the
 * input hash, the format mark, the checksummed body, and finally single fields of the Detour tile.
 * The helpers work on the whole file in memory, so a test can spoil the body and then rewrite the
 * checksum to get past the first barrier to the tile check behind it.
 */
#include <DetourNavMesh.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/app/engine.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_tile_check.h"

namespace ny {
namespace {

// A 20 x 20 m floor with a 4 m block in the middle, as triangles.
std::vector<glm::vec3> floor_with_block() {
  std::vector<glm::vec3> t;
  // Splits a quad into the triangles abc and acd, six vertices in all, so the six quads below give
  // 36. The corner order matters: by the right-hand rule the floor and the block's top face up and
  // its sides face outward.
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
  // The hash is computed afresh from the same input instead of being taken from the built mesh, so
  // equal geometry and settings must give an equal hash.
  EXPECT_TRUE(loaded.load_baked(path, NavMesh::hash_input(geometry, NavBuildSettings{}), problem));
  EXPECT_TRUE(problem.empty());
  EXPECT_TRUE(loaded.loaded_from_bake());
  EXPECT_EQ(loaded.polygon_count(), built.polygon_count());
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
  // Half a metre on a single vertex is enough to make the bake stale.
  moved[0].x += 0.5f;
  for (const Case& c : {Case{"other settings", NavMesh::hash_input(geometry, wider), "stale"},
                        Case{"moved geometry", NavMesh::hash_input(moved, {}), "stale"}}) {
    SCOPED_TRACE(c.what);
    // A new mesh for each case, so ready() tells about this load alone.
    NavMesh m(engine.world());
    problem.clear();
    EXPECT_FALSE(m.load_baked(path, c.hash, problem));
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    EXPECT_FALSE(m.ready());
  }
  // Not a bake, a bake cut short, and none at all.
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a navigation mesh at all"; }
  // The hash of 1 belongs to no real input, yet the expected message names the file's format: the
  // format is judged before the hash.
  NavMesh m(engine.world());
  problem.clear();
  EXPECT_FALSE(m.load_baked(path, 1, problem));
  EXPECT_NE(problem.find("not a baked navigation mesh"), std::string::npos) << problem;
  // Puts a whole bake back over the junk. The cut then leaves the header intact, and the right
  // hash is passed so that the load gets as far as noticing the missing bytes.
  ASSERT_TRUE(built.save_baked(path, error));
  fs::resize_file(path, fs::file_size(path) - 100);
  problem.clear();
  EXPECT_FALSE(m.load_baked(path, built.geometry_hash(), problem));
  EXPECT_NE(problem.find("cut short"), std::string::npos) << problem;
  fs::remove_all(dir);
  problem.clear();
  // A missing file also returns false, but leaves the problem empty. Callers tell "no bake" from
  // "bad bake" by that text.
  EXPECT_FALSE(m.load_baked(path, 1, problem));
  EXPECT_TRUE(problem.empty()) << "no bake is not a fault";
}

// The file's layout: magic, input hash, tile size, tile checksum, then the tile.
constexpr std::size_t kHeader = 32;

// Reads raw bytes, whitespace included. A file that cannot be opened gives an empty vector.
std::vector<unsigned char> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file a mesh bakes to, as bytes (empty when it cannot be written).
std::vector<unsigned char> bake_of(const NavMesh& built) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("ny_bake_bytes_" + std::to_string(::getpid()) + ".navmesh"))
                               .string();
  std::string error;
  if (!built.save_baked(path, error)) return {};
  // The bytes must be read before the file is removed; the name is the same on every call in this
  // process.
  auto bytes = read_bytes(path);
  std::filesystem::remove(path);
  return bytes;
}

// Flips `count` bytes of the tile spread over it, the header and the hash left as they are.
void flip_body(std::vector<unsigned char>& bytes, int count, unsigned seed) {
  // The file must be longer than its header, because this length is the divisor below. Callers
  // make sure first that the bake is not empty.
  const std::size_t body = bytes.size() - kHeader;
  for (int i = 0; i < count; ++i) {
    // A fixed recurrence in wrapping unsigned arithmetic: the same seed does the same damage on
    // every run, so a failing seed can be repeated.
    seed = seed * 1103515245u + 12345u;
    // The mask lies between 1 and 255, never 0, so each step changes the byte it hits. Seed 1
    // becomes 1103527590, whose mask is 1 + 228 = 229. Two steps may still hit the same byte.
    bytes[kHeader + (seed >> 8) % body] ^= static_cast<unsigned char>(1u + (seed >> 3) % 255u);
  }
}

// Writes the checksum a forger would: the tile's own bytes then reach the tile check.
void forge_checksum(std::vector<unsigned char>& bytes) {
  // Every byte after the header is mixed in by an xor and then a multiplication that wraps at 64
  // bits. The result must equal what the loader computes, or damaged tiles would stop at the
  // checksum and the tile check would go untested.
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = kHeader; i < bytes.size(); ++i) {
    h ^= bytes[i];
    h *= 1099511628211ull;
  }
  // The checksum fills bytes 24 to 31, the last eight of the header.
  std::memcpy(bytes.data() + 24, &h, sizeof h);
}

TEST(NavMeshBake, ABodyWithFortyBytesFlippedIsCaughtByItsChecksum) {
  Engine engine;
  NavMesh built(engine.world());
  std::string error;
  const auto geometry = floor_with_block();
  ASSERT_TRUE(built.build(geometry, NavBuildSettings{}, error)) << error;
  const auto good = bake_of(built);
  ASSERT_FALSE(good.empty());
  for (unsigned seed = 1; seed <= 20; ++seed) {
    auto bytes = good;
    flip_body(bytes, 40, seed);
    NavMesh m(engine.world());
    // Returns the reason for refusal, or an empty string when the bake was loaded.
    const std::string why = m.load_baked_bytes(bytes, built.geometry_hash());
    EXPECT_NE(why.find("corrupt"), std::string::npos) << seed << ": " << why;
    EXPECT_FALSE(m.ready());
    // A query on a mesh that refused its bake is allowed and answers None.
    EXPECT_EQ(m.find_path({-8, 0, 0}, {8, 0, 0}).status, NavPathResult::Status::None);
  }
  // The old format carried no checksum: it is refused as something to bake again.
  auto old = good;
  // The body and the hash stay correct, so this one byte of the magic must cause the refusal.
  old[7] = '1';
  NavMesh m(engine.world());
  EXPECT_NE(m.load_baked_bytes(old, built.geometry_hash()).find("--bake-navmesh"),
            std::string::npos);
}

// Past a matching checksum (a forged one), the tile check stands between the bytes and Detour:
// whatever of the broken tiles it lets through answers queries without reading outside itself
// (the sanitizer build watches), every search ends, and the crowd walks it.
TEST(NavMeshBake, ABrokenTileWithAMatchingChecksumNeverCrashesOrHangsASearch) {
  Engine engine;
  NavMesh built(engine.world());
  std::string error;
  ASSERT_TRUE(built.build(floor_with_block(), NavBuildSettings{}, error)) << error;
  const auto good = bake_of(built);
  ASSERT_FALSE(good.empty());
  int refused = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    auto bytes = good;
    // Between 1 and 40 flips: seed 1 makes 2, seed 39 makes 40 and seed 40 makes 1. Light damage
    // has a better chance of passing the check and reaching the queries.
    flip_body(bytes, 1 + static_cast<int>(seed % 40), seed);
    forge_checksum(bytes);
    NavMesh m(engine.world());
    const std::string why = m.load_baked_bytes(bytes, built.geometry_hash());
    if (!why.empty()) {
      ++refused;
      EXPECT_EQ(why.rfind("corrupt: ", 0), 0u) << why;
      continue;
    }
    // A grid of 7 by 7 starts, each searched to its mirror point through the centre. The answers
    // are dropped, because on a broken tile only coming back matters.
    for (float x = -9; x <= 9; x += 3)
      for (float z = -9; z <= 9; z += 3) {
        (void)m.nearest_point({x, 0, z});
        (void)m.find_path({x, 0, z}, {-x, 0, -z});
      }
    // The crowd walks it too: its corridors and avoidance read the same tile.
    const int agent = m.add_agent({-8, 0, -8}, NavAgentParams{});
    // A negative number means no agent was placed, which a broken tile may well cause.
    if (agent >= 0) {
      m.set_agent_target(agent, {8, 0, 8});
      for (int frame = 0; frame < 30; ++frame) m.update(1.0f / 30.0f);
    }
  }
  EXPECT_GT(refused, 0) << "some of the broken tiles point outside themselves";
  // Each kind of fault the check looks for, in a tile otherwise as built.
  const std::vector<unsigned char> tile(good.begin() + kHeader, good.end());
  std::string why;
  // The untouched tile must pass first; otherwise the refusals below would prove nothing about the
  // faults.
  ASSERT_TRUE(check_nav_tile(tile.data(), tile.size(), why)) << why;
  dtMeshHeader h;
  // Copied out because a byte buffer need not be aligned for the header type.
  std::memcpy(&h, tile.data(), sizeof h);
  // The last fault overwrites the first node of the bounding tree, so there has to be one.
  ASSERT_GT(h.bvNodeCount, 0);
  // From here the offsets follow Detour's order within a tile: header, vertices, polygons, links,
  // detail meshes, detail vertices, detail triangles, bounding tree. The header size is rounded up
  // to a multiple of 4, so 101 would become 104. A wrong offset would spoil some other field and
  // bring a different message.
  const std::size_t verts = (sizeof(dtMeshHeader) + 3) & ~std::size_t{3};
  const std::size_t polys = verts + sizeof(float) * 3 * static_cast<std::size_t>(h.vertCount);
  const std::size_t dmeshes = polys + sizeof(dtPoly) * static_cast<std::size_t>(h.polyCount) +
                              sizeof(dtLink) * static_cast<std::size_t>(h.maxLinkCount);
  const std::size_t dverts =
      dmeshes + sizeof(dtPolyDetail) * static_cast<std::size_t>(h.detailMeshCount);
  const std::size_t dtris =
      dverts + sizeof(float) * 3 * static_cast<std::size_t>(h.detailVertCount);
  const std::size_t bv = dtris + 4 * static_cast<std::size_t>(h.detailTriCount);
  struct Fault {
    const char* what;
    // A plain function pointer, so only lambdas that capture nothing fit.
    void (*spoil)(std::vector<unsigned char>&, std::size_t);
    // Where the spoiler writes; 0 for those that find their own place and ignore it.
    std::size_t at;
    const char* says;
  };
  const auto put_int = [](std::vector<unsigned char>& b, std::size_t at, int v) {
    std::memcpy(b.data() + at, &v, sizeof v);
  };
  // Being static, it can be used inside the lambdas below without a capture.
  static decltype(put_int) put = put_int;
  // The bytes 0xff, 0x7f read as 32767 on a little-endian machine. In a neighbour field that
  // leaves the top bit clear, which Detour uses to mark a border with another tile, so the value
  // counts as a polygon in this one. In the bounding tree a non-negative index marks a leaf, so 1
  // << 20 is taken as a polygon number.
  const Fault faults[] = {
      {"a tile cut by a byte", [](auto& b, std::size_t) { b.pop_back(); }, 0, "size"},
      {"a count that no longer fits",
       [](auto& b, std::size_t) { put(b, offsetof(dtMeshHeader, polyCount), 1 << 24); }, 0,
       "count"},
      {"no links", [](auto& b, std::size_t) { put(b, offsetof(dtMeshHeader, maxLinkCount), 0); }, 0,
       "links"},
      {"a vertex that is not a number",
       [](auto& b, std::size_t at) {
         const float nan = std::nanf("");
         std::memcpy(b.data() + at, &nan, sizeof nan);
       },
       verts, "vertex"},
      {"a polygon corner past the vertices",
       [](auto& b, std::size_t at) {
         b[at + offsetof(dtPoly, verts)] = 0xff, b[at + offsetof(dtPoly, verts) + 1] = 0x7f;
       },
       polys, "points outside"},
      {"a neighbour past the polygons",
       [](auto& b, std::size_t at) {
         b[at + offsetof(dtPoly, neis)] = 0xff, b[at + offsetof(dtPoly, neis) + 1] = 0x7f;
       },
       polys, "points outside"},
      {"a detail mesh past the detail triangles",
       [](auto& b, std::size_t at) { put(b, at + offsetof(dtPolyDetail, triBase), 1 << 28); },
       dmeshes, "detail mesh"},
      {"a detail triangle corner past its polygon", [](auto& b, std::size_t at) { b[at] = 0xfe; },
       dtris, "detail triangle"},
      {"a bounding tree leaf past the polygons",
       [](auto& b, std::size_t at) { put(b, at + offsetof(dtBVNode, i), 1 << 20); }, bv,
       "bounding tree"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    // Each fault gets a fresh copy, so the message can only come from that fault.
    auto b = tile;
    f.spoil(b, f.at);
    why.clear();
    EXPECT_FALSE(check_nav_tile(b.data(), b.size(), why));
    EXPECT_NE(why.find(f.says), std::string::npos) << why;
  }
}

}  // namespace
}  // namespace ny
