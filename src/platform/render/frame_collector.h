// Builds the 3D part of a frame from a world: the main camera, the lights, the scene's fog and
// ambient light, and a draw item for every enabled mesh renderer on an active object, placed by
// its object's world transform (scale included). The UI list is the UI layer's to fill, and is
// left as it is.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/world.h"
#include "platform/render/render_frame.h"

namespace ny {

// Without a camera the frame keeps no 3D items and no lights: only the sky colour and the UI
// show, as in a menu scene made of UI alone. When there are more lights than a frame can light,
// they are listed in the order the renderer keeps them: nearest reach, then brightest, first.
// The scene's lamp bake is attached when the caller has set `out.use_light_bake` before.
void build_frame(World& world, glm::ivec2 viewport, RenderFrame& out);

}  // namespace ny
