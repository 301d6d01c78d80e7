// Queries: rays, sphere casts, overlaps and the penetration test the character mover uses, each
// seeing only the bodies its filter lets through.
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"

namespace ny {

namespace {

// Longer queries are cut to this: float fractions of longer rays lose centimetres.
constexpr float kMaxQueryDistance = 10000.0f;

}  // namespace

namespace {

// Which bodies count is decided by passes() alone: this override replaces Bullet's own group and
// mask test, so the filter fields inherited from the base class have no effect here.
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

// Adapter for contactTest, which reports contact points rather than bodies. on_contact can
// therefore run several times for one body, and a subclass that wants each body once must remove
// the repeats itself.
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
    // Bullet may pass the tested object as either of the two, so it is recognised by address. The
    // distance is the same from both sides; only the normal has to be turned so that it points
    // from the other body towards the tested one.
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

SweepResult PhysicsWorld::Impl::ray(const btVector3& from, const btVector3& to,
                                    const QueryFilter& filter) const {
  // Counted here, after the public functions have checked their input, so a rejected ray_cast does
  // not raise the number. The counters are mutable, which lets const queries update them.
  ++counts.rays;
  SweepResult result;
  // The callback needs the same end points as rayTest, because it works out the hit point by
  // interpolating between them.
  RayCallback cb(*this, filter, from, to);
  world->rayTest(from, to, cb);
  if (!cb.hasHit() || !cb.m_collisionObject) return result;
  result.hit = true;
  result.fraction = static_cast<float>(cb.m_closestHitFraction);
  result.point = cb.m_hitPointWorld;
  btVector3 n = cb.m_hitNormalWorld;
  // A normal no longer than 1e-6 is left as it is, since dividing by its length would blow up.
  // Unlike sweep(), no substitute direction is put in.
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
  // Both ends have the identity rotation, so the shape slides without turning.
  world->convexSweepTest(&shape, btTransform(upright, from), btTransform(upright, to), cb, 0.0f);
  if (!cb.hasHit() || !cb.m_hitCollisionObject) return result;
  result.hit = true;
  result.fraction = static_cast<float>(cb.m_closestHitFraction);
  // The point lies on the surface that was hit, while the fraction measures how far the shape's
  // centre travelled. A sphere of radius 0.5 swept from x = 0 to x = 10 against a wall at x = 5
  // gives a fraction of about 0.45 and a point near x = 5.
  result.point = cb.m_hitPointWorld;
  btVector3 n = cb.m_hitNormalWorld;
  const btScalar len = n.length();
  // Without a usable normal, straight up stands in. The flip below applies to it too, so an upward
  // sweep then ends with (0, -1, 0).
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
      // Bullet gives overlap as a negative distance: -0.03 is a depth of 0.03 and passes a
      // min_depth of 0.01. Depths stay positive only as long as min_depth is not negative.
      if (-distance > min_depth_) out_.push_back({normal, -distance, index});
    }
    float min_depth_;
    std::vector<Penetration>& out_;
  };
  ++counts.contact_tests;
  // Earlier contents are dropped, so a caller can reuse one vector between calls. A body touching
  // at several points gets one entry for each.
  out.clear();
  Collect cb(*this, filter, object, min_depth, out);
  world->contactTest(&object, cb);
}

namespace {

// A usable query direction and length, or false (logged when the input is broken).
bool query_ray(glm::vec3 origin, glm::vec3& direction, float& max_distance, const char* what) {
  // Only NaN is refused for the distance; infinity is allowed and cut to kMaxQueryDistance below.
  if (!is_finite(origin) || !is_finite(direction) || std::isnan(max_distance)) {
    log_warning(std::string("physics: ") + what + " with values that are not finite numbers");
    return false;
  }
  const float len = glm::length(direction);
  if (len < 1e-6f) {
    log_warning(std::string("physics: ") + what + " with a zero direction");
    return false;
  }
  // A zero or negative distance is an ordinary miss and is not logged.
  if (max_distance <= 0.0f) return false;
  // Both arguments are changed in place, and callers rely on it: a direction of (0, 0, 2) with
  // distance 50000 becomes (0, 0, 1) with 10000, and a hit at fraction 0.25 is then reported at
  // 2500 m.
  direction /= len;
  max_distance = std::min(max_distance, kMaxQueryDistance);
  return true;
}

// The index must be that of a real slot, so call this only after a result with hit set.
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
  // When find() does not know the handle, -1 matches no slot and nothing is ignored. ignore_group
  // stays 0, so only the one body is passed through, not others of its group.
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
  // The distance is the path of the sphere's centre, not the distance from the origin to the hit
  // point.
  return make_hit(*impl_, r.index, r.point, r.normal, r.fraction * max_distance);
}

std::vector<BodyRef> PhysicsWorld::overlap_sphere(glm::vec3 centre, float radius,
                                                  std::uint32_t layer_mask, bool hit_triggers,
                                                  BodyId ignore) const {
  std::vector<BodyRef> out;
  if (!is_finite(centre) || !std::isfinite(radius) || radius <= 0.0f) {
    log_warning("physics: overlap_sphere needs a finite centre and a positive radius");
    return out;
  }
  struct Collect final : ContactCallback {
    using ContactCallback::ContactCallback;
    void on_contact(const btVector3&, float distance, int index) override {
      // Bare touching, at distance 0, counts as overlap here; a positive distance is a gap.
      if (distance <= 0.0f) found.push_back(index);
    }
    std::vector<int> found;
  };
  // The probe keeps only a pointer to this shape, so the sphere is declared first and outlives it.
  // The probe is never added to the world; contactTest needs just its shape and transform.
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), to_bt(centre)));
  probe.setUserIndex(-1);
  QueryFilter filter{layer_mask, hit_triggers, impl_->find(ignore) ? int(ignore.index) : -1};
  Collect cb(*impl_, filter, probe);
  ++impl_->counts.contact_tests;
  impl_->world->contactTest(&probe, cb);
  // One body can be found at several contact points, and unique() drops only neighbouring repeats,
  // hence the sort: 7, 3, 7 becomes 3, 7. It also makes the result order stable.
  std::sort(cb.found.begin(), cb.found.end());
  cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
  for (int index : cb.found) {
    out.push_back({impl_->id_of(index), impl_->slots[static_cast<std::size_t>(index)].user_id});
  }
  return out;
}

bool PhysicsWorld::bounds(BodyId body, glm::vec3& low, glm::vec3& high) const {
  const BodySlot* s = impl_->find(body);
  if (!s || !s->in_world) return false;
  btVector3 lo, hi;
  // Computed afresh from the current transform. The box is aligned to the world axes, so a unit
  // cube turned 45 degrees about Y measures about 1.41 across in x and z. On the early return
  // above, low and high keep their old values.
  s->object->getCollisionShape()->getAabb(s->object->getWorldTransform(), lo, hi);
  low = to_glm(lo);
  high = to_glm(hi);
  return true;
}

// Returns a copy; the cost of a piece of work is the difference between two such copies.
QueryCounts PhysicsWorld::query_counts() const { return impl_->counts; }

}  // namespace ny
