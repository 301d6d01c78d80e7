/*
 * Keeps a table of body slots beside a Bullet dynamics world and gives callers
 * index-and-generation handles to them. A new body is checked, built and adopted into a slot, and
 * is in Bullet's world only while it is enabled; Bullet's callbacks find the slot again through
 * the object's user index. Which pairs may meet is decided when the broadphase makes a pair, so a
 * change of kind takes the body out and puts it back. A step advances a counter, runs Bullet once
 * and turns the contact manifolds into a sorted list of trigger overlaps. Between steps that list
 * changes only when a body is removed or disabled.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/physics_world_impl.h"

namespace ny {

namespace {

// Gives index and generation, so a log line tells a stale handle from a live one in the same slot:
// "body 4/1" against "body 4/2".
std::string describe(BodyId id) {
  return "body " + std::to_string(id.index) + "/" + std::to_string(id.generation);
}

btTransform make_transform(glm::vec3 position, glm::quat rotation) {
  return btTransform(to_bt(rotation), to_bt(position));
}

// A unit rotation; a zero or broken quaternion becomes the identity.
glm::quat clean_rotation(glm::quat q) {
  // Checked before the length, since a NaN length would fail the comparison below and pass through
  // the division.
  if (!is_finite(q)) return glm::identity<glm::quat>();
  const float len = glm::length(q);
  if (len < 1e-6f) return glm::identity<glm::quat>();
  return q / len;
}

// Bullet marks a body built with zero mass as static, so that flag has to go before the kinematic
// one means anything. Sleep is turned off because Bullet derives no velocity for a sleeping
// kinematic body, and a mover that slept would stop pushing what it touches.
void make_kinematic_flags(btRigidBody& body) {
  body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
  body.setActivationState(DISABLE_DEACTIVATION);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pair filter

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                         btBroadphaseProxy* proxy1) const {
  // Both objects must carry a slot index by now, which is why adopt sets it before the body joins
  // the world.
  const auto* o0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  const BodySlot& a = slots_[static_cast<std::size_t>(o0->getUserIndex())];
  const BodySlot& b = slots_[static_cast<std::size_t>(o1->getUserIndex())];
  // Two bodies that stand still are never paired, not even when one is a trigger. This keeps level
  // geometry from filling the pair cache with itself.
  if (!a.moves() && !b.moves()) return false;
  // Group 0 means no group: two bodies of group 0 go on to the tests below, two of group 7 stop
  // here.
  if (a.group != 0 && a.group == b.group) return false;
  if (a.trigger && b.trigger) return a.detect_triggers && b.detect_triggers;
  if (a.trigger || b.trigger) return true;
  // Solid against solid matters only where the solver has something to push.
  return a.kind == BodyKind::Dynamic || b.kind == BodyKind::Dynamic;
}

// ---------------------------------------------------------------------------------------------
// Near callback

namespace {

// The world being stepped (main thread only): Bullet's near callback is a plain function.
PhysicsWorld::Impl* g_stepping = nullptr;

// A trigger box and another box that both stood still since the last step overlap exactly as
// they did then (the box test keeps nothing from one step to the next), so their manifold stands
// as it is; every other pair is measured as Bullet does.
void near_callback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                   const btDispatcherInfo& info) {
  // A pair has no algorithm until Bullet has measured it once, so a new pair always takes the full
  // path and gets its manifold.
  if (g_stepping && pair.m_algorithm) {
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const int i0 = PhysicsWorld::Impl::index_of(o0), i1 = PhysicsWorld::Impl::index_of(o1);
    const auto& slots = g_stepping->slots;
    const bool trigger =
        slots[static_cast<std::size_t>(i0)].trigger || slots[static_cast<std::size_t>(i1)].trigger;
    const bool boxes = o0->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
                       o1->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
    // When the first body moved, the second is not asked about. Its record then falls a step
    // behind, and the next question about it answers "moved", which costs one more measurement but
    // never keeps an outdated manifold.
    if (trigger && boxes && !g_stepping->moved_this_step(i0) && !g_stepping->moved_this_step(i1))
      return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

// Compares the body's transform with the one recorded in the step before. The answer is worked out
// once a step and kept, as one body can be in many pairs.
bool PhysicsWorld::Impl::moved_this_step(int index) {
  BodySlot& s = slots[static_cast<std::size_t>(index)];
  if (s.seen_step != steps) {
    const btTransform& now = s.object->getWorldTransform();
    // Only a record from the step just before counts. In step 7, a body last seen in step 6 with
    // the same transform has not moved; one last seen in step 5 counts as moved even if its
    // transform is equal, because nobody looked in step 6.
    s.moved = s.seen_step + 1 != steps || !(now == s.seen_transform);
    s.seen_transform = now;
    s.seen_step = steps;
  }
  return s.moved;
}

// ---------------------------------------------------------------------------------------------
// Impl

PhysicsWorld::Impl::Impl(const WorldSettings& settings) : dispatcher(&config) {
  // The Bullet world only borrows these parts; Impl owns them and must keep them alive longer than
  // the world.
  world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
  world->setGravity(to_bt(settings.gravity));
  // Static level geometry never moves by itself; bodies moved from outside update their own box.
  world->setForceUpdateAllAabbs(false);
  // Installed before any body can join, as Bullet asks the filter only while it is making a pair.
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pair_filter);
  dispatcher.setNearCallback(near_callback);
  // A zero, negative, infinite or NaN setting falls back to 0.02 s, so step_length() is positive
  // even before the first step.
  step_length = (std::isfinite(settings.step_length) && settings.step_length > 0.0f)
                    ? settings.step_length
                    : 0.02f;
}

PhysicsWorld::Impl::~Impl() {
  // Bodies go before the world, which would otherwise walk their freed proxies.
  for (BodySlot& s : slots) {
    // Bullet's dynamics world recognises a rigid body passed here and removes it as one, so one
    // call serves both kinds of object.
    if (s.alive && s.in_world) world->removeCollisionObject(s.object.get());
    s.in_world = false;
  }
  // Dropped by hand while the dispatcher, broadphase and solver it points to still exist.
  world.reset();
}

// Null for the empty handle, an index past the table, a free slot or an older generation. Handle
// 4/1 stops matching once slot 4 is reused as 4/2.
BodySlot* PhysicsWorld::Impl::find(BodyId id) {
  if (!id.valid() || id.index >= slots.size()) return nullptr;
  BodySlot& s = slots[id.index];
  return (s.alive && s.generation == id.generation) ? &s : nullptr;
}

const BodySlot* PhysicsWorld::Impl::find(BodyId id) const {
  // The lookup changes nothing, so the const version borrows it and hands the result back as
  // const.
  return const_cast<Impl*>(this)->find(id);
}

// For calls where an unknown handle is worth a log line. Plain find serves the quiet getters,
// which answer with a default instead.
BodySlot* PhysicsWorld::Impl::find_or_warn(BodyId id, const char* what) {
  BodySlot* s = find(id);
  if (!s) log_warning(std::string("physics: ") + what + " on unknown " + describe(id));
  return s;
}

const BodySlot* PhysicsWorld::Impl::find_or_warn(BodyId id, const char* what) const {
  return const_cast<Impl*>(this)->find_or_warn(id, what);
}

BodyId PhysicsWorld::Impl::id_of(int index) const {
  return BodyId{static_cast<std::uint32_t>(index),
                slots[static_cast<std::size_t>(index)].generation};
}

// The one test a body must pass to be seen by a query. It reads the slot at the time of asking, so
// a new layer counts at once without the body rejoining the world.
bool PhysicsWorld::Impl::passes(const btCollisionObject* object, const QueryFilter& filter) const {
  const int index = index_of(object);
  // Bullet objects start with user index -1, so one that was never adopted is passed over instead
  // of indexing the table.
  if (index < 0 || index == filter.ignore_index) return false;
  const BodySlot& s = slots[static_cast<std::size_t>(index)];
  if (!s.alive || !s.in_world) return false;
  if (s.trigger && !filter.hit_triggers) return false;
  if (filter.ignore_group != 0 && s.group == filter.ignore_group) return false;
  // With the default mask bit 2 is clear: a body on layer 2 gives 0 and is skipped, one on layer 0
  // gives 1 and is seen.
  return (filter.layer_mask & layer_bit(s.layer)) != 0;
}

// Takes ownership of a filled slot, gives it a place and a fresh generation, and joins the body to
// the world if it is enabled. The most recently freed place is used first; the table grows only
// when none is free.
BodyId PhysicsWorld::Impl::adopt(BodySlot&& slot) {
  std::uint32_t index;
  if (!free_slots.empty()) {
    index = free_slots.back();
    free_slots.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots.size());
    slots.emplace_back();
  }
  BodySlot& s = slots[index];
  // Worked out before the move below overwrites the old value. A new place goes from 0 to 1;
  // 0xFFFFFFFF wraps past 0 to 1, because generation 0 is the empty handle.
  const std::uint32_t generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
  s = std::move(slot);
  s.generation = generation;
  s.alive = true;
  s.in_world = false;
  // Must come before join_world: joining makes pairs at once, and the filter looks both bodies up
  // by this index.
  s.object->setUserIndex(static_cast<int>(index));
  ++live_bodies;
  if (s.enabled) join_world(static_cast<int>(index));
  return BodyId{index, generation};
}

// Does nothing for a body already in, since adding an object to Bullet twice would give it a
// second proxy.
void PhysicsWorld::Impl::join_world(int index) {
  BodySlot& s = slots[static_cast<std::size_t>(index)];
  if (s.in_world) return;
  if (s.rigid) {
    // Every body gets the same group and a full mask, so Bullet's own static and dynamic groups
    // play no part and PairFilter alone decides.
    world->addRigidBody(s.rigid, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  } else {
    world->addCollisionObject(s.object.get(), btBroadphaseProxy::DefaultFilter,
                              btBroadphaseProxy::AllFilter);
  }
  s.in_world = true;
}

// Bullet drops the body's pairs and manifolds along with its proxy. The overlap list is separate:
// callers that end overlaps also call forget_overlaps_of.
void PhysicsWorld::Impl::leave_world(int index) {
  BodySlot& s = slots[static_cast<std::size_t>(index)];
  if (!s.in_world) return;
  if (s.rigid) {
    world->removeRigidBody(s.rigid);
  } else {
    world->removeCollisionObject(s.object.get());
  }
  s.in_world = false;
}

// Without this, trigger_overlaps() would go on naming a removed or disabled body until the next
// step.
void PhysicsWorld::Impl::forget_overlaps_of(int index) {
  const auto idx = static_cast<std::uint32_t>(index);
  overlaps.erase(std::remove_if(overlaps.begin(), overlaps.end(),
                                [idx](const TriggerOverlap& p) {
                                  return p.trigger.index == idx || p.other.index == idx;
                                }),
                 overlaps.end());
}

// Rebuilds the overlap list from the manifolds Bullet holds after a step, keeping those with a
// trigger and at least one real touch.
void PhysicsWorld::Impl::gather_trigger_overlaps() {
  overlaps.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
    const int ia = index_of(manifold->getBody0());
    const int ib = index_of(manifold->getBody1());
    const BodySlot& a = slots[static_cast<std::size_t>(ia)];
    const BodySlot& b = slots[static_cast<std::size_t>(ib)];
    if (!a.trigger && !b.trigger) continue;
    bool touching = false;
    for (int p = 0; p < manifold->getNumContacts() && !touching; ++p) {
      // Bullet also keeps contact points that are slightly apart. A distance of -0.01 is an
      // overlap, 0 is a touch and counts, 0.01 is a gap and does not.
      touching = manifold->getContactPoint(p).getDistance() <= 0.0f;
    }
    if (!touching) continue;
    // Two overlapping triggers give two records, one from each side; a trigger and a solid give
    // one.
    if (a.trigger) overlaps.push_back({id_of(ia), id_of(ib), a.user_id, b.user_id});
    if (b.trigger) overlaps.push_back({id_of(ib), id_of(ia), b.user_id, a.user_id});
  }
  auto less = [](const TriggerOverlap& x, const TriggerOverlap& y) {
    return x.trigger != y.trigger ? x.trigger < y.trigger : x.other < y.other;
  };
  auto same = [](const TriggerOverlap& x, const TriggerOverlap& y) {
    return x.trigger == y.trigger && x.other == y.other;
  };
  // Manifold order depends on Bullet's internals; sorting by trigger, then other, gives a stable
  // order and puts repeats of a pair side by side for unique.
  std::sort(overlaps.begin(), overlaps.end(), less);
  overlaps.erase(std::unique(overlaps.begin(), overlaps.end(), same), overlaps.end());
}

// Frees a slot for reuse. The body has to leave the world before the slot is cleared, because
// clearing destroys the object Bullet still points to.
void PhysicsWorld::Impl::release(int index) {
  leave_world(index);
  forget_overlaps_of(index);
  BodySlot& s = slots[static_cast<std::size_t>(index)];
  // Kept through the clearing so that the next adopt counts on from it and old handles stay
  // unmatched.
  const std::uint32_t generation = s.generation;
  s = BodySlot{};
  s.generation = generation;
  free_slots.push_back(static_cast<std::uint32_t>(index));
  --live_bodies;
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(const WorldSettings& settings)
    : impl_(std::make_unique<Impl>(settings)) {}

PhysicsWorld::~PhysicsWorld() {
  // The movers are held by plain pointer and can outlive the world; a null world_ tells them it is
  // gone.
  for (CharacterMover* c : impl_->characters) c->world_ = nullptr;
  impl_->characters.clear();
}

void PhysicsWorld::set_gravity(glm::vec3 gravity) {
  // A refused value leaves the old gravity in force. NaN let through would spread into every
  // falling body's position.
  if (!is_finite(gravity)) {
    log_warning("physics: gravity must be finite");
    return;
  }
  impl_->world->setGravity(to_bt(gravity));
}

glm::vec3 PhysicsWorld::gravity() const { return to_glm(impl_->world->getGravity()); }

// Checks the description, builds the shape and body, and hands them to adopt. Every refusal comes
// before adopt, so a failed call returns the empty handle and leaves the world as it was.
BodyId PhysicsWorld::add_body(const BodyDesc& desc) {
  if (desc.layer < 0 || desc.layer >= kLayerCount) {
    log_error("physics: layer " + std::to_string(desc.layer) + " is outside 0..31");
    return {};
  }
  if (!is_finite(desc.position)) {
    log_error("physics: body position is not a finite number");
    return {};
  }
  const bool mesh = desc.shape.type == ShapeType::Mesh;
  if (mesh && desc.trigger) {
    log_error("physics: a mesh cannot be a trigger (use a box, sphere or capsule)");
    return {};
  }
  if (mesh && desc.motion == Motion::Dynamic) {
    log_error("physics: a mesh cannot be a dynamic body (make it kinematic or static)");
    return {};
  }
  // Only a dynamic body is refused for a bad mass; for the others it is stored as 0 below, which
  // later stops set_kinematic from making them dynamic.
  const bool mass_ok = std::isfinite(desc.mass) && desc.mass > 0.0f;
  if (desc.motion == Motion::Dynamic && !mass_ok) {
    log_error("physics: a dynamic body needs a positive mass");
    return {};
  }
  ValidShape vs = build_shape(desc.shape);
  if (!vs.shape) return {};

  BodySlot slot;
  slot.kind = desc.motion == Motion::Static      ? BodyKind::Static
              : desc.motion == Motion::Kinematic ? BodyKind::Kinematic
                                                 : BodyKind::Dynamic;
  slot.trigger = desc.trigger;
  slot.detect_triggers = desc.detect_triggers;
  slot.group = desc.group;
  slot.enabled = desc.enabled;
  slot.mesh = mesh;
  slot.layer = desc.layer;
  slot.user_id = desc.user_id;
  // A kinematic box of mass 2 keeps the 2 here though Bullet is given 0, so it can be freed later
  // with its proper weight.
  slot.mass = (!mesh && mass_ok) ? desc.mass : 0.0f;
  // Done while vs still holds the shape, which moves into the slot a few lines down.
  if (slot.mass > 0.0f) vs.shape->calculateLocalInertia(slot.mass, slot.local_inertia);
  slot.mesh_vertices = std::move(vs.vertices);
  slot.mesh_indices = std::move(vs.indices);
  slot.mesh_data = std::move(vs.mesh_data);
  slot.shape = std::move(vs.shape);

  const bool dynamic = slot.kind == BodyKind::Dynamic;
  // Zero mass tells Bullet the body is not simulated. There is no motion state, so poses are read
  // from and written to the body directly.
  btRigidBody::btRigidBodyConstructionInfo info(dynamic ? slot.mass : 0.0f, nullptr,
                                                slot.shape.get(),
                                                dynamic ? slot.local_inertia : btVector3(0, 0, 0));
  info.m_startWorldTransform = make_transform(desc.position, clean_rotation(desc.rotation));
  // Odd values are brought into range rather than refused: friction -1 becomes 0, restitution 1.5
  // becomes 1, and NaN takes the fallback.
  info.m_friction = std::isfinite(desc.friction) ? std::max(0.0f, desc.friction) : 0.5f;
  info.m_restitution =
      std::isfinite(desc.restitution) ? std::clamp(desc.restitution, 0.0f, 1.0f) : 0.0f;
  info.m_linearDamping =
      std::isfinite(desc.linear_damping) ? std::clamp(desc.linear_damping, 0.0f, 1.0f) : 0.0f;
  info.m_angularDamping =
      std::isfinite(desc.angular_damping) ? std::clamp(desc.angular_damping, 0.0f, 1.0f) : 0.0f;
  auto body = std::make_unique<btRigidBody>(info);
  // A second, non-owning view of the object as a rigid body; ownership passes to slot.object
  // below.
  slot.rigid = body.get();
  if (slot.kind == BodyKind::Kinematic) make_kinematic_flags(*body);
  if (slot.trigger) {
    // Contacts are still found, which the overlap list depends on, but the solver does not push
    // anything apart for them.
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // A trigger stays awake so that a body coming to rest inside it is still seen.
    body->setActivationState(DISABLE_DEACTIVATION);
  }
  slot.object = std::move(body);
  return impl_->adopt(std::move(slot));
}

void PhysicsWorld::remove_body(BodyId body) {
  BodySlot* s = impl_->find_or_warn(body, "remove_body");
  if (!s) return;
  // The capsule belongs to its controller, which would be left holding a dead handle.
  if (s->kind == BodyKind::Character) {
    log_warning("physics: remove_body on a character's capsule; destroy the controller instead");
    return;
  }
  impl_->release(static_cast<int>(body.index));
}

bool PhysicsWorld::contains(BodyId body) const { return impl_->find(body) != nullptr; }

std::size_t PhysicsWorld::body_count() const { return impl_->live_bodies; }

void PhysicsWorld::set_enabled(BodyId body, bool enabled) {
  BodySlot* s = impl_->find_or_warn(body, "set_enabled");
  // Asking for the present state is a no-op, so repeated calls neither wake the body nor drop its
  // overlaps.
  if (!s || s->enabled == enabled) return;
  s->enabled = enabled;
  const int index = static_cast<int>(body.index);
  if (enabled) {
    impl_->join_world(index);
    // A body that fell asleep before it was disabled would otherwise hang where it was, even if
    // its support has gone.
    if (s->rigid && s->kind == BodyKind::Dynamic) s->rigid->activate(true);
  } else {
    impl_->leave_world(index);
    impl_->forget_overlaps_of(index);
  }
}

bool PhysicsWorld::enabled(BodyId body) const {
  const BodySlot* s = impl_->find(body);
  return s && s->enabled;
}

void PhysicsWorld::set_layer(BodyId body, int layer) {
  BodySlot* s = impl_->find_or_warn(body, "set_layer");
  if (!s) return;
  if (layer < 0 || layer >= kLayerCount) {
    log_warning("physics: layer " + std::to_string(layer) + " is outside 0..31");
    return;
  }
  s->layer = layer;
}

int PhysicsWorld::layer(BodyId body) const {
  const BodySlot* s = impl_->find(body);
  // An unknown body also reads as 0, which is a real layer; contains() tells the two apart.
  return s ? s->layer : 0;
}

std::uint64_t PhysicsWorld::user_id(BodyId body) const {
  const BodySlot* s = impl_->find(body);
  return s ? s->user_id : 0;
}

bool PhysicsWorld::is_trigger(BodyId body) const {
  const BodySlot* s = impl_->find(body);
  return s && s->trigger;
}

Motion PhysicsWorld::motion(BodyId body) const {
  const BodySlot* s = impl_->find(body);
  if (!s) return Motion::Static;
  switch (s->kind) {
    case BodyKind::Static:
      return Motion::Static;
    case BodyKind::Dynamic:
      return Motion::Dynamic;
    case BodyKind::Kinematic:
    // A character is moved by code, not by the solver, so callers see it as kinematic;
    // is_character tells them apart.
    case BodyKind::Character:
      return Motion::Kinematic;
  }
  return Motion::Static;
}

bool PhysicsWorld::is_character(BodyId body) const {
  const BodySlot* s = impl_->find(body);
  return s && s->kind == BodyKind::Character;
}

// Places a body as a jump, with no velocity derived from the distance. A dynamic body keeps the
// velocity it had and is woken.
void PhysicsWorld::set_pose(BodyId body, glm::vec3 position, glm::quat rotation) {
  BodySlot* s = impl_->find_or_warn(body, "set_pose");
  if (!s) return;
  if (!is_finite(position)) {
    log_warning("physics: set_pose with a position that is not a finite number");
    return;
  }
  // A character's capsule stays upright whatever rotation is passed.
  const glm::quat r =
      s->kind == BodyKind::Character ? glm::identity<glm::quat>() : clean_rotation(rotation);
  const btTransform t = make_transform(position, r);
  if (s->rigid) {
    if (s->kind == BodyKind::Dynamic) {
      s->rigid->setCenterOfMassTransform(t);
      s->rigid->activate(true);
    } else {
      // Bullet derives a kinematic body's velocity from the gap between these two transforms.
      // Setting both makes the gap zero; with the first alone, a 10 m jump in a 0.02 s step would
      // count as 500 m/s and fling whatever it touched.
      s->rigid->setWorldTransform(t);
      s->rigid->setInterpolationWorldTransform(t);
    }
  } else {
    s->object->setWorldTransform(t);
  }
  // The world does not refresh every box by itself, so without this a query before the next step
  // could look for the body at its old place.
  if (s->in_world) impl_->world->updateSingleAabb(s->object.get());
}

// Moves a kinematic body as a motion, so it pushes what it meets: 0.1 m in a 0.02 s step acts as 5
// m/s. Any other kind is placed by set_pose.
void PhysicsWorld::move_kinematic(BodyId body, glm::vec3 position, glm::quat rotation) {
  BodySlot* s = impl_->find_or_warn(body, "move_kinematic");
  if (!s) return;
  if (s->kind != BodyKind::Kinematic) {
    set_pose(body, position, rotation);
    return;
  }
  if (!is_finite(position)) {
    log_warning("physics: move_kinematic with a position that is not a finite number");
    return;
  }
  // Only the target changes: the step derives the velocity from where the body was.
  s->rigid->setWorldTransform(make_transform(position, clean_rotation(rotation)));
  if (s->in_world) impl_->world->updateSingleAabb(s->object.get());
}

glm::vec3 PhysicsWorld::position(BodyId body) const {
  const BodySlot* s = impl_->find_or_warn(body, "position");
  return s ? to_glm(s->object->getWorldTransform().getOrigin()) : glm::vec3(0.0f);
}

glm::quat PhysicsWorld::rotation(BodyId body) const {
  const BodySlot* s = impl_->find_or_warn(body, "rotation");
  return s ? to_glm(s->object->getWorldTransform().getRotation()) : glm::identity<glm::quat>();
}

void PhysicsWorld::set_kinematic(BodyId body, bool kinematic) {
  BodySlot* s = impl_->find_or_warn(body, "set_kinematic");
  if (!s) return;
  const bool is_kinematic = s->kind == BodyKind::Kinematic;
  // Nothing to do for a dynamic body asked to be dynamic, a kinematic one asked to be kinematic,
  // or a static one asked not to be kinematic. A static body asked to become kinematic goes on to
  // the warning; make_kinematic does that.
  if (s->kind == BodyKind::Dynamic ? !kinematic : is_kinematic == kinematic) return;
  if (!s->rigid || s->kind == BodyKind::Static || (!kinematic && (s->mesh || !(s->mass > 0.0f)))) {
    log_warning("physics: set_kinematic(" + std::string(kinematic ? "true" : "false") +
                ") is not possible for " + describe(body) +
                " (only bodies with a mass and a convex shape switch)");
    return;
  }
  const int index = static_cast<int>(body.index);
  const bool was_in_world = s->in_world;
  // Leaving and joining again refreshes Bullet's lists and the body's contact pairs; its
  // overlaps are found again by the next step.
  impl_->leave_world(index);
  btRigidBody& rb = *s->rigid;
  if (kinematic) {
    // Setting zero mass makes Bullet flag the body static again, so the kinematic flags must be
    // set after it.
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    make_kinematic_flags(rb);
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    s->kind = BodyKind::Kinematic;
  } else {
    rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    // The speed game code last moved it at is not the body's own: a freed body starts at rest
    // instead of flying off after a teleport.
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    // A positive mass also clears Bullet's static flag. The inertia was stored by add_body, so the
    // shape need not be measured again.
    rb.setMassProps(s->mass, s->local_inertia);
    rb.updateInertiaTensor();
    // Forced, because the ordinary setter refuses to leave DISABLE_DEACTIVATION, which the body
    // got when it became kinematic.
    rb.forceActivationState(s->trigger ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    s->kind = BodyKind::Dynamic;
  }
  // Joining after the change lets Bullet give a dynamic body the world's gravity and makes its
  // pairs by the new kind. A disabled body stays out until set_enabled.
  if (was_in_world) impl_->join_world(index);
}

// One way, from static to kinematic, and mesh bodies may take it too as no mass is needed. A body
// of any other kind is left alone without a warning.
void PhysicsWorld::make_kinematic(BodyId body) {
  BodySlot* s = impl_->find_or_warn(body, "make_kinematic");
  if (!s || s->kind != BodyKind::Static || !s->rigid) return;
  const int index = static_cast<int>(body.index);
  const bool was_in_world = s->in_world;
  // Rejoining lets the broadphase pair it with the static bodies it was kept apart from.
  impl_->leave_world(index);
  make_kinematic_flags(*s->rigid);
  s->kind = BodyKind::Kinematic;
  if (was_in_world) impl_->join_world(index);
}

bool PhysicsWorld::is_kinematic(BodyId body) const {
  const BodySlot* s = impl_->find(body);
  return s && (s->kind == BodyKind::Kinematic || s->kind == BodyKind::Character);
}

float PhysicsWorld::mass(BodyId body) const {
  const BodySlot* s = impl_->find(body);
  // The stored mass, which a kinematic body reports although Bullet holds 0 for it.
  return s ? s->mass : 0.0f;
}

void PhysicsWorld::set_velocity(BodyId body, glm::vec3 velocity) {
  BodySlot* s = impl_->find_or_warn(body, "set_velocity");
  if (!s || s->kind != BodyKind::Dynamic) return;
  if (!is_finite(velocity)) {
    log_warning("physics: set_velocity with a value that is not a finite number");
    return;
  }
  s->rigid->setLinearVelocity(to_bt(velocity));
  // Bullet does not move a sleeping body, so a new velocity would have no effect until something
  // else woke it.
  s->rigid->activate(true);
}

glm::vec3 PhysicsWorld::velocity(BodyId body) const {
  const BodySlot* s = impl_->find_or_warn(body, "velocity");
  if (!s) return glm::vec3(0.0f);
  // The capsule has no velocity of its own in Bullet; the mover that drives it knows the speed.
  // Zero if no mover claims the body.
  if (s->kind == BodyKind::Character) {
    for (const CharacterMover* c : impl_->characters) {
      if (c->body() == body) return c->velocity();
    }
    return glm::vec3(0.0f);
  }
  return s->rigid ? to_glm(s->rigid->getLinearVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::set_angular_velocity(BodyId body, glm::vec3 velocity) {
  BodySlot* s = impl_->find_or_warn(body, "set_angular_velocity");
  if (!s || s->kind != BodyKind::Dynamic) return;
  if (!is_finite(velocity)) {
    log_warning("physics: set_angular_velocity with a value that is not a finite number");
    return;
  }
  s->rigid->setAngularVelocity(to_bt(velocity));
  s->rigid->activate(true);
}

glm::vec3 PhysicsWorld::angular_velocity(BodyId body) const {
  const BodySlot* s = impl_->find_or_warn(body, "angular_velocity");
  return (s && s->rigid) ? to_glm(s->rigid->getAngularVelocity()) : glm::vec3(0.0f);
}

// True only when the impulse was applied, so a caller can tell that a body was static, kinematic
// or unknown.
bool PhysicsWorld::apply_impulse(BodyId body, glm::vec3 impulse, glm::vec3 world_point) {
  BodySlot* s = impl_->find_or_warn(body, "apply_impulse");
  if (!s || s->kind != BodyKind::Dynamic) return false;
  if (!is_finite(impulse) || !is_finite(world_point)) {
    log_warning("physics: apply_impulse with a value that is not a finite number");
    return false;
  }
  btRigidBody& rb = *s->rigid;
  // Bullet wants the point relative to the centre of mass. For a centre at (0, 1, 0) and a hit at
  // (0, 2, 0) the arm is (0, 1, 0), so a sideways impulse also makes the body spin.
  rb.applyImpulse(to_bt(impulse), to_bt(world_point) - rb.getCenterOfMassPosition());
  rb.activate(true);
  return true;
}

// Runs one simulation step, then collects its overlaps. A refused dt leaves the step counter alone
// too, so the records of moved_this_step stay one step old and remain usable.
void PhysicsWorld::step(float dt) {
  if (!std::isfinite(dt) || dt <= 0.0f) {
    // Nothing moved: the overlaps stay as the last step left them.
    log_warning("physics: step length must be positive, got " + std::to_string(dt));
    return;
  }
  impl_->step_length = dt;
  // No substeps: the caller's fixed step is the simulation step.
  ++impl_->steps;
  // Set only while Bullet runs, so the near callback cannot use this world's slots for pairs
  // handled at another time.
  g_stepping = impl_.get();
  // With a substep limit of 0 Bullet takes exactly one step of length dt and keeps no leftover
  // time.
  impl_->world->stepSimulation(dt, 0);
  g_stepping = nullptr;
  // Bullet finds contacts before it moves the bodies, so these overlaps belong to the poses the
  // step began with.
  impl_->gather_trigger_overlaps();
}

float PhysicsWorld::step_length() const { return impl_->step_length; }

// A reference to the live list: a step, a removal or a disabling changes it, so copy it before
// doing any of these while walking it.
const std::vector<TriggerOverlap>& PhysicsWorld::trigger_overlaps() const {
  return impl_->overlaps;
}

btDiscreteDynamicsWorld& PhysicsWorld::bullet_world() { return *impl_->world; }

// Null for an unknown handle, without a warning. The slot keeps ownership, and the pointer dies
// with the body.
btCollisionObject* PhysicsWorld::bullet_object(BodyId body) {
  BodySlot* s = impl_->find(body);
  return s ? s->object.get() : nullptr;
}

}  // namespace ny
