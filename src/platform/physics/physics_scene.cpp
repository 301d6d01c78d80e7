#include "platform/physics/physics_scene.h"

#include <algorithm>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/world_internals.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"

namespace ny {

namespace {

// Tells the scenes of one run apart (a collider remembers which scene holds its body). Main
// thread only, like the worlds themselves.
std::uint64_t g_next_serial = 1;

bool in_hierarchy(const GameObject& o, const GameObject& root) {
  for (const GameObject* p = &o; p; p = p->parent())
    if (p == &root) return true;
  return false;
}

}  // namespace

PhysicsScene& PhysicsScene::of(World& world) {
  if (PhysicsScene* s = find(world)) return *s;
  // The world's services go after every object, so the scene outlives its colliders.
  return world.services().own(std::unique_ptr<PhysicsScene>(new PhysicsScene(world)));
}

PhysicsScene* PhysicsScene::find(const World& world) {
  return world.services().find<PhysicsScene>();
}

PhysicsScene::PhysicsScene(World& world)
    : world_(&world),
      serial_(g_next_serial++),
      physics_(WorldSettings{{0.0f, -9.81f, 0.0f}, world.time().fixed_step}) {}

PhysicsScene::~PhysicsScene() {
  // Colliders still alive here outlived the hooks (someone replaced them): they let go of their
  // bodies while the world that holds them is still there.
  for (auto* list : {&colliders_, &resting_})
    for (Collider* c : *list) {
      c->drop_body(*this);
      c->scene_serial_ = 0;
      c->rest_index_ = Collider::kAwake;
    }
  colliders_.clear();
  resting_.clear();
}

std::uint64_t PhysicsScene::user_id_of(const Component& c) {
  const ComponentHandle h = c.handle();
  return (static_cast<std::uint64_t>(h.index()) << 32) | h.generation();
}

Collider* PhysicsScene::collider_of(std::uint64_t user_id) const {
  const ComponentHandle h(world_, static_cast<std::uint32_t>(user_id >> 32),
                          static_cast<std::uint32_t>(user_id & 0xFFFFFFFFu));
  return dynamic_cast<Collider*>(world_->resolve(h));
}

void PhysicsScene::add(Collider& c) {
  if (c.scene_serial_ == serial_) return;
  c.scene_serial_ = serial_;
  colliders_.push_back(&c);
  joined_ = true;
  if (auto* cc = dynamic_cast<CharacterController*>(&c)) characters_.push_back(cc);
}

void PhysicsScene::remove(Collider& c) {
  if (c.rest_index_ != Collider::kAwake) wake(c);
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
  characters_.erase(std::remove(characters_.begin(), characters_.end(), &c), characters_.end());
  c.scene_serial_ = 0;
}

void PhysicsScene::sync(bool full) {
  // A query after a query, with nothing moved and no collider joined in between, finds the
  // bodies as the last one left them (a fan of sight rays costs one pass, not one each).
  if (!full && !joined_ && world_->moves() == synced_moves_) return;
  wake_moved();
  // A collider that has not been through a step yet is checked in full even for a query: code
  // that adds one and then sets its size or trigger switch expects to be seen at once.
  for (Collider* c : colliders_) c->sync_body(*this, full || !c->stepped_);
  settle(full);
  synced_moves_ = world_->moves();
}

void PhysicsScene::wake(Collider& c) {
  const std::size_t at = c.rest_index_;
  if (at == Collider::kAwake) return;
  resting_[at] = resting_.back();
  resting_[at]->rest_index_ = at;
  resting_.pop_back();
  c.rest_index_ = Collider::kAwake;
  colliders_.push_back(&c);
}

void PhysicsScene::wake_moved() {
  world_->take_moved(moved_scratch_);
  for (const Obj& h : moved_scratch_) {
    GameObject* o = h.get();
    if (!o) continue;
    for (const auto& comp : o->components())
      if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->rest_index_ != Collider::kAwake)
        wake(*c);
  }
}

void PhysicsScene::settle(bool full) {
  if (!full) return;
  // Checked in turn: a handful a step, each as a full pass would.
  constexpr std::size_t kChecksPerStep = 16;
  checking_rest_ = true;
  for (std::size_t n = 0; n < kChecksPerStep && !resting_.empty(); ++n) {
    if (check_next_ >= resting_.size()) check_next_ = 0;
    Collider* c = resting_[check_next_];
    c->sync_body(*this, true);
    if (c->can_rest()) {
      ++check_next_;
    } else {
      checking_rest_ = false;
      wake(*c);
      checking_rest_ = true;
    }
  }
  checking_rest_ = false;
  // Then the awake ones that may rest. Left in order, so that the rest keep theirs.
  std::size_t kept = 0;
  for (Collider* c : colliders_) {
    if (c->can_rest() && c->is_shape_collider()) {
      c->rest_index_ = resting_.size();
      resting_.push_back(c);
      c->object().set_notify_moves(true);
    } else {
      colliders_[kept++] = c;
    }
  }
  colliders_.resize(kept);
}

void PhysicsScene::step(float dt) {
  sync(true);
  physics_.step(dt);
  for (Collider* c : colliders_) c->after_step(*this);
  joined_ = false;  // every collider has been through a step
}

void PhysicsScene::teleport(GameObject& root) {
  for (auto* list : {&colliders_, &resting_})
    for (Collider* c : *list)
      if (in_hierarchy(c->object(), root)) c->teleport_body(*this);
}

void PhysicsScene::deliver_trigger_events() {
  // This step's overlaps, once per pair of colliders, in the world's order.
  current_.clear();
  current_keys_.clear();
  for (const TriggerOverlap& e : physics_.trigger_overlaps()) {
    const Collider* t = collider_of(e.trigger_user_id);
    const Collider* o = collider_of(e.other_user_id);
    if (!t || !o || &t->object() == &o->object()) continue;
    const PairKey key{std::min(e.trigger_user_id, e.other_user_id),
                      std::max(e.trigger_user_id, e.other_user_id)};
    // Two triggers are reported once from each side; the first report stands.
    auto at = std::lower_bound(current_keys_.begin(), current_keys_.end(), key);
    if (at != current_keys_.end() && *at == key) continue;
    current_keys_.insert(at, key);
    current_.push_back({key, e.trigger_user_id, e.other_user_id, true});
  }

  // Enter, stay and leave, from this step's pairs against the last delivery's. Pairs of
  // colliders rather than of bodies: a body being rebuilt (a new shape, a Rigidbody added) does
  // not end its overlaps.
  inside_keys_.clear();
  for (const Pair& p : inside_) inside_keys_.push_back(p.key);
  std::sort(inside_keys_.begin(), inside_keys_.end());
  ended_.clear();
  for (const Pair& p : inside_)
    if (!std::binary_search(current_keys_.begin(), current_keys_.end(), p.key)) ended_.push_back(p);
  for (Pair& p : current_)
    p.fresh = !std::binary_search(inside_keys_.begin(), inside_keys_.end(), p.key);
  // Callbacks that destroy colliders edit inside_, never the lists walked here.
  inside_ = current_;

  for (const Pair& p : ended_) deliver(TriggerPhase::Leave, p);
  for (const Pair& p : current_) deliver(p.fresh ? TriggerPhase::Enter : TriggerPhase::Stay, p);
}

void PhysicsScene::deliver(TriggerPhase phase, const Pair& p) {
  const Collider* t = collider_of(p.trigger);
  const Collider* o = collider_of(p.other);
  if (!t || !o) return;
  const Obj t_object = t->object_handle();
  const Obj o_object = o->object_handle();
  const ComponentHandle t_handle = t->handle();
  const ComponentHandle o_handle = o->handle();
  send(t_object, phase, o_handle);
  send(o_object, phase, t_handle);
}

void PhysicsScene::send(Obj target, TriggerPhase phase, ComponentHandle other) {
  GameObject* obj = world_->resolve(target);
  if (!obj) return;
  // Index loop: a callback may add components to its own object.
  for (std::size_t i = 0; i < obj->components().size(); ++i) {
    Component* c = obj->components()[i].get();
    if (!WorldInternals::is_runnable(*world_, *c)) continue;
    Component* o = world_->resolve(other);
    if (!o) return;
    switch (phase) {
      case TriggerPhase::Enter:
        WorldInternals::guarded(*world_, c, "trigger_enter", [&] { c->trigger_enter(*o); });
        break;
      case TriggerPhase::Stay:
        WorldInternals::guarded(*world_, c, "trigger_stay", [&] { c->trigger_stay(*o); });
        break;
      case TriggerPhase::Leave:
        WorldInternals::guarded(*world_, c, "trigger_leave", [&] { c->trigger_leave(*o); });
        break;
    }
  }
}

void PhysicsScene::collider_destroyed(Collider& c) {
  const std::uint64_t id = user_id_of(c);
  std::vector<Pair> ended;
  for (const Pair& p : inside_)
    if (p.key.first == id || p.key.second == id) ended.push_back(p);
  inside_.erase(
      std::remove_if(inside_.begin(), inside_.end(),
                     [id](const Pair& p) { return p.key.first == id || p.key.second == id; }),
      inside_.end());
  c.drop_body(*this);
  remove(c);
  // Only a destruction game code asked for tells the others: in a scene's teardown every
  // object goes, and callbacks then would reach objects already half gone.
  if (!c.object().pending_destroy()) return;
  for (const Pair& p : ended) deliver(TriggerPhase::Leave, p);
}

}  // namespace ny
