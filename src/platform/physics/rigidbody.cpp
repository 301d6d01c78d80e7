/*
 * Passes impulses, velocities and the kinematic switch on to the physics body of a collider on the
 * same object. Calls that touch the body first go through synced_collider(), which finds the
 * collider, syncs its body and returns null if there is none to use. In that case reads give zero,
 * impulses return false and the velocity setters do nothing.
 */
#include "platform/physics/rigidbody.h"

#include "platform/level/registry.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_scene.h"

namespace ny {

NY_REGISTER_COMPONENT(Rigidbody) {
  c.field("mass", &Rigidbody::mass).field("is_kinematic", &Rigidbody::is_kinematic);
}

Collider* Rigidbody::collider() const {
  const std::uint64_t now = world().structure_changes();
  // The result, even a null one, is kept until structure_changes() gives another value, which
  // saves walking the components on each call.
  if (collider_found_at_ == now) return collider_;
  collider_found_at_ = now;
  collider_ = nullptr;
  for (const auto& c : object().components()) {
    auto* col = dynamic_cast<Collider*>(c.get());
    // A destroyed component's handle no longer finds it.
    if (col && col->is_shape_collider() && world().resolve(col->handle()) == col) {
      collider_ = col;
      break;
    }
  }
  return collider_;
}

Collider* Rigidbody::synced_collider() const {
  Collider* c = collider();
  PhysicsScene* scene = PhysicsScene::find(world());
  if (!c || !scene || !c->active_and_enabled()) return nullptr;
  c->sync_body(*scene, true);
  // The handle is checked after the sync, so a non-null result means a valid body and an existing
  // scene; callers therefore use find() without a null check.
  return c->body().valid() ? c : nullptr;
}

void Rigidbody::set_kinematic(bool on) {
  is_kinematic = on;
  // Called only for its sync; without a usable collider the flag is still stored.
  synced_collider();
}

bool Rigidbody::add_impulse_at(glm::vec3 impulse, glm::vec3 world_point) {
  Collider* c = synced_collider();
  if (!c) return false;
  return PhysicsScene::find(world())->physics().apply_impulse(c->body(), impulse, world_point);
}

bool Rigidbody::add_impulse(glm::vec3 impulse) {
  Collider* c = synced_collider();
  if (!c) return false;
  PhysicsWorld& w = PhysicsScene::find(world())->physics();
  return w.apply_impulse(c->body(), impulse, w.position(c->body()));
}

glm::vec3 Rigidbody::velocity() const {
  Collider* c = synced_collider();
  return c ? PhysicsScene::find(world())->physics().velocity(c->body()) : glm::vec3(0.0f);
}

void Rigidbody::set_velocity(glm::vec3 v) {
  if (Collider* c = synced_collider())
    PhysicsScene::find(world())->physics().set_velocity(c->body(), v);
}

glm::vec3 Rigidbody::angular_velocity() const {
  Collider* c = synced_collider();
  return c ? PhysicsScene::find(world())->physics().angular_velocity(c->body()) : glm::vec3(0.0f);
}

void Rigidbody::set_angular_velocity(glm::vec3 w) {
  if (Collider* c = synced_collider())
    PhysicsScene::find(world())->physics().set_angular_velocity(c->body(), w);
}

}  // namespace ny
