// The look of the whole scene: fog, the ambient light of the sky and the ground, the colour
// behind everything and the darkening of the screen's edge. The first enabled one on an active
// object counts; a scene without one has no fog, no ambient light and a black sky.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/render/live_list.h"
#include "platform/render/render_frame.h"

namespace ny {

class RenderSettings final : public LiveListed<RenderSettings> {
  NY_COMPONENT(RenderSettings)
 public:
  FogMode fog_mode = FogMode::Off;
  glm::vec4 fog_color{0, 0, 0, 1};
  float fog_start = 25.f;  // linear fog
  float fog_end = 80.f;
  float fog_density = 0.03f;  // exponential fog
  glm::vec4 ambient_sky{0, 0, 0, 1};
  glm::vec4 ambient_ground{0, 0, 0, 1};
  glm::vec4 clear_color{0, 0, 0, 1};
  // The screen's edge drawn over the 3D: its colour, and in alpha how strongly (0: none).
  glm::vec4 vignette{0, 0, 0, 0};

  static RenderSettings* current(const World& world);
  // Writes fog, ambient light and clear colour into a frame.
  void apply(RenderFrame& frame) const;
};

}  // namespace ny
