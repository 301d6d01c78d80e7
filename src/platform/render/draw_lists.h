// Which of a frame's items and lights get drawn, and in what order. Shared by the GL renderer and
// the null renderer, so headless runs report the same counts a window would draw.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/frustum.h"
#include "platform/render/render_frame.h"

namespace ny {

inline constexpr int kMaxDirectionalLights = 4;
inline constexpr int kMaxLocalLights = 32;  // point and spot lights lit in one frame
inline constexpr int kMaxShadowMaps = 2;    // spot lights with shadows in one "high" frame

struct DrawLists {
  std::vector<std::uint32_t> opaque;       // indices into RenderFrame::items, nearest first
  std::vector<std::uint32_t> transparent;  // farthest first, so blending stacks correctly
  int culled = 0;                          // items wholly outside the view
};

struct LightSelection {
  std::vector<std::uint32_t> directional;  // indices into RenderFrame::lights
  std::vector<std::uint32_t> local;        // point and spot lights that reach the view
  int dropped = 0;  // lights that reach the view but are beyond the limits above
};

// The world-space sphere that holds an item: a built-in shape's, scaled, or the bounds a model
// part, a particle mesh or a scenery piece carries.
struct ItemBounds {
  glm::vec3 centre{0.f};
  float radius = 0.f;
};
ItemBounds item_bounds(const DrawItem& item);

// Sorts the frame's items into the opaque and transparent passes, leaving out culled ones.
void build_draw_lists(const RenderFrame& frame, const glm::mat4& view, const Frustum& frustum,
                      DrawLists& out);

// How much a light matters to a camera at `eye`, for choosing lights past the limits: the light
// whose reach comes nearer the camera first, of two that reach it the brighter, then the nearer.
// A light carried by the camera reaches it, so a flashlight only gives way to brighter lights.
struct LightRank {
  float gap = 0.f;         // distance from the camera to the light's reach (0: inside it)
  float brightness = 0.f;  // intensity times the strongest channel of its colour
  float distance = 0.f;    // to the light itself
};
LightRank rank_light(const RenderLight& light, glm::vec3 eye);
bool ranks_before(const LightRank& a, const LightRank& b);

// Where a point or spot light can reach: its sphere, and for a spot its cone. An item is lit by
// the lights whose reach meets its bounding sphere.
struct LightReach {
  glm::vec3 position{0.f};
  float range = 0.f;
  bool spot = false;
  glm::vec3 axis{0.f, 0.f, -1.f};         // unit
  float cos_half = -1.f, sin_half = 0.f;  // of half the cone's full angle
  static LightReach of(const RenderLight& light);
  bool meets_sphere(glm::vec3 centre, float radius) const;
};

// Keeps the lights that can touch something in view; past the limits, the ones that rank first.
// The lamps marked `baked` are left out when `lamps_baked` (their light comes from the bake);
// without it, when the frame has its bake in use.
void select_lights(const RenderFrame& frame, const Frustum& frustum, LightSelection& out,
                   bool lamps_baked);
inline void select_lights(const RenderFrame& frame, const Frustum& frustum, LightSelection& out) {
  select_lights(frame, frustum, out, frame.lamps_baked());
}

}  // namespace ny
