/*
 * Saves a renderer's last frame or a ready picture as a PNG; an empty read-back is caught first to
 * get its own message.
 */
#include "platform/render/screenshot.h"

#include "platform/core/log.h"

namespace ny {

bool save_png(const std::string& path, const Renderer& renderer) {
  const RgbaImage image = renderer.read_pixels();
  if (image.empty()) {
    log_error("render: no frame drawn yet; screenshot " + path + " not written");
    return false;
  }
  return write_png(image, path);
}

bool save_png(const std::string& path, const RgbaImage& image) { return write_png(image, path); }

}  // namespace ny
