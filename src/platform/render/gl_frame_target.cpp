#include "platform/render/gl_frame_target.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"
#include "platform/render/gl_api.h"

namespace ny {

GlFrameTarget::~GlFrameTarget() { release(); }

void GlFrameTarget::release() {
  const GLuint fbos[] = {draw_fbo_, resolve_fbo_};
  const GLuint buffers[] = {draw_color_, depth_, resolve_color_};
  for (GLuint fbo : fbos) {
    if (fbo) glDeleteFramebuffers(1, &fbo);
  }
  for (GLuint rb : buffers) {
    if (rb) glDeleteRenderbuffers(1, &rb);
  }
  draw_fbo_ = draw_color_ = depth_ = resolve_fbo_ = resolve_color_ = 0;
  direct_ = false;
  size_ = scene_size_ = glm::ivec2(0);
  scene_room_ = 0.f;
  has_frame_ = false;
}

namespace {

// A sample count of 0 or 1 gives plain storage. The new renderbuffer stays bound; the caller owns
// it.
GLuint make_renderbuffer(GLenum format, glm::ivec2 size, int samples) {
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  if (samples > 1) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, size.x, size.y);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, format, size.x, size.y);
  }
  return rb;
}

}  // namespace

bool GlFrameTarget::make(glm::ivec2 size, int samples, float scene_room) {
  release();
  const bool scaled = scene_room > 0.f;
  if (scaled) samples = 0;
  // The window's framebuffer has no depth buffer, and a multisampled one resolves only into a
  // buffer of its own format: the 3D always has a buffer of its own, and with multisampling the
  // frame is finished in ours after all.
  direct_ = finish_in_window_ && samples <= 1;
  const glm::ivec2 room =
      scaled ? glm::clamp(glm::ivec2(glm::ceil(glm::vec2(size) * scene_room)), glm::ivec2(1), size)
             : size;
  if (!direct_) {
    glGenFramebuffers(1, &resolve_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolve_fbo_);
    resolve_color_ = make_renderbuffer(GL_RGBA8, size, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              resolve_color_);
  }
  if (samples > 1 || scaled || direct_) {
    if (!direct_ && glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
      return false;
    glGenFramebuffers(1, &draw_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, draw_fbo_);
    draw_color_ = make_renderbuffer(GL_RGBA8, room, samples);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, draw_color_);
  }
  depth_ = make_renderbuffer(GL_DEPTH_COMPONENT24, room, samples);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (!complete) return false;
  size_ = size;
  scene_size_ = room;
  scene_room_ = scene_room;
  samples_ = samples > 1 ? samples : 0;
  return true;
}

bool GlFrameTarget::prepare(glm::ivec2 size, int samples, std::string& error, float scene_scale) {
  scene_scale = std::isfinite(scene_scale) ? std::clamp(scene_scale, 0.25f, 1.f) : 1.f;
  const glm::ivec2 scene_size =
      scene_scale < 1.f ? glm::max(glm::ivec2(glm::vec2(size) * scene_scale + 0.5f), glm::ivec2(1))
                        : size;
  // A scale that moves every few frames must not remake the buffers each time: the scaled 3D
  // has a buffer of its own with room for a scale up to the next quarter, and is drawn into its
  // corner. It is remade when the scale outgrows it, or falls well below it (the memory is given
  // back, and a scale moving to and fro across a quarter does not remake it each time). Back at
  // full size it is kept too, unless multisampling, which a scaled 3D goes without, would be
  // lost.
  const float room = std::ceil(scene_scale * 4.f - 1e-3f) / 4.f;
  const bool scaled = scene_room_ > 0.f;
  const bool remake = size != size_ || samples != requested_samples_ || size_.x == 0 ||
                      (scene_scale < 1.f && (!scaled || scene_scale > scene_room_ ||
                                             scene_scale <= scene_room_ - 0.375f)) ||
                      (scene_scale >= 1.f && scaled && (samples > 1 || scene_room_ < 1.f));
  if (remake) {
    requested_samples_ = samples;
    GLint max_samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    const int wanted = std::clamp(samples, 0, std::max(0, static_cast<int>(max_samples)));
    const float new_room = scene_scale < 1.f ? room : (scaled && wanted <= 1 ? 1.f : 0.f);
    bool made = make(size, wanted, new_room);
    if (!made && wanted > 1) {
      log_warning("render: multisampled framebuffer refused by the driver; drawing without it");
      made = make(size, 0, new_room);
    }
    if (!made) {
      release();
      error = "render: cannot make a " + std::to_string(size.x) + "x" + std::to_string(size.y) +
              " framebuffer";
      return false;
    }
  }
  scene_size_ = scene_size;
  return true;
}

void GlFrameTarget::bind_for_scene() const {
  glBindFramebuffer(GL_FRAMEBUFFER, draw_fbo_ ? draw_fbo_ : resolve_fbo_);
  glViewport(0, 0, scene_size_.x, scene_size_.y);
  // The clear that follows touches the drawn corner only.
  glScissor(0, 0, scene_size_.x, scene_size_.y);
}

void GlFrameTarget::resolve_and_bind_for_ui() const {
  if (draw_fbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo_);
    // Equal sizes need no filtering, and this blit then also merges the samples; a smaller scene
    // is stretched with linear filtering. Depth is not copied.
    glBlitFramebuffer(0, 0, scene_size_.x, scene_size_.y, 0, 0, size_.x, size_.y,
                      GL_COLOR_BUFFER_BIT, scene_size_ == size_ ? GL_NEAREST : GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, resolve_fbo_);
  glViewport(0, 0, size_.x, size_.y);
}

void GlFrameTarget::present() const {
  if (direct_) return;  // the frame is in the window already
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RgbaImage GlFrameTarget::read() const {
  RgbaImage image;
  if (size_.x == 0 || !has_frame_) return image;
  image.width = size_.x;
  image.height = size_.y;
  const std::size_t row_bytes = static_cast<std::size_t>(size_.x) * 4;
  std::vector<std::uint8_t> bottom_up(row_bytes * static_cast<std::size_t>(size_.y));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolve_fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL counts rows from the bottom; pictures and UI coordinates count from the top.
  image.pixels.resize(bottom_up.size());
  for (int y = 0; y < size_.y; ++y) {
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * row_bytes,
                bottom_up.data() + static_cast<std::size_t>(size_.y - 1 - y) * row_bytes,
                row_bytes);
  }
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

}  // namespace ny
