// Placement of a scene object: local position, rotation and scale relative to its parent, and
// the world placement derived from the parent chain. Right-handed, Y up, forward is -Z, right +X.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/handle.h"

namespace ny {

class GameObject;

// Euler angles in degrees, applied as roll (Z), then pitch (X), then yaw (Y): q = qY * qX * qZ.
glm::quat quat_from_euler_deg(glm::vec3 euler_deg);
glm::vec3 euler_deg_from_quat(const glm::quat& q);  // angles in [0, 360)
// Rotation whose forward (-Z) points along `forward`, keeping `up` as near as possible.
glm::quat look_rotation(glm::vec3 forward, glm::vec3 up = {0, 1, 0});

// The world placement is kept and worked out again only after this transform or one above it
// changed: reading it costs nothing for objects that never move, however deep they sit.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  glm::vec3 local_position() const { return pos_; }
  glm::quat local_rotation() const { return rot_; }
  glm::vec3 local_scale() const { return scale_; }
  void set_local_position(glm::vec3 p) {
    pos_ = p;
    changed();
  }
  void set_local_rotation(glm::quat q) {
    rot_ = glm::normalize(q);
    changed();
  }
  void set_local_scale(glm::vec3 s) {
    scale_ = s;
    changed();
  }
  glm::vec3 local_euler() const { return euler_deg_from_quat(rot_); }
  void set_local_euler(glm::vec3 deg) {
    rot_ = quat_from_euler_deg(deg);
    changed();
  }

  glm::vec3 position() const {
    refresh();
    return world_pos_;
  }
  glm::quat rotation() const {
    refresh();
    return world_rot_;
  }
  glm::vec3 lossy_scale() const {
    refresh();
    return world_scale_;
  }
  // Grows each time the world placement is worked out anew (after a change here or above):
  // equal numbers mean the same placement.
  std::uint64_t world_version() const {
    refresh();
    return version_;
  }
  // The object was moved to another parent: the world placement follows it.
  void parent_changed() { changed(); }
  void set_position(glm::vec3 world);
  void set_rotation(glm::quat world);
  glm::vec3 euler() const { return euler_deg_from_quat(rotation()); }
  void set_euler(glm::vec3 deg) { set_rotation(quat_from_euler_deg(deg)); }

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, -1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  glm::mat4 local_matrix() const;
  glm::mat4 world_matrix() const {
    refresh();
    return world_matrix_;
  }
  glm::vec3 transform_point(glm::vec3 local) const;
  glm::vec3 transform_direction(glm::vec3 local) const;  // rotation only
  glm::vec3 inverse_transform_point(glm::vec3 world) const;
  glm::vec3 inverse_transform_direction(glm::vec3 world) const;

  void translate(glm::vec3 world_delta) { set_position(position() + world_delta); }
  void rotate_local(glm::quat q) { set_local_rotation(rot_ * q); }
  void look_at(glm::vec3 world_target, glm::vec3 up = {0, 1, 0});

  GameObject& object() const { return *owner_; }

 private:
  // Marks this transform and everything below it as moved. A moved transform's children are
  // moved already (one is worked out only after its parent), so the walk stops there.
  void changed();
  void refresh() const {
    if (dirty_) recompute();
  }
  void recompute() const;

  GameObject* owner_;
  glm::vec3 pos_{0, 0, 0};
  glm::quat rot_{1, 0, 0, 0};
  glm::vec3 scale_{1, 1, 1};
  mutable bool dirty_ = true;
  mutable std::uint64_t version_ = 0;
  mutable glm::vec3 world_pos_{0, 0, 0};
  mutable glm::quat world_rot_{1, 0, 0, 0};
  mutable glm::vec3 world_scale_{1, 1, 1};
  mutable glm::mat4 world_matrix_{1};
};

}  // namespace ny
