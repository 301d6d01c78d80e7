// The renderer's own framebuffer: frames are drawn here (multisampled when possible), resolved into
// a plain colour buffer that stays readable after the window swaps, and copied to the window; or,
// where that copy is dear, resolved straight into the window's.
// Internal to the GL renderer.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "platform/render/rgba_image.h"

namespace ny {

class GlFrameTarget {
 public:
  GlFrameTarget() = default;
  ~GlFrameTarget();
  GlFrameTarget(const GlFrameTarget&) = delete;
  GlFrameTarget& operator=(const GlFrameTarget&) = delete;

  // (Re)makes the buffers for this size; `samples` 0 or 1 turns multisampling off. Falls back to
  // no multisampling if the driver refuses it. `scene_scale` below 1 draws the 3D into that share
  // of the size (no multisampling), stretched over the frame, for slow graphics; a new scale
  // remakes nothing. False with `error` when nothing works.
  bool prepare(glm::ivec2 size, int samples, std::string& error, float scene_scale = 1.f);
  // The 3D goes into the multisampled (or scaled) buffer, if there is one; the viewport and the
  // scissor box are the part the 3D covers...
  void bind_for_scene() const;
  // ...which is then resolved into the plain one, where the UI is drawn over it: the UI smooths
  // its own edges and its rects must cover exactly their pixels.
  void resolve_and_bind_for_ui() const;
  // Copies the finished frame to the window's back buffer.
  void present() const;
  // The last finished frame, rows from the top; alpha is forced opaque like the window's. When
  // the frame is finished in the window, only until the window's swap.
  RgbaImage read() const;
  // The frame is finished in the window's framebuffer rather than in one of ours copied there
  // (one full-size copy fewer), unless multisampled. Takes effect when the buffers are next made.
  void set_finish_in_window(bool on) { finish_in_window_ = on; }

  glm::ivec2 size() const { return size_; }
  glm::ivec2 scene_size() const { return scene_size_; }
  int samples() const { return samples_; }
  bool has_frame() const { return has_frame_; }
  void mark_frame() { has_frame_ = true; }

 private:
  void release();
  // `scene_room` > 0: the 3D has a buffer of its own, that share of `size` (no multisampling).
  bool make(glm::ivec2 size, int samples, float scene_room);

  glm::ivec2 size_{0};
  glm::ivec2 scene_size_{0};
  float scene_room_ = 0.f;  // the scaled 3D's own buffer, as a share of the size; 0: none
  int samples_ = 0;
  int requested_samples_ = -1;
  bool has_frame_ = false;
  bool finish_in_window_ = false;
  bool direct_ = false;    // the frame is finished in the window's framebuffer: no resolve buffer
  unsigned draw_fbo_ = 0;  // multisampled; 0 when drawing straight into the resolve buffer
  unsigned draw_color_ = 0;
  unsigned depth_ = 0;
  unsigned resolve_fbo_ = 0;  // 0 (the window's) when direct_
  unsigned resolve_color_ = 0;
};

}  // namespace ny
