// The debug view the window shows with F4: the navigation mesh's edges, each agent's path ahead
// and the railway's tracks, drawn as thin glowing bars over the scene.
#pragma once

#include <vector>

#include "platform/render/render_frame.h"

namespace ny {

class World;

void append_debug_view(World& world, std::vector<DrawItem>& out);

}  // namespace ny
