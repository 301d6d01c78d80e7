// nightyard --check-layout WxH: every panel of both scenes laid out on one screen size.
#pragma once

#include <glm/vec2.hpp>
#include <string>

namespace ny {

// Prints each layout fault; 0 when there is none, 1 when there is one or more, 2 when a scene
// cannot be loaded.
int check_layout_program(const std::string& data_dir, glm::ivec2 screen);

}  // namespace ny
