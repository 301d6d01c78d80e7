// The scene's navigation settings, on one object of the scene: when the scene goes live, the
// world's navigation mesh is built from its static level geometry with these.
#pragma once

#include "platform/core/component.h"
#include "platform/nav/nav_mesh.h"

namespace ny {

class NavMeshSettings : public Component {
  NY_COMPONENT(NavMeshSettings)
 public:
  float agent_radius = 0.4f;
  float agent_height = 1.8f;
  float max_climb = 0.4f;
  float max_slope = 45.0f;
  float cell_size = 0.25f;
  float cell_height = 0.1f;

  NavBuildSettings build_settings() const;
  void created() override;
};

}  // namespace ny
