/*
 * Keeps a CharacterMover in step with the component's fields and its object's transform, and runs
 * game code's moves through it. The mover is built on the first sync while active, and replaced
 * when a value it cannot change in place differs. `last_position_` is the object position both
 * sides last agreed on, so any other position counts as a teleport. move() syncs first, lets the
 * mover slide, writes the position back, then hands the contacts to the object's components, whose
 * callbacks may move the controller again.
 */
#include "platform/physics/character_controller.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/core/world_internals.h"
#include "platform/level/fields/physics.h"
#include "platform/level/registry.h"
#include "platform/physics/physics_scene.h"

namespace ny {

NY_REGISTER_COMPONENT(CharacterController) {
  c.field("centre", as_member_of<CharacterController>(&Collider::centre))
      .field("radius", &CharacterController::radius)
      .field("height", &CharacterController::height)
      .field("step_offset", &CharacterController::step_offset)
      .field("slope_limit", &CharacterController::slope_limit)
      .field("skin_width", &CharacterController::skin_width)
      .field("passes_through", &CharacterController::passes_through);
}

// The capsule is the mover's own; these describe it only for change detection.
Collider::ShapeKey CharacterController::shape_key() const { return {}; }
bool CharacterController::make_shape(glm::vec3, Shape&) const { return false; }

void CharacterController::build_body(PhysicsScene& scene) {
  if (mover_) return;
  CharacterDesc d;
  d.position = transform().position();
  d.radius = radius;
  d.height = height;
  d.centre = centre;
  d.step_offset = step_offset;
  d.slope_limit = slope_limit;
  d.skin_width = skin_width;
  d.user_id = PhysicsScene::user_id_of(*this);
  d.layer = object().layer();
  d.collision_mask = passes_through.all_but();
  d.group = d.user_id;  // colliders on the character's own objects never block it
  mover_ = std::make_unique<CharacterMover>(scene.physics(), d);
  if (!active_and_enabled()) mover_->set_enabled(false);
  body_ = mover_->body();
  // Snapshot of the values the mover has no setter for; a full sync compares against it.
  built_ = wanted();
  last_position_ = d.position;
  stepped_ = false;
}

// Without `full` only a changed position is taken up; changed fields wait for a full sync.
void CharacterController::sync_body(PhysicsScene& scene, bool full) {
  if (!active_and_enabled()) return;
  if (!mover_) {
    build_body(scene);
    return;
  }
  if (full) {
    if (!(built_ == wanted())) {
      // A new size needs a new capsule; it starts where the object stands.
      drop_body(scene);
      build_body(scene);
      return;
    }
    // The mover clamps to its height: at height 2 a step_offset of 5 is held as 2, so the values
    // still differ and are set again at the next full sync.
    if (mover_->step_offset() != step_offset) mover_->set_step_offset(step_offset);
    if (mover_->slope_limit() != slope_limit) mover_->set_slope_limit(slope_limit);
    if (scene.physics().layer(body_) != object().layer())
      scene.physics().set_layer(body_, object().layer());
  }
  const glm::vec3 p = transform().position();
  if (p != last_position_) {
    mover_->set_position(p);
    last_position_ = p;
  }
}

void CharacterController::after_step(PhysicsScene&) {
  if (mover_) stepped_ = true;
}

void CharacterController::drop_body(PhysicsScene&) {
  mover_.reset();
  body_ = {};
}

void CharacterController::enable_body(PhysicsScene& scene, bool on) {
  if (!mover_) return;
  mover_->set_enabled(on);
  // sync_body skips a disabled controller, so the object may have moved meanwhile.
  if (on) teleport_body(scene);
}

void CharacterController::teleport_body(PhysicsScene&) {
  if (!mover_) return;
  last_position_ = transform().position();
  mover_->set_position(last_position_);
}

CollisionFlags CharacterController::move(glm::vec3 motion) {
  PhysicsScene* scene = PhysicsScene::find(world());
  if (!scene || !active_and_enabled()) {
    log_warning(describe() + ": move while disabled");
    return {};
  }
  sync_body(*scene, true);
  if (!mover_) return {};
  const CollisionFlags flags = mover_->move(motion);
  transform().set_position(mover_->position());
  // Read back from the transform, not the mover: a rounding difference would look like a teleport
  // to the exact comparison in sync_body.
  last_position_ = transform().position();

  // A callback may move the controller again, which replaces the mover's list: a move made from
  // a callback hands out its own from a list of its own.
  std::vector<ControllerContact> nested;
  std::vector<ControllerContact>& contacts = handing_out_ ? nested : contacts_;
  contacts.assign(mover_->contacts().begin(), mover_->contacts().end());
  // Only the outermost call clears the flag; if a nested one did, the next nested move would
  // overwrite `contacts_` while the outer loop still walks it.
  const bool outermost = !handing_out_;
  handing_out_ = true;
  const Obj self = object_handle();
  for (const ControllerContact& c : contacts) {
    Collider* other = scene->collider_of(c.user_id);
    // Such a contact still counts in the returned flags.
    if (!other) continue;
    const ControllerHit hit{other, c.point, c.normal, c.move_direction, c.move_length};
    const ComponentHandle other_handle = other->handle();
    GameObject* obj = world().resolve(self);
    if (!obj) break;
    // By index, with the size read each round, since a callback may add or remove components.
    for (std::size_t i = 0; i < obj->components().size(); ++i) {
      Component* target = obj->components()[i].get();
      // `hit` holds a plain pointer, so the other collider is looked up again before each callback
      // in case an earlier one removed it.
      if (!WorldInternals::is_runnable(world(), *target) || !world().resolve(other_handle))
        continue;
      WorldInternals::guarded(world(), target, "controller_hit",
                              [&] { target->controller_hit(hit); });
    }
  }
  if (outermost) handing_out_ = false;
  return flags;
}

CollisionFlags CharacterController::collision_flags() const {
  return mover_ ? mover_->collision_flags() : CollisionFlags{};
}

// The flags live in the mover, so after a rebuild this is false until a move lands, and that first
// move gets no step lift.
bool CharacterController::is_grounded() const { return mover_ && mover_->is_grounded(); }

glm::vec3 CharacterController::velocity() const {
  return mover_ ? mover_->velocity() : glm::vec3(0.0f);
}

}  // namespace ny
