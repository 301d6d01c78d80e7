// Shared by the slider and the scroll bar: reading a pointer's place along an area and placing a
// rect over a span of its parent, for each of the four directions.
#pragma once

#include <glm/vec2.hpp>

#include "platform/render/render_frame.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"

namespace ny {

inline bool is_vertical(SliderDirection d) {
  return d == SliderDirection::BottomToTop || d == SliderDirection::TopToBottom;
}
inline bool is_reversed(SliderDirection d) {
  // Screen y grows downwards, so "bottom to top" runs against it.
  return d == SliderDirection::RightToLeft || d == SliderDirection::BottomToTop;
}

// The point's place across the area along the direction's axis, 0 at the left or top edge.
// False for an area with no length.
inline bool axis_fraction(const UiRect& area, SliderDirection d, glm::vec2 p, float& out) {
  const float len = is_vertical(d) ? area.height : area.width;
  if (!(len > 0)) return false;
  out = is_vertical(d) ? (p.y - area.y) / len : (p.x - area.x) / len;
  return true;
}

// Where a pointer going down grabbed the handle, along the axis, from the handle's centre (a
// fraction of the area): 0 when it went down beside the handle, which then jumps to it.
// Grabbing the handle keeps it where it was under the pointer.
inline float grab_offset(const RectTransform* handle, const UiRect& area, SliderDirection d,
                         glm::vec2 pointer) {
  if (!handle) return 0;
  const UiRect h = handle->screen_rect();
  if (!(pointer.x >= h.x && pointer.x < h.x + h.width && pointer.y >= h.y &&
        pointer.y < h.y + h.height))
    return 0;
  float at_pointer = 0, at_handle = 0;
  const glm::vec2 centre{h.x + h.width * 0.5f, h.y + h.height * 0.5f};
  if (axis_fraction(area, d, pointer, at_pointer) && axis_fraction(area, d, centre, at_handle))
    return at_pointer - at_handle;
  return 0;
}

// Turns a left/top-based fraction into the direction's own (0 at its minimum end) and back.
inline float along_direction(SliderDirection d, float raw) {
  return is_reversed(d) ? 1.f - raw : raw;
}

// Pins `rt` to the span [from, to] (direction's own fractions) of its parent along the axis.
inline void place_span(RectTransform& rt, SliderDirection d, float from, float to) {
  float a = along_direction(d, from);
  float b = along_direction(d, to);
  if (a > b) std::swap(a, b);
  const int axis = is_vertical(d) ? 1 : 0;
  rt.anchor_min[axis] = a;
  rt.anchor_max[axis] = b;
}

}  // namespace ny
