// What the engine draws through: a frame in, pixels out (or, headless, nothing out). Two kinds:
// GlRenderer for a window, NullRenderer for tests, bots and benchmarks.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/render/font.h"
#include "platform/render/render_frame.h"
#include "platform/render/rgba_image.h"

namespace ny {

// Counts from the last draw(), plus the frame count since the renderer was made.
struct RenderStats {
  std::uint64_t frames = 0;
  int opaque_drawn = 0;
  int transparent_drawn = 0;
  int culled = 0;  // items outside the view, or of no known mesh kind
  int lights_used = 0;
  int lights_dropped = 0;  // in view but over the per-frame limit
  int ui_commands = 0;
  int text_glyphs = 0;
  int draw_calls = 0;         // GPU draw calls; 0 for the null renderer
  bool scene_hidden = false;  // the UI covered the screen, so the 3D was not drawn
};

class Renderer {
 public:
  virtual ~Renderer() = default;

  // Draws one frame. Bad values (an empty viewport, an unknown texture) are logged and skipped.
  virtual void draw(const RenderFrame& frame) = 0;

  // An RGBA texture (8 bits a channel, rows from the top) for UiImage. Returns 0 and logs an
  // error for an impossible size or missing pixels.
  virtual TextureId create_texture(int width, int height, const std::uint8_t* rgba) = 0;
  virtual void destroy_texture(TextureId texture) = 0;

  virtual const RenderStats& stats() const = 0;
  virtual const Font& font() const = 0;
  // The last drawn frame's pixels; empty before the first frame and for renderers that keep no
  // pixels (the null renderer).
  virtual RgbaImage read_pixels() const { return {}; }

  // How big a label will be, for UI layout; the same for every kind of renderer. `pixel_size`
  // is in UI pixels, like UiText's.
  TextSize measure_text(std::string_view text, float pixel_size, float wrap_width = 0.f) const {
    return font().measure(text, pixel_size, wrap_width);
  }
};

}  // namespace ny
