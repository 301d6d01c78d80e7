// Checks on caller-supplied values shared by every renderer, so both refuse the same input with
// the same log line.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>

namespace ny {

inline constexpr int kMaxViewportSide = 16384;
inline constexpr int kMaxTextureSide = 8192;

// Empty when the size can be drawn; otherwise what is wrong with it.
std::string check_viewport(glm::ivec2 size);
std::string check_texture(int width, int height, const std::uint8_t* rgba);

}  // namespace ny
