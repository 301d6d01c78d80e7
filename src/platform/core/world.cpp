#include "platform/core/world.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/core/main_queue.h"

namespace ny {

void raise_missing(const char* what) { throw EngineError(what); }

void log_callback_error(const char* class_name, const char* callback, const char* what) {
  std::string line = class_name;
  line += '.';
  line += callback;
  line += ": ";
  line += what;
  log_error(line);
}

// ---------------------------------------------------------------- handles

GameObject* Obj::get() const { return world_ ? world_->resolve(*this) : nullptr; }

GameObject* Obj::checked() const {
  GameObject* p = get();
  if (!p) raise_missing("missing scene object (reference not set or its target destroyed)");
  return p;
}

Component* ComponentHandle::get() const { return world_ ? world_->resolve(*this) : nullptr; }

// ---------------------------------------------------------------- objects

GameObject::GameObject(World& w, std::string name)
    : world_(&w), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::set_active(bool on) {
  if (active_self_ == on) return;
  active_self_ = on;
  if (!live_ || dead_) return;
  std::vector<GameObject*> changed;
  refresh_active(parent_ ? parent_->active_in_hierarchy_ : true, changed);
  for (GameObject* o : changed) {
    if (o->active_in_hierarchy_) world_->on_became_active(*o);
    else world_->on_became_inactive(*o);
  }
}

void GameObject::refresh_active(bool parent_active, std::vector<GameObject*>& changed) {
  const bool now = live_ && !dead_ && active_self_ && parent_active;
  if (now != active_in_hierarchy_) {
    active_in_hierarchy_ = now;
    changed.push_back(this);
  }
  for (GameObject* c : children_) c->refresh_active(now, changed);
}

void GameObject::set_parent(GameObject* new_parent, bool keep_world) {
  if (new_parent == parent_ || new_parent == this) return;
  for (GameObject* p = new_parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  const glm::vec3 wp = transform_.position();
  const glm::quat wr = transform_.rotation();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = new_parent;
  if (parent_) {
    parent_->children_.push_back(this);
    scene_id_ = parent_->scene_id_;
  }
  if (keep_world) {
    transform_.set_position(wp);
    transform_.set_rotation(wr);
  }
  if (live_) {
    std::vector<GameObject*> changed;
    refresh_active(parent_ ? parent_->active_in_hierarchy_ : true, changed);
    for (GameObject* o : changed) {
      if (o->active_in_hierarchy_) world_->on_became_active(*o);
      else world_->on_became_inactive(*o);
    }
  }
}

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

Component* GameObject::get_component_by_class(std::string_view class_name) const {
  for (const auto& c : components_)
    if (!c->dead_ && class_name == c->class_name()) return c.get();
  return nullptr;
}

Component& GameObject::attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  ref.object_ = this;
  components_.push_back(std::move(c));
  world_->register_component(*this, ref, *ref.class_);
  return ref;
}

// ---------------------------------------------------------------- components

void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  refresh_runnable();
  if (on && !started_ && created_done_) object_->world().queue_first_run(*this);
}

void Component::refresh_runnable() {
  runnable_ = started_ && enabled_ && !dead_ && object_->active_in_hierarchy_ &&
              !object_->pending_destroy_;
  refresh_live();
}

void Component::refresh_live() {
  const bool now = created_done_ && enabled_ && !dead_ && object_->active_in_hierarchy_;
  if (now == live_enabled_) return;
  live_enabled_ = now;
  World& w = object_->world();
  if (now) w.guarded(this, "on_enable", [this] { on_enable(); });
  else w.guarded(this, "on_disable", [this] { on_disable(); });
}

void Component::start_routine(Routine r) { object_->world().start_routine(*this, std::move(r)); }
void Component::stop_all_routines() { object_->world().stop_routines(*this); }
int Component::running_routines() const { return object_->world().routine_count(*this); }

std::uint64_t Component::call_after(double s, std::function<void()> fn) {
  return object_->world().add_call(this, s, 0, std::move(fn));
}
std::uint64_t Component::call_every(double first, double period, std::function<void()> fn) {
  return object_->world().add_call(this, first, period > 0 ? period : 1e-6, std::move(fn));
}
void Component::cancel_call(std::uint64_t id) { object_->world().cancel_call(id); }
void Component::cancel_all_calls() { object_->world().cancel_calls(*this); }
const FrameTime& Component::frame_time() const { return object_->world().time(); }
Random& Component::random() const { return object_->world().random(); }

// ---------------------------------------------------------------- world

World::World() : main_queue_(std::make_shared<MainQueue>()) {
  main_queue_->set_main_thread(std::this_thread::get_id());
  slots_.reserve(256);
  slots_.push_back({});  // index 0 stays empty so that a default handle never resolves
  comp_slots_.push_back({});
}

World::~World() {
  // Tear down every object so that engine pieces (physics bodies, sounds) unhook cleanly.
  for (GameObject* r : roots())
    if (!r->dead_) destroy_now(*r);
  for (auto& st : routines_)
    if (st->root) st->root.destroy();
  routines_.clear();
  calls_.clear();
  new_calls_.clear();
  free_dead();
  // The per-world services (physics scene, user interface, ...) go after every object; work
  // that other threads still post finds a queue that is no longer drained.
  services_.clear();
  main_queue_->clear();
}

GameObject& World::new_object(std::string name, GameObject* parent) {
  std::uint32_t index;
  if (!free_slots_.empty()) {
    index = free_slots_.back();
    free_slots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back({});
  }
  Slot& slot = slots_[index];
  slot.obj.reset(new GameObject(*this, std::move(name)));
  GameObject& o = *slot.obj;
  o.self_ = Obj(this, index, slot.gen);
  o.scene_id_ = scene_id_;
  if (parent) {
    o.parent_ = parent;
    parent->children_.push_back(&o);
    o.scene_id_ = parent->scene_id_;
  }
  ordered_.push_back(&o);
  return o;
}

GameObject& World::create_object(std::string name, GameObject* parent) {
  GameObject& o = new_object(std::move(name), parent);
  if (!parent || parent->live_) {
    o.live_ = true;
    o.active_in_hierarchy_ = o.active_self_ && (!parent || parent->active_in_hierarchy_);
  }
  return o;
}

GameObject& World::create_detached(std::string name, GameObject* parent) {
  return new_object(std::move(name), parent);
}

void World::make_live(GameObject& root) {
  // Flags for the whole tree first, so created callbacks see a complete, active tree.
  std::vector<GameObject*> all;
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->live_ = true;
    all.push_back(o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
  }
  std::vector<GameObject*> changed;
  root.refresh_active(root.parent_ ? root.parent_->active_in_hierarchy_ : true, changed);
  for (GameObject* o : all)
    for (auto& c : o->components_) c->refresh_runnable();
  for (GameObject* o : changed)
    if (o->active_in_hierarchy_ && !o->dead_) run_created(*o);
}

GameObject* World::spawn(const ObjectTemplate& tmpl, glm::vec3 position, glm::quat rotation,
                         GameObject* parent) {
  GameObject* root = tmpl.build(*this);
  if (!root) return nullptr;
  if (parent) root->set_parent(parent, false);
  root->transform().set_position(position);
  root->transform().set_rotation(rotation);
  make_live(*root);
  return root;
}

void World::register_component(GameObject& obj, Component& c, const ComponentClass& cls) {
  std::uint32_t index;
  if (!free_comp_slots_.empty()) {
    index = free_comp_slots_.back();
    free_comp_slots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(comp_slots_.size());
    comp_slots_.push_back({});
  }
  comp_slots_[index].comp = &c;
  c.handle_ = ComponentHandle(this, index, comp_slots_[index].gen);
  if (cls.has_update) (in_update_pass_ ? added_update_ : update_list_).push_back(&c);
  if (cls.has_physics_step) (in_physics_pass_ ? added_physics_ : physics_list_).push_back(&c);
  if (obj.live_ && obj.active_in_hierarchy_ && !obj.pending_destroy_) {
    c.created_done_ = true;
    guarded(&c, "created", [&] { c.created(); });
    if (!c.dead_) {
      c.refresh_live();
      queue_first_run(c);
    }
  }
}

void World::run_created(GameObject& obj) {
  // Index loop: a created callback may add components to its own object.
  for (std::size_t i = 0; i < obj.components_.size(); ++i) {
    Component* c = obj.components_[i].get();
    if (c->created_done_ || c->dead_) continue;
    if (!obj.active_in_hierarchy_ || obj.dead_) return;
    c->created_done_ = true;
    guarded(c, "created", [&] { c->created(); });
    if (!c->dead_) {
      c->refresh_live();
      queue_first_run(*c);
    }
  }
}

void World::on_became_active(GameObject& obj) {
  for (auto& c : obj.components_) c->refresh_runnable();
  run_created(obj);
}

void World::on_became_inactive(GameObject& obj) {
  for (auto& c : obj.components_) {
    c->refresh_runnable();
    stop_routines(*c);
  }
}

void World::queue_first_run(Component& c) {
  if (c.first_run_queued_ || c.started_ || c.dead_) return;
  c.first_run_queued_ = true;
  first_run_queue_.push_back(&c);
}

void World::destroy(GameObject& obj) {
  if (obj.pending_destroy_ || obj.dead_) return;
  std::vector<GameObject*> stack{&obj};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->pending_destroy_ = true;
    for (auto& c : o->components_) c->refresh_runnable();
    for (GameObject* ch : o->children_) stack.push_back(ch);
  }
  destroy_requests_.push_back(&obj);
}

void World::destroy_after(Obj h, double seconds) {
  add_call(nullptr, seconds, 0, [this, h] {
    if (GameObject* o = resolve(h)) destroy(*o);
  });
}

void World::destroy_component(Component& c) {
  if (c.dead_) return;
  component_destroy_requests_.push_back(&c);
}

void World::mark_component_dead(Component& c) {
  if (c.dead_) return;
  if (c.live_enabled_) {
    c.live_enabled_ = false;
    guarded(&c, "on_disable", [&] { c.on_disable(); });
  }
  if (c.created_done_) guarded(&c, "destroyed", [&] { c.destroyed(); });
  c.dead_ = true;
  c.runnable_ = false;
  stop_routines(c);
  cancel_calls(c);
  CompSlot& s = comp_slots_[c.handle_.index()];
  s.comp = nullptr;
  ++s.gen;
  free_comp_slots_.push_back(c.handle_.index());
  dead_components_.push_back(&c);
  lists_dirty_ = true;
}

void World::mark_dead(GameObject& obj) {
  if (obj.dead_) return;
  // Children first, so that each destroyed callback still sees its parent.
  for (std::size_t i = obj.children_.size(); i-- > 0;) mark_dead(*obj.children_[i]);
  for (auto& c : obj.components_) mark_component_dead(*c);
  obj.dead_ = true;
  obj.pending_destroy_ = true;
  obj.active_in_hierarchy_ = false;
  Slot& s = slots_[obj.self_.index()];
  ++s.gen;
  dead_objects_.push_back(&obj);
}

void World::destroy_now(GameObject& obj) {
  if (obj.dead_) return;
  mark_dead(obj);
  if (obj.parent_ && !obj.parent_->dead_) {
    auto& sib = obj.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &obj), sib.end());
    obj.parent_ = nullptr;
  }
}

void World::free_dead() {
  if (dead_objects_.empty() && !lists_dirty_) return;
  // Requests for things already gone (a destroyed callback during a scene switch can ask for
  // more) are dropped before their memory goes.
  std::erase_if(destroy_requests_, [](GameObject* o) { return o->dead_; });
  std::erase_if(component_destroy_requests_,
                [](Component* c) { return c->dead_ || c->object_->dead_; });
  compact_lists();
  // Components destroyed on their own (their object lives on) are removed from the object.
  for (Component* c : dead_components_) {
    GameObject* o = c->object_;
    if (o->dead_) continue;
    auto& v = o->components_;
    v.erase(std::remove_if(v.begin(), v.end(), [c](const auto& p) { return p.get() == c; }),
            v.end());
  }
  dead_components_.clear();
  ordered_.erase(std::remove_if(ordered_.begin(), ordered_.end(),
                                [](GameObject* o) { return o->dead_; }),
                 ordered_.end());
  for (GameObject* o : dead_objects_) {
    const std::uint32_t index = o->self_.index();
    o->children_.clear();
    slots_[index].obj.reset();
    free_slots_.push_back(index);
  }
  dead_objects_.clear();
}

void World::compact_lists() {
  auto dead = [](Component* c) { return c->dead_; };
  std::erase_if(update_list_, dead);
  std::erase_if(physics_list_, dead);
  std::erase_if(added_update_, dead);
  std::erase_if(added_physics_, dead);
  std::erase_if(first_run_queue_, dead);
  std::erase_if(routines_, [](const auto& st) { return st->finished; });
  std::erase_if(calls_, [](const Call& c) { return c.dead; });
  lists_dirty_ = false;
}

GameObject* World::resolve(Obj h) const {
  const std::uint32_t i = h.index();
  if (i == 0 || i >= slots_.size()) return nullptr;
  const Slot& s = slots_[i];
  if (s.gen != h.generation() || !s.obj || s.obj->dead_) return nullptr;
  return s.obj.get();
}

Component* World::resolve(ComponentHandle h) const {
  const std::uint32_t i = h.index();
  if (i == 0 || i >= comp_slots_.size()) return nullptr;
  const CompSlot& s = comp_slots_[i];
  if (s.gen != h.generation()) return nullptr;
  return s.comp;
}

GameObject* World::find_by_name(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) {
    GameObject* o = find_path(name);
    return o && o->active_in_hierarchy_ && !o->pending_destroy_ ? o : nullptr;
  }
  for (GameObject* o : ordered_)
    if (o->active_in_hierarchy_ && !o->pending_destroy_ && o->name_ == name) return o;
  return nullptr;
}

GameObject* World::find_by_tag(std::string_view tag) const {
  for (GameObject* o : ordered_)
    if (o->active_in_hierarchy_ && !o->pending_destroy_ && o->tag_ == tag) return o;
  return nullptr;
}

std::vector<GameObject*> World::find_all_by_tag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (GameObject* o : ordered_)
    if (o->active_in_hierarchy_ && !o->pending_destroy_ && o->tag_ == tag) out.push_back(o);
  return out;
}

GameObject* World::find_path(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (GameObject* o : ordered_) {
    if (o->parent_ || o->dead_ || o->name_ != first) continue;
    if (slash == std::string_view::npos) return o;
    if (GameObject* c = o->find_child(path.substr(slash + 1))) return c;
  }
  return nullptr;
}

std::vector<GameObject*> World::roots() const {
  std::vector<GameObject*> out;
  for (GameObject* o : ordered_)
    if (!o->parent_ && !o->dead_) out.push_back(o);
  return out;
}

std::vector<GameObject*> World::all_objects() const {
  std::vector<GameObject*> out;
  for (GameObject* o : ordered_)
    if (!o->dead_) out.push_back(o);
  return out;
}

std::size_t World::object_count() const {
  std::size_t n = 0;
  for (GameObject* o : ordered_)
    if (!o->dead_) ++n;
  return n;
}

void World::keep_across_loads(GameObject& obj) {
  if (obj.parent_) obj.set_parent(nullptr, true);
  std::vector<GameObject*> stack{&obj};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    o->scene_id_ = 0;
    for (GameObject* c : o->children_) stack.push_back(c);
  }
}

// ---------------------------------------------------------------- scenes

void World::request_scene(std::string name, SceneBuilder build) {
  pending_scene_name_ = std::move(name);
  pending_scene_build_ = std::move(build);
}

bool World::load_scene_now(std::string name, const SceneBuilder& build) {
  for (GameObject* r : roots())
    if (r->scene_id_ != 0) destroy_now(*r);
  free_dead();
  ++scene_id_;
  scene_name_ = std::move(name);
  const std::size_t before = ordered_.size();
  const bool ok = build(*this);
  // Every root the builder left detached becomes live together.
  std::vector<GameObject*> fresh;
  for (std::size_t i = before; i < ordered_.size(); ++i) {
    GameObject* o = ordered_[i];
    if (!o->parent_ && !o->live_ && !o->dead_) fresh.push_back(o);
  }
  std::vector<GameObject*> changed;
  for (GameObject* r : fresh) {
    std::vector<GameObject*> stack{r};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      o->live_ = true;
      for (GameObject* c : o->children_) stack.push_back(c);
    }
  }
  for (GameObject* r : fresh) r->refresh_active(true, changed);
  for (GameObject* r : fresh) {
    std::vector<GameObject*> stack{r};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      for (auto& c : o->components_) c->refresh_runnable();
      for (GameObject* c : o->children_) stack.push_back(c);
    }
  }
  for (GameObject* o : changed)
    if (o->active_in_hierarchy_ && !o->dead_) run_created(*o);
  log_info("scene loaded: " + scene_name_);
  auto listeners = scene_loaded_listeners_;  // a listener may add another
  for (auto& l : listeners) guarded("scene loaded", [&] { l(scene_name_); });
  return ok;
}

void World::switch_scene() {
  std::string name = std::move(pending_scene_name_);
  SceneBuilder build = std::move(pending_scene_build_);
  pending_scene_build_ = {};
  load_scene_now(std::move(name), build);
}

// ---------------------------------------------------------------- frames

void World::begin_frame(float real_delta) {
  if (!(real_delta >= 0)) real_delta = 0;  // NaN too
  if (real_delta > FrameTime::kMaxRealDelta) real_delta = FrameTime::kMaxRealDelta;
  time_.unscaled_delta = real_delta;
  time_.delta = real_delta * time_.scale;
  time_.time += time_.delta;
  time_.unscaled_time += real_delta;
  ++time_.frame;
  accumulator_ += time_.delta;
  frame_delta_ = time_.delta;
}

void World::drain_main_queue() {
  main_queue_->drain(
      [this](const std::function<void()>& item) { guarded("main-thread work", item); });
}

void World::run_first_runs() {
  std::vector<Component*> due;
  due.swap(first_run_queue_);
  for (Component* c : due) {
    if (c->dead_ || c->started_) continue;
    GameObject& o = *c->object_;
    if (!c->enabled_ || !o.active_in_hierarchy_ || o.pending_destroy_) {
      first_run_queue_.push_back(c);  // waits until it is enabled and active
      continue;
    }
    c->first_run_queued_ = false;
    c->started_ = true;
    c->refresh_runnable();
    guarded(c, "first_run", [c] { c->first_run(); });
  }
}

bool World::begin_fixed_step() {
  if (time_.fixed_step <= 0 || accumulator_ + 1e-9 < time_.fixed_step) return false;
  accumulator_ -= time_.fixed_step;
  time_.delta = time_.fixed_step;
  return true;
}

void World::run_physics_step_callbacks() {
  in_physics_pass_ = true;
  const std::size_t n = physics_list_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = physics_list_[i];
    if (c->runnable_) guarded(c, "physics_step", [c] { c->physics_step(); });
  }
  in_physics_pass_ = false;
  if (!added_physics_.empty()) {
    physics_list_.insert(physics_list_.end(), added_physics_.begin(), added_physics_.end());
    added_physics_.clear();
  }
}

void World::end_fixed_step() { time_.delta = frame_delta_; }

void World::run_updates() {
  in_update_pass_ = true;
  const std::size_t n = update_list_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = update_list_[i];
    if (c->runnable_) guarded(c, "update", [c] { c->update(); });
  }
  in_update_pass_ = false;
  if (!added_update_.empty()) {
    update_list_.insert(update_list_.end(), added_update_.begin(), added_update_.end());
    added_update_.clear();
  }
}

void routine_wait(RoutineState* st, std::coroutine_handle<> leaf, WaitKind kind, double amount) {
  if (!st) return;
  World& w = st->owner->world();
  st->leaf = leaf;
  st->wait = kind;
  st->armed_frame = w.time_.frame;
  if (kind == WaitKind::GameSeconds) st->wake_at = w.time_.time + amount;
  else if (kind == WaitKind::RealSeconds) st->wake_at = w.time_.unscaled_time + amount;
}

void World::start_routine(Component& owner, Routine r) {
  if (!r.valid()) return;
  if (owner.dead_ || !owner.object_->active_in_hierarchy_ || owner.object_->pending_destroy_) {
    log_warning(std::string(owner.class_name()) + ": routine not started: object '" +
                owner.object_->name() + "' is inactive");
    return;  // r's destructor frees the coroutine
  }
  auto st = std::make_unique<RoutineState>();
  Routine::Handle h = r.release();
  h.promise().state = st.get();
  st->owner = &owner;
  st->root = h;
  st->leaf = h;
  RoutineState& ref = *st;
  routines_.push_back(std::move(st));
  resume_routine(ref);
}

void World::resume_routine(RoutineState& st) {
  st.wait = WaitKind::None;
  st.running = true;
  st.leaf.resume();
  st.running = false;
  auto root = Routine::Handle::from_address(st.root.address());
  if (!st.cancelled && root.done()) {
    if (root.promise().error) {
      try {
        std::rethrow_exception(root.promise().error);
      } catch (const std::exception& e) {
        log_callback_error(st.owner->class_name(), "routine", e.what());
      } catch (...) {
        log_callback_error(st.owner->class_name(), "routine", "unknown failure");
      }
    }
    destroy_routine(st);
  } else if (st.cancelled) {
    destroy_routine(st);
  }
}

void World::destroy_routine(RoutineState& st) {
  if (st.root) st.root.destroy();
  st.root = {};
  st.leaf = {};
  st.finished = true;
  st.cancelled = true;
  lists_dirty_ = true;
}

void World::stop_routines(Component& owner) {
  for (auto& st : routines_) {
    if (st->owner != &owner || st->finished) continue;
    if (st->running) st->cancelled = true;  // freed once it returns control
    else destroy_routine(*st);
  }
}

int World::routine_count(const Component& owner) const {
  int n = 0;
  for (const auto& st : routines_)
    if (st->owner == &owner && !st->finished && !st->cancelled) ++n;
  return n;
}

std::uint64_t World::add_call(Component* owner, double first, double period,
                              std::function<void()> fn) {
  Call c{next_call_id_++, owner, time_.time + first, period, time_.frame, std::move(fn)};
  const std::uint64_t id = c.id;
  (in_routine_pass_ ? new_calls_ : calls_).push_back(std::move(c));
  return id;
}

void World::cancel_call(std::uint64_t id) {
  for (auto& c : calls_)
    if (c.id == id) c.dead = true;
  for (auto& c : new_calls_)
    if (c.id == id) c.dead = true;
  lists_dirty_ = true;
}

void World::cancel_calls(Component& owner) {
  for (auto& c : calls_)
    if (c.owner == &owner) c.dead = true;
  for (auto& c : new_calls_)
    if (c.owner == &owner) c.dead = true;
  lists_dirty_ = true;
}

void World::run_routines_and_calls() {
  in_routine_pass_ = true;
  const long frame = time_.frame;
  auto owner_live = [](const RoutineState& st) {
    const GameObject& o = *st.owner->object_;
    return o.active_in_hierarchy_ && !o.pending_destroy_;
  };
  // One-frame waits first, then game-time (and real-time) waits, as a routine expects.
  std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineState& st = *routines_[i];
    if (st.finished || st.cancelled || st.wait != WaitKind::Frame || st.armed_frame >= frame)
      continue;
    if (owner_live(st)) resume_routine(st);
  }
  n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineState& st = *routines_[i];
    if (st.finished || st.cancelled || st.armed_frame >= frame) continue;
    const bool due = (st.wait == WaitKind::GameSeconds && st.wake_at <= time_.time + 1e-9) ||
                     (st.wait == WaitKind::RealSeconds && st.wake_at <= time_.unscaled_time + 1e-9);
    if (due && owner_live(st)) resume_routine(st);
  }
  const std::size_t m = calls_.size();
  for (std::size_t i = 0; i < m; ++i) {
    if (calls_[i].dead || calls_[i].armed_frame >= frame || calls_[i].due > time_.time + 1e-9)
      continue;
    Component* owner = calls_[i].owner;
    if (owner && (owner->dead_ || owner->object_->pending_destroy_)) {
      calls_[i].dead = true;
      lists_dirty_ = true;
      continue;
    }
    if (calls_[i].period > 0) {
      calls_[i].due += calls_[i].period;
    } else {
      calls_[i].dead = true;
      lists_dirty_ = true;
    }
    std::function<void()> fn = calls_[i].fn;  // the call may cancel itself
    guarded(owner, "delayed call", fn);
  }
  in_routine_pass_ = false;
  if (!new_calls_.empty()) {
    for (auto& c : new_calls_) calls_.push_back(std::move(c));
    new_calls_.clear();
  }
}

void World::end_of_frame() {
  // Destructions asked for this frame (a destroyed callback may ask for more).
  for (int round = 0; round < 16 && (!destroy_requests_.empty() ||
                                      !component_destroy_requests_.empty());
       ++round) {
    auto objs = std::move(destroy_requests_);
    destroy_requests_.clear();
    for (GameObject* o : objs)
      if (!o->dead_) destroy_now(*o);
    auto comps = std::move(component_destroy_requests_);
    component_destroy_requests_.clear();
    for (Component* c : comps) mark_component_dead(*c);
  }
  free_dead();
  if (pending_scene_build_) switch_scene();
}

void World::broadcast_app_pause(bool paused) {
  for (GameObject* o : all_objects()) {
    if (!o->active_in_hierarchy_ || o->pending_destroy_) continue;
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->dead_ || !c->enabled_ || !c->created_done_) continue;
      guarded(c, "app_pause", [&] { c->app_pause(paused); });
    }
  }
}

}  // namespace ny
