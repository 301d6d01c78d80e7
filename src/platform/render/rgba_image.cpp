/*
 * Moves pictures between memory and PNG files through the stb libraries. Writing encodes the whole
 * picture into a string before it goes to a file; reading loads the file whole, asks its
 * dimensions and only then decodes it to four bytes a pixel. Both return false on failure, but
 * writing logs the reason while reading hands it back for the caller to report. The stb_image code
 * is compiled here as static functions, private to this source.
 */
#include "platform/render/rgba_image.h"

#include <stb/stb_image_write.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WARNING
// Pictures come off the disk through read_file_capped only.
#define STBI_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "platform/core/files.h"
#include "platform/core/log.h"

namespace ny {

namespace {

// Far above any texture of the game (512 pixels) and a screenshot; 256 MB decoded at most.
constexpr int kMaxPictureSide = 8192;

}  // namespace

glm::u8vec4 RgbaImage::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  // Rows follow one another, four bytes a pixel: with width 4, column 1 of row 2 starts at byte (2
  // * 4 + 1) * 4 = 36. The test below covers a pixel vector shorter than the width and height call
  // for.
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  if (i + 3 >= pixels.size()) return {0, 0, 0, 0};
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

bool write_png(const RgbaImage& image, const std::string& path) {
  // The encoder is given a bare pointer and reads width * height * 4 bytes from it, so the
  // vector's size must match exactly.
  if (image.empty() ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    log_error("render: no picture to write to " + path);
    return false;
  }
  std::string bytes;
  const auto append = [](void* to, void* data, int size) {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data),
                                          static_cast<std::size_t>(size));
  };
  std::string why;
  if (!stbi_write_png_to_func(append, &bytes, image.width, image.height, 4, image.pixels.data(),
                              image.width * 4) ||
      !write_output(path, bytes, why)) {
    log_error("render: cannot write PNG " + path + (why.empty() ? "" : ": " + why));
    return false;
  }
  log_info("render: screenshot written to " + path);
  return true;
}

bool read_png(const std::string& path, RgbaImage& out, std::string& error) {
  const FileRead file = read_file_capped(path, file_caps::kPicture, "a picture");
  if (!file.ok()) {
    error = "the file " + file.why;
    return false;
  }
  const auto* bytes = reinterpret_cast<const stbi_uc*>(file.bytes.data());
  const int size = static_cast<int>(file.bytes.size());
  int w = 0, h = 0, channels = 0;
  // A small file can say it holds a picture of any size: the size is asked before decoding.
  if (stbi_info_from_memory(bytes, size, &w, &h, &channels) &&
      (w > kMaxPictureSide || h > kMaxPictureSide)) {
    error = "a picture of " + std::to_string(w) + " x " + std::to_string(h) +
            " pixels is larger than the " + std::to_string(kMaxPictureSide) + " a side may be";
    return false;
  }
  // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count.
  stbi_uc* pixels = stbi_load_from_memory(bytes, size, &w, &h, &channels, 4);
  if (!pixels) {
    error = stbi_failure_reason();
    return false;
  }
  // Set only after decoding has succeeded, so a failed read leaves the caller's picture as it was.
  out.width = w;
  out.height = h;
  out.pixels.assign(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  return true;
}

}  // namespace ny
