// Components: the behaviour attached to scene objects. Every callback is optional; the engine
// visits a class for the per-frame or physics-step pass only when that class defines it.
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <string_view>

#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace ny {

class World;
class Transform;
struct FrameTime;
class Random;
// The services a component reaches most (each shortcut is defined beside its service).
class Input;
class AxisRegistry;
class CursorState;
class PrefStore;
class SceneManager;
class AudioSystem;
class Settings;

// Engine-wide facts about one component class, learnt once.
struct ComponentClass {
  const char* name = "";
  bool has_update = false;
  bool has_physics_step = false;
};

// What a character controller's move touched, given to the components of its object.
struct ControllerHit {
  Component* other = nullptr;  // the collider component that was touched
  glm::vec3 point{0};
  glm::vec3 normal{0};
  glm::vec3 move_direction{0};
  float move_length = 0;
};

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // ---- callbacks (override what the class needs) ----
  virtual void created() {}    // once, when the object is first active in a scene
  virtual void first_run() {}  // once, before the first frame it takes part in, while enabled
  virtual void update() {}     // every frame
  virtual void physics_step() {}
  virtual void trigger_enter(Component& /*other collider*/) {}
  virtual void trigger_stay(Component& /*other collider*/) {}
  virtual void trigger_leave(Component& /*other collider*/) {}
  virtual void controller_hit(const ControllerHit&) {}
  virtual void app_pause(bool /*paused*/) {}
  virtual void destroyed() {}  // the object or component is going away (engine pieces unhook)
  // After created: each time the component starts or stops being enabled on an active object
  // (engine pieces use them to start and stop sounds, bodies, ...).
  virtual void on_enable() {}
  virtual void on_disable() {}

  // ---- engine side ----
  const char* class_name() const { return class_->name; }
  const ComponentClass& component_class() const { return *class_; }
  GameObject& object() const { return *object_; }
  Obj object_handle() const { return object_->handle(); }
  Transform& transform() const { return object_->transform(); }
  World& world() const { return object_->world(); }
  ComponentHandle handle() const { return handle_; }

  // ---- the world's services; a missing one ends the callback with an error that names it ----
  template <class T>
  T& service() const;
  const FrameTime& frame_time() const;
  Random& random() const;
  Input& input() const;
  AxisRegistry& axes() const;
  CursorState& cursor() const;
  PrefStore& prefs() const;
  SceneManager& scenes() const;
  AudioSystem& audio() const;
  const Settings& settings() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  bool active_and_enabled() const { return enabled_ && object_->active_in_hierarchy(); }
  bool has_started() const { return started_; }

  // Starts a routine on this component: it runs now up to its first wait. On an inactive object
  // nothing starts and a warning is logged.
  void start_routine(Routine r);
  void stop_all_routines();
  int running_routines() const;
  // Delayed calls count game time and end with the component. Returns an id for cancel_call.
  std::uint64_t call_after(double seconds, std::function<void()> fn);
  std::uint64_t call_every(double first, double period, std::function<void()> fn);
  void cancel_call(std::uint64_t id);
  void cancel_all_calls();

 private:
  friend class World;
  friend class GameObject;
  void refresh_runnable();
  void refresh_live();  // calls on_enable / on_disable on a change

  const ComponentClass* class_ = nullptr;
  GameObject* object_ = nullptr;
  ComponentHandle handle_;
  bool enabled_ = true;
  bool created_done_ = false;
  bool started_ = false;
  bool first_run_queued_ = false;
  bool dead_ = false;      // destroyed (handles read empty); memory freed at end of frame
  bool runnable_ = false;  // started, enabled, object active, not dead: cached for the passes
  // Where the world's update and physics-step passes hold it (see World::RunList), or kUnlisted.
  static constexpr std::uint32_t kUnlisted = ~std::uint32_t{0};
  std::uint32_t update_at_ = kUnlisted;
  std::uint32_t physics_at_ = kUnlisted;
  std::uint64_t run_order_ = 0;  // registration order: the order of the passes
  bool live_enabled_ = false;    // created, enabled, object active, not dead
};

// Declares the class name the engine, level data and logs use.
#define NY_COMPONENT(Class) \
 public:                    \
  static constexpr const char* static_class_name() { return #Class; }

template <class T>
const ComponentClass& component_class_of() {
  static const ComponentClass info{
      T::static_class_name(),
      !std::is_same_v<decltype(&T::update), void (Component::*)()>,
      !std::is_same_v<decltype(&T::physics_step), void (Component::*)()>,
  };
  return info;
}

template <class T>
Ref<T>::Ref(T* c) : h_(c ? c->handle() : ComponentHandle{}) {}

}  // namespace ny
