// Inside of PhysicsWorld, shared with CharacterMover: the body slots around the Bullet
// objects, query filtering and the sweep and contact helpers. Not for use outside physics/.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/finite.h"
#include "platform/physics/physics_world.h"

namespace ny {

// A Bullet shape with the arrays a triangle mesh reads from, which must live as long as it does.
struct ValidShape {
  std::unique_ptr<btCollisionShape> shape;
  std::vector<float> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh_data;
};

// Builds the Bullet shape, or logs what is wrong and returns an empty one.
ValidShape build_shape(const Shape& s);

enum class BodyKind : std::uint8_t { Static, Kinematic, Dynamic, Character };

struct BodySlot {
  std::uint32_t generation = 0;  // of the live body, or of the last one while free
  bool alive = false;
  BodyKind kind = BodyKind::Static;
  bool trigger = false;
  bool detect_triggers = false;
  bool enabled = true;
  bool in_world = false;
  bool mesh = false;
  int layer = 0;
  std::uint64_t user_id = 0;
  std::uint64_t group = 0;
  float mass = 0.0f;  // the dynamic mass, kept while kinematic
  btVector3 local_inertia{0, 0, 0};
  // Mesh data stays here: Bullet's mesh interface points into these arrays.
  std::vector<float> mesh_vertices;
  std::vector<int> mesh_indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh_data;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;
  btRigidBody* rigid = nullptr;  // null for characters, which are plain collision objects
  // Where the body stood when the step `seen_step` first met it, and whether it had moved
  // since the step before (the trigger pairs of two bodies that stood still are not measured
  // again: what they found still holds).
  btTransform seen_transform = btTransform::getIdentity();
  std::uint64_t seen_step = 0;
  bool moved = true;

  bool moves() const { return kind != BodyKind::Static; }
};

struct QueryFilter {
  std::uint32_t layer_mask = kDefaultQueryMask;
  bool hit_triggers = false;
  int ignore_index = -1;           // a slot index that the query passes through
  std::uint64_t ignore_group = 0;  // and the bodies of this group, when nonzero
};

struct SweepResult {
  bool hit = false;
  float fraction = 1.0f;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 0, 0};
  int index = -1;  // slot of the body hit
};

struct Penetration {
  btVector3 normal;  // pushes the tested object out
  float depth;       // positive
  int index;
};

// Lets Bullet build a contact pair only where something can come of it (see physics_world.h).
class PairFilter final : public btOverlapFilterCallback {
 public:
  explicit PairFilter(const std::vector<BodySlot>& slots) : slots_(slots) {}
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

 private:
  const std::vector<BodySlot>& slots_;
};

struct PhysicsWorld::Impl {
  explicit Impl(const WorldSettings& settings);
  ~Impl();

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::vector<BodySlot> slots;
  PairFilter pair_filter{slots};
  std::vector<std::uint32_t> free_slots;
  std::size_t live_bodies = 0;
  float step_length = 0.02f;
  std::uint64_t steps = 0;

  std::vector<TriggerOverlap> overlaps;  // as of the last step, ordered by (trigger, other)
  std::vector<CharacterMover*> characters;
  mutable QueryCounts counts;

  BodySlot* find(BodyId id);
  const BodySlot* find(BodyId id) const;
  BodySlot* find_or_warn(BodyId id, const char* what);
  const BodySlot* find_or_warn(BodyId id, const char* what) const;
  BodyId id_of(int index) const;
  static int index_of(const btCollisionObject* object) { return object->getUserIndex(); }

  bool passes(const btCollisionObject* object, const QueryFilter& filter) const;

  // Takes a slot and fills it with the given Bullet objects; the body joins the world if enabled.
  BodyId adopt(BodySlot&& slot);
  // Takes the body out of the world for good; its overlaps end and the slot is freed.
  void release(int index);
  void join_world(int index);
  void leave_world(int index);
  // A body taken out drops out of the overlaps at once, not only at the next step.
  void forget_overlaps_of(int index);
  void gather_trigger_overlaps();
  // Whether the body moved since the last step (measured once a step).
  bool moved_this_step(int index);

  SweepResult ray(const btVector3& from, const btVector3& to, const QueryFilter& filter) const;
  SweepResult sweep(const btConvexShape& shape, const btVector3& from, const btVector3& to,
                    const QueryFilter& filter) const;
  // Objects that the given (positioned) object penetrates deeper than `min_depth`.
  void penetrations(btCollisionObject& object, const QueryFilter& filter, float min_depth,
                    std::vector<Penetration>& out);
};

inline btVector3 to_bt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::vec3 to_glm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion to_bt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat to_glm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

}  // namespace ny
