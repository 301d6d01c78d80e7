/*
 * Gives the bot its view of the scene: cached handles to the objects it needs, and a model of
 * where the pursuers look. look_around() fills `seen`, which the lookups after it read.
 * read_eyes() measures the rays of active visions into `eyes_shapes`, train_eyes() places those
 * shapes in the world, now or some time ahead, and seen_from() and exposure() test points against
 * the result.
 */
#include <algorithm>
#include <cmath>

#include "bot/mind.h"
#include "flow/day_switcher.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_queries.h"
#include "platform/railway/locomotive.h"
#include "platform/railway/track_piece.h"
#include "player/first_person_controller.h"
#include "pursuers/enemy_vision.h"
#include "pursuers/stalker.h"
#include "puzzle/lock.h"

namespace ny::bot {

void Bot::Mind::look_around() {
  World& w = world();
  // The cache belongs to one scene. Within that scene it is rebuilt only when the player's handle
  // is dead and a tagged player exists again.
  if (seen.scene_id == w.scene_id() && (seen.player.get() || !w.find_by_tag("Player"))) return;
  seen = Seen{};
  seen.scene_id = w.scene_id();
  GameObject* p = w.find_by_tag("Player");
  seen.player = handle_of(p);
  seen.camera = handle_of(p ? p->find_child("FirstPersonCharacter") : nullptr);
  seen.lock = handle_of(w.find_by_name("Lock"));
  seen.manager = handle_of(w.find_by_tag("GameManager"));
  seen.exit = handle_of(w.find_by_name("Exit"));
}

GameObject* Bot::Mind::shown(std::string_view where) {
  auto it = seen.paths.find(where);
  // A miss is stored too, so a path that led nowhere stays null until look_around() replaces
  // `seen`.
  if (it == seen.paths.end())
    it = seen.paths.emplace(std::string(where), handle_of(world().find_path(where))).first;
  GameObject* o = it->second.get();
  return o && o->active_in_hierarchy() ? o : nullptr;
}

GameObject* Bot::Mind::player() {
  GameObject* p = seen.player.get();
  return p && p->active_in_hierarchy() ? p : nullptr;
}

const FirstPersonController* Bot::Mind::player_controller() {
  GameObject* p = player();
  return p ? p->get_component<FirstPersonController>() : nullptr;
}

Lock* Bot::Mind::lock() {
  GameObject* o = seen.lock.get();
  return o ? o->get_component<Lock>() : nullptr;
}

int Bot::Mind::night_number() {
  GameObject* m = seen.manager.get();
  const auto* d = m ? m->get_component<DaySwitcher>() : nullptr;
  return d ? d->Day : 0;
}

GameObject* Bot::Mind::monster() {
  GameObject* found = nullptr;
  world().for_each_component<Stalker>([&](Stalker& s) {
    if (!found && s.object().active_in_hierarchy() && !s.object().pending_destroy())
      found = &s.object();
  });
  return found;
}

glm::vec3 Bot::Mind::eye() {
  GameObject* cam = seen.camera.get();
  return cam ? cam->transform().position() : glm::vec3(0);
}

void Bot::Mind::read_eyes() {
  eyes_shapes.clear();
  world().for_each_component<EnemyVision>([&](EnemyVision& v) {
    if (!v.Look || !v.enabled() || !v.object().active_in_hierarchy()) return;
    const Transform& t = v.object().transform();
    const glm::quat to_local = glm::inverse(t.rotation());
    glm::vec3 offset{0.f};
    float widest = 0.f;
    int n = 0;
    for (const Obj& ray : v.Rays) {
      const GameObject* r = ray.get();
      if (!r) continue;
      offset += to_local * (r->transform().position() - t.position());
      // Forward is -Z in local space: a ray turned 30 degrees aside has -f.z = 0.866, and acos
      // gives back 30. The tiny -Z term keeps a vertical ray from normalizing a zero vector; it
      // counts as straight ahead.
      const glm::vec3 f =
          glm::normalize(flat(to_local * r->transform().forward()) + glm::vec3(0, 0, -1e-6f));
      widest = std::max(widest, glm::degrees(std::acos(std::clamp(-f.z, -1.f, 1.f))));
      ++n;
    }
    if (n == 0) return;
    offset /= static_cast<float>(n);
    eyes_shapes.push_back(
        {&v, v.object().get_component<Locomotive>(), offset, widest + kFanMargin});
  });
}

// Appends to `out` without clearing it. The stored visions are dereferenced unchecked, so
// read_eyes() must have run since any of them was destroyed.
void Bot::Mind::train_eyes(float ahead, std::vector<TrainEyes>& out) {
  for (const EyesShape& e : eyes_shapes) {
    const EnemyVision& v = *e.vision;
    const Transform& t = v.object().transform();
    if (v.ThisIsSpider) {
      // It turns as it walks: where it looks now, and a wide margin round that.
      const glm::vec3 f = flat(t.forward());
      if (glm::length(f) < 1e-4f) continue;
      out.push_back({t.position() + t.rotation() * e.offset, glm::normalize(f), v.Range,
                     std::max(e.fan, kTurningFan)});
      continue;
    }
    Locomotive* loco = e.loco;
    glm::vec3 at = t.position(), dir = flat(t.forward());
    if (loco && ahead > 0) {
      TrackPiece* piece = loco->piece();
      // A slow or halted train is taken to move at 4 units a second. At 10 on a piece 15 long,
      // with speed 6 and `ahead` 2, s is 22, which the loop turns into 7 on the next piece.
      float s = loco->position_on_piece() + std::max(loco->speed(), 4.f) * ahead;
      for (int guard = 0; piece && guard < 8 && s > piece->length(); ++guard) {
        s -= piece->length();
        piece = piece->next_piece();
      }
      // If the track ends first, the train's present position and heading stand.
      if (piece) piece->place_at(s, at, dir);
      dir = flat(dir);
    }
    if (glm::length(dir) < 1e-4f) continue;
    dir = glm::normalize(dir);
    out.push_back({at + look_rotation(dir) * e.offset, dir, v.Range, e.fan});
  }
}

bool Bot::Mind::seen_from(const TrainEyes& e, glm::vec3 p) {
  glm::vec3 target = glm::vec3(p.x, e.at.y, p.z);
  glm::vec3 d = target - e.at;
  const float dist = glm::length(d);
  // Three units past the range still count: with range 20, a point at 22 goes on to the angle
  // test. A point at the eye itself has no direction, and leaving here avoids dividing by zero.
  if (dist > e.range + 3.f || dist < 1e-3f) return false;
  d /= dist;
  if (glm::degrees(std::acos(std::clamp(glm::dot(d, e.heading), -1.f, 1.f))) > e.fan) return false;
  const auto hit = raycast(world(), e.at, d, dist, kDefaultQueryMask);
  // A clear ray means seen. So does one stopped by the player, whose own body must not pass for
  // cover.
  if (!hit) return true;
  return hit->object && hit->object->compare_tag("Player");
}

// Counts pairs of eye and moment: one eye that sees p in three of the lists adds 3.
int Bot::Mind::exposure(glm::vec3 p, const std::vector<std::vector<TrainEyes>>& when) {
  int n = 0;
  for (const auto& eyes : when)
    for (const auto& e : eyes)
      if (seen_from(e, p)) ++n;
  return n;
}

}  // namespace ny::bot
