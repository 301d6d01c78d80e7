/*
 * Gives the world's navigation mesh its content when the scene is created. The component's fields
 * become build settings, which are hashed together with the collected scene geometry to look for a
 * matching bake; if none loads, the same geometry and settings go to a full build.
 */
#include "platform/nav/nav_mesh_settings.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/level/library.h"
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

// The values are matched by position, so their order must follow the members of NavBuildSettings.
NavBuildSettings NavMeshSettings::build_settings() const {
  return {agent_radius, agent_height, max_climb, max_slope, cell_size, cell_height};
}

// Created runs once the whole scene exists: every static collider is there to be walked on. A
// bake made from the same geometry and settings is loaded instead of building.
void NavMeshSettings::created() {
  NavMesh& nav = NavMesh::of(world());
  // Clears what an earlier load may have reported, so the problem kept afterwards belongs to this
  // scene.
  nav.set_bake_problem({});
  const NavBuildSettings settings = build_settings();
  std::vector<glm::vec3> geometry = NavMesh::scene_geometry(world());
  if (const Library* lib = world().services().find<Library>(); lib && !nav.ignore_bakes()) {
    const std::string path = NavMesh::baked_path(lib->data_dir(), world().scene_name());
    std::string problem;
    if (nav.load_baked(path, NavMesh::hash_input(geometry, settings), problem)) {
      log_info("navigation: " + std::to_string(nav.polygon_count()) + " polygons for scene \"" +
               world().scene_name() + "\", baked");
      return;
    }
    // A failed load that leaves the text empty goes on to the build without a warning.
    if (!problem.empty()) {
      log_warning("navigation: " + problem + "; building it instead");
      nav.set_bake_problem(problem);
    }
  }
  std::string error;
  const bool ok = nav.build(geometry, settings, error);
  // Marked before the result is looked at, so a failed build counts as well.
  nav.mark_built_for_scene();
  if (ok)
    log_info("navigation: " + std::to_string(nav.polygon_count()) + " polygons for scene \"" +
             world().scene_name() + "\"");
  else
    log_warning("navigation: " + error + " in scene \"" + world().scene_name() + "\"");
}

}  // namespace ny
