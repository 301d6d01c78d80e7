/*
 * Compares sizes and pixel pointers with the shared limits and returns a finished log line, or an
 * empty string when the input passes, so a caller tests the string and logs it unchanged.
 */
#include "platform/render/render_checks.h"

namespace ny {

std::string check_viewport(glm::ivec2 size) {
  if (size.x <= 0 || size.y <= 0 || size.x > kMaxViewportSide || size.y > kMaxViewportSide) {
    return "render: viewport " + std::to_string(size.x) + "x" + std::to_string(size.y) +
           " cannot be drawn (each side must be 1 to " + std::to_string(kMaxViewportSide) +
           "); frame skipped";
  }
  return {};
}

std::string check_texture(int width, int height, const std::uint8_t* rgba) {
  if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
    return "render: texture size " + std::to_string(width) + "x" + std::to_string(height) +
           " is not 1 to " + std::to_string(kMaxTextureSide) + " a side; no texture made";
  }
  // Tested after the size, so input with both faults reports the size.
  if (!rgba) return "render: texture without pixels; no texture made";
  return {};
}

}  // namespace ny
