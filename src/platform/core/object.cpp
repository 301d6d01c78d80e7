// Handles, objects and the component base: what a game object is and what it asks of its world.
#include <string>

#include "platform/core/world.h"
#include "platform/core/world_internals.h"

namespace ny {

// ---------------------------------------------------------------- handles

GameObject* Obj::get() const { return world_ ? world_->resolve(*this) : nullptr; }

// Backs both `->` and `*` on a handle, so using an empty one throws EngineError here and no null
// pointer is dereferenced.
GameObject* Obj::checked() const {
  GameObject* p = get();
  if (!p) raise_missing("missing scene object (reference not set or its target destroyed)");
  return p;
}

Component* ComponentHandle::get() const { return world_ ? world_->resolve(*this) : nullptr; }

// ---------------------------------------------------------------- objects

GameObject::GameObject(World& w, std::string name)
    : world_(&w), name_(std::move(name)), transform_(*this) {}

// Defined here because object.h only forward-declares Component, and destroying the `components_`
// vector of unique_ptr needs the complete type.
GameObject::~GameObject() = default;

void GameObject::set_active(bool on) {
  if (active_self_ == on) return;
  active_self_ = on;
  // Before the object is live, or once it is dead, only its own flag is stored and no callback
  // runs.
  if (!live_ || dead_) return;
  std::vector<GameObject*> changed;
  // The whole subtree gets its new flags before any callback runs, so callbacks see a settled
  // hierarchy and cannot change `children_` under the recursion. A root counts as having an active
  // parent.
  refresh_active(parent_ ? parent_->active_in_hierarchy_ : true, changed);
  for (GameObject* o : changed) {
    if (o->active_in_hierarchy_)
      world_->on_became_active(*o);
    else
      world_->on_became_inactive(*o);
  }
}

// Appends each object whose effective state flips, parents ahead of their children. A child with
// its own flag off stays inactive when its parent turns on, so it is not appended.
void GameObject::refresh_active(bool parent_active, std::vector<GameObject*>& changed) {
  const bool now = live_ && !dead_ && active_self_ && parent_active;
  if (now != active_in_hierarchy_) {
    active_in_hierarchy_ = now;
    changed.push_back(this);
  }
  for (GameObject* c : children_) c->refresh_active(now, changed);
}

void GameObject::set_tag(std::string t) {
  if (t == tag_) return;
  tag_ = std::move(t);
  world_->count_structure_change();
}

void GameObject::set_parent(GameObject* new_parent, bool keep_world) {
  if (new_parent == parent_ || new_parent == this) return;
  // Climbs from the new parent to its root; meeting this object there means it would become its
  // own ancestor. A null parent skips the loop and makes this object a root.
  for (GameObject* p = new_parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  world_->count_structure_change();
  // Read while the old parent is still linked, since the world placement depends on it. Scale is
  // not saved, so only position and rotation are kept.
  const glm::vec3 wp = transform_.position();
  const glm::quat wr = transform_.rotation();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = new_parent;
  if (parent_) {
    parent_->children_.push_back(this);
    // An object detached to the root keeps the scene id it had.
    scene_id_ = parent_->scene_id_;
  }
  transform_.parent_changed();
  if (keep_world) {
    transform_.set_position(wp);
    transform_.set_rotation(wr);
  }
  if (live_) {
    std::vector<GameObject*> changed;
    refresh_active(parent_ ? parent_->active_in_hierarchy_ : true, changed);
    for (GameObject* o : changed) {
      if (o->active_in_hierarchy_)
        world_->on_became_active(*o);
      else
        world_->on_became_inactive(*o);
    }
  }
}

// Takes the first living match at each level and never backtracks: with two children named "Arm",
// "Arm/Hand" fails if only the second has a "Hand". Empty parts are skipped, so "/Arm//Hand/"
// equals "Arm/Hand", and an empty path returns this object.
GameObject* GameObject::find_child(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const GameObject* next = nullptr;
    for (GameObject* c : cur->children_)
      if (!c->dead_ && c->name_ == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
  if (!parent_) return name_;
  return parent_->path() + "/" + name_;
}

void GameObject::note_moved() {
  // Keeps repeated moves from listing the object again while the flag is set.
  if (move_noted_) return;
  move_noted_ = true;
  world_->moved_.push_back(self_);
}

Component* GameObject::get_component_by_class(std::string_view class_name) const {
  for (const auto& c : components_)
    if (!c->dead_ && class_name == c->class_name()) return c.get();
  return nullptr;
}

Component& GameObject::attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  // The owner must be set before registration, because component methods reach the world through
  // `object_`.
  ref.object_ = this;
  components_.push_back(std::move(c));
  world_->register_component(*this, ref);
  return ref;
}

// ---------------------------------------------------------------- components

void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  refresh_runnable();
  // A component first enabled after its creation step still needs its first run; until `started_`
  // is set it cannot become runnable.
  if (on && !started_ && created_done_) object_->world().queue_first_run(*this);
}

void Component::refresh_runnable() {
  // Unlike the live state below, this also needs `started_` and ends as soon as destruction is
  // pending.
  const bool now =
      started_ && enabled_ && !dead_ && object_->active_in_hierarchy_ && !object_->pending_destroy_;
  if (now != runnable_) {
    runnable_ = now;
    object_->world().runnable_changed(*this);
  }
  refresh_live();
}

void Component::refresh_live() {
  const bool now = created_done_ && enabled_ && !dead_ && object_->active_in_hierarchy_;
  if (now == live_enabled_) return;
  // Stored before the callback, so a nested refresh from inside it compares against the new state
  // and does not repeat the same callback.
  live_enabled_ = now;
  World& w = object_->world();
  w.count_live_change();
  if (now)
    WorldInternals::guarded(w, this, "on_enable", [this] { on_enable(); });
  else
    WorldInternals::guarded(w, this, "on_disable", [this] { on_disable(); });
}

void Component::start_routine(Routine r) { object_->world().start_routine(*this, std::move(r)); }
void Component::stop_all_routines() { object_->world().stop_routines(*this); }
int Component::running_routines() const { return object_->world().routine_count(*this); }

std::uint64_t Component::call_after(double s, std::function<void()> fn) {
  return object_->world().add_call(this, s, 0, std::move(fn));
}
// A zero or negative period becomes a microsecond, because a period of 0 is what call_after passes
// for its single call.
std::uint64_t Component::call_every(double first, double period, std::function<void()> fn) {
  return object_->world().add_call(this, first, period > 0 ? period : 1e-6, std::move(fn));
}
void Component::cancel_call(std::uint64_t id) { object_->world().cancel_call(id); }
void Component::cancel_all_calls() { object_->world().cancel_calls(*this); }
const FrameTime& Component::frame_time() const { return object_->world().time(); }
Random& Component::random() const { return object_->world().random(); }

}  // namespace ny
