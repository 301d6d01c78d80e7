// The windowed renderer: OpenGL 3.3 core through libepoxy. Draws each frame into its own
// framebuffer and copies it to the window, so the last frame can be read back (screenshots) at
// any time after it was drawn.
#pragma once

#include <memory>
#include <string>

#include "platform/render/renderer.h"
#include "platform/render/rgba_image.h"

namespace ny {

struct GlRendererOptions {
  // 0 turns multisampling off; -1 picks: 4 on a graphics card, none on a software renderer
  // (llvmpipe), where multisampling costs more than the rest of the frame.
  int msaa_samples = -1;
  std::string font_path;  // empty: the system's DejaVu Sans
  // The frame is finished in the window's own framebuffer instead of a copy of it that stays
  // readable after the swap: one full-size copy a frame fewer, for a host where that copy is dear
  // (WebGL on a software rasterizer). The last frame cannot be read back after its swap.
  bool finish_in_window = false;
  // Asking the driver for its errors waits for all the drawing asked of it so far (a round trip
  // to the browser's GPU process in WebGL): they are asked every this many frames (1: each).
  int error_check_frames = 1;
};

class GlRenderer final : public Renderer {
 public:
  // Needs a current OpenGL 3.3 core context (Window::open makes one). Returns null with the
  // reason in `error` when the context is too old or a shader does not build. Destroy the
  // renderer before the window whose context it used.
  static std::unique_ptr<GlRenderer> create(const GlRendererOptions& options, std::string& error);
  ~GlRenderer() override;

  // Draws the frame and copies it to the window's back buffer; the caller then swaps the window.
  void draw(const RenderFrame& frame) override;
  // A hidden draw, for the frame a scene was loaded in: reads every picture and model part its
  // items use and draws it (without showing it) the ways the quality it asks for may draw it
  // later (with none, one or two shadow maps on "high"), so that the driver builds its shader
  // variants now, not the first time a train's headlight comes into view.
  void warm_up(const RenderFrame& frame);
  TextureId create_texture(int width, int height, const std::uint8_t* rgba) override;
  void destroy_texture(TextureId texture) override;
  const RenderStats& stats() const override;
  const Font& font() const override;

  // The last drawn frame; empty before the first.
  RgbaImage read_pixels() const override;
  // Writes the last drawn frame as a PNG; false with an error line when there is none or the file
  // cannot be written.
  bool save_png(const std::string& path) const;
  // "version, renderer" as the driver names them, for the log.
  const std::string& description() const;
  // Drawn on the CPU (Mesa's llvmpipe or softpipe, SwiftShader), where every pixel counts.
  bool software() const;

 private:
  GlRenderer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ny
