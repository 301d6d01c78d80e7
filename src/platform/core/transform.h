// Placement of a scene object: local position, rotation and scale relative to its parent, and
// the world placement derived from the parent chain. Right-handed, Y up, forward is -Z, right +X.
#pragma once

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

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  glm::vec3 local_position() const { return pos_; }
  glm::quat local_rotation() const { return rot_; }
  glm::vec3 local_scale() const { return scale_; }
  void set_local_position(glm::vec3 p) { pos_ = p; }
  void set_local_rotation(glm::quat q) { rot_ = glm::normalize(q); }
  void set_local_scale(glm::vec3 s) { scale_ = s; }
  glm::vec3 local_euler() const { return euler_deg_from_quat(rot_); }
  void set_local_euler(glm::vec3 deg) { rot_ = quat_from_euler_deg(deg); }

  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossy_scale() const;
  void set_position(glm::vec3 world);
  void set_rotation(glm::quat world);
  glm::vec3 euler() const { return euler_deg_from_quat(rotation()); }
  void set_euler(glm::vec3 deg) { set_rotation(quat_from_euler_deg(deg)); }

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, -1); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

  glm::mat4 local_matrix() const;
  glm::mat4 world_matrix() const;
  glm::vec3 transform_point(glm::vec3 local) const;
  glm::vec3 transform_direction(glm::vec3 local) const;  // rotation only
  glm::vec3 inverse_transform_point(glm::vec3 world) const;
  glm::vec3 inverse_transform_direction(glm::vec3 world) const;

  void translate(glm::vec3 world_delta) { set_position(position() + world_delta); }
  void rotate_local(glm::quat q) { set_local_rotation(rot_ * q); }
  void look_at(glm::vec3 world_target, glm::vec3 up = {0, 1, 0});

  GameObject& object() const { return *owner_; }

 private:
  GameObject* owner_;
  glm::vec3 pos_{0, 0, 0};
  glm::quat rot_{1, 0, 0, 0};
  glm::vec3 scale_{1, 1, 1};
};

}  // namespace ny
