#include "platform/nav/nav_mesh_settings.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(NavMeshSettings) {
  c.field("agent_radius", &NavMeshSettings::agent_radius)
      .field("agent_height", &NavMeshSettings::agent_height)
      .field("max_climb", &NavMeshSettings::max_climb)
      .field("max_slope", &NavMeshSettings::max_slope)
      .field("cell_size", &NavMeshSettings::cell_size)
      .field("cell_height", &NavMeshSettings::cell_height);
}

NavBuildSettings NavMeshSettings::build_settings() const {
  return {agent_radius, agent_height, max_climb, max_slope, cell_size, cell_height};
}

// Created runs once the whole scene exists: every static collider is there to be walked on.
void NavMeshSettings::created() {
  NavMesh& nav = NavMesh::of(world());
  if (nav.build_from_scene(build_settings()))
    log_info("navigation: " + std::to_string(nav.polygon_count()) + " polygons for scene \"" +
             world().scene_name() + "\"");
}

}  // namespace ny
