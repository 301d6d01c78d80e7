// The physics of one ny::World: its PhysicsWorld and the colliders that live in it. The first
// collider made in a world makes it, as one of the world's services; the engine's frame steps
// it: each physics step brings the bodies up to their objects, steps the world by the fixed step
// and writes dynamic bodies back to their objects; then the trigger callbacks of that step are
// given out (the world is not stepped again while they run).
//
// Trigger callbacks. trigger_enter / trigger_stay / trigger_leave(other collider) reach the
// enabled components of both objects - the trigger's object first - from the overlaps the step
// recorded: enter on the first step of an overlap, stay on every later one, leave on the first
// step after it ends. A collider that is disabled, or whose object is made inactive, ends its
// overlaps: their leave comes with the next step. A collider destroyed with its object (game
// code's destroy) gives its leave to the objects it overlapped at once, while it still exists;
// one torn down with its scene, or destroyed on its own, gives none. Two colliders on one object
// never report each other, nor do the parts of one moving thing (see Collider), and two triggers
// report each other while at least one of them moves.
//
// The scene lives as long as its World: the world's services own it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics_world.h"

namespace ny {

class CharacterController;

class Collider;

class PhysicsScene {
 public:
  static constexpr const char* kServiceName = "physics";

  // The world's scene, made on first use.
  static PhysicsScene& of(World& world);
  // The world's scene, or null when no collider has made one yet.
  static PhysicsScene* find(const World& world);

  ~PhysicsScene();
  PhysicsScene(const PhysicsScene&) = delete;
  PhysicsScene& operator=(const PhysicsScene&) = delete;

  World& world() const { return *world_; }
  PhysicsWorld& physics() { return physics_; }
  const PhysicsWorld& physics() const { return physics_; }

  // Brings every body up to its collider and object. `full` also applies shape, layer, trigger
  // and Rigidbody changes (done before each step); otherwise placements only (before queries),
  // but for colliders that have not been through a step yet.
  void sync(bool full = true);
  // One fixed step: sync, step the world, write dynamic bodies back to their objects.
  void step(float dt);
  // Gives out the trigger callbacks of the last step.
  void deliver_trigger_events();
  // Puts the bodies of every collider on `root` and below where their objects are, as a jump
  // rather than a motion (nothing is pushed on the way).
  void teleport(GameObject& root);

  // Bodies carry their collider's component handle as their user id.
  static std::uint64_t user_id_of(const Component& c);
  Collider* collider_of(std::uint64_t user_id) const;
  std::size_t collider_count() const { return colliders_.size() + resting_.size(); }
  // Colliders of level geometry that rest: built, stepped, unmoved; a pass skips them.
  std::size_t resting_count() const { return resting_.size(); }
  // The scene's character controllers, shown or not (moving things that push characters aside
  // look here instead of searching the world).
  const std::vector<CharacterController*>& characters() const { return characters_; }

 private:
  friend class Collider;
  // The two colliders' user ids, smaller first: a pair's identity.
  using PairKey = std::pair<std::uint64_t, std::uint64_t>;
  struct Pair {
    PairKey key;
    std::uint64_t trigger, other;  // as the world reported them: the trigger first
    bool fresh;                    // this step's: the overlap began in it
  };

  explicit PhysicsScene(World& world);
  void add(Collider& c);
  void remove(Collider& c);
  // Moves a resting collider back into the passes.
  void wake(Collider& c);
  // The resting colliders whose objects moved are woken; after a full pass, colliders that can
  // rest go to rest, and a few resting ones are checked in full in turn (a field changed by
  // code is seen within a few hundred steps even when nothing moved).
  void wake_moved();
  void settle(bool full);
  // The collider is being destroyed: its leaves (see above), then its body goes.
  void collider_destroyed(Collider& c);
  void send(Obj target, TriggerPhase phase, ComponentHandle other);
  void deliver(TriggerPhase phase, const Pair& p);

  World* world_;
  std::uint64_t serial_;
  PhysicsWorld physics_;
  std::vector<Collider*> colliders_;  // awake, in the order they joined
  std::vector<Collider*> resting_;    // any order
  std::size_t check_next_ = 0;        // the resting collider the next full pass checks first
  bool checking_rest_ = false;
  bool joined_ = false;                             // a collider joined since the last step
  std::uint64_t synced_moves_ = ~std::uint64_t{0};  // World::moves() at the last sync
  std::vector<Obj> moved_scratch_;
  std::vector<CharacterController*> characters_;
  std::vector<Pair> inside_;  // overlaps as of the last delivery, in delivery order
  // Scratch of each delivery, kept to spare steady frames their allocations.
  std::vector<Pair> current_;
  std::vector<Pair> ended_;
  std::vector<PairKey> current_keys_;  // sorted
  std::vector<PairKey> inside_keys_;   // sorted
};

}  // namespace ny
