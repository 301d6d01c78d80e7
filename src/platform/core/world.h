// The world: every scene object, game time, routines and delayed calls, spawning and
// destruction, the scene being replaced at the end of a frame, and the table of services its
// components reach. The frame itself is Engine::frame (app/engine.cpp), which runs the world's
// phases below in order between the platform's events and the physics step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/main_queue.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"
#include "platform/core/services.h"
#include "platform/core/time.h"

namespace ny {

// Something that can build a copy of itself into the world (level data's object templates).
class ObjectTemplate {
 public:
  virtual ~ObjectTemplate() = default;
  virtual const std::string& template_name() const = 0;
  // Builds the objects (not yet live) and returns the root; the world then makes it live.
  virtual GameObject* build(World& world) const = 0;
};

struct RoutineState {
  Component* owner = nullptr;
  std::coroutine_handle<> root;  // owns the coroutine chain
  std::coroutine_handle<> leaf;  // innermost routine, resumed when the wait is over
  WaitKind wait = WaitKind::None;
  double wake_at = 0;    // game or real seconds
  long armed_frame = 0;  // frame in which the wait was registered
  bool running = false;
  bool cancelled = false;
  bool finished = false;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- services ----
  Services& services() { return services_; }
  const Services& services() const { return services_; }
  // The service of type T, or EngineError naming it.
  template <class T>
  T& service() const {
    return services_.get<T>();
  }
  // Work other threads post to run on the main thread, in the next frame; shared so that a
  // worker that outlives the world still has somewhere to post.
  MainQueue& main_queue() const { return *main_queue_; }
  const std::shared_ptr<MainQueue>& main_queue_ptr() const { return main_queue_; }
  // The world's random stream, seeded by the program's --seed.
  Random& random() { return random_; }

  // ---- objects ----
  // Creates a live object in the current scene (created callbacks run as components are added).
  GameObject& create_object(std::string name, GameObject* parent = nullptr);
  // Creates an object that is not live yet: level loading builds whole trees this way, then
  // calls make_live on the root so that every created callback runs after the tree is complete.
  GameObject& create_detached(std::string name, GameObject* parent = nullptr);
  void make_live(GameObject& root);
  void make_live(std::span<GameObject* const> roots);  // several trees together
  // Spawns a copy of a template: created callbacks run inside this call.
  GameObject* spawn(const ObjectTemplate& tmpl, glm::vec3 position, glm::quat rotation,
                    GameObject* parent = nullptr);

  void destroy(GameObject& obj);                // at the end of this frame
  void destroy_after(Obj obj, double seconds);  // after a delay of game time
  void destroy_now(GameObject& obj);            // handles read empty at once
  void destroy_component(Component& c);         // at the end of this frame

  GameObject* resolve(Obj h) const;
  Component* resolve(ComponentHandle h) const;

  // Finding sees active objects only, in creation order.
  GameObject* find_by_name(std::string_view name) const;
  GameObject* find_by_tag(std::string_view tag) const;
  std::vector<GameObject*> find_all_by_tag(std::string_view tag) const;
  // A path of names from the scene root ("Canvas/Pause/Resume"); sees inactive objects too.
  GameObject* find_path(std::string_view path) const;
  template <class T>
  T* find_component() const;  // first on an active object
  template <class T>
  std::vector<T*> find_components(bool include_inactive = false) const;
  // The same without building a list (per-frame passes); `f` must not add or remove objects.
  template <class T, class F>
  void for_each_component(F&& f, bool include_inactive = false) const;
  std::vector<GameObject*> roots() const;  // current scene's and kept roots, in creation order
  std::vector<GameObject*> all_objects() const;

  // The objects asking for it (GameObject::set_notify_moves) that moved since the last call, in
  // the order they first moved; `out` is replaced.
  void take_moved(std::vector<Obj>& out);
  // Grows with every move of any object (a transform, or one above it, changed): equal
  // numbers mean nothing has moved in between.
  std::uint64_t moves() const { return moves_; }
  void count_move() { ++moves_; }
  // Grows each time a component comes into play or leaves it (made, enabled, shown with its
  // object, or the reverse): equal numbers mean the same components are live.
  std::uint64_t live_changes() const { return live_changes_; }
  void count_live_change() { ++live_changes_; }
  // Grows each time an object or component is made or destroyed, or an object changes parent:
  // what is found by walking an object's components and ancestors stays the same between two
  // equal numbers.
  std::uint64_t structure_changes() const { return structure_changes_; }
  void count_structure_change() { ++structure_changes_; }

  // Keeps a root object (and its children) across scene loads.
  void keep_across_loads(GameObject& obj);

  // ---- scenes ----
  const std::string& scene_name() const { return scene_name_; }
  std::uint32_t scene_id() const { return scene_id_; }
  // Asks for the current scene to be replaced at the end of the frame: every object that is not
  // kept is destroyed, then `build` creates the new scene's objects (detached) and returns its
  // roots, which are made live together.
  using SceneBuilder = std::function<bool(World&)>;
  void request_scene(std::string name, SceneBuilder build);
  bool scene_switch_pending() const { return static_cast<bool>(pending_scene_build_); }
  // Runs after every scene load, with the new scene's name.
  void on_scene_loaded(std::function<void(const std::string&)> listener) {
    scene_loaded_listeners_.push_back(std::move(listener));
  }
  void set_fixed_step(float s) { time_.fixed_step = s; }

  // ---- time ----
  const FrameTime& time() const { return time_; }
  float time_scale() const { return time_.scale; }
  void set_time_scale(float s) { time_.scale = s < 0 ? 0 : s; }

  // Statistics for tests and the frame overlay.
  std::size_t object_count() const;

 private:
  friend class GameObject;
  friend class Component;
  // The engine's own side of the world: the frame's phases, guards, scene loading now. Game
  // code has no use for it; the engine reaches it through WorldInternals.
  friend struct WorldInternals;

  // Replaces the scene at once (program start, tests).
  bool load_scene_now(std::string name, const SceneBuilder& build);
  // Runs one callback of a component under the engine's guard: an EngineError (or any
  // exception) ends it with one error line naming the class and the callback.
  template <class F>
  bool guarded(Component* c, const char* callback, F&& f);
  // The same for work with no owner (main-thread queue items, hooks).
  template <class F>
  bool guarded(const char* where, F&& f);
  void broadcast_app_pause(bool paused);
  // The components that take part in per-frame and physics passes; handy for the physics glue.
  bool is_runnable(const Component& c) const { return c.runnable_; }

  // ---- the frame's phases, in the order Engine::frame runs them ----
  void begin_frame(float real_delta);  // samples the frame's time
  void drain_main_queue();
  void run_first_runs();
  // True while the accumulator holds a fixed step; game time's delta is the step until
  // end_fixed_step.
  bool begin_fixed_step();
  void run_physics_step_callbacks();
  void end_fixed_step();
  void run_updates();
  void run_routines_and_calls();
  void end_of_frame();  // destructions, then a pending scene switch

  // ---- routines and delayed calls (reached through Component) ----
  void start_routine(Component& owner, Routine r);
  void stop_routines(Component& owner);
  int routine_count(const Component& owner) const;
  std::uint64_t add_call(Component* owner, double first, double period, std::function<void()> fn);
  void cancel_call(std::uint64_t id);
  void cancel_calls(Component& owner);

  friend void routine_wait(RoutineState*, std::coroutine_handle<>, WaitKind, double);

  struct Slot {
    std::unique_ptr<GameObject> obj;
    std::uint32_t gen = 1;
  };
  struct CompSlot {
    Component* comp = nullptr;
    std::uint32_t gen = 1;
  };
  struct Call {
    std::uint64_t id;
    Component* owner;  // null: engine-owned (timed destruction)
    double due;
    double period;  // 0 = once
    long armed_frame;
    std::function<void()> fn;
    bool dead = false;
  };

  GameObject& new_object(std::string name, GameObject* parent);
  void register_component(GameObject& obj, Component& c);
  void on_became_active(GameObject& obj);  // refreshes runnable flags, runs created callbacks
  void on_became_inactive(GameObject& obj);
  void run_created(GameObject& obj);
  void queue_first_run(Component& c);
  void mark_dead(GameObject& obj);
  void mark_component_dead(Component& c);
  void free_dead();
  void resume_routine(RoutineState& st);
  void destroy_routine(RoutineState& st);
  void switch_scene();
  void compact_lists();

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_slots_;
  std::vector<CompSlot> comp_slots_;
  std::vector<std::uint32_t> free_comp_slots_;
  std::vector<GameObject*> ordered_;  // live and detached objects, creation order

  // The components of one class (and its subclasses) in world order, found once by a walk of
  // the world and then kept up to date as components come and go: per-frame passes over one
  // class cost that class's count, not the whole world's.
  struct TypedEntry {
    GameObject* object;
    Component* component;
    void* typed;  // the component as the class asked for
  };
  struct TypedCache {
    void* (*cast)(Component*) = nullptr;  // the component as the class, or null
    bool built = false;
    std::vector<TypedEntry> entries;  // by the objects' creation order, then the components'
    int walking = 0;  // a pass over it is running (a nested one walks the world instead)
  };
  void typed_component_added(GameObject& obj, Component& c);
  void typed_prune();  // drops the dead from every list, before their memory goes
  static std::size_t next_type_slot();
  template <class T>
  static std::size_t type_slot() {
    static const std::size_t slot = next_type_slot();
    return slot;
  }
  template <class T>
  TypedCache* typed_cache() const;
  mutable std::vector<std::unique_ptr<TypedCache>> typed_caches_;
  std::uint64_t next_order_ = 0;  // creation order of objects (GameObject::order_)
  std::vector<Obj> moved_;        // see take_moved
  std::uint64_t moves_ = 0;
  std::uint64_t live_changes_ = 0;
  std::uint64_t structure_changes_ = 0;

  // The components one pass calls: only those that can run, in registration order, so that
  // hidden objects and disabled components cost a pass nothing. One that stops is skipped at
  // once (its place is emptied) and its place given up at the start of the next pass; one that
  // starts to run joins at the start of the next pass, or takes its own place back if that is
  // still there.
  struct RunList {
    std::vector<Component*> items;    // a place is empty (null) once its component stops
    std::vector<Component*> joining;  // started to run since the list was settled
    std::vector<Component*> left;     // stopped since then: their places are given up
    bool holes = false;               // some place is empty
  };
  void runnable_changed(Component& c);
  static void settle_run_list(RunList& list, std::uint32_t Component::*at);
  RunList update_run_;
  RunList physics_run_;
  std::uint64_t next_run_order_ = 0;
  std::vector<Component*> first_run_queue_;
  std::vector<Component*> first_run_due_;  // run_first_runs' other buffer
  bool lists_dirty_ = false;

  std::vector<std::unique_ptr<RoutineState>> routines_;
  std::vector<std::unique_ptr<RoutineState>> new_routines_;
  bool in_routine_pass_ = false;
  std::vector<Call> calls_;
  std::vector<Call> new_calls_;
  std::uint64_t next_call_id_ = 1;

  std::vector<GameObject*> dead_objects_;
  std::vector<Component*> dead_components_;
  std::vector<GameObject*> destroy_requests_;
  std::vector<Component*> component_destroy_requests_;

  Services services_;  // cleared in the destructor, after every object
  std::shared_ptr<MainQueue> main_queue_;
  Random random_;
  std::vector<std::function<void(const std::string&)>> scene_loaded_listeners_;
  FrameTime time_;
  double accumulator_ = 0;
  float frame_delta_ = 0;  // the frame's game delta, put back after each fixed step
  std::string scene_name_;
  std::uint32_t scene_id_ = 1;
  std::string pending_scene_name_;
  SceneBuilder pending_scene_build_;
};

// ---- template definitions ----

void log_callback_error(const char* class_name, const char* callback, const char* what);

template <class F>
bool World::guarded(Component* c, const char* callback, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    log_callback_error(c ? c->class_name() : "engine", callback, e.what());
  } catch (...) {
    log_callback_error(c ? c->class_name() : "engine", callback, "unknown failure");
  }
  return false;
}

template <class F>
bool World::guarded(const char* where, F&& f) {
  return guarded(static_cast<Component*>(nullptr), where, std::forward<F>(f));
}

template <class T>
T& Component::service() const {
  return world().service<T>();
}

template <class T, class... Args>
T& GameObject::add_component(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *c;
  c->class_ = &component_class_of<T>();
  attach(std::move(c));
  return ref;
}

template <class T>
T* GameObject::get_component() const {
  for (const auto& c : components_)
    if (!c->dead_)
      if (auto* p = dynamic_cast<T*>(c.get())) return p;
  return nullptr;
}

template <class T>
T& GameObject::require_component() const {
  if (T* p = get_component<T>()) return *p;
  std::string what =
      "missing component " + std::string(T::static_class_name()) + " on '" + name_ + "'";
  if (!origin_.empty()) what += " (" + origin_ + ")";
  raise_missing(what.c_str());
}

template <class T>
T* GameObject::get_component_in_children(bool include_inactive) const {
  if (!include_inactive && !active_in_hierarchy_ && live_) return nullptr;
  if (auto* p = get_component<T>()) return p;
  for (auto* ch : children_)
    if (include_inactive || ch->active_self())
      if (auto* p = ch->get_component_in_children<T>(include_inactive)) return p;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::get_components_in_children(bool include_inactive) const {
  std::vector<T*> out;
  if (!include_inactive && !active_self_) return out;
  for (const auto& c : components_)
    if (!c->dead_)
      if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
  for (auto* ch : children_) {
    auto sub = ch->get_components_in_children<T>(include_inactive);
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

template <class T>
T* World::find_component() const {
  if (TypedCache* cache = typed_cache<T>()) {
    for (const TypedEntry& e : cache->entries)
      if (e.object->active_in_hierarchy() && !e.object->pending_destroy() && !e.component->dead_)
        return static_cast<T*>(e.typed);
    return nullptr;
  }
  for (GameObject* o : ordered_)
    if (o->active_in_hierarchy() && !o->pending_destroy())
      if (auto* p = o->get_component<T>()) return p;
  return nullptr;
}

template <class T>
std::vector<T*> World::find_components(bool include_inactive) const {
  std::vector<T*> out;
  for_each_component<T>([&out](T& c) { out.push_back(&c); }, include_inactive);
  return out;
}

template <class T>
World::TypedCache* World::typed_cache() const {
  const std::size_t slot = type_slot<T>();
  if (slot >= typed_caches_.size()) typed_caches_.resize(slot + 1);
  std::unique_ptr<TypedCache>& cache = typed_caches_[slot];
  if (!cache) {
    cache = std::make_unique<TypedCache>();
    cache->cast = [](Component* c) -> void* { return dynamic_cast<T*>(c); };
  }
  if (cache->walking > 0) return nullptr;
  if (!cache->built) {
    cache->entries.clear();
    for (GameObject* o : ordered_)
      for (const auto& c : o->components())
        if (!c->dead_)
          if (auto* p = dynamic_cast<T*>(c.get())) cache->entries.push_back({o, c.get(), p});
    cache->built = true;
  }
  return cache.get();
}

template <class T, class F>
void World::for_each_component(F&& f, bool include_inactive) const {
  auto wanted = [include_inactive](const GameObject* o, const Component* c) {
    return o->live_ && (include_inactive || o->active_in_hierarchy()) && !o->pending_destroy() &&
           !c->dead_;
  };
  TypedCache* cache = typed_cache<T>();
  if (!cache) {
    for (GameObject* o : ordered_)
      for (const auto& c : o->components())
        if (wanted(o, c.get()))
          if (auto* p = dynamic_cast<T*>(c.get())) f(*p);
    return;
  }
  struct Walking {
    TypedCache& cache;
    explicit Walking(TypedCache& c) : cache(c) { ++cache.walking; }
    ~Walking() { --cache.walking; }
  } walking(*cache);
  // By index: `f` must not add or remove objects, but a nested pass may rebuild another cache.
  for (std::size_t i = 0; i < cache->entries.size(); ++i) {
    const TypedEntry& e = cache->entries[i];
    if (wanted(e.object, e.component)) f(*static_cast<T*>(e.typed));
  }
}

}  // namespace ny
