// gen_textures: paints the yard's surface textures into data/textures as 256 x 256 PNGs that
// tile without seams: gravel, ballast, concrete, rusted steel, corrugated sheet, painted planks,
// grass, weathered wood, the track bed with its sleepers, the monster's hide, and beside most a
// normal map of its relief ("name_n.png") for the "high" picture. Each is mostly
// grey-neutral detail around a mid value, so the material's own colour still decides the hue (a
// blue container and a red one share the sheet). Run it by hand after changing a recipe, and commit
// the pictures:
//
//   gen_textures data/textures --web
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace {

constexpr int kSize = 256;

struct Rgb {
  float r, g, b;
};

Rgb mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

std::uint32_t hash(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
float rand01(int x, int y, int seed) { return float(hash(x, y, seed) & 0xffffff) / 16777215.0f; }

// Value noise on a lattice of `cells` per side that wraps at the picture's edge.
float noise(float u, float v, int cells, int seed) {
  const float x = u * float(cells), y = v * float(cells);
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const float fx = x - float(x0), fy = y - float(y0);
  const auto at = [&](int i, int j) {
    return rand01(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed);
  };
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}
float fbm(float u, float v, int cells, int seed, int octaves = 4) {
  float sum = 0, amp = 0.5f, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += noise(u, v, cells << o, seed + o * 17) * amp;
    total += amp;
    amp *= 0.5f;
  }
  return sum / total;
}

// Stones: a wrapped Voronoi pattern; each cell a stone of its own shade with a dark rim.
float stones(float u, float v, int cells, int seed, float* shade) {
  const float x = u * float(cells), y = v * float(cells);
  const int cx = int(std::floor(x)), cy = int(std::floor(y));
  float best = 9, second = 9;
  int best_id = 0;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      const int gx = cx + i, gy = cy + j;
      const int wx = ((gx % cells) + cells) % cells, wy = ((gy % cells) + cells) % cells;
      const float px = float(gx) + rand01(wx, wy, seed), py = float(gy) + rand01(wx, wy, seed + 1);
      const float d = std::hypot(px - x, py - y);
      if (d < best) {
        second = best;
        best = d;
        best_id = int(hash(wx, wy, seed + 2) & 0xffff);
      } else if (d < second) {
        second = d;
      }
    }
  *shade = float(best_id % 1000) / 1000.0f;
  return second - best;  // 0 on the edge between two stones
}

using Painter = std::function<Rgb(float u, float v)>;

Rgb gravel(float u, float v) {
  float shade = 0;
  const float edge = stones(u, v, 30, 3, &shade);
  const Rgb stone = mix({0.62f, 0.6f, 0.57f}, {0.95f, 0.92f, 0.86f}, shade);
  const float rim = std::clamp(edge * 9.0f, 0.0f, 1.0f);
  const float grit = fbm(u, v, 32, 9, 3);
  return scale(mix({0.3f, 0.28f, 0.26f}, stone, rim), 0.8f + 0.4f * grit);
}

Rgb ballast(float u, float v) {
  float shade = 0;
  const float edge = stones(u, v, 12, 21, &shade);
  const Rgb stone = mix({0.5f, 0.5f, 0.52f}, {0.9f, 0.88f, 0.86f}, shade);
  const float rim = std::clamp(edge * 3.5f, 0.0f, 1.0f);
  return scale(mix({0.2f, 0.19f, 0.18f}, stone, rim), 0.85f + 0.3f * fbm(u, v, 16, 5, 3));
}

// The bed under the rails: ballast stones with one timber sleeper across each repeat (lay it
// with the repeat along the track).
Rgb trackbed(float u, float v) {
  const Rgb stones = ballast(u, v);
  const float across = std::fabs(v - 0.5f);
  if (across > 0.2f) return stones;
  const float edge = std::clamp((0.2f - across) * 60.0f, 0.0f, 1.0f);
  const float grain = 0.85f + 0.15f * noise(u * 0.2f, v * 4.0f, 8, 121);
  const float rot = 0.8f + 0.25f * fbm(u, v, 8, 123, 3);
  const Rgb timber = scale(Rgb{0.42f, 0.33f, 0.26f}, grain * rot);
  return mix(scale(stones, 0.6f), timber, edge);
}

// The monster's hide: dark, oily, with short pale bristles and faint bands.
Rgb hide(float u, float v) {
  const float base = 0.35f + 0.3f * fbm(u, v, 8, 131, 4);
  const float bands =
      0.85f + 0.15f * std::sin((v + 0.1f * fbm(u, v, 4, 133, 2)) * 2.0f * float(M_PI) * 6.0f);
  const int bx = int(u * kSize) / 3, by = int(v * kSize) / 7;
  const float bristle = rand01(bx, by, 137) > 0.93f ? 0.55f : 0.0f;
  const float k = base * bands;
  return {k + bristle * 0.8f, k * 0.92f + bristle * 0.7f, k * 0.85f + bristle * 0.6f};
}

Rgb concrete(float u, float v) {
  const float blotch = fbm(u, v, 4, 31, 5);
  const float pores = rand01(int(u * kSize), int(v * kSize), 7) > 0.985f ? 0.6f : 1.0f;
  // A hairline crack wandering across.
  const float crack_line = std::fabs(v - 0.5f - 0.18f * (fbm(u, 0.3f, 3, 41, 3) - 0.5f) * 2.0f);
  const float crack = crack_line < 0.004f ? 0.55f : 1.0f;
  const float k = (0.78f + 0.3f * blotch) * pores * crack;
  return {k, k * 0.99f, k * 0.97f};
}

Rgb rust(float u, float v) {
  const float patches = fbm(u, v, 5, 51, 5);
  const float streaks =
      noise(u, 0.5f, 24, 57) * (0.6f + 0.4f * noise(u, v, 4, 58));  // running down
  const Rgb steel{0.72f, 0.72f, 0.74f}, orange{0.95f, 0.55f, 0.3f}, dark{0.45f, 0.25f, 0.15f};
  Rgb c = mix(steel, orange, std::clamp((patches - 0.42f) * 3.0f, 0.0f, 1.0f));
  c = mix(c, dark, std::clamp((streaks - 0.55f) * 2.5f, 0.0f, 0.7f));
  return scale(c, 0.85f + 0.25f * rand01(int(u * kSize), int(v * kSize), 59));
}

Rgb corrugated(float u, float v) {
  // Ribs across u (16 a repeat), lit from above-left; dents and grime over them.
  const float rib = 0.5f + 0.5f * std::sin(u * 16.0f * 2.0f * float(M_PI));
  const float grime = fbm(u, v, 6, 71, 4);
  const float drip = fbm(u * 0.5f, v, 32, 73, 2);
  float k = 0.72f + 0.26f * rib;
  k *= 0.8f + 0.3f * grime;
  k *= 1.0f - 0.25f * std::clamp((drip - 0.6f) * 3.0f, 0.0f, 1.0f);
  const float rust_spot = std::clamp((fbm(u, v, 8, 79, 4) - 0.62f) * 4.0f, 0.0f, 1.0f);
  return mix({k, k, k}, {0.6f * k + 0.2f, 0.35f * k, 0.2f * k}, rust_spot);
}

Rgb planks(float u, float v) {
  // Eight vertical boards a repeat, each its own shade, with grain and dark gaps; paint worn at
  // the edges.
  const int board = int(u * 8.0f);
  const float in_board = u * 8.0f - float(board);
  const float gap = in_board < 0.04f || in_board > 0.96f ? 0.35f : 1.0f;
  const float tone = 0.85f + 0.2f * rand01(board, 0, 91);
  const float grain =
      0.9f + 0.12f * noise(in_board * 0.4f + float(board) * 0.37f, v * 6.0f, 16, 93);
  const float wear = std::clamp((fbm(u, v, 8, 97, 4) - 0.58f) * 3.0f, 0.0f, 1.0f);
  const Rgb paint{0.92f, 0.92f, 0.9f}, wood{0.7f, 0.55f, 0.42f};
  return scale(mix(paint, wood, wear), tone * grain * gap);
}

Rgb grass(float u, float v) {
  const float clumps = fbm(u, v, 6, 101, 4);
  const float blades = rand01(int(u * kSize), int(v * kSize) / 3, 103);
  const Rgb dry{0.85f, 0.8f, 0.55f}, green{0.55f, 0.85f, 0.5f};
  return scale(mix(green, dry, clumps * 0.8f), 0.65f + 0.45f * blades);
}

Rgb wood(float u, float v) {
  // Weathered crate timber: horizontal planks with strong grain and knots.
  const int plank = int(v * 4.0f);
  const float in_plank = v * 4.0f - float(plank);
  const float gap = in_plank < 0.05f ? 0.4f : 1.0f;
  const float rings =
      0.5f + 0.5f * std::sin((u * 3.0f + 2.0f * fbm(u, v, 4, 111 + plank, 3)) * 30.0f);
  const float knot =
      std::clamp(1.0f - std::hypot(u - rand01(plank, 1, 113), in_plank - 0.5f) * 14.0f, 0.0f, 1.0f);
  const float k = (0.75f + 0.18f * rings) * (1.0f - 0.5f * knot) * gap;
  return {k, k * 0.93f, k * 0.86f};
}

// The program's icon: rails running off into the night under a yard lamp, and two red eyes
// between them.
Rgb icon(float u, float v) {
  Rgb c{0.03f + 0.05f * (1 - v), 0.035f + 0.06f * (1 - v), 0.07f + 0.10f * (1 - v)};
  // The lamp's glow, high on the left.
  const float lamp = std::exp(-(std::pow(u - 0.28f, 2.0f) + std::pow(v - 0.22f, 2.0f)) * 40.0f);
  c = {c.r + 0.95f * lamp, c.g + 0.62f * lamp, c.b + 0.20f * lamp};
  // Gravel below the horizon, lit near the lamp.
  if (v > 0.55f) {
    const float g = 0.10f + 0.08f * rand01(int(u * 90), int(v * 90), 7);
    c = {g * 0.9f + 0.25f * lamp, g * 0.85f + 0.15f * lamp, g * 0.75f};
  }
  // Two rails meeting at the horizon's middle.
  if (v > 0.55f) {
    const float depth = (v - 0.55f) / 0.45f;  // 0 at the horizon, 1 at the bottom
    for (float side : {-1.0f, 1.0f}) {
      const float x = 0.5f + side * 0.42f * depth;
      if (std::abs(u - x) < 0.004f + 0.012f * depth) c = {0.55f, 0.52f, 0.50f};
    }
  }
  // The eyes, low between the rails.
  for (float ex : {0.455f, 0.545f}) {
    const float d = std::hypot(u - ex, (v - 0.62f) * 1.4f);
    const float e = std::clamp(1.0f - d / 0.028f, 0.0f, 1.0f);
    const float glow = std::exp(-d * d * 900.0f) * 0.5f;
    c = {std::max(c.r, e + glow), c.g * (1 - e), c.b * (1 - e)};
  }
  return c;
}

bool write(const std::string& path, const std::vector<std::uint8_t>& px) {
  if (!stbi_write_png(path.c_str(), kSize, kSize, 4, px.data(), kSize * 4)) {
    std::fprintf(stderr, "gen_textures: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Paints `path`; with `relief` set, also its normal map beside it ("name_n.png"): the picture's
// brightness taken as height (bright stands out: ribs, stones, boards; dark sinks: gaps, pits),
// its slopes, wrapped at the edges like the picture, as a tangent-space normal.
bool paint(const std::string& path, const Painter& p, float relief = 0) {
  std::vector<std::uint8_t> px(kSize * kSize * 4);
  std::vector<float> height(kSize * kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const Rgb c = p((float(x) + 0.5f) / kSize, (float(y) + 0.5f) / kSize);
      std::uint8_t* o = &px[static_cast<std::size_t>((y * kSize + x) * 4)];
      o[0] = static_cast<std::uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
      o[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
      o[2] = static_cast<std::uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
      o[3] = 255;
      height[static_cast<std::size_t>(y * kSize + x)] = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    }
  if (!write(path, px)) return false;
  if (relief <= 0) return true;
  const auto h = [&](int x, int y) {
    return height[static_cast<std::size_t>(((y + kSize) % kSize) * kSize + (x + kSize) % kSize)];
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Sobel slopes along the picture's x (its width) and y (down its height).
      const float dx = (h(x + 1, y - 1) + 2 * h(x + 1, y) + h(x + 1, y + 1)) -
                       (h(x - 1, y - 1) + 2 * h(x - 1, y) + h(x - 1, y + 1));
      const float dy = (h(x - 1, y + 1) + 2 * h(x, y + 1) + h(x + 1, y + 1)) -
                       (h(x - 1, y - 1) + 2 * h(x, y - 1) + h(x + 1, y - 1));
      float nx = -dx * relief, ny = -dy * relief, nz = 1;
      const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= len, ny /= len, nz /= len;
      std::uint8_t* o = &px[static_cast<std::size_t>((y * kSize + x) * 4)];
      o[0] = static_cast<std::uint8_t>((nx * 0.5f + 0.5f) * 255.0f + 0.5f);
      o[1] = static_cast<std::uint8_t>((ny * 0.5f + 0.5f) * 255.0f + 0.5f);
      o[2] = static_cast<std::uint8_t>((nz * 0.5f + 0.5f) * 255.0f + 0.5f);
      o[3] = 255;
    }
  return write(path.substr(0, path.size() - 4) + "_n.png", px);
}

// The web over the view of a player caught in one: three layers of strands as they tear, the
// sticky spiral first, then half the spokes, last the rest of the spokes and the long mooring
// threads. Drawn over the whole screen (stretched to its shape), pale threads on clear.
constexpr int kWebW = 640, kWebH = 360;

struct Strands {
  std::vector<float> cover = std::vector<float>(kWebW * kWebH, 0.f);
  // A thread from a to b (in pixels), a little thicker towards the hub.
  void line(float ax, float ay, float bx, float by, float width) {
    const int x0 = std::max(0, int(std::min(ax, bx) - width - 2));
    const int x1 = std::min(kWebW - 1, int(std::max(ax, bx) + width + 2));
    const int y0 = std::max(0, int(std::min(ay, by) - width - 2));
    const int y1 = std::min(kWebH - 1, int(std::max(ay, by) + width + 2));
    const float dx = bx - ax, dy = by - ay, len2 = std::max(1e-6f, dx * dx + dy * dy);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float px = float(x) + 0.5f, py = float(y) + 0.5f;
        const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.f, 1.f);
        const float d = std::hypot(px - (ax + t * dx), py - (ay + t * dy));
        float& c = cover[static_cast<std::size_t>(y * kWebW + x)];
        c = std::max(c, std::clamp(width * 0.5f + 0.6f - d, 0.f, 1.f));
      }
  }
  // A thread that sags between two points, as a few straight pieces.
  void sagging(float ax, float ay, float bx, float by, float sag, float width) {
    float px = ax, py = ay;
    for (int i = 1; i <= 8; ++i) {
      const float t = float(i) / 8.f;
      const float x = ax + (bx - ax) * t, y = ay + (by - ay) * t + sag * 4 * t * (1 - t);
      line(px, py, x, y, width);
      px = x, py = y;
    }
  }
  bool write(const std::string& path) const {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kWebW * kWebH * 4));
    for (std::size_t i = 0; i < cover.size(); ++i) {
      px[i * 4 + 0] = 236, px[i * 4 + 1] = 234, px[i * 4 + 2] = 228;
      px[i * 4 + 3] = static_cast<std::uint8_t>(std::clamp(cover[i], 0.f, 1.f) * 220.f + 0.5f);
    }
    if (!stbi_write_png(path.c_str(), kWebW, kWebH, 4, px.data(), kWebW * 4)) {
      std::fprintf(stderr, "gen_textures: cannot write %s\n", path.c_str());
      return false;
    }
    return true;
  }
};

bool paint_web(const std::string& dir) {
  const float hx = kWebW * 0.58f, hy = kWebH * 0.42f;  // the hub, a little off the middle
  constexpr int kSpokes = 14;
  std::vector<std::pair<float, float>> ends;
  for (int i = 0; i < kSpokes; ++i) {
    const float a = 6.2831853f * (float(i) + 0.3f * rand01(i, 1, 31)) / float(kSpokes);
    ends.push_back({hx + std::cos(a) * kWebW, hy + std::sin(a) * kWebW});
  }
  Strands layers[3];
  // The spiral: rings of sagging pieces from spoke to spoke.
  for (int ring = 1; ring <= 11; ++ring)
    for (int i = 0; i < kSpokes; ++i) {
      const int j = (i + 1) % kSpokes;
      const float r0 =
          18.f * float(ring) * (1 + 0.35f * float(ring) / 11.f) + 6.f * rand01(i, ring, 32);
      const float r1 = r0 + 18.f * (1 + 0.35f * float(ring) / 11.f) / float(kSpokes);
      auto point = [&](int k, float r) {
        const float ex = ends[static_cast<std::size_t>(k)].first - hx;
        const float ey = ends[static_cast<std::size_t>(k)].second - hy;
        const float l = std::hypot(ex, ey);
        return std::pair<float, float>{hx + ex / l * r, hy + ey / l * r};
      };
      const auto a = point(i, r0), b = point(j, r1);
      layers[0].sagging(a.first, a.second, b.first, b.second, 2.f + 0.3f * float(ring), 1.1f);
    }
  for (int i = 0; i < kSpokes; ++i)
    layers[i % 2 == 0 ? 1 : 2].line(hx, hy, ends[static_cast<std::size_t>(i)].first,
                                    ends[static_cast<std::size_t>(i)].second, 1.6f);
  // Long threads across the view that held the web in place.
  layers[2].sagging(0, kWebH * 0.12f, kWebW, kWebH * 0.3f, 26.f, 1.3f);
  layers[2].sagging(0, kWebH * 0.8f, kWebW * 0.7f, 0, 18.f, 1.2f);
  layers[2].sagging(kWebW * 0.2f, kWebH, kWebW, kWebH * 0.7f, -14.f, 1.2f);
  for (int i = 0; i < 3; ++i)
    if (!layers[i].write(dir + "/web_strands_" + std::to_string(i) + ".png")) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Paints the yard's surface textures."};
  std::string dir;
  app.add_option("dir", dir, "The folder to write the PNGs into (data/textures)")->required();
  std::string icon_path;
  app.add_option("--icon", icon_path, "Also paint the program's icon into this PNG");
  bool web = false;
  app.add_flag("--web", web, "Also paint the web's strands over the view (web_strands_N.png)");
  CLI11_PARSE(app, argc, argv);
  std::filesystem::create_directories(dir);
  if (!icon_path.empty() && !paint(icon_path, icon)) return 1;
  if (web && !paint_web(dir)) return 1;
  // Each with how strongly its brightness stands out as relief (0: no normal map).
  const std::tuple<const char*, Painter, float> all[] = {
      {"gravel", gravel, 2.5f},        {"ballast", ballast, 2.f},
      {"concrete", concrete, 1.5f},    {"rust", rust, 1.5f},
      {"corrugated", corrugated, 3.f}, {"planks", planks, 2.5f},
      {"grass", grass, 0.f},           {"wood", wood, 1.5f},
      {"trackbed", trackbed, 2.f},     {"hide", hide, 2.f}};
  for (const auto& [name, painter, relief] : all)
    if (!paint(dir + "/" + name + ".png", painter, relief)) return 1;
  std::printf("wrote %zu textures into %s\n", std::size(all), dir.c_str());
  return 0;
}
