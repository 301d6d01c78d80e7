// The baked navigation mesh: the file's checks, then (with the checksum made to match, as a
// forger would) the tile check, Detour's load, and searches and a crowd over the mesh it lets
// through.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "platform/app/engine.h"
#include "platform/nav/nav_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ny::fuzz::quiet();
  static ny::Engine engine;
  std::vector<unsigned char> bytes(data, data + size);
  // The input hash is taken from the file itself, so inputs get past the staleness check.
  std::uint64_t hash = 0;
  if (bytes.size() >= 16) std::memcpy(&hash, bytes.data() + 8, sizeof hash);
  // An odd last byte asks for the checksum to be made to match the tile.
  if (bytes.size() > 32 && (bytes.back() & 1)) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 32; i < bytes.size(); ++i) {
      h ^= bytes[i];
      h *= 1099511628211ull;
    }
    std::memcpy(bytes.data() + 24, &h, sizeof h);
  }
  ny::NavMesh mesh(engine.world());
  if (!mesh.load_baked_bytes(std::move(bytes), hash).empty()) return 0;
  for (float x = -40; x <= 40; x += 20)
    for (float z = -40; z <= 40; z += 20) {
      (void)mesh.nearest_point({x, 0, z}, {20, 20, 20});
      (void)mesh.find_path({x, 0, z}, {-z, 0, x});
    }
  (void)mesh.debug_triangles();
  // And an agent of the crowd walks across it.
  const int agent = mesh.add_agent({-20, 0, -20}, ny::NavAgentParams{});
  if (agent >= 0) {
    mesh.set_agent_target(agent, {20, 0, 20});
    for (int frame = 0; frame < 10; ++frame) mesh.update(1.0f / 30.0f);
  }
  return 0;
}
