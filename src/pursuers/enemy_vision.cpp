#include "pursuers/enemy_vision.h"

#include <glm/geometric.hpp>

#include "flow/win_collider.h"
#include "platform/core/world.h"
#include "platform/level/fields/physics.h"
#include "platform/level/registry.h"
#include "platform/physics/physics_queries.h"
#include "pursuers/stalker.h"

namespace ny {

NY_REGISTER_COMPONENT(EnemyVision) {
  c.field("IgnoreRaycast", &EnemyVision::IgnoreRaycast)
      .field("Range", &EnemyVision::Range)
      .field("AgrOnShootRadius", &EnemyVision::AgrOnShootRadius)
      .field("Rays", &EnemyVision::Rays)
      .field("Train", &EnemyVision::Train)
      .field("Spider", &EnemyVision::Spider)
      .field("TransformVFX", &EnemyVision::TransformVFX)
      .field("transformVFX", &EnemyVision::transformVFX)
      .field("Player", &EnemyVision::Player)
      .field("BackPoint", &EnemyVision::BackPoint)
      .field("Look", &EnemyVision::Look)
      .field("ThisIsSpider", &EnemyVision::ThisIsSpider)
      .field("PlayerZone", &EnemyVision::PlayerZone)
      .field("Distance", &EnemyVision::Distance);
  c.op("SpottedPlayer", &EnemyVision::SpottedPlayer)
      .op("LookDelay", &EnemyVision::LookDelay)
      .op("StartLookDelay", &EnemyVision::StartLookDelay);
}

namespace {

// Beyond a ray's range by this much more, the player cannot be what it hits (rounding of long
// rays is well inside it).
constexpr float kReachMargin = 0.5f;

}  // namespace

void EnemyVision::first_run() {
  GameObject* p = world().find_by_tag("Player");
  Player = p ? p->handle() : Obj{};
  check_player_alone();
}

// A sighting is a ray hitting something tagged "Player"; with the player the only such thing,
// a ray that cannot reach the player's colliders cannot see anyone. Asked again whenever
// objects, their components or tags may have changed, so a second "Player" (made, shown or
// tagged later) is seen as the rays would see it.
void EnemyVision::check_player_alone() {
  const World& w = world();
  if (w.structure_changes() == seen_structure_ && w.live_changes() == seen_live_) return;
  seen_structure_ = w.structure_changes();
  seen_live_ = w.live_changes();
  GameObject* p = Player.get();
  const std::vector<GameObject*> tagged = w.find_all_by_tag("Player");
  player_alone_ = p && tagged.size() == 1 && tagged.front() == p;
}

// Whether a ray from `origin` could reach the player's colliders: most frames most trains are
// far from the player, and their rays (a fifth of a headless night) would find nothing.
bool EnemyVision::player_in_reach(glm::vec3 origin, const Box* player_box) const {
  if (!player_alone_) return true;
  if (!player_box) return false;  // nothing of the player's a ray can hit
  return player_box->distance_to(origin) <= Range + kReachMargin;
}

void EnemyVision::update() {
  if (Look) {
    check_player_alone();
    GameObject* player = player_alone_ ? Player.get() : nullptr;
    Box box;
    const bool has_box = player && collider_box(world(), *player, box);
    if (player_alone_ && !player) player_alone_ = false;  // gone: rays as they always were
    for (const Obj& origin : Rays) {
      const Transform& t = origin->transform();
      if (!player_in_reach(t.position(), has_box ? &box : nullptr)) continue;
      const auto hit = raycast(world(), t.position(), t.rotation() * glm::vec3(0, 0, -1), Range,
                               IgnoreRaycast.all_but());
      if (hit && hit->object && hit->object->compare_tag("Player")) {
        SpottedPlayer();
        // One sighting a frame: the rays after it would turn the same train into more
        // monsters (or start the monster's chase again and again).
        break;
      }
    }
  }
  if (GameObject* p = Player.get(); p && p->active_in_hierarchy())
    Distance = glm::distance(p->transform().position(), transform().position());
  PlayerZone = Distance < AgrOnShootRadius;
}

void EnemyVision::SpottedPlayer() {
  if (player_out(world())) return;  // no new hunt once the player is out
  if (ThisIsSpider) {
    object().require_component<Stalker>().Start();
    return;
  }
  const glm::vec3 at = transform().position();
  const glm::quat turn = transform().rotation();
  if (GameObject* monster = world().spawn(*Spider, monster_place(at), turn))
    monster->require_component<Stalker>().Train = Train;
  world().spawn(*BackPoint, at, turn);
  if (GameObject* vfx = world().spawn(*TransformVFX, at, turn)) {
    transformVFX = vfx->handle();
    world().destroy_after(transformVFX, 5);
  }
  Look = false;
  object().set_active(false);
}

// Whether a monster standing at `p` would be inside something solid other than this train
// (which hides as the monster comes): another train's car on the same rails.
bool EnemyVision::blocked_for_monster(glm::vec3 p) {
  for (const Ref<Collider>& c : overlap_sphere(world(), p + glm::vec3(0, 1.0f, 0), 0.8f)) {
    const Collider* collider = c.get();
    if (!collider) continue;
    bool own = false;
    for (const GameObject* o = &collider->hit_object(); o && !own; o = o->parent())
      own = o == &object();
    if (!own) return true;
  }
  return false;
}

// Where the train was, unless another train's car stands there: pushed out of it, the monster
// would go through the ground and fall for the rest of the night. Then beside the rails, on
// the player's side first.
glm::vec3 EnemyVision::monster_place(glm::vec3 at) {
  if (!blocked_for_monster(at)) return at;
  glm::vec3 side = glm::cross(glm::vec3(0, 1, 0), transform().rotation() * glm::vec3(0, 0, -1));
  side.y = 0;
  if (glm::length(side) < 1e-4f) return at;
  side = glm::normalize(side);
  if (GameObject* p = Player.get(); p && glm::dot(p->transform().position() - at, side) < 0)
    side = -side;
  for (float sign : {1.f, -1.f})
    for (float away : {2.6f, 3.6f, 4.6f}) {
      const glm::vec3 q = at + side * (sign * away);
      if (!blocked_for_monster(q)) return q;
    }
  return at;
}

Routine EnemyVision::LookDelay() {
  co_await seconds(5);
  Look = true;
}

void EnemyVision::StartLookDelay() { start_routine(LookDelay()); }

}  // namespace ny
