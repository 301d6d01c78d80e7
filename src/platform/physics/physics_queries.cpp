/*
 * Answers ray, sphere and overlap queries against a world's physics, and offers helpers for
 * bounds, gravity and warping. Queries first go through scene_for_query, which syncs body
 * placements, so that an object moved by game code earlier in the frame is found where it is now.
 * The ids the physics world returns are then mapped back to colliders and handed out as Ref
 * handles. A world without a physics scene gives an empty result.
 */
#include "platform/physics/physics_queries.h"

#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/physics_scene.h"

namespace ny {

namespace {

// The world's physics brought up to where the objects are, or null without one.
PhysicsScene* scene_for_query(const World& w) {
  // Passing false syncs placement only; changes to shape or layer wait for the full sync.
  PhysicsScene* s = PhysicsScene::find(w);
  if (s) s->sync(false);
  return s;
}

std::optional<RaycastHit> make_hit(const PhysicsScene& scene, const std::optional<RayHit>& h) {
  if (!h) return std::nullopt;
  // An id that no longer leads to a collider counts as no hit.
  Collider* c = scene.collider_of(h->user_id);
  if (!c) return std::nullopt;
  RaycastHit hit;
  hit.point = h->point;
  hit.normal = h->normal;
  hit.distance = h->distance;
  hit.collider = Ref<Collider>(c);
  Rigidbody* rb = c->attached_rigidbody();
  hit.rigidbody = Ref<Rigidbody>(rb);
  hit.object = rb ? rb->object_handle() : c->object_handle();
  return hit;
}

// A null collider gives an empty id, so the casts ignore nothing.
BodyId body_of(const Collider* c) { return c ? c->body() : BodyId{}; }

}  // namespace

std::optional<RaycastHit> raycast(World& world, glm::vec3 origin, glm::vec3 direction, float range,
                                  std::uint32_t layer_mask, bool include_triggers,
                                  const Collider* ignore) {
  PhysicsScene* s = scene_for_query(world);
  if (!s) return std::nullopt;
  return make_hit(*s, s->physics().ray_cast(origin, direction, range, layer_mask, include_triggers,
                                            body_of(ignore)));
}

std::optional<RaycastHit> sphere_cast(World& world, glm::vec3 origin, float radius,
                                      glm::vec3 direction, float range, std::uint32_t layer_mask,
                                      bool include_triggers, const Collider* ignore) {
  PhysicsScene* s = scene_for_query(world);
  if (!s) return std::nullopt;
  return make_hit(*s, s->physics().sphere_cast(origin, radius, direction, range, layer_mask,
                                               include_triggers, body_of(ignore)));
}

std::vector<Ref<Collider>> overlap_sphere(World& world, glm::vec3 centre, float radius,
                                          std::uint32_t layer_mask, bool include_triggers) {
  std::vector<Ref<Collider>> out;
  PhysicsScene* s = scene_for_query(world);
  if (!s) return out;
  for (const BodyRef& b : s->physics().overlap_sphere(centre, radius, layer_mask, include_triggers))
    if (Collider* c = s->collider_of(b.user_id)) out.emplace_back(c);
  return out;
}

// Per axis, how far the point lies beyond the nearer side, or 0 between them. For a box from 0 to
// 2 on each axis, (3, 1, 1) gives 1; a point inside gives 0.
float Box::distance_to(glm::vec3 p) const {
  return glm::length(glm::max(glm::max(low - p, p - high), glm::vec3(0.0f)));
}

// Covers the root and its descendants. The first bounds found replace whatever box held, and on
// false box is left as it was.
bool collider_box(World& world, const GameObject& root, Box& box) {
  PhysicsScene* s = scene_for_query(world);
  if (!s) return false;
  bool any = false;
  // The lambda receives itself as a parameter because it cannot name itself to recurse.
  const auto add = [&](const GameObject& o, const auto& self) -> void {
    for (const auto& comp : o.components()) {
      const auto* c = dynamic_cast<const Collider*>(comp.get());
      glm::vec3 lo, hi;
      if (!c || !s->physics().bounds(c->body(), lo, hi)) continue;
      box.low = any ? glm::min(box.low, lo) : lo;
      box.high = any ? glm::max(box.high, hi) : hi;
      any = true;
    }
    for (const GameObject* child : o.children()) self(*child, self);
  };
  add(root, add);
  return any;
}

glm::vec3 physics_gravity(const World& world) {
  PhysicsScene* s = PhysicsScene::find(world);
  // Reading works without a scene and then gives this default, whereas setting goes through
  // PhysicsScene::of.
  return s ? s->physics().gravity() : glm::vec3(0.0f, -9.81f, 0.0f);
}

void set_physics_gravity(World& world, glm::vec3 gravity) {
  PhysicsScene::of(world).physics().set_gravity(gravity);
}

bool warp_object(GameObject& object, glm::vec3 position) {
  if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
    log_warning("warp: the position for '" + object.name() + "' is not a finite number");
    return false;
  }
  // The transform has to move first, since teleporting places bodies where their objects are.
  // Clearing the velocities afterwards stops the Rigidbody from carrying its old motion to the new
  // place. Without a scene the object still moves and the result is true.
  object.transform().set_position(position);
  if (PhysicsScene* s = PhysicsScene::find(object.world())) {
    s->teleport(object);
    if (Rigidbody* rb = object.get_component<Rigidbody>()) {
      rb->set_velocity(glm::vec3(0.0f));
      rb->set_angular_velocity(glm::vec3(0.0f));
    }
  }
  return true;
}

}  // namespace ny
