/*
 * Turns a RenderFrame into a picture in OpenGL: the viewport is checked, the frame target made
 * ready and cleared, the scene drawn, then the UI over it, and the result presented. State is kept
 * in Impl; draw() rebuilds its stats, and its texture map turns the ids callers hold into GL names
 * for the UI pass. create() is the way in, since the constructor builds no shader. warm_up() runs
 * the same passes without presenting. These calls need the GL context current.
 */
#include "platform/render/gl_renderer.h"

#include <cstdlib>
#include <unordered_map>

#ifdef __EMSCRIPTEN__
// The browser's name for the renderer behind WebGL (src/platform/web/browser.js).
extern "C" char* ny_js_unmasked_renderer();
#endif

#include "platform/core/log.h"
#include "platform/render/draw_lists.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_frame_target.h"
#include "platform/render/gl_scene_pass.h"
#include "platform/render/gl_ui_pass.h"
#include "platform/render/render_checks.h"
#include "platform/render/screenshot.h"

namespace ny {

struct GlRenderer::Impl {
  GlRendererOptions options;
  Font font;
  GlFrameTarget target;
  GlScenePass scene;
  GlUiPass ui;
  RenderStats stats;
  std::unordered_map<TextureId, unsigned> textures;
  // Starts at 1 because create_texture returns 0 for a failure; it only counts up, so the id of a
  // destroyed texture is not handed out again.
  TextureId next_texture = 1;
  std::string description;
  bool software = false;
  bool warned_viewport = false;
  bool warned_target = false;
  int gl_errors_logged = 0;
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

// Deletes the textures callers did not destroy. Impl's own members go after this body has run, so
// the context must outlive the whole destructor.
GlRenderer::~GlRenderer() {
  for (const auto& [id, texture] : impl_->textures) glDeleteTextures(1, &texture);
}

std::unique_ptr<GlRenderer> GlRenderer::create(const GlRendererOptions& options,
                                               std::string& error) {
#ifndef NY_GLES
  // epoxy gives the version as ten times the major number plus the minor one: 3.3 is 33, and 21 is
  // printed as 2.1.
  if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33) {
    error = "render: OpenGL 3.3 or newer is needed (this context offers " +
            std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10) + ")";
    return nullptr;
  }
#endif
  std::unique_ptr<GlRenderer> renderer(new GlRenderer());
  Impl& impl = *renderer->impl_;
  impl.options = options;
  impl.target.set_finish_in_window(options.finish_in_window);
  impl.font.load(options.font_path);
  // The font is loaded first because the UI pass is set up from it. A failure destroys the
  // half-built renderer on return, with `error` filled in by the pass that failed.
  if (!impl.scene.init(error) || !impl.ui.init(impl.font, error)) return nullptr;
  // glGetString may return null, which a std::string must not be built from.
  const auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "?");
  };
  std::string renderer_name = text(GL_RENDERER);
#ifdef __EMSCRIPTEN__
  // The string is ours to free. It is appended to the masked name, so the search for software
  // renderers below sees both.
  if (char* unmasked = ny_js_unmasked_renderer()) {
    if (*unmasked) renderer_name += std::string(" (") + unmasked + ")";
    std::free(unmasked);
  }
#endif
  impl.description = text(GL_VERSION) + ", " + renderer_name;
  log_info("render: OpenGL " + impl.description);
  impl.software = renderer_name.find("llvmpipe") != std::string::npos ||
                  renderer_name.find("softpipe") != std::string::npos ||
                  renderer_name.find("SwiftShader") != std::string::npos;
  // Any negative count picks by renderer, so this has to follow the detection above; 0 and
  // positive counts stay as asked.
  if (impl.options.msaa_samples < 0) impl.options.msaa_samples = impl.software ? 0 : 4;
  // Drops errors left from the set-up, so that the first check in draw() does not blame a frame
  // for them.
  while (glGetError() != GL_NO_ERROR) {
  }
  return renderer;
}

void GlRenderer::draw(const RenderFrame& frame) {
  Impl& impl = *impl_;
  // The frame number is carried over the reset of the stats. It also counts frames that are given
  // up below.
  const std::uint64_t frames = impl.stats.frames + 1;
  impl.stats = {};
  impl.stats.frames = frames;
  if (const std::string fault = check_viewport(frame.viewport_size); !fault.empty()) {
    if (!impl.warned_viewport) log_warning(fault);
    impl.warned_viewport = true;
    return;
  }
  std::string error;
  if (!impl.target.prepare(frame.viewport_size, impl.options.msaa_samples, error,
                           frame.scene_scale)) {
    if (!impl.warned_target) log_error(error);
    impl.warned_target = true;
    return;
  }
  impl.target.bind_for_scene();
  // glClear obeys the scissor box and not the viewport, so the test is on just for the clear.
  glEnable(GL_SCISSOR_TEST);
  // With depth writes off, glClear would leave the old depths in place.
  glDepthMask(GL_TRUE);
  glClearColor(frame.clear_color.x, frame.clear_color.y, frame.clear_color.z, frame.clear_color.w);
  glClearDepthf(1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  const float aspect =
      static_cast<float>(frame.viewport_size.x) / static_cast<float>(frame.viewport_size.y);
  // Even with the scene skipped the target has been cleared, so the UI is still drawn over the
  // clear colour.
  impl.stats.scene_hidden = ui_hides_scene(frame);
  if (!impl.stats.scene_hidden) impl.scene.draw(frame, aspect, impl.stats);
  impl.target.resolve_and_bind_for_ui();
  impl.ui.draw(frame, impl.font, impl.textures, impl.stats);
  impl.target.present();
  impl.target.mark_frame();

  // A GL error means a bug here, not bad input; say so a few times, not every frame.
  if (impl.options.error_check_frames > 1 &&
      frames % static_cast<std::uint64_t>(impl.options.error_check_frames) != 0)
    return;
  // Reads until no error flag is left, though at most three are logged in the renderer's life.
  // With error_check_frames at 60, frames 60, 120 and so on get here; with 1 or less, each drawn
  // frame does.
  for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
    if (impl.gl_errors_logged < 3) {
      log_error("render: OpenGL error " + std::to_string(code) + " while drawing a frame");
      ++impl.gl_errors_logged;
    }
  }
}

void GlRenderer::warm_up(const RenderFrame& frame) {
  Impl& impl = *impl_;
  std::string error;
  if (!check_viewport(frame.viewport_size).empty() ||
      !impl.target.prepare(frame.viewport_size, impl.options.msaa_samples, error,
                           frame.scene_scale))
    return;  // draw() says what is wrong
  impl.scene.upload_all(frame);
  const float aspect =
      static_cast<float>(frame.viewport_size.x) / static_cast<float>(frame.viewport_size.y);
  // Counts go here, so stats() keeps describing the last real draw.
  RenderStats scratch;
  RenderFrame copy = frame;
  // Spot lights at the eye, lighting what the camera sees: each casts a shadow map.
  RenderLight spot;
  spot.kind = LightKind::Spot;
  spot.position = frame.camera.position;
  spot.direction = camera_forward(frame.camera);
  spot.range = 30.f;
  spot.spot_angle_deg = 60.f;
  spot.shadows = true;
  // With two shadow maps there are four passes: no shadows, shadows from the frame's own lights,
  // then one and two added spots. Without shadows one pass is enough.
  const int passes = frame.shadows ? kMaxShadowMaps + 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    copy.shadows = frame.shadows && pass > 0;
    // The copy keeps the spots of earlier passes, so pass 2 has one and pass 3 has two.
    if (pass > 1) copy.lights.push_back(spot);
    impl.target.bind_for_scene();
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    impl.scene.draw(copy, aspect, scratch);
  }
  impl.target.resolve_and_bind_for_ui();
  impl.ui.draw(frame, impl.font, impl.textures, scratch);
  // Waits for the driver, so that the time goes to the loading frame and not the next one.
  glFinish();
  while (glGetError() != GL_NO_ERROR) {
  }
}

TextureId GlRenderer::create_texture(int width, int height, const std::uint8_t* rgba) {
  if (const std::string fault = check_texture(width, height, rgba); !fault.empty()) {
    log_error(fault);
    return 0;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Only level 0 is uploaded; GL's default minifying filter wants a mip chain and would leave the
  // texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  const TextureId id = impl_->next_texture++;
  impl_->textures.emplace(id, texture);
  return id;
}

void GlRenderer::destroy_texture(TextureId texture) {
  const auto it = impl_->textures.find(texture);
  // An unknown id is ignored, and so is the 0 of a failed create_texture.
  if (it == impl_->textures.end()) return;
  glDeleteTextures(1, &it->second);
  impl_->textures.erase(it);
}

const RenderStats& GlRenderer::stats() const { return impl_->stats; }
const Font& GlRenderer::font() const { return impl_->font; }
const std::string& GlRenderer::description() const { return impl_->description; }

bool GlRenderer::software() const { return impl_->software; }

RgbaImage GlRenderer::read_pixels() const { return impl_->target.read(); }

bool GlRenderer::save_png(const std::string& path) const { return ny::save_png(path, *this); }

}  // namespace ny
