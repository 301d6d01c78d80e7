/*
 * Drives the scene's vignette from the distance between the player and the nearest monster. Each
 * update turns that distance into a threat from 0 to 1, which sets both the pulse's speed and how
 * far the colour moves from Calm to Alarm. The player is looked up once, in first_run.
 */
#include "pursuers/dread_vignette.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/render/render_settings.h"
#include "pursuers/stalker.h"

namespace ny {

NY_REGISTER_COMPONENT(DreadVignette) {
  c.field("Near", &DreadVignette::Near)
      .field("Far", &DreadVignette::Far)
      .field("Calm", &DreadVignette::Calm)
      .field("Alarm", &DreadVignette::Alarm);
}

float DreadVignette::threat(float distance, float near_m, float far_m) {
  // Infinity is what update passes when it found no player or no monster.
  if (!std::isfinite(distance)) return 0.f;
  // Keeps the division below from a zero or negative span.
  if (far_m <= near_m) return distance <= near_m ? 1.f : 0.f;
  return std::clamp((far_m - distance) / (far_m - near_m), 0.f, 1.f);
}

void DreadVignette::first_run() { Player = handle_of(world().find_by_tag("Player")); }

void DreadVignette::update() {
  RenderSettings* look = RenderSettings::current(world());
  if (!look) return;
  float nearest = std::numeric_limits<float>::infinity();
  if (const GameObject* player = Player.get()) {
    const glm::vec3 at = player->transform().position();
    // The monsters by their component, not by a search of the whole world for their tag.
    world().for_each_component<Stalker>([&](const Stalker& monster) {
      if (monster.object().compare_tag("Enemy"))
        nearest = std::min(nearest, glm::distance(monster.transform().position(), at));
    });
  }
  const float t = threat(nearest, Near, Far);
  // Faster as it closes in: from about one beat a second to three.
  phase_ = std::fmod(phase_ + frame_time().delta * (1.0 + 2.0 * double(t)), 1.0);
  const float pulse = 0.5f + 0.5f * float(std::sin(phase_ * 2.0 * M_PI));
  // At full threat the mix swings between 0.55 and 1; at zero it stays Calm.
  look->vignette = glm::mix(Calm, Alarm, t * (0.55f + 0.45f * pulse));
}

}  // namespace ny
