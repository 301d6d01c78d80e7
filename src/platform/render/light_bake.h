// The static lamps' light, worked out once and kept as level data: a coarse volume over the
// yard, its cells 0.5 m across and 1 m high, holding the light arriving at each cell's centre
// and the way it mostly comes from. A frame that asks for it (RenderFrame::use_light_bake) reads
// it instead of looping over every lamp a pixel; the flashlight, the trains' headlights and the
// muzzle flash stay live. The window does not ask today: on a software renderer the volume's
// reads cost as much as the two lamps a pixel meets (bench_scene_frame's baked case).
//
// The bake is made for one set of lamps: a hash over them is kept with it, and a frame whose
// lamps do not hash the same lights them live.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/render_frame.h"

namespace ny {

struct LightBake {
  std::uint64_t lamps_hash = 0;  // baked_lamps_hash of the lamps it was made from
  glm::vec3 origin{0.f};         // the volume's lowest corner
  glm::vec3 cell{0.5f, 1.f, 0.5f};
  glm::ivec3 size{0};  // cells along x, y, z
  // The brightest channel of any cell: the light is kept as the square root of its share of it.
  float scale = 1.f;
  // Per cell, x fastest, then y, then z: RGBA, the light's square root over `scale` (alpha
  // unused), and the mean direction towards the lamps, its length how much they agree
  // (0.5 + 0.5 x).
  std::vector<std::uint8_t> light;
  std::vector<std::uint8_t> direction;

  std::size_t cells() const {
    return static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) *
           static_cast<std::size_t>(size.z);
  }
  // The light and direction at a world point, as the shader reads them (nearest cell, decoded).
  glm::vec3 light_at(glm::vec3 p) const;
};

// The lights a bake holds: the frame's lights marked `baked`.
std::vector<RenderLight> baked_lamps(const std::vector<RenderLight>& lights);
// Independent of the lamps' order; equal for lamps placed within a millimetre of each other.
std::uint64_t baked_lamps_hash(const std::vector<RenderLight>& lamps);

// Lights the volume over the lamps' reach (with an empty cell's margin at its sides, so that
// outside it reads as dark) between `floor_y` and a metre over the highest lamp.
LightBake bake_lamps(const std::vector<RenderLight>& lamps, float floor_y);

std::string light_bake_path(const std::string& data_dir, const std::string& scene);
bool save_light_bake(const LightBake& bake, const std::string& path, std::string& error);
// Empty when `bytes` hold a whole bake (then in `out`), else what is wrong with them.
std::string parse_light_bake(const std::string& bytes, LightBake& out);
// Missing: false with `problem` empty (no bake is not a fault). Unreadable, corrupt or of
// another version: false with the problem, naming the file.
bool load_light_bake(const std::string& path, LightBake& out, std::string& problem);
// What keeps the bake at `path` from lighting `lamps` (missing too), naming the file; empty
// when it holds their light (then in `out`).
std::string light_bake_fault(const std::string& path, const std::vector<RenderLight>& lamps,
                             LightBake& out);

}  // namespace ny

namespace ny {

// The bake of the scene being played, read from the data folder when a frame of a new scene
// first asks, and handed to the frames whose lamps it was made for. A missing, unreadable,
// corrupt or stale bake is said in one log line, and the lamps are lit live.
class SceneLightBakes {
 public:
  std::shared_ptr<const LightBake> for_frame(const std::string& data_dir, const std::string& scene,
                                             const std::vector<RenderLight>& lights);
  // What the last fallback was for ("" while the bake is in use or there are no baked lamps).
  const std::string& problem() const { return problem_; }

 private:
  std::string scene_;
  bool read_ = false;
  std::shared_ptr<const LightBake> loaded_;
  std::string load_problem_;
  bool checked_ = false;
  std::uint64_t checked_hash_ = 0;
  std::string problem_;
};

}  // namespace ny
