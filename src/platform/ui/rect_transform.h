// A UI element's rectangle, placed inside its parent's rectangle (the canvas's, for a canvas's
// direct children). Units are canvas units, origin at the parent's top-left corner, y down:
//   anchor_min / anchor_max  fractions (0..1) of the parent's rect the element is pinned to;
//   size_delta               the rect's size minus the anchors' span (the whole size when the
//                            anchors meet at one point);
//   pivot                    the point of the rect (fractions of its own size) that
//   anchored_position        is placed at this offset from the pivot's point in the anchor span.
#pragma once

#include <glm/vec2.hpp>

#include "platform/core/component.h"
#include "platform/render/render_frame.h"

namespace ny {

class Canvas;

struct RectLayout {
  glm::vec2 anchor_min{0.5f};
  glm::vec2 anchor_max{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchored_position{0.f};
  glm::vec2 size_delta{100.f};
};

// The rect a layout gives inside `parent` (same units as `parent`).
UiRect layout_rect(const RectLayout& layout, const UiRect& parent);

class RectTransform : public Component {
  NY_COMPONENT(RectTransform)
 public:
  glm::vec2 anchor_min{0.5f};
  glm::vec2 anchor_max{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchored_position{0.f};
  glm::vec2 size_delta{100.f};

  RectLayout layout() const {
    return {anchor_min, anchor_max, pivot, anchored_position, size_delta};
  }
  // This element's rect inside a parent rect (same units as the parent).
  UiRect rect_in(const UiRect& parent) const { return layout_rect(layout(), parent); }

  // The canvas this element belongs to: the nearest Canvas on this object or above it.
  Canvas* canvas() const;
  // The parent's rect transform, or null when the parent is the canvas (or there is none).
  RectTransform* parent_rect() const;

  // Where the element is on the UI's current screen (UiSystem's last screen size): in canvas
  // units, and in screen pixels.
  UiRect rect() const;
  UiRect screen_rect() const;
  glm::vec2 size() const;  // rect()'s width and height
  // Sets size_delta so that the rect gets this size in canvas units.
  void set_size(glm::vec2 size);
  // The pivot's screen position, and moving the element so that its pivot lands on a screen
  // point (the anchors and size stay).
  glm::vec2 screen_position() const;
  void set_screen_position(glm::vec2 screen_point);
  // Screen pixels per canvas unit (1 without a canvas).
  float canvas_scale() const;
};

}  // namespace ny
