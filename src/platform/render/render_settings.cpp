/*
 * Exposes a scene's fog, ambient light, sky and vignette as level data fields and copies them into
 * a frame. The caller finds the world's settings with current(), which may give null, then calls
 * apply() on them.
 */
#include "platform/render/render_settings.h"

#include "platform/core/world.h"
#include "platform/level/fields/render.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(RenderSettings) {
  c.field("fog_mode", &RenderSettings::fog_mode)
      .field("fog_color", &RenderSettings::fog_color)
      .field("fog_start", &RenderSettings::fog_start)
      .field("fog_end", &RenderSettings::fog_end)
      .field("fog_density", &RenderSettings::fog_density)
      .field("ambient_sky", &RenderSettings::ambient_sky)
      .field("ambient_ground", &RenderSettings::ambient_ground)
      .field("clear_color", &RenderSettings::clear_color)
      .field("vignette", &RenderSettings::vignette);
}

RenderSettings* RenderSettings::current(const World& world) {
  // The first listed object not awaiting destruction wins, so settings on their way out no longer
  // count.
  for (LiveListed<RenderSettings>* listed : live_in(world))
    if (!listed->object().pending_destroy()) return &listed->self();
  return nullptr;
}

void RenderSettings::apply(RenderFrame& frame) const {
  frame.fog.mode = fog_mode;
  frame.fog.color = glm::vec3(fog_color);
  frame.fog.start = fog_start;
  frame.fog.end = fog_end;
  frame.fog.density = fog_density;
  frame.ambient_sky = glm::vec3(ambient_sky);
  frame.ambient_ground = glm::vec3(ambient_ground);
  // Alpha is forced to 1, while the vignette below keeps its own as its strength.
  frame.clear_color = glm::vec4(glm::vec3(clear_color), 1.f);
  frame.vignette = vignette;
}

}  // namespace ny
