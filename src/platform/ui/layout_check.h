// A look over the user interface as laid out on one screen size, for the faults a player sees
// before anything else: an element over another beside it, cut off by the box it sits in or by
// the screen, a label whose text does not fit its rect, buttons so close they nearly touch. It
// reads only what is active, as it would draw.
#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace ny {

struct LayoutFault {
  std::string path;  // the element, from its scene root
  std::string what;  // what is wrong, with the rects in screen pixels
};

// The faults of every active canvas on a screen of `screen` pixels.
std::vector<LayoutFault> check_layout(World& world, glm::vec2 screen);

}  // namespace ny
