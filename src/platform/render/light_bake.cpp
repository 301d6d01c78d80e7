/*
 * Works out the light of the lamps marked as baked over a grid of cells, packs it into bytes, and
 * writes and reads it as a checksummed file. bake_lamps and save_light_bake make that file;
 * load_light_bake and parse_light_bake bring it back, refusing anything that does not fit its
 * header. A hash over the lamps travels with the bake and decides whether it still matches the
 * scene. SceneLightBakes does this for running frames: it keeps one scene's bake and the verdict
 * on the last lamps seen.
 */
#include "platform/render/light_bake.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/core/files.h"
#include "platform/core/fnv_hash.h"
#include "platform/core/log.h"
#include "platform/render/gl_scene_pass_math.h"

namespace ny {

namespace {

// The first six characters say that the file is a light bake; parse_light_bake takes a difference
// in the last two as another version of it.
constexpr char kMagic[8] = {'N', 'Y', 'L', 'B', 'A', 'K', 'E', '1'};
// Magic, the lamps' hash, origin, cell, size, scale, the body's checksum.
constexpr std::size_t kHeader = sizeof kMagic + 8 + 12 + 12 + 12 + 4 + 8;
// Far more than a yard needs (a 200 m square at 0.5 m, 16 layers): a size past it is damage.
constexpr std::size_t kMaxCells = std::size_t{4} << 20;
// A side of the volume: the most a 3D texture of desktop drivers holds.
constexpr std::int32_t kMaxSide = 2048;

// As the scene shader's: 1 at the light, nothing at its range.
float falloff(float distance_over_range) {
  // At half the range x is 0.25, the edge 0.9375, and the result 0.879 / 3, about 0.29. The clamp
  // matters past the range, where the square of a negative edge would bring light back.
  const float x = distance_over_range * distance_over_range;
  const float edge = std::clamp(1.f - x * x, 0.f, 1.f);
  return edge * edge / (1.f + 8.f * x);
}

float smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

// The share of `lamp` arriving at `p` (colour included, linear), and the unit way to it.
glm::vec3 arriving(const RenderLight& lamp, glm::vec3 p, glm::vec3& to_lamp) {
  const glm::vec3 d = lamp.position - p;
  const float distance = glm::length(d);
  // At the lamp itself this gives a zero vector instead of dividing by zero.
  to_lamp = d / std::max(distance, 1e-4f);
  float amount = falloff(distance / std::max(lamp.range, 1e-4f));
  if (lamp.kind == LightKind::Spot) {
    // The cone as the scene pass hands it to the shader.
    const float half = glm::radians(std::clamp(lamp.spot_angle_deg, 1.f, 179.f)) * 0.5f;
    const float soft = std::clamp(lamp.spot_softness, 0.f, 1.f);
    // A cosine falls as the angle grows, so the cone's edge is the lower bound. A 45 degree spot
    // with softness 0.3 is at full strength up to 22.5 * 0.7 = 15.75 degrees off its axis and dark
    // from 22.5.
    const float cos_edge = std::cos(half), cos_full = std::cos(half * (1.f - soft));
    amount *= smoothstep(cos_edge, cos_full,
                         glm::dot(-to_lamp, scene_pass::unit_or(lamp.direction, {0, -1, 0})));
  }
  // Linear light, so that bake_lamps may simply add up the lamps.
  return scene_pass::to_linear(lamp.color) * lamp.intensity * amount;
}

// These write the machine's own byte order, and parse_light_bake copies the bytes back the same
// way. Fields go in one by one, so no struct padding gets into the file.
void put_u64(std::string& s, std::uint64_t v) { s.append(reinterpret_cast<const char*>(&v), 8); }
void put_f32(std::string& s, float v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void put_i32(std::string& s, std::int32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

}  // namespace

// Directional lights stay out: they have no reach around a position, which is what bake_lamps
// sizes its volume by.
std::vector<RenderLight> baked_lamps(const std::vector<RenderLight>& lights) {
  std::vector<RenderLight> out;
  for (const RenderLight& l : lights)
    if (l.baked && l.kind != LightKind::Directional) out.push_back(l);
  return out;
}

std::uint64_t baked_lamps_hash(const std::vector<RenderLight>& lamps) {
  std::vector<std::uint64_t> each;
  for (const RenderLight& l : lamps) {
    // Rounded to a millimetre (and a thousandth), so that a transform worked out again does
    // not make a bake stale.
    const float values[] = {l.position.x,   l.position.y,  l.position.z, l.direction.x,
                            l.direction.y,  l.direction.z, l.color.x,    l.color.y,
                            l.color.z,      l.intensity,   l.range,      l.spot_angle_deg,
                            l.spot_softness};
    // Whole 64-bit numbers leave no padding bytes to disturb the hash. Positions 1.2341 and 1.2344
    // both become 1234; a value that is not finite counts as 0, since llround has no defined
    // result for it.
    std::int64_t rounded[std::size(values) + 1];
    rounded[0] = static_cast<std::int64_t>(l.kind);
    for (std::size_t i = 0; i < std::size(values); ++i)
      rounded[i + 1] = std::isfinite(values[i]) ? std::llround(values[i] * 1000.0) : 0;
    each.push_back(fnv(kFnvStart, rounded, sizeof rounded));
  }
  // Sorting the lamps' own hashes before hashing them together makes the order of the lamps
  // irrelevant, while two equal lamps still count twice.
  std::sort(each.begin(), each.end());
  return fnv(kFnvStart, each.data(), each.size() * sizeof(std::uint64_t));
}

// Without lamps the bake keeps its hash but has no cells, and save_light_bake refuses it.
LightBake bake_lamps(const std::vector<RenderLight>& lamps, float floor_y) {
  LightBake bake;
  bake.lamps_hash = baked_lamps_hash(lamps);
  if (lamps.empty()) return bake;
  // Starts inside out, so that the first lamp sets both corners.
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (const RenderLight& l : lamps) {
    lo = glm::min(lo, l.position - glm::vec3(l.range));
    hi = glm::max(hi, l.position + glm::vec3(l.range));
  }
  float top = floor_y;
  for (const RenderLight& l : lamps) top = std::max(top, l.position.y + 1.f);
  // The height does not follow the lamps' ranges: it goes from the floor to `top`, which starts at
  // the floor and so cannot end up below it.
  lo.y = floor_y;
  hi.y = top;
  // One empty cell each side across the ground, so that clamped reads beyond it are dark.
  lo.x -= bake.cell.x;
  lo.z -= bake.cell.z;
  hi.x += bake.cell.x;
  hi.z += bake.cell.z;
  bake.origin = lo;
  // A started cell counts as a whole one. One lamp at x = 10 with range 4 spans 6 to 14, with the
  // margins 5.5 to 14.5, and so takes 18 cells of 0.5 m.
  bake.size = glm::max(glm::ivec3(glm::ceil((hi - lo) / bake.cell)), glm::ivec3(1));
  const std::size_t n = bake.cells();
  std::vector<glm::vec3> light(n), towards(n);
  float brightest = 0.f;
  for (int z = 0; z < bake.size.z; ++z)
    for (int y = 0; y < bake.size.y; ++y)
      for (int x = 0; x < bake.size.x; ++x) {
        // The x, y, z order of the stored volume; light_at computes the same index, and the two
        // must change together.
        const std::size_t i = (static_cast<std::size_t>(z) * bake.size.y + y) * bake.size.x +
                              static_cast<std::size_t>(x);
        const glm::vec3 p = bake.origin + (glm::vec3(x, y, z) + 0.5f) * bake.cell;
        glm::vec3 sum(0.f), way(0.f);
        float weight = 0.f;
        for (const RenderLight& l : lamps) {
          glm::vec3 to_lamp;
          const glm::vec3 c = arriving(l, p, to_lamp);
          const float w = c.x + c.y + c.z;
          sum += c;
          // Each direction weighs as much as the light it brings. Two equal lamps on opposite
          // sides cancel out, which leaves a short vector: no clear direction.
          way += to_lamp * w;
          weight += w;
        }
        light[i] = sum;
        towards[i] = weight > 0.f ? way / weight : glm::vec3(0.f);
        brightest = std::max({brightest, sum.x, sum.y, sum.z});
      }
  // An all-dark volume takes 1, as the division below and parse_light_bake both need a scale above
  // 0.
  bake.scale = brightest > 0.f ? brightest : 1.f;
  bake.light.resize(n * 4);
  bake.direction.resize(n * 4);
  const auto byte = [](float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
  };
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) {
      // The square root spends more of the byte's steps on dim light: a share of 0.04 is stored as
      // 51 rather than 10, and light_at gets it back as (51 / 255) squared.
      bake.light[i * 4 + c] = byte(std::sqrt(light[i][c] / bake.scale));
      bake.direction[i * 4 + c] = byte(towards[i][c] * 0.5f + 0.5f);
    }
    bake.light[i * 4 + 3] = 255;
    bake.direction[i * 4 + 3] = 255;
  }
  return bake;
}

glm::vec3 LightBake::light_at(glm::vec3 p) const {
  if (cells() == 0) return glm::vec3(0.f);
  // Points outside read the nearest border cell.
  const glm::ivec3 c =
      glm::clamp(glm::ivec3(glm::floor((p - origin) / cell)), glm::ivec3(0), size - 1);
  const std::size_t i =
      (static_cast<std::size_t>(c.z) * size.y + c.y) * size.x + static_cast<std::size_t>(c.x);
  glm::vec3 out;
  for (int k = 0; k < 3; ++k) {
    const float s = light[i * 4 + k] / 255.f;
    out[k] = s * s * scale;
  }
  return out;
}

std::string light_bake_path(const std::string& data_dir, const std::string& scene) {
  return data_dir + "/lightbake/" + scene + ".lightbake";
}

bool save_light_bake(const LightBake& bake, const std::string& path, std::string& error) {
  if (bake.cells() == 0 || bake.light.size() != bake.cells() * 4 ||
      bake.direction.size() != bake.cells() * 4) {
    error = "no light to bake";
    return false;
  }
  std::string body(reinterpret_cast<const char*>(bake.light.data()), bake.light.size());
  body.append(reinterpret_cast<const char*>(bake.direction.data()), bake.direction.size());
  std::string bytes(kMagic, sizeof kMagic);
  put_u64(bytes, bake.lamps_hash);
  for (int k = 0; k < 3; ++k) put_f32(bytes, bake.origin[k]);
  for (int k = 0; k < 3; ++k) put_f32(bytes, bake.cell[k]);
  for (int k = 0; k < 3; ++k) put_i32(bytes, bake.size[k]);
  put_f32(bytes, bake.scale);
  // The checksum covers the body alone; the header's numbers are checked one by one on reading.
  put_u64(bytes, fnv(kFnvStart, body.data(), body.size()));
  bytes += body;
  std::error_code ec;
  // A failure here is not reported on its own: the result of replace_file decides.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  return replace_file(path, bytes, error, ".part");
}

std::string parse_light_bake(const std::string& bytes, LightBake& out) {
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, 6) != 0)
    return "not a light bake";
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return "a light bake of another version (run nightyard --bake-light)";
  if (bytes.size() < kHeader) return "cut short";
  // Filled on the side, so that `out` is untouched unless the whole file passes.
  LightBake b;
  const char* at = bytes.data() + sizeof kMagic;
  const auto take = [&at](void* to, std::size_t n) {
    std::memcpy(to, at, n);
    at += n;
  };
  take(&b.lamps_hash, 8);
  take(&b.origin, 12);
  take(&b.cell, 12);
  std::int32_t size[3];
  take(size, 12);
  take(&b.scale, 4);
  std::uint64_t sum = 0;
  take(&sum, 8);
  for (int k = 0; k < 3; ++k) {
    if (size[k] <= 0 || size[k] > kMaxSide) return "a volume of no size or past the limit";
    // Written as a negated comparison so that a NaN fails too.
    if (!std::isfinite(b.origin[k]) || !(b.cell[k] > 0.f) || !std::isfinite(b.cell[k]))
      return "a volume of no size or past the limit";
  }
  b.size = {size[0], size[1], size[2]};
  if (!(b.scale > 0.f) || !std::isfinite(b.scale)) return "a light scale that is not a number";
  // In 64 bits: three sides of at most 2^11 cannot wrap.
  const std::uint64_t cells = static_cast<std::uint64_t>(size[0]) * size[1] * size[2];
  if (cells > kMaxCells) return "a volume of no size or past the limit";
  // Eight bytes a cell: four of light, then, in the second half of the body, four of direction.
  const std::size_t body = static_cast<std::size_t>(cells) * 8;
  if (bytes.size() - kHeader < body) return "cut short";
  if (bytes.size() - kHeader > body) return "longer than the volume it holds";
  if (fnv(kFnvStart, bytes.data() + kHeader, body) != sum)
    return "corrupt: its content does not match its checksum";
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data() + kHeader);
  b.light.assign(p, p + body / 2);
  b.direction.assign(p + body / 2, p + body);
  out = std::move(b);
  return {};
}

bool load_light_bake(const std::string& path, LightBake& out, std::string& problem) {
  problem.clear();
  // The cap is the size of the largest bake that parse_light_bake accepts.
  const FileRead file = read_file_capped(path, kHeader + kMaxCells * 8, "a light bake");
  if (!file.ok()) {
    if (file.fault != ReadFault::Missing) problem = path + ": " + file.why;
    return false;
  }
  const std::string why = parse_light_bake(file.bytes, out);
  if (why.empty()) return true;
  problem = path + ": " + why;
  return false;
}

namespace {

std::string missing_bake(const std::string& path) {
  return path + ": missing (run nightyard --bake-light)";
}
std::string stale_bake(const std::string& path) {
  return path +
         ": stale, the scene's lamps changed since it was baked (run nightyard --bake-light)";
}

}  // namespace

// A stale bake has been read into `out` all the same; only an empty answer means it may be used.
std::string light_bake_fault(const std::string& path, const std::vector<RenderLight>& lamps,
                             LightBake& out) {
  std::string problem;
  if (!load_light_bake(path, out, problem)) return problem.empty() ? missing_bake(path) : problem;
  if (out.lamps_hash != baked_lamps_hash(lamps)) return stale_bake(path);
  return {};
}

}  // namespace ny

namespace ny {

std::shared_ptr<const LightBake> SceneLightBakes::for_frame(
    const std::string& data_dir, const std::string& scene, const std::vector<RenderLight>& lights) {
  const std::vector<RenderLight> lamps = baked_lamps(lights);
  if (lamps.empty()) return nullptr;
  // The file is read once a scene; its lamps checked again only when they change, and a
  // fallback said once each time.
  const std::string path = light_bake_path(data_dir, scene);
  // A failed read is remembered as well, so a missing file is not looked for every frame. A file
  // that appears later is noticed only after another scene has been asked for.
  if (!read_ || scene != scene_) {
    scene_ = scene;
    read_ = true;
    // The verdict belonged to the previous bake; without this, the same lamps in a new scene would
    // reuse it.
    checked_ = false;
    auto bake = std::make_shared<LightBake>();
    std::string problem;
    if (load_light_bake(path, *bake, problem)) {
      loaded_ = std::move(bake);
    } else {
      loaded_.reset();
      load_problem_ = problem.empty() ? missing_bake(path) : problem;
    }
  }
  const std::uint64_t hash = baked_lamps_hash(lamps);
  // The usual way through: unchanged lamps get the earlier answer, with no second log line.
  if (checked_ && hash == checked_hash_) return problem_.empty() ? loaded_ : nullptr;
  checked_ = true;
  checked_hash_ = hash;
  // A failed load comes before staleness, as there is then no stored hash to compare.
  problem_ = !loaded_ ? load_problem_ : loaded_->lamps_hash != hash ? stale_bake(path) : "";
  if (!problem_.empty()) {
    log_warning("light bake: " + problem_ + "; lighting the lamps of scene \"" + scene + "\" live");
    return nullptr;
  }
  return loaded_;
}

}  // namespace ny
