/*
 * Registers a light's settings under the names level data uses, and copies them, with the object's
 * position and forward direction, into a plain RenderLight.
 */
#include "platform/render/light.h"

#include "platform/core/transform.h"
#include "platform/level/fields/render.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(Light) {
  c.field("kind", &Light::kind)
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range)
      .field("spot_angle", &Light::spot_angle)
      .field("spot_softness", &Light::spot_softness)
      .field("shadows", &Light::shadows)
      .field("baked", &Light::baked);
}

// A snapshot: a light that moves or changes afterwards shows it only in the next one taken.
RenderLight Light::render_light() const {
  RenderLight out;
  out.kind = kind;
  out.position = transform().position();
  out.direction = transform().forward();
  out.color = glm::vec3(color);
  out.intensity = intensity;
  out.range = range;
  out.spot_angle_deg = spot_angle;
  out.spot_softness = spot_softness;
  out.shadows = shadows;
  out.baked = baked;
  return out;
}

}  // namespace ny
