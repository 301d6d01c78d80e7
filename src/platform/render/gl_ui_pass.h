// The UI part of a frame, drawn over the 3D in command order: rects with soft rounded corners,
// outlines, images and text from the glyph atlas. Internal to the GL renderer.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/gl_program.h"
#include "platform/render/render_frame.h"
#include "platform/render/renderer.h"

namespace ny {

class GlUiPass {
 public:
  GlUiPass() = default;
  ~GlUiPass();
  GlUiPass(const GlUiPass&) = delete;
  GlUiPass& operator=(const GlUiPass&) = delete;

  bool init(const Font& font, std::string& error);
  // `textures` maps the renderer's texture ids to GL texture names.
  void draw(const RenderFrame& frame, Font& font,
            const std::unordered_map<TextureId, unsigned>& textures, RenderStats& stats);

 private:
  struct Vertex {
    glm::vec2 position;  // UI pixels
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec2 local;  // from the shape's centre, UI pixels
    glm::vec4 shape;  // half width, half height, corner radius, outline thickness (0: filled)
    float mode;       // 0 shape, 1 image, 2 glyph
  };
  struct Batch {
    int first = 0;
    int count = 0;
    unsigned image = 0;
    bool clip = false;
    glm::ivec4 scissor{0};  // GL window coordinates: x, y from the bottom, width, height
  };
  // Returns false when a glyph found the atlas full.
  bool build(const RenderFrame& frame, Font& font,
             const std::unordered_map<TextureId, unsigned>& textures, RenderStats& stats);
  // An image's quad (none for a texture the renderer does not know: one warning).
  void add_image(const UiImage& image, const std::unordered_map<TextureId, unsigned>& textures);
  // A text's glyphs; false when the atlas had no room for some of them.
  bool add_text(const UiText& text, Font& font, RenderStats& stats);
  void add_clip(const UiClip& clip);
  void add_quad(const UiRect& rect, const UiRect& uv, const glm::vec4& color,
                const glm::vec4& shape, float mode, float margin);
  void use_image(unsigned image);

  GlProgram program_;
  int u_ui_size_ = -1;
  int u_pixels_per_unit_ = -1;
  unsigned vao_ = 0;
  unsigned buffer_ = 0;
  std::size_t buffer_capacity_ = 0;  // bytes
  unsigned white_ = 0;               // 1x1 white texture for untextured quads
  unsigned atlas_ = 0;
  glm::ivec2 atlas_size_{0};
  std::vector<Vertex> vertices_;
  std::vector<Batch> batches_;
  std::vector<PlacedGlyph> glyphs_;
  glm::vec2 scale_{1.f};  // drawable pixels per UI pixel
  glm::ivec2 viewport_{0};
  bool warned_texture_ = false;
  bool warned_atlas_ = false;
};

}  // namespace ny
