/*
 * Turns a frame's list of UI commands into triangles and draws them over the picture with one
 * shader program. init runs once with a GL context current; after it, draw works out the scale
 * from UI units to framebuffer pixels and lets build translate the commands into the shared vertex
 * and batch lists. A batch is a run of vertices with one image and one clip, appended in command
 * order, so later commands cover earlier ones. Glyphs are rasterised into the font's atlas while
 * the lists are built, which is why the atlas is uploaded after build and before the draw calls.
 */
#include "platform/render/gl_ui_pass.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/render/gl_api.h"
#include "platform/render/shader_sources.h"

namespace ny {

namespace {

// Leaves the new texture bound on the active unit. It has a single level, so the minifying filter
// must be one that uses no mipmaps, or the texture would count as incomplete.
unsigned make_texture(GLint internal_format, GLenum format, int width, int height,
                      const void* pixels) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Rows are tightly packed. With GL's default alignment of 4, a one-byte-per-pixel image 30 wide
  // would be read as rows of 32 bytes and come out slanted.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internal_format, width, height, 0, format, GL_UNSIGNED_BYTE,
               pixels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

}  // namespace

// The GL context must still be current here. A name that is still 0 was not created, as after an
// init that stopped at the shader.
GlUiPass::~GlUiPass() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (buffer_) glDeleteBuffers(1, &buffer_);
  if (white_) glDeleteTextures(1, &white_);
  if (atlas_) glDeleteTextures(1, &atlas_);
}

// Fails only when the shader does not build, and then before any buffer or texture is made.
bool GlUiPass::init(const Font& font, std::string& error) {
  if (!program_.build("ui", shaders::kUiVert, shaders::kUiFrag, error)) return false;
  u_ui_size_ = program_.uniform("u_ui_size");
  u_pixels_per_unit_ = program_.uniform("u_pixels_per_unit");
  // glUniform1i writes to the program in use, so it is bound first. The units stay fixed from here
  // on: a batch's image on 0, the glyph atlas on 1.
  program_.use();
  glUniform1i(program_.uniform("u_image"), 0);
  glUniform1i(program_.uniform("u_atlas"), 1);
  glUseProgram(0);

  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &buffer_);
  // glVertexAttribPointer records the buffer bound at the time of the call, so the buffer is bound
  // before the attributes are described. draw may then reallocate its storage without describing
  // them again.
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const auto attribute = [](GLuint index, GLint size, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offset));
  };
  attribute(0, 2, offsetof(Vertex, position));
  attribute(1, 2, offsetof(Vertex, uv));
  attribute(2, 4, offsetof(Vertex, color));
  attribute(3, 2, offsetof(Vertex, local));
  attribute(4, 4, offsetof(Vertex, shape));
  attribute(5, 1, offsetof(Vertex, mode));
  glBindVertexArray(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = make_texture(GL_RGBA8, GL_RGBA, 1, 1, white);
  // The texture's size is fixed here. Without a loaded font it is 1x1, so there is still something
  // to bind, and draw uploads only while the font's atlas has this width.
  atlas_size_ =
      font.loaded() ? glm::ivec2(font.atlas().width(), font.atlas().height()) : glm::ivec2(1);
  // Texture storage made without data has undefined contents, so zeros are passed in.
  std::vector<std::uint8_t> blank(static_cast<std::size_t>(atlas_size_.x) * atlas_size_.y, 0);
  atlas_ = make_texture(GL_R8, GL_RED, atlas_size_.x, atlas_size_.y, blank.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

// Makes the last batch one that uses `image`. An empty batch is simply retargeted; a used one is
// closed and its successor copies the clip. After 12 vertices from 0 with another image, the new
// batch starts at 12. Call it before add_quad, which counts into the last batch.
void GlUiPass::use_image(unsigned image) {
  Batch& batch = batches_.back();
  if (batch.count == 0) {
    batch.image = image;
  } else if (batch.image != image) {
    Batch next = batch;
    next.first = batch.first + batch.count;
    next.count = 0;
    next.image = image;
    batches_.push_back(next);
  }
}

// Appends two triangles and counts them into the last batch. The texture coordinates are not
// widened along with the quad, so callers that sample a texture pass a margin of 0. For a 10 by 4
// rect with margin 1, the top left corner has local (-6, -3) while `shape` still holds the half
// size (5, 2).
void GlUiPass::add_quad(const UiRect& rect, const UiRect& uv, const glm::vec4& color,
                        const glm::vec4& shape, float mode, float margin) {
  // `margin` widens the quad so the soft edge of a shape has room to fade out.
  const float x0 = rect.x - margin, y0 = rect.y - margin;
  const float x1 = rect.x + rect.width + margin, y1 = rect.y + rect.height + margin;
  const glm::vec2 centre{rect.x + 0.5f * rect.width, rect.y + 0.5f * rect.height};
  const auto corner = [&](float x, float y, float u, float v) {
    vertices_.push_back({{x, y}, {u, v}, color, glm::vec2(x, y) - centre, shape, mode});
  };
  const float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.width, v1 = uv.y + uv.height;
  corner(x0, y0, u0, v0);
  corner(x1, y0, u1, v0);
  corner(x1, y1, u1, v1);
  corner(x0, y0, u0, v0);
  corner(x1, y1, u1, v1);
  corner(x0, y1, u0, v1);
  batches_.back().count += 6;
}

// Starts from nothing on each call, because draw may run it twice for one frame. After a glyph
// finds no room it still goes through the remaining commands.
bool GlUiPass::build(const RenderFrame& frame, Font& font,
                     const std::unordered_map<TextureId, unsigned>& textures, RenderStats& stats) {
  vertices_.clear();
  // One empty, unclipped batch is there from the start, so the helpers can rely on
  // batches_.back().
  batches_.assign(1, Batch{});
  stats.text_glyphs = 0;
  bool atlas_full = false;
  // One framebuffer pixel in UI units, taken from the smaller scale so it is at least a pixel on
  // both axes: at scale 2 it is 0.5.
  const float margin = 1.f / std::min(scale_.x, scale_.y);
  const UiRect no_uv{0.f, 0.f, 0.f, 0.f};

  for (const UiCommand& command : frame.ui) {
    if (const auto* fill = std::get_if<UiFillRect>(&command)) {
      // Written as a negated test so that a NaN size is skipped as well.
      if (!(fill->rect.width > 0.f && fill->rect.height > 0.f)) continue;
      use_image(white_);
      add_quad(fill->rect, no_uv, fill->color,
               {0.5f * fill->rect.width, 0.5f * fill->rect.height, fill->corner_radius, 0.f}, 0.f,
               margin);
    } else if (const auto* outline = std::get_if<UiOutlineRect>(&command)) {
      if (!(outline->rect.width > 0.f && outline->rect.height > 0.f && outline->thickness > 0.f)) {
        continue;
      }
      use_image(white_);
      add_quad(outline->rect, no_uv, outline->color,
               {0.5f * outline->rect.width, 0.5f * outline->rect.height, outline->corner_radius,
                outline->thickness},
               0.f, margin);
    } else if (const auto* image = std::get_if<UiImage>(&command)) {
      add_image(*image, textures);
    } else if (const auto* text = std::get_if<UiText>(&command)) {
      if (!add_text(*text, font, stats)) atlas_full = true;
    } else if (const auto* clip = std::get_if<UiClip>(&command)) {
      add_clip(*clip);
    }
  }
  return !atlas_full;
}

// Texture id 0 draws a plain rect in the tint, through the white texture. The warning for an
// unknown id is given once in the pass's lifetime, not on each frame.
void GlUiPass::add_image(const UiImage& image,
                         const std::unordered_map<TextureId, unsigned>& textures) {
  if (!(image.rect.width > 0.f && image.rect.height > 0.f)) return;
  unsigned gl_texture = white_;
  if (image.texture != 0) {
    const auto it = textures.find(image.texture);
    if (it == textures.end()) {
      if (!warned_texture_) {
        log_warning("render: UI image with unknown texture " + std::to_string(image.texture) +
                    "; not drawn");
        warned_texture_ = true;
      }
      return;
    }
    gl_texture = it->second;
  }
  use_image(gl_texture);
  add_quad(image.rect, image.uv, image.tint, glm::vec4(0.f), 1.f, 0.f);
}

// True also when there is nothing to draw; false only when a glyph had no bitmap. The other glyphs
// are still added then.
bool GlUiPass::add_text(const UiText& text, Font& font, RenderStats& stats) {
  if (!font.loaded() || text.text.empty()) return true;
  // Lay out and rasterise in drawable pixels so glyphs land on whole pixels.
  const UiRect rect_px{text.rect.x * scale_.x, text.rect.y * scale_.y, text.rect.width * scale_.x,
                       text.rect.height * scale_.y};
  const float px = text.pixel_size * scale_.y;
  const int size = Font::pixel_size(px);
  glyphs_.clear();
  font.layout(text.text, px, rect_px, text.align, text.valign, text.wrap, glyphs_);
  // Glyphs are sampled from the atlas on unit 1, so the image on unit 0 does not matter to them.
  // Asking for the white texture lets text share a batch with the rects around it.
  use_image(white_);
  const glm::vec2 atlas_size{font.atlas().width(), font.atlas().height()};
  bool all_placed = true;
  for (const PlacedGlyph& g : glyphs_) {
    const float whole_x = std::floor(g.pen_x);
    // Picks one of four bitmaps by the pen's fraction of a pixel, so the quad can sit on a whole
    // pixel while spacing stays finer: pen_x 10.6 gives whole_x 10 and phase 2.
    const int phase = std::clamp(static_cast<int>((g.pen_x - whole_x) * 4.f), 0, 3);
    const GlyphBitmap* bitmap = font.glyph_bitmap(g.glyph, size, phase);
    if (!bitmap) {
      all_placed = false;
      continue;
    }
    // A glyph without ink, such as a space, is placed but needs no quad.
    if (bitmap->width == 0 || bitmap->height == 0) continue;
    const float x = whole_x + static_cast<float>(bitmap->offset_x);
    const float y = std::round(g.pen_y) + static_cast<float>(bitmap->offset_y);
    const UiRect quad{x / scale_.x, y / scale_.y, static_cast<float>(bitmap->width) / scale_.x,
                      static_cast<float>(bitmap->height) / scale_.y};
    const UiRect uv{static_cast<float>(bitmap->atlas_x) / atlas_size.x,
                    static_cast<float>(bitmap->atlas_y) / atlas_size.y,
                    static_cast<float>(bitmap->width) / atlas_size.x,
                    static_cast<float>(bitmap->height) / atlas_size.y};
    add_quad(quad, uv, text.color, glm::vec4(0.f), 2.f, 0.f);
    ++stats.text_glyphs;
  }
  return all_placed;
}

// A clip starts a batch of its own: the scissor box, in framebuffer pixels, or none.
void GlUiPass::add_clip(const UiClip& clip) {
  // The copy keeps the current image, and its range starts where the last batch ends.
  Batch next = batches_.back();
  next.first += next.count;
  next.count = 0;
  next.clip = clip.enabled;
  if (clip.enabled) {
    // Scissor boxes count rows from the bottom of the framebuffer.
    const float x0 = std::floor(clip.rect.x * scale_.x);
    // Left and top are rounded down, right and bottom up, so a partly covered pixel stays inside.
    // A negative size counts as 0.
    const float x1 = std::ceil((clip.rect.x + std::max(clip.rect.width, 0.f)) * scale_.x);
    const float y0 = std::floor(clip.rect.y * scale_.y);
    const float y1 = std::ceil((clip.rect.y + std::max(clip.rect.height, 0.f)) * scale_.y);
    const auto clamp_to = [](float v, int hi) {
      return static_cast<int>(std::clamp(v, 0.f, static_cast<float>(hi)));
    };
    const int left = clamp_to(x0, viewport_.x), right = clamp_to(x1, viewport_.x);
    const int top = clamp_to(y0, viewport_.y), bottom = clamp_to(y1, viewport_.y);
    // With scale 1.5 and a framebuffer 600 high, a clip at y 10 and 20 high covers rows 15 to 45
    // from the top, so its box starts at 555 and is 30 high. A clip wholly off screen ends up with
    // no width or height, and draw skips its batches.
    next.scissor = {left, viewport_.y - bottom, right - left, bottom - top};
  }
  // An empty batch is replaced, so clips in a row do not pile up batches with nothing in them.
  if (batches_.back().count == 0) {
    batches_.back() = next;
  } else {
    batches_.push_back(next);
  }
}

void GlUiPass::draw(const RenderFrame& frame, Font& font,
                    const std::unordered_map<TextureId, unsigned>& textures, RenderStats& stats) {
  stats.ui_commands = static_cast<int>(frame.ui.size());
  if (frame.ui.empty()) return;
  viewport_ = frame.viewport_size;
  glm::vec2 ui_size = frame.ui_size;
  // A frame without a usable UI size is laid out in framebuffer pixels, at scale 1.
  if (!(ui_size.x > 0.f && ui_size.y > 0.f)) ui_size = glm::vec2(viewport_);
  scale_ = glm::vec2(viewport_) / ui_size;

  if (!build(frame, font, textures, stats)) {
    // The atlas filled up with glyphs of earlier frames: start it afresh and lay out again.
    font.atlas().clear();
    // The second build is needed because clearing the atlas makes the texture coordinates of the
    // first one stale. If it fails too, what did fit is still drawn.
    if (!build(frame, font, textures, stats) && !warned_atlas_) {
      log_warning("render: more text in one frame than the glyph atlas holds; some is not drawn");
      warned_atlas_ = true;
    }
  }
  if (vertices_.empty()) return;

  // Taken only after the last build, so the rows include the glyphs rasterised for this frame.
  const GlyphAtlas::RowSpan rows = font.atlas().take_changed_rows();
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // Only the changed rows are sent, at full width: rows 3 up to 5 of a 512 wide atlas start at
  // byte 1536.
  if (rows.end > rows.first && font.atlas().width() == atlas_size_.x) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(
        GL_TEXTURE_2D, 0, 0, rows.first, atlas_size_.x, rows.end - rows.first, GL_RED,
        GL_UNSIGNED_BYTE,
        font.atlas().pixels().data() + static_cast<std::size_t>(rows.first) * atlas_size_.x);
  }

  const std::size_t bytes = vertices_.size() * sizeof(Vertex);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  if (bytes > buffer_capacity_) {
    // At least doubling keeps reallocation rare as the UI grows: from 1000 bytes, a need of 1200
    // gives 2000 and a need of 5000 gives 5000.
    buffer_capacity_ = std::max(bytes, buffer_capacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(buffer_capacity_), nullptr,
                 GL_STREAM_DRAW);
  } else {
    // Orphan the old storage so the driver need not wait for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(buffer_capacity_), nullptr,
                 GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());

  program_.use();
  glUniform2f(u_ui_size_, ui_size.x, ui_size.y);
  glUniform1f(u_pixels_per_unit_, 0.5f * (scale_.x + scale_.y));
  glBindVertexArray(vao_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that the target's alpha adds up as coverage: half-transparent
  // over opaque gives 0.5 + 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Back to unit 0, so that binding the batch images leaves the atlas in place on unit 1.
  glActiveTexture(GL_TEXTURE0);
  for (const Batch& batch : batches_) {
    if (batch.count == 0) continue;
    if (batch.clip) {
      // A clip with no area hides its whole batch, so no draw call is spent on it.
      if (batch.scissor.z <= 0 || batch.scissor.w <= 0) continue;
      glEnable(GL_SCISSOR_TEST);
      glScissor(batch.scissor.x, batch.scissor.y, batch.scissor.z, batch.scissor.w);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, batch.image);
    glDrawArrays(GL_TRIANGLES, batch.first, batch.count);
    ++stats.draw_calls;
  }
  // A scissor left on would also cut the next frame's clears. Depth test and face culling stay
  // off, so a pass that needs them has to enable them itself.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace ny
