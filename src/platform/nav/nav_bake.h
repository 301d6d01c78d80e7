// Baking level triangles into one Detour tile with Recast: the voxel grid of where an agent
// fits, the walkable regions traced from it, their polygons and the polygons fitted to the
// ground. The navigation mesh loads the tile's bytes as it would a stored bake.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace ny {

struct NavBuildSettings;

// The flag every walkable polygon carries; searches take only polygons with it.
inline constexpr unsigned short kNavWalkableFlag = 1;

// Detour tile data for `triangles` (three vertices each) under `settings`; false with `error`
// naming the step that failed. The settings are taken as checked (all sizes above zero).
bool bake_nav_tile(const std::vector<glm::vec3>& triangles, const NavBuildSettings& settings,
                   std::vector<unsigned char>& data, std::string& error);

}  // namespace ny
