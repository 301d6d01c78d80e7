#include <algorithm>
#include <cmath>

#include "bot/mind.h"
#include "platform/physics/physics_queries.h"
#include "player/first_person_controller.h"

namespace ny::bot {

void Bot::Mind::follow_path(float dt, bool sprint) {
  GameObject* p = player();
  const glm::vec3 me = p->transform().position();
  while (next_corner + 1 < path.size() && flat_distance(me, path[next_corner]) < 0.7f)
    ++next_corner;
  if (path.empty() || (next_corner + 1 >= path.size() && flat_distance(me, path.back()) < 0.5f)) {
    set_walk(false);
    set_sprint(false);
    return;
  }
  const glm::vec3 target = path[std::min(next_corner, path.size() - 1)];
  const glm::vec3 to = flat(target - me);
  const float want = yaw_of(to);
  const float have = yaw_of(flat(p->transform().forward()));
  const float err = glm::degrees(wrap_pi(want - have));
  // Keep the view level as one walks.
  float pitch_err = 0;
  if (GameObject* cam = seen.camera.get()) {
    const glm::vec3 f = cam->transform().forward();
    pitch_err = -glm::degrees(std::asin(std::clamp(f.y, -1.f, 1.f))) - 4.f;
  }
  turn(err, pitch_err, dt);
  // On touch the stick stays pushed while the view turns: lifting it would end the sprint.
  const bool facing = std::abs(err) < (options.touch ? 110.f : 45.f);
  set_walk(facing);
  const auto* fpc = player_controller();
  const bool can_sprint = fpc && fpc->SprintBar > (shift_held ? 5.f : 30.f);
  set_sprint(facing && sprint && can_sprint);

  // Not getting anywhere while walking (a door leaf, a corner the mesh does not know): step
  // aside into the freest direction near the way wanted, then plan again from there.
  if (flat_distance(me, progress_at) > 1.0f) {
    progress_at = me;
    progress_time = game_now();
  } else if (w_held && game_now() - progress_time > 1.2) {
    progress_time = game_now();
    take_detour(to);
  }
}

void Bot::Mind::take_detour(glm::vec3 wanted) {
  GameObject* p = player();
  const glm::vec3 me = p->transform().position();
  const float want = glm::length(wanted) > 1e-3f ? yaw_of(wanted) : 0.f;
  float best = -1e9f;
  glm::vec3 best_dir{0.f};
  float best_free = 0;
  const float jitter = static_cast<float>(random.unit()) * 0.4f;
  for (int i = 0; i < 16; ++i) {
    const float a = static_cast<float>(i) * kPi / 8.f + jitter;
    const glm::vec3 dir{std::cos(a), 0, std::sin(a)};
    const glm::vec3 side{-dir.z, 0, dir.x};
    float free = 5.f;
    for (float up : {-0.55f, 0.3f})
      for (float across : {-0.3f, 0.3f}) {
        const auto hit = raycast(world(), me + glm::vec3(0, up, 0) + side * across, dir, 5.f);
        if (hit && !(hit->object && hit->object->compare_tag("Player")))
          free = std::min(free, hit->distance);
      }
    const float turn_away = std::abs(wrap_pi(yaw_of(dir) - want));  // 0: straight on
    const float score = free - 1.5f * turn_away;
    if (free > 1.2f && score > best) {
      best = score;
      best_dir = dir;
      best_free = free;
    }
  }
  if (best_free <= 0) {
    // Hemmed in all round: back off the way we came.
    const glm::vec3 back =
        glm::length(wanted) > 1e-3f ? -glm::normalize(wanted) : glm::vec3(1, 0, 0);
    path = {me, me + back * 1.5f};
  } else {
    path = {me, me + best_dir * std::min(best_free - 0.6f, 3.f)};
  }
  next_corner = 1;
  replan_at = game_now() + 1.2;
}

}  // namespace ny::bot
