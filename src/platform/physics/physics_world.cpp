#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/physics_world_impl.h"

namespace ny {

namespace {

// Longer queries are cut to this: float fractions of longer rays lose centimetres.
constexpr float kMaxQueryDistance = 10000.0f;
// Bullet's default collision margin, shrunk for thin boxes so the rounded margin never eats the
// box itself.
constexpr float kBoxMargin = 0.04f;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(glm::quat q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::string describe(BodyId id) {
  return "body " + std::to_string(id.index) + "/" + std::to_string(id.generation);
}

btTransform make_transform(glm::vec3 position, glm::quat rotation) {
  return btTransform(to_bt(rotation), to_bt(position));
}

// A unit rotation; a zero or broken quaternion becomes the identity.
glm::quat clean_rotation(glm::quat q) {
  if (!finite(q)) return glm::identity<glm::quat>();
  const float len = glm::length(q);
  if (len < 1e-6f) return glm::identity<glm::quat>();
  return q / len;
}

struct ValidShape {
  std::unique_ptr<btCollisionShape> shape;
  std::vector<float> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh_data;
};

// Builds the Bullet shape, or logs what is wrong and returns an empty one.
ValidShape build_shape(const Shape& s) {
  ValidShape out;
  switch (s.type) {
    case ShapeType::Box: {
      const glm::vec3 h = s.half_extents;
      if (!finite(h) || h.x <= 0.0f || h.y <= 0.0f || h.z <= 0.0f) {
        log_error("physics: box half extents must be positive");
        return out;
      }
      auto box = std::make_unique<btBoxShape>(to_bt(h));
      box->setMargin(std::min(kBoxMargin, 0.2f * std::min({h.x, h.y, h.z})));
      out.shape = std::move(box);
      return out;
    }
    case ShapeType::Sphere:
      if (!std::isfinite(s.radius) || s.radius <= 0.0f) {
        log_error("physics: sphere radius must be positive");
        return out;
      }
      out.shape = std::make_unique<btSphereShape>(s.radius);
      return out;
    case ShapeType::Capsule: {
      if (!std::isfinite(s.radius) || s.radius <= 0.0f || !std::isfinite(s.height)) {
        log_error("physics: capsule radius must be positive and its height finite");
        return out;
      }
      // As in every engine's capsule, a height below the two caps makes a sphere.
      const float cylinder = std::max(0.0f, s.height - 2.0f * s.radius);
      if (cylinder < 1e-6f) {
        out.shape = std::make_unique<btSphereShape>(s.radius);
      } else {
        out.shape = std::make_unique<btCapsuleShape>(s.radius, cylinder);
      }
      return out;
    }
    case ShapeType::Mesh: {
      if (s.vertices.empty() || s.indices.empty() || s.indices.size() % 3 != 0) {
        log_error("physics: a mesh needs vertices and three indices per triangle");
        return out;
      }
      if (s.vertices.size() > static_cast<std::size_t>(INT32_MAX) ||
          s.indices.size() > static_cast<std::size_t>(INT32_MAX)) {
        log_error("physics: mesh too large");
        return out;
      }
      out.vertices.reserve(s.vertices.size() * 3);
      for (const glm::vec3& v : s.vertices) {
        if (!finite(v)) {
          log_error("physics: mesh vertex is not a finite number");
          return out;
        }
        out.vertices.insert(out.vertices.end(), {v.x, v.y, v.z});
      }
      out.indices.reserve(s.indices.size());
      for (std::uint32_t i : s.indices) {
        if (i >= s.vertices.size()) {
          log_error("physics: mesh index " + std::to_string(i) + " is out of range (" +
                    std::to_string(s.vertices.size()) + " vertices)");
          return out;
        }
        out.indices.push_back(static_cast<int>(i));
      }
      out.mesh_data = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(out.indices.size() / 3), out.indices.data(),
          static_cast<int>(3 * sizeof(int)), static_cast<int>(s.vertices.size()),
          out.vertices.data(), static_cast<int>(3 * sizeof(float)));
      out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh_data.get(), true);
      return out;
    }
  }
  log_error("physics: unknown shape type");
  return out;
}

void make_kinematic_flags(btRigidBody& body) {
  body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                         btCollisionObject::CF_KINEMATIC_OBJECT);
  body.setActivationState(DISABLE_DEACTIVATION);
}

}  // namespace

Shape Shape::box(glm::vec3 half_extents) {
  Shape s;
  s.type = ShapeType::Box;
  s.half_extents = half_extents;
  return s;
}

Shape Shape::sphere(float radius) {
  Shape s;
  s.type = ShapeType::Sphere;
  s.radius = radius;
  return s;
}

Shape Shape::capsule(float radius, float height) {
  Shape s;
  s.type = ShapeType::Capsule;
  s.radius = radius;
  s.height = height;
  return s;
}

Shape Shape::mesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices) {
  Shape s;
  s.type = ShapeType::Mesh;
  s.vertices = std::move(vertices);
  s.indices = std::move(indices);
  return s;
}

const char* trigger_phase_name(TriggerPhase phase) {
  switch (phase) {
    case TriggerPhase::Enter:
      return "enter";
    case TriggerPhase::Stay:
      return "stay";
    case TriggerPhase::Leave:
      return "leave";
  }
  return "?";
}

// ---------------------------------------------------------------------------------------------
// Pair filter and query callbacks

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                         btBroadphaseProxy* proxy1) const {
  const auto* o0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  const BodySlot& a = slots_[static_cast<std::size_t>(o0->getUserIndex())];
  const BodySlot& b = slots_[static_cast<std::size_t>(o1->getUserIndex())];
  if (!a.moves() && !b.moves()) return false;
  if (a.group != 0 && a.group == b.group) return false;
  if (a.trigger && b.trigger) return a.detect_triggers && b.detect_triggers;
  if (a.trigger || b.trigger) return true;
  // Solid against solid matters only where the solver has something to push.
  return a.kind == BodyKind::Dynamic || b.kind == BodyKind::Dynamic;
}

namespace {

struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const PhysicsWorld::Impl& impl, const QueryFilter& filter, const btVector3& from,
              const btVector3& to)
      : ClosestRayResultCallback(from, to), impl_(impl), filter_(filter) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return impl_.passes(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter_);
  }
  const PhysicsWorld::Impl& impl_;
  QueryFilter filter_;
};

struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const PhysicsWorld::Impl& impl, const QueryFilter& filter, const btVector3& from,
                const btVector3& to)
      : ClosestConvexResultCallback(from, to), impl_(impl), filter_(filter) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return impl_.passes(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter_);
  }
  const PhysicsWorld::Impl& impl_;
  QueryFilter filter_;
};

struct ContactCallback : btCollisionWorld::ContactResultCallback {
  ContactCallback(const PhysicsWorld::Impl& impl, const QueryFilter& filter,
                  const btCollisionObject& self)
      : impl_(impl), filter_(filter), self_(self) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return impl_.passes(static_cast<const btCollisionObject*>(proxy->m_clientObject), filter_);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // The normal lies on the second object and points at the first.
    const bool self_first = w0->getCollisionObject() == &self_;
    const btCollisionObject* other =
        self_first ? w1->getCollisionObject() : w0->getCollisionObject();
    on_contact(self_first ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB, cp.getDistance(),
               PhysicsWorld::Impl::index_of(other));
    return 0;
  }
  virtual void on_contact(const btVector3& normal, float distance, int index) = 0;

  const PhysicsWorld::Impl& impl_;
  QueryFilter filter_;
  const btCollisionObject& self_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Impl

PhysicsWorld::Impl::Impl(const WorldSettings& settings) : dispatcher(&config) {
  world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
  world->setGravity(to_bt(settings.gravity));
  // Static level geometry never moves by itself; bodies moved from outside update their own box.
  world->setForceUpdateAllAabbs(false);
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pair_filter);
  step_length = (std::isfinite(settings.step_length) && settings.step_length > 0.0f)
                    ? settings.step_length
                    : 0.02f;
}

PhysicsWorld::Impl::~Impl() {
  // Bodies go before the world, which would otherwise walk their freed proxies.
  for (BodySlot& s : slots) {
    if (s.alive && s.in_world) world->removeCollisionObject(s.object.get());
    s.in_world = false;
  }
  world.reset();
}

BodySlot* PhysicsWorld::Impl::find(BodyId id) {
  if (!id.valid() || id.index >= slots.size()) return nullptr;
  BodySlot& s = slots[id.index];
  return (s.alive && s.generation == id.generation) ? &s : nullptr;
}

const BodySlot* PhysicsWorld::Impl::find(BodyId id) const {
  return const_cast<Impl*>(this)->find(id);
}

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

bool PhysicsWorld::Impl::passes(const btCollisionObject* object, const QueryFilter& filter) const {
  const int index = index_of(object);
  if (index < 0 || index == filter.ignore_index) return false;
  const BodySlot& s = slots[static_cast<std::size_t>(index)];
  if (!s.alive || !s.in_world) return false;
  if (s.trigger && !filter.hit_triggers) return false;
  if (filter.ignore_group != 0 && s.group == filter.ignore_group) return false;
  return (filter.layer_mask & layer_bit(s.layer)) != 0;
}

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
  const std::uint32_t generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
  s = std::move(slot);
  s.generation = generation;
  s.alive = true;
  s.in_world = false;
  s.object->setUserIndex(static_cast<int>(index));
  ++live_bodies;
  if (s.enabled) join_world(static_cast<int>(index));
  return BodyId{index, generation};
}

void PhysicsWorld::Impl::join_world(int index) {
  BodySlot& s = slots[static_cast<std::size_t>(index)];
  if (s.in_world) return;
  if (s.rigid) {
    world->addRigidBody(s.rigid, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  } else {
    world->addCollisionObject(s.object.get(), btBroadphaseProxy::DefaultFilter,
                              btBroadphaseProxy::AllFilter);
  }
  s.in_world = true;
}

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

void PhysicsWorld::Impl::end_overlaps_of(int index) {
  const auto idx = static_cast<std::uint32_t>(index);
  auto ended = [idx](const OverlapPair& p) {
    return p.trigger.index == idx || p.other.index == idx;
  };
  for (const OverlapPair& p : overlaps) {
    if (ended(p)) {
      pending_leaves.push_back(
          {TriggerPhase::Leave, p.trigger, p.other, p.trigger_user_id, p.other_user_id});
    }
  }
  overlaps.erase(std::remove_if(overlaps.begin(), overlaps.end(), ended), overlaps.end());
}

void PhysicsWorld::Impl::gather_trigger_events() {
  events.clear();
  events.swap(pending_leaves);
  scratch_pairs.clear();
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
      touching = manifold->getContactPoint(p).getDistance() <= 0.0f;
    }
    if (!touching) continue;
    if (a.trigger) scratch_pairs.push_back({id_of(ia), id_of(ib), a.user_id, b.user_id});
    if (b.trigger) scratch_pairs.push_back({id_of(ib), id_of(ia), b.user_id, a.user_id});
  }
  auto less = [](const OverlapPair& x, const OverlapPair& y) {
    return x.trigger != y.trigger ? x.trigger < y.trigger : x.other < y.other;
  };
  auto same = [](const OverlapPair& x, const OverlapPair& y) {
    return x.trigger == y.trigger && x.other == y.other;
  };
  std::sort(scratch_pairs.begin(), scratch_pairs.end(), less);
  scratch_pairs.erase(std::unique(scratch_pairs.begin(), scratch_pairs.end(), same),
                      scratch_pairs.end());

  // Walk the old and new overlap lists together.
  std::size_t i = 0, j = 0;
  while (i < overlaps.size() || j < scratch_pairs.size()) {
    if (j == scratch_pairs.size() || (i < overlaps.size() && less(overlaps[i], scratch_pairs[j]))) {
      const OverlapPair& p = overlaps[i++];
      events.push_back(
          {TriggerPhase::Leave, p.trigger, p.other, p.trigger_user_id, p.other_user_id});
    } else if (i == overlaps.size() || less(scratch_pairs[j], overlaps[i])) {
      const OverlapPair& p = scratch_pairs[j++];
      events.push_back(
          {TriggerPhase::Enter, p.trigger, p.other, p.trigger_user_id, p.other_user_id});
    } else {
      const OverlapPair& p = scratch_pairs[j++];
      ++i;
      events.push_back(
          {TriggerPhase::Stay, p.trigger, p.other, p.trigger_user_id, p.other_user_id});
    }
  }
  overlaps.swap(scratch_pairs);
}

void PhysicsWorld::Impl::release(int index) {
  leave_world(index);
  end_overlaps_of(index);
  BodySlot& s = slots[static_cast<std::size_t>(index)];
  const std::uint32_t generation = s.generation;
  s = BodySlot{};
  s.generation = generation;
  free_slots.push_back(static_cast<std::uint32_t>(index));
  --live_bodies;
}

SweepResult PhysicsWorld::Impl::ray(const btVector3& from, const btVector3& to,
                                    const QueryFilter& filter) const {
  ++counts.rays;
  SweepResult result;
  RayCallback cb(*this, filter, from, to);
  world->rayTest(from, to, cb);
  if (!cb.hasHit() || !cb.m_collisionObject) return result;
  result.hit = true;
  result.fraction = static_cast<float>(cb.m_closestHitFraction);
  result.point = cb.m_hitPointWorld;
  btVector3 n = cb.m_hitNormalWorld;
  if (n.length2() > btScalar(1e-12)) n.normalize();
  result.normal = n;
  result.index = index_of(cb.m_collisionObject);
  return result;
}

SweepResult PhysicsWorld::Impl::sweep(const btConvexShape& shape, const btVector3& from,
                                      const btVector3& to, const QueryFilter& filter) const {
  ++counts.sweeps;
  SweepResult result;
  SweepCallback cb(*this, filter, from, to);
  const btQuaternion upright = btQuaternion::getIdentity();
  world->convexSweepTest(&shape, btTransform(upright, from), btTransform(upright, to), cb, 0.0f);
  if (!cb.hasHit() || !cb.m_hitCollisionObject) return result;
  result.hit = true;
  result.fraction = static_cast<float>(cb.m_closestHitFraction);
  result.point = cb.m_hitPointWorld;
  btVector3 n = cb.m_hitNormalWorld;
  const btScalar len = n.length();
  n = len > btScalar(1e-6) ? n / len : btVector3(0, 1, 0);
  // Mesh triangles can answer with either side's normal; the one facing the motion is meant.
  if (n.dot(to - from) > 0) n = -n;
  result.normal = n;
  result.index = index_of(cb.m_hitCollisionObject);
  return result;
}

void PhysicsWorld::Impl::penetrations(btCollisionObject& object, const QueryFilter& filter,
                                      float min_depth, std::vector<Penetration>& out) {
  struct Collect final : ContactCallback {
    Collect(const Impl& impl, const QueryFilter& f, const btCollisionObject& self, float depth,
            std::vector<Penetration>& sink)
        : ContactCallback(impl, f, self), min_depth_(depth), out_(sink) {}
    void on_contact(const btVector3& normal, float distance, int index) override {
      if (-distance > min_depth_) out_.push_back({normal, -distance, index});
    }
    float min_depth_;
    std::vector<Penetration>& out_;
  };
  ++counts.contact_tests;
  out.clear();
  Collect cb(*this, filter, object, min_depth, out);
  world->contactTest(&object, cb);
}

// ---------------------------------------------------------------------------------------------
// PhysicsWorld

PhysicsWorld::PhysicsWorld(const WorldSettings& settings)
    : impl_(std::make_unique<Impl>(settings)) {}

PhysicsWorld::~PhysicsWorld() {
  for (CharacterMover* c : impl_->characters) c->world_ = nullptr;
  impl_->characters.clear();
}

void PhysicsWorld::set_gravity(glm::vec3 gravity) {
  if (!finite(gravity)) {
    log_warning("physics: gravity must be finite");
    return;
  }
  impl_->world->setGravity(to_bt(gravity));
}

glm::vec3 PhysicsWorld::gravity() const { return to_glm(impl_->world->getGravity()); }

BodyId PhysicsWorld::add_body(const BodyDesc& desc) {
  if (desc.layer < 0 || desc.layer >= kLayerCount) {
    log_error("physics: layer " + std::to_string(desc.layer) + " is outside 0..31");
    return {};
  }
  if (!finite(desc.position)) {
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
  slot.mass = (!mesh && mass_ok) ? desc.mass : 0.0f;
  if (slot.mass > 0.0f) vs.shape->calculateLocalInertia(slot.mass, slot.local_inertia);
  slot.mesh_vertices = std::move(vs.vertices);
  slot.mesh_indices = std::move(vs.indices);
  slot.mesh_data = std::move(vs.mesh_data);
  slot.shape = std::move(vs.shape);

  const bool dynamic = slot.kind == BodyKind::Dynamic;
  btRigidBody::btRigidBodyConstructionInfo info(dynamic ? slot.mass : 0.0f, nullptr,
                                                slot.shape.get(),
                                                dynamic ? slot.local_inertia : btVector3(0, 0, 0));
  info.m_startWorldTransform = make_transform(desc.position, clean_rotation(desc.rotation));
  info.m_friction = std::isfinite(desc.friction) ? std::max(0.0f, desc.friction) : 0.5f;
  info.m_restitution =
      std::isfinite(desc.restitution) ? std::clamp(desc.restitution, 0.0f, 1.0f) : 0.0f;
  info.m_linearDamping =
      std::isfinite(desc.linear_damping) ? std::clamp(desc.linear_damping, 0.0f, 1.0f) : 0.0f;
  info.m_angularDamping =
      std::isfinite(desc.angular_damping) ? std::clamp(desc.angular_damping, 0.0f, 1.0f) : 0.0f;
  auto body = std::make_unique<btRigidBody>(info);
  slot.rigid = body.get();
  if (slot.kind == BodyKind::Kinematic) make_kinematic_flags(*body);
  if (slot.trigger) {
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
  if (!s || s->enabled == enabled) return;
  s->enabled = enabled;
  const int index = static_cast<int>(body.index);
  if (enabled) {
    impl_->join_world(index);
    if (s->rigid && s->kind == BodyKind::Dynamic) s->rigid->activate(true);
  } else {
    impl_->leave_world(index);
    impl_->end_overlaps_of(index);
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
    case BodyKind::Character:
      return Motion::Kinematic;
  }
  return Motion::Static;
}

bool PhysicsWorld::is_character(BodyId body) const {
  const BodySlot* s = impl_->find(body);
  return s && s->kind == BodyKind::Character;
}

void PhysicsWorld::set_pose(BodyId body, glm::vec3 position, glm::quat rotation) {
  BodySlot* s = impl_->find_or_warn(body, "set_pose");
  if (!s) return;
  if (!finite(position)) {
    log_warning("physics: set_pose with a position that is not a finite number");
    return;
  }
  const glm::quat r =
      s->kind == BodyKind::Character ? glm::identity<glm::quat>() : clean_rotation(rotation);
  const btTransform t = make_transform(position, r);
  if (s->rigid) {
    if (s->kind == BodyKind::Dynamic) {
      s->rigid->setCenterOfMassTransform(t);
      s->rigid->activate(true);
    } else {
      s->rigid->setWorldTransform(t);
      s->rigid->setInterpolationWorldTransform(t);
    }
  } else {
    s->object->setWorldTransform(t);
  }
  if (s->in_world) impl_->world->updateSingleAabb(s->object.get());
}

void PhysicsWorld::move_kinematic(BodyId body, glm::vec3 position, glm::quat rotation) {
  BodySlot* s = impl_->find_or_warn(body, "move_kinematic");
  if (!s) return;
  if (s->kind != BodyKind::Kinematic) {
    set_pose(body, position, rotation);
    return;
  }
  if (!finite(position)) {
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
  if (s->kind == BodyKind::Dynamic ? !kinematic : is_kinematic == kinematic) return;
  if (!s->rigid || s->kind == BodyKind::Static || (!kinematic && (s->mesh || !(s->mass > 0.0f)))) {
    log_warning("physics: set_kinematic(" + std::string(kinematic ? "true" : "false") +
                ") is not possible for " + describe(body) +
                " (only bodies with a mass and a convex shape switch)");
    return;
  }
  const int index = static_cast<int>(body.index);
  const bool was_in_world = s->in_world;
  // Leaving and joining again refreshes Bullet's lists and the body's contact pairs; overlaps
  // stay as they are, so a trigger sees no Leave for the switch.
  impl_->leave_world(index);
  btRigidBody& rb = *s->rigid;
  if (kinematic) {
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
    rb.setMassProps(s->mass, s->local_inertia);
    rb.updateInertiaTensor();
    rb.forceActivationState(s->trigger ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    rb.setInterpolationWorldTransform(rb.getWorldTransform());
    s->kind = BodyKind::Dynamic;
  }
  if (was_in_world) impl_->join_world(index);
}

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
  return s ? s->mass : 0.0f;
}

void PhysicsWorld::set_velocity(BodyId body, glm::vec3 velocity) {
  BodySlot* s = impl_->find_or_warn(body, "set_velocity");
  if (!s || s->kind != BodyKind::Dynamic) return;
  if (!finite(velocity)) {
    log_warning("physics: set_velocity with a value that is not a finite number");
    return;
  }
  s->rigid->setLinearVelocity(to_bt(velocity));
  s->rigid->activate(true);
}

glm::vec3 PhysicsWorld::velocity(BodyId body) const {
  const BodySlot* s = impl_->find_or_warn(body, "velocity");
  if (!s) return glm::vec3(0.0f);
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
  if (!finite(velocity)) {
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

bool PhysicsWorld::apply_impulse(BodyId body, glm::vec3 impulse, glm::vec3 world_point) {
  BodySlot* s = impl_->find_or_warn(body, "apply_impulse");
  if (!s || s->kind != BodyKind::Dynamic) return false;
  if (!finite(impulse) || !finite(world_point)) {
    log_warning("physics: apply_impulse with a value that is not a finite number");
    return false;
  }
  btRigidBody& rb = *s->rigid;
  rb.applyImpulse(to_bt(impulse), to_bt(world_point) - rb.getCenterOfMassPosition());
  rb.activate(true);
  return true;
}

void PhysicsWorld::step(float dt) {
  if (!std::isfinite(dt) || dt <= 0.0f) {
    log_warning("physics: step length must be positive, got " + std::to_string(dt));
    impl_->events.clear();
    return;
  }
  impl_->step_length = dt;
  // No substeps: the caller's fixed step is the simulation step.
  impl_->world->stepSimulation(dt, 0);
  impl_->gather_trigger_events();
}

float PhysicsWorld::step_length() const { return impl_->step_length; }

const std::vector<TriggerEvent>& PhysicsWorld::trigger_events() const { return impl_->events; }

namespace {

// A usable query direction and length, or false (logged when the input is broken).
bool query_ray(glm::vec3 origin, glm::vec3& direction, float& max_distance, const char* what) {
  if (!finite(origin) || !finite(direction) || std::isnan(max_distance)) {
    log_warning(std::string("physics: ") + what + " with values that are not finite numbers");
    return false;
  }
  const float len = glm::length(direction);
  if (len < 1e-6f) {
    log_warning(std::string("physics: ") + what + " with a zero direction");
    return false;
  }
  if (max_distance <= 0.0f) return false;
  direction /= len;
  max_distance = std::min(max_distance, kMaxQueryDistance);
  return true;
}

RayHit make_hit(const PhysicsWorld::Impl& impl, int index, const btVector3& point,
                const btVector3& normal, float distance) {
  RayHit hit;
  hit.body = impl.id_of(index);
  hit.user_id = impl.slots[static_cast<std::size_t>(index)].user_id;
  hit.point = to_glm(point);
  hit.normal = to_glm(normal);
  hit.distance = distance;
  return hit;
}

}  // namespace

std::optional<RayHit> PhysicsWorld::ray_cast(glm::vec3 origin, glm::vec3 direction,
                                             float max_distance, std::uint32_t layer_mask,
                                             bool hit_triggers, BodyId ignore) const {
  if (!query_ray(origin, direction, max_distance, "ray_cast")) return std::nullopt;
  QueryFilter filter{layer_mask, hit_triggers, impl_->find(ignore) ? int(ignore.index) : -1};
  const SweepResult r = impl_->ray(to_bt(origin), to_bt(origin + direction * max_distance), filter);
  if (!r.hit) return std::nullopt;
  return make_hit(*impl_, r.index, r.point, r.normal, r.fraction * max_distance);
}

std::optional<RayHit> PhysicsWorld::sphere_cast(glm::vec3 origin, float radius, glm::vec3 direction,
                                                float max_distance, std::uint32_t layer_mask,
                                                bool hit_triggers, BodyId ignore) const {
  if (!query_ray(origin, direction, max_distance, "sphere_cast")) return std::nullopt;
  if (!std::isfinite(radius) || radius <= 0.0f) {
    log_warning("physics: sphere_cast radius must be positive");
    return std::nullopt;
  }
  const btSphereShape sphere(radius);
  QueryFilter filter{layer_mask, hit_triggers, impl_->find(ignore) ? int(ignore.index) : -1};
  const SweepResult r =
      impl_->sweep(sphere, to_bt(origin), to_bt(origin + direction * max_distance), filter);
  if (!r.hit) return std::nullopt;
  return make_hit(*impl_, r.index, r.point, r.normal, r.fraction * max_distance);
}

std::vector<BodyRef> PhysicsWorld::overlap_sphere(glm::vec3 centre, float radius,
                                                  std::uint32_t layer_mask, bool hit_triggers,
                                                  BodyId ignore) const {
  std::vector<BodyRef> out;
  if (!finite(centre) || !std::isfinite(radius) || radius <= 0.0f) {
    log_warning("physics: overlap_sphere needs a finite centre and a positive radius");
    return out;
  }
  struct Collect final : ContactCallback {
    using ContactCallback::ContactCallback;
    void on_contact(const btVector3&, float distance, int index) override {
      if (distance <= 0.0f) found.push_back(index);
    }
    std::vector<int> found;
  };
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(centre)));
  probe.setUserIndex(-1);
  QueryFilter filter{layer_mask, hit_triggers, impl_->find(ignore) ? int(ignore.index) : -1};
  Collect cb(*impl_, filter, probe);
  ++impl_->counts.contact_tests;
  impl_->world->contactTest(&probe, cb);
  std::sort(cb.found.begin(), cb.found.end());
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  for (int index : cb.found) {
    out.push_back({impl_->id_of(index), impl_->slots[static_cast<std::size_t>(index)].user_id});
  }
  return out;
}

QueryCounts PhysicsWorld::query_counts() const { return impl_->counts; }

btDiscreteDynamicsWorld& PhysicsWorld::bullet_world() { return *impl_->world; }

btCollisionObject* PhysicsWorld::bullet_object(BodyId body) {
  BodySlot* s = impl_->find(body);
  return s ? s->object.get() : nullptr;
}

}  // namespace ny
