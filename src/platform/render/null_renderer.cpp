/*
 * Does the processor's side of a frame, culling, sorting and choosing lights, and keeps only the
 * counts. The viewport is checked first because the aspect ratio divides by its height. Textures
 * are just ids in a set: create_texture adds them, destroy_texture removes them, and draw looks
 * them up to notice UI images that name an unknown one.
 */
#include "platform/render/null_renderer.h"

#include "platform/core/log.h"
#include "platform/render/render_checks.h"

namespace ny {

NullRenderer::NullRenderer(const std::string& font_path) { font_.load(font_path); }

void NullRenderer::draw(const RenderFrame& frame) {
  // The frame count is carried across the reset; the rest starts from zero, so a refused frame is
  // counted but reports nothing drawn.
  const std::uint64_t frames = stats_.frames + 1;
  stats_ = {};
  stats_.frames = frames;
  if (const std::string fault = check_viewport(frame.viewport_size); !fault.empty()) {
    // Once per renderer: a headless run asked for a broken size asks for it every frame.
    if (!warned_viewport_) log_warning(fault);
    warned_viewport_ = true;
    return;
  }
  const glm::mat4 view = camera_view_matrix(frame.camera);
  const float aspect =
      static_cast<float>(frame.viewport_size.x) / static_cast<float>(frame.viewport_size.y);
  const Frustum frustum =
      Frustum::from_matrix(camera_projection_matrix(frame.camera, aspect) * view);
  build_draw_lists(frame, view, frustum, lists_);
  select_lights(frame, frustum, lights_);
  stats_.opaque_drawn = static_cast<int>(lists_.opaque.size());
  stats_.transparent_drawn = static_cast<int>(lists_.transparent.size());
  stats_.culled = lists_.culled;
  stats_.lights_used = static_cast<int>(lights_.directional.size() + lights_.local.size());
  stats_.lights_dropped = lights_.dropped;
  stats_.ui_commands = static_cast<int>(frame.ui.size());
  for (const UiCommand& command : frame.ui) {
    const auto* image = std::get_if<UiImage>(&command);
    // Id 0 means no texture and passes without a warning; after the first unknown id the renderer
    // stays quiet about others.
    if (image && image->texture != 0 && !textures_.count(image->texture) && !warned_texture_) {
      log_warning("render: UI image with unknown texture " + std::to_string(image->texture) +
                  "; not drawn");
      warned_texture_ = true;
    }
  }
}

TextureId NullRenderer::create_texture(int width, int height, const std::uint8_t* rgba) {
  if (const std::string fault = check_texture(width, height, rgba); !fault.empty()) {
    log_error(fault);
    return 0;
  }
  // Ids count up from 1, which leaves 0 for refusals, and destroying a texture does not give its
  // id back.
  const TextureId id = next_texture_++;
  textures_.insert(id);
  return id;
}

void NullRenderer::destroy_texture(TextureId texture) { textures_.erase(texture); }

}  // namespace ny
