// The renderer of headless runs: takes every frame, culls and sorts it like the GL renderer so
// its stats tell what a window would have drawn, and draws nothing. Text measures the same.
#pragma once

#include <string>
#include <unordered_set>

#include "platform/render/draw_lists.h"
#include "platform/render/renderer.h"

namespace ny {

class NullRenderer final : public Renderer {
 public:
  // `font_path` empty: the system's DejaVu Sans.
  explicit NullRenderer(const std::string& font_path = {});

  void draw(const RenderFrame& frame) override;
  TextureId create_texture(int width, int height, const std::uint8_t* rgba) override;
  void destroy_texture(TextureId texture) override;
  const RenderStats& stats() const override { return stats_; }
  const Font& font() const override { return font_; }

  bool texture_alive(TextureId texture) const { return textures_.count(texture) != 0; }

 private:
  Font font_;
  RenderStats stats_;
  DrawLists lists_;
  LightSelection lights_;
  std::unordered_set<TextureId> textures_;
  TextureId next_texture_ = 1;
  bool warned_viewport_ = false;
  bool warned_texture_ = false;
};

}  // namespace ny
