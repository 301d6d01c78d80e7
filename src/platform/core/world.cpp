#include "platform/core/world.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
  o.order_ = next_order_++;
  ++structure_changes_;
  return o;
}

void World::take_moved(std::vector<Obj>& out) {
  out.clear();
  out.swap(moved_);
  for (const Obj& h : out)
    if (GameObject* o = h.get()) o->move_noted_ = false;
}

void World::typed_component_added(GameObject& obj, Component& c) {
  for (auto& cache : typed_caches_) {
    if (!cache || !cache->built) continue;
    void* typed = cache->cast(&c);
    if (!typed) continue;
    if (cache->walking > 0) {  // a pass is running over it: found again by a walk afterwards
      cache->built = false;
      continue;
    }
    // After every entry of an object made no later: components join their object at its end.
    auto& entries = cache->entries;
    const auto at = std::upper_bound(
        entries.begin(), entries.end(), obj.order_,
        [](std::uint64_t order, const TypedEntry& e) { return order < e.object->order_; });
    entries.insert(at, {&obj, &c, typed});
  }
}

void World::typed_prune() {
  for (auto& cache : typed_caches_)
    if (cache && cache->built && cache->walking > 0) {  // the pass stops short; found again later
      cache->built = false;
      cache->entries.clear();
    } else if (cache && cache->built)
      std::erase_if(cache->entries,
                    [](const TypedEntry& e) { return e.component->dead_ || e.object->dead_; });
}

std::size_t World::next_type_slot() {
  static std::size_t next = 0;  // main thread only, as every world is
  return next++;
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
  GameObject* roots[] = {&root};
  make_live(roots);
}

void World::make_live(std::span<GameObject* const> roots) {
  // Flags for the whole trees first, so created callbacks see complete, active trees.
  std::vector<GameObject*> all;
  for (GameObject* root : roots) {
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      o->live_ = true;
      all.push_back(o);
      for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
  }
  std::vector<GameObject*> changed;
  for (GameObject* root : roots)
    root->refresh_active(root->parent_ ? root->parent_->active_in_hierarchy_ : true, changed);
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

void World::register_component(GameObject& obj, Component& c) {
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
  typed_component_added(obj, c);
  c.run_order_ = next_run_order_++;
  ++structure_changes_;  // it joins the passes once it can run (runnable_changed)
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
    count_live_change();
    guarded(&c, "on_disable", [&] { c.on_disable(); });
  }
  if (c.created_done_) guarded(&c, "destroyed", [&] { c.destroyed(); });
  c.dead_ = true;
  if (c.runnable_) {
    c.runnable_ = false;
    runnable_changed(c);  // its place in the passes is emptied before its memory goes
  }
  stop_routines(c);
  cancel_calls(c);
  CompSlot& s = comp_slots_[c.handle_.index()];
  s.comp = nullptr;
  ++s.gen;
  free_comp_slots_.push_back(c.handle_.index());
  dead_components_.push_back(&c);
  ++structure_changes_;  // after its handle is gone: what is found from now on leaves it out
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
  ++structure_changes_;
}

void World::destroy_now(GameObject& obj) {
  if (obj.dead_) return;
  mark_dead(obj);
  if (obj.parent_ && !obj.parent_->dead_) {
    auto& sib = obj.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &obj), sib.end());
    obj.parent_ = nullptr;
    obj.transform().parent_changed();
  }
}

void World::free_dead() {
  if (dead_objects_.empty() && !lists_dirty_) return;
  typed_prune();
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
  ordered_.erase(
      std::remove_if(ordered_.begin(), ordered_.end(), [](GameObject* o) { return o->dead_; }),
      ordered_.end());
  for (GameObject* o : dead_objects_) {
    const std::uint32_t index = o->self_.index();
    o->children_.clear();
    slots_[index].obj.reset();
    free_slots_.push_back(index);
  }
  dead_objects_.clear();
}

void World::runnable_changed(Component& c) {
  const auto note = [&c](RunList& list, std::uint32_t at) {
    if (c.runnable_) {
      if (at == Component::kUnlisted)
        list.joining.push_back(&c);
      else if (list.items[at] == nullptr)
        list.items[at] = &c;  // back before its place was given up
    } else if (at != Component::kUnlisted && list.items[at] == &c) {
      list.items[at] = nullptr;  // a pass running now skips it; the next one drops the place
      list.left.push_back(&c);
      list.holes = true;
    }
  };
  if (c.class_->has_update) note(update_run_, c.update_at_);
  if (c.class_->has_physics_step) note(physics_run_, c.physics_at_);
}

void World::settle_run_list(RunList& list, std::uint32_t Component::*at) {
  if (!list.holes && list.joining.empty()) return;
  if (list.holes) {
    for (Component* c : list.left)
      if (c->*at != Component::kUnlisted && list.items[c->*at] != c) c->*at = Component::kUnlisted;
    list.left.clear();
    std::erase(list.items, nullptr);
    list.holes = false;
  }
  // Each once, if it still can run, then merged in by registration order.
  std::erase_if(list.joining, [at](Component* c) {
    if (!c->runnable_ || c->*at != Component::kUnlisted) return true;
    c->*at = 0;  // taken; its place is written below
    return false;
  });
  const auto by_order = [](const Component* a, const Component* b) {
    return a->run_order_ < b->run_order_;
  };
  std::sort(list.joining.begin(), list.joining.end(), by_order);
  const auto middle = static_cast<std::ptrdiff_t>(list.items.size());
  list.items.insert(list.items.end(), list.joining.begin(), list.joining.end());
  std::inplace_merge(list.items.begin(), list.items.begin() + middle, list.items.end(), by_order);
  list.joining.clear();
  for (std::size_t i = 0; i < list.items.size(); ++i)
    list.items[i]->*at = static_cast<std::uint32_t>(i);
}

void World::compact_lists() {
  auto dead = [](Component* c) { return c->dead_; };
  // The dead left the passes' lists when they stopped being runnable (their places are empty).
  for (RunList* list : {&update_run_, &physics_run_}) {
    std::erase_if(list->joining, dead);
    std::erase_if(list->left, dead);
  }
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
  make_live(fresh);
  log_info("scene loaded: " + scene_name_);
  auto listeners = scene_loaded_listeners_;  // a listener may add another
  for (auto& l : listeners) guarded("scene loaded", [&] { l(scene_name_); });
#if defined(__GLIBC__)
  // The old scene's memory goes back to the system: a long session that loads night after night
  // then holds what one scene needs, not the most two loads ever needed side by side.
  malloc_trim(0);
#endif
  return ok;
}

void World::switch_scene() {
  std::string name = std::move(pending_scene_name_);
  SceneBuilder build = std::move(pending_scene_build_);
  pending_scene_build_ = {};
  load_scene_now(std::move(name), build);
}

}  // namespace ny
