// Which of a frame's items and lights get drawn, and in what order. Shared by the GL renderer and
// the null renderer, so headless runs report the same counts a window would draw.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/frustum.h"
#include "platform/render/render_frame.h"

namespace ny {

inline constexpr int kMaxDirectionalLights = 4;
inline constexpr int kMaxLocalLights = 32;  // point and spot lights lit in one frame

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

// Sorts the frame's items into the opaque and transparent passes, leaving out culled ones.
void build_draw_lists(const RenderFrame& frame, const glm::mat4& view, const Frustum& frustum,
                      DrawLists& out);

// Keeps the lights that can touch something in view; past the limits, the ones closest to the
// camera (a flashlight always stays).
void select_lights(const RenderFrame& frame, const Frustum& frustum, LightSelection& out);

}  // namespace ny
