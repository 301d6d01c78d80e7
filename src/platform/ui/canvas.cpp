#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(Canvas) {
  c.field("scale_with_screen_size", &Canvas::scale_with_screen_size)
      .field("reference_resolution", &Canvas::reference_resolution)
      .field("match_width_or_height", &Canvas::match_width_or_height)
      .field("expand", &Canvas::expand)
      .field("scale_factor", &Canvas::scale_factor)
      .field("sort_order", &Canvas::sort_order);
}

float Canvas::scale_for(glm::vec2 screen) const {
  if (!scale_with_screen_size)
    return std::isfinite(scale_factor) && scale_factor > 0 ? scale_factor : 1.f;
  // A minimised window or a bad reference would give zero or infinite scales; nothing sensible
  // can be laid out then, so keep the reference's own size.
  if (!(screen.x > 0 && screen.y > 0 && reference_resolution.x > 0 && reference_resolution.y > 0))
    return 1.f;
  const float lw = std::log2(screen.x / reference_resolution.x);
  const float lh = std::log2(screen.y / reference_resolution.y);
  if (expand) return std::exp2(std::min(lw, lh));
  const float m =
      std::clamp(std::isfinite(match_width_or_height) ? match_width_or_height : 0.f, 0.f, 1.f);
  // Blending in log space keeps a 2x wider and 2x shorter screen at scale 1 when m is 0.5.
  return std::exp2(lw + (lh - lw) * m);
}

UiRect Canvas::rect_for(glm::vec2 screen) const {
  const float s = scale_for(screen);
  return {0.f, 0.f, screen.x / s, screen.y / s};
}

}  // namespace ny
