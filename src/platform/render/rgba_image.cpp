#include "platform/render/rgba_image.h"

#include <stb/stb_image_write.h>

#include "platform/core/log.h"

namespace ny {

glm::u8vec4 RgbaImage::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  if (i + 3 >= pixels.size()) return {0, 0, 0, 0};
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

bool write_png(const RgbaImage& image, const std::string& path) {
  if (image.empty() || image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    log_error("render: no picture to write to " + path);
    return false;
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
    log_error("render: cannot write PNG " + path);
    return false;
  }
  log_info("render: screenshot written to " + path);
  return true;
}

}  // namespace ny
