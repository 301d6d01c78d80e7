// Screenshots: the last frame a renderer drew, read back and written as a PNG. What
// `--screenshot FILE.png --frames N` saves after its last frame.
#pragma once

#include <string>

#include "platform/render/renderer.h"
#include "platform/render/rgba_image.h"

namespace ny {

// False, with one error line, when the renderer has no frame to give (none drawn yet, or the
// null renderer of a headless run) or the file cannot be written.
bool save_png(const std::string& path, const Renderer& renderer);
bool save_png(const std::string& path, const RgbaImage& image);

}  // namespace ny
