// An 8-bit RGBA picture in memory, rows from the top: what a screenshot reads back and what a
// picture file is read into.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace ny {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4

  bool empty() const { return width <= 0 || height <= 0; }
  // The pixel at column x, row y counted from the top; black outside the image.
  glm::u8vec4 at(int x, int y) const;
};

// Writes a PNG file; false (and an error line) when the image is empty or the file cannot be
// written.
bool write_png(const RgbaImage& image, const std::string& path);

// Reads a PNG file into `out` as RGBA; false with the reason in `error` when the file is missing,
// not a file, too large (in bytes or in pixels) or not a PNG it can decode.
bool read_png(const std::string& path, RgbaImage& out, std::string& error);

}  // namespace ny
