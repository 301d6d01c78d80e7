// A scene object: name, tag, own active flag, parent and children, transform and components.
// It is active in the scene when it and all its ancestors are active.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/transform.h"

namespace ny {

class World;
class Component;

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  Obj handle() const { return self_; }
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  // A tag is found by searches as structure is: a new one counts as a structure change.
  void set_tag(std::string t);
  bool compare_tag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }  // physics layer, 0..31
  void set_layer(int l) { layer_ = l < 0 ? 0 : (l > 31 ? 31 : l); }

  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool on);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  // Re-parents keeping the world placement (or the local one when keep_world is false).
  void set_parent(GameObject* new_parent, bool keep_world = true);
  // A direct child by name, or a path of names separated by '/'; sees inactive objects too.
  GameObject* find_child(std::string_view name_or_path) const;
  // Path from the scene root, names joined by '/'.
  std::string path() const;
  // Where the level data describes the object ("scenes/Menu.json: /objects/3"); empty for an
  // object made by code. Faults found while the game runs name it.
  const std::string& origin() const { return origin_; }
  // Asks the world to note each move of this object (its transform or one above it changed):
  // systems that let still objects rest learn which ones to look at again (World::take_moved).
  void set_notify_moves(bool on) { notify_moves_ = on; }
  bool notify_moves() const { return notify_moves_; }
  void note_moved();
  void set_origin(std::string o) { origin_ = std::move(o); }

  template <class T, class... Args>
  T& add_component(Args&&... args);
  template <class T>
  T* get_component() const;
  // The component, or the engine's "missing component" error, which ends the current callback.
  template <class T>
  T& require_component() const;
  template <class T>
  T* get_component_in_children(bool include_inactive = false) const;
  template <class T>
  std::vector<T*> get_components_in_children(bool include_inactive = false) const;
  Component* get_component_by_class(std::string_view class_name) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  std::uint32_t scene_id() const { return scene_id_; }
  bool pending_destroy() const { return pending_destroy_; }
  World& world() const { return *world_; }

 private:
  friend class World;
  friend class Component;
  GameObject(World& w, std::string name);
  void refresh_active(bool parent_active, std::vector<GameObject*>& changed);
  Component& attach(std::unique_ptr<Component> c);

  World* world_;
  Obj self_;
  std::string name_;
  std::string tag_ = "Untagged";
  std::string origin_;
  bool notify_moves_ = false;
  bool move_noted_ = false;
  std::uint64_t order_ = 0;  // creation order in its world
  int layer_ = 0;
  bool active_self_ = true;
  bool active_in_hierarchy_ = false;  // true once live in a scene and every ancestor is active
  bool live_ = false;                 // built and announced to the world (created callbacks due)
  bool pending_destroy_ = false;
  bool dead_ = false;  // destroyed: handles read empty, memory goes at the end of the frame
  std::uint32_t scene_id_ = 0;
  Transform transform_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

// The handle of an object found by a lookup that may find nothing (an empty handle then).
inline Obj handle_of(const GameObject* o) { return o ? o->handle() : Obj{}; }

}  // namespace ny
