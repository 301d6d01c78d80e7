// A canvas: the root of a tree of UI elements drawn over the 3D view. Its rect covers the whole
// screen in canvas units. Scaling with the screen size maps a reference resolution onto the
// window: the scale is blended (in log space) between width/width_ref and height/height_ref by
// the match factor, 0 following the width and 1 the height; or, expanding, the smaller of the two
// scales, so that the whole reference resolution is always on screen (a phone's wide screen, a
// tablet's square one) and the canvas grows beyond it in the other direction. Canvases with a
// higher sort order draw on top and take pointers first.
#pragma once

#include <glm/vec2.hpp>

#include "platform/core/component.h"
#include "platform/render/render_frame.h"

namespace ny {

class Canvas : public Component {
  NY_COMPONENT(Canvas)
 public:
  bool scale_with_screen_size = true;         // false: a constant scale_factor
  glm::vec2 reference_resolution{1280, 720};  // canvas units of the reference screen
  float match_width_or_height = 0;            // 0 width .. 1 height
  bool expand = false;                        // the smaller scale, instead of the match
  float scale_factor = 1;                     // screen pixels per canvas unit when constant
  int sort_order = 0;

  // Screen pixels per canvas unit on a screen of this size (always positive).
  float scale_for(glm::vec2 screen_size) const;
  // The canvas's own rect in canvas units: origin at the top left, the screen's size / scale.
  UiRect rect_for(glm::vec2 screen_size) const;
};

}  // namespace ny
