// A light on a scene object: directional (along the object's forward), point, or spot (a cone
// along the object's forward). A flashlight is a spot light on the player's camera object, so it
// follows every turn of the view.
#pragma once

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/render/live_list.h"
#include "platform/render/render_frame.h"

namespace ny {

class Light final : public LiveListed<Light> {
  NY_COMPONENT(Light)
 public:
  LightKind kind = LightKind::Point;
  glm::vec4 color{1.f};  // alpha is not used
  float intensity = 1.f;
  float range = 10.f;       // point and spot
  float spot_angle = 45.f;  // spot: full angle of the cone, degrees
  float spot_softness = 0.3f;
  bool shadows = false;  // spot: casts shadows on the "high" quality
  // A lamp that never moves nor changes: its light is baked into the level data.
  bool baked = false;

  RenderLight render_light() const;
};

}  // namespace ny
