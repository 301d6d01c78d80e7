/*
 * Converts between quaternions, Euler degrees and facing directions, and works out an object's
 * world placement from its local one and its parent's. Setters store local values and call
 * changed(), which only marks this transform and those below it. The arithmetic waits for the next
 * world read, when recompute() runs, parent first. World-space setters turn their argument into
 * the parent's terms before storing it.
 */
#include "platform/core/transform.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace ny {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;

float wrap360(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0) r += 360.0f;
  // A tiny negative such as -1e-6 rounds to exactly 360 once 360 is added, so it is brought back
  // to 0.
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
}  // namespace

glm::quat quat_from_euler_deg(glm::vec3 e) {
  const glm::quat qx = glm::angleAxis(e.x * kDeg, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(e.y * kDeg, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(e.z * kDeg, glm::vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

glm::vec3 euler_deg_from_quat(const glm::quat& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // m[col][row]
  const float m12 = m[2][1];
  float x, y, z;
  if (std::abs(m12) < 0.99999f) {
    x = std::asin(-m12);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // At a pitch of ±90 yaw and roll turn about the same axis, so roll is set to 0 and yaw takes
    // up both: (90, 30, 10) comes back as about (90, 20, 0).
    x = m12 < 0 ? 1.5707963f : -1.5707963f;
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {wrap360(x / kDeg), wrap360(y / kDeg), wrap360(z / kDeg)};
}

glm::quat look_rotation(glm::vec3 forward, glm::vec3 up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 f = forward / len;
  glm::vec3 u = glm::normalize(up);
  // With `up` nearly parallel to the direction, the cross product below would shrink towards zero
  // and give no usable right axis.
  if (std::abs(glm::dot(f, u)) > 0.9999f)
    u = std::abs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
  // Columns: right, up, back (forward is -Z).
  const glm::vec3 back = -f;
  const glm::vec3 right = glm::normalize(glm::cross(u, back));
  const glm::vec3 true_up = glm::cross(back, right);
  glm::mat3 m(right, true_up, back);
  return glm::normalize(glm::quat_cast(m));
}

glm::mat4 Transform::local_matrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1), pos_);
  m *= glm::mat4_cast(rot_);
  m = glm::scale(m, scale_);
  return m;
}

void Transform::changed() {
  if (dirty_) return;
  dirty_ = true;
  owner_->world().count_move();
  if (owner_->notify_moves()) owner_->note_moved();
  for (GameObject* child : owner_->children()) child->transform().changed();
}

void Transform::recompute() const {
  const GameObject* p = owner_->parent();
  if (!p) {
    world_matrix_ = local_matrix();
    world_pos_ = pos_;
    world_rot_ = rot_;
    world_scale_ = scale_;
  } else {
    const Transform& pt = p->transform();
    // Must come first: world_matrix() refreshes the parent, and the lines below read its fields
    // directly.
    world_matrix_ = pt.world_matrix() * local_matrix();
    world_pos_ = glm::vec3(pt.world_matrix_ * glm::vec4(pos_, 1));
    world_rot_ = glm::normalize(pt.world_rot_ * rot_);
    // Multiplied per axis, ignoring rot_: under a parent scaled (2, 1, 1), a child turned 90
    // degrees about Z still reports x as 2, though the matrix stretches its y axis.
    world_scale_ = pt.world_scale_ * scale_;
  }
  ++version_;
  dirty_ = false;
}

void Transform::set_position(glm::vec3 world) {
  const GameObject* p = owner_->parent();
  if (!p) {
    pos_ = world;
  } else {
    // Under an unrotated parent at x = 10 with scale 2, world x = 14 is stored as 2.
    pos_ = glm::vec3(glm::inverse(p->transform().world_matrix()) * glm::vec4(world, 1));
  }
  changed();
}

void Transform::set_rotation(glm::quat world) {
  const GameObject* p = owner_->parent();
  if (!p) {
    rot_ = glm::normalize(world);
  } else {
    rot_ = glm::normalize(glm::inverse(p->transform().rotation()) * world);
  }
  changed();
}

glm::vec3 Transform::transform_point(glm::vec3 local) const {
  return glm::vec3(world_matrix() * glm::vec4(local, 1));
}

glm::vec3 Transform::transform_direction(glm::vec3 local) const { return rotation() * local; }

glm::vec3 Transform::inverse_transform_point(glm::vec3 world) const {
  return glm::vec3(glm::inverse(world_matrix()) * glm::vec4(world, 1));
}

glm::vec3 Transform::inverse_transform_direction(glm::vec3 world) const {
  return glm::inverse(rotation()) * world;
}

void Transform::look_at(glm::vec3 target, glm::vec3 up) {
  // A target at the object's own position gives a zero direction, which resets the world rotation
  // to identity.
  set_rotation(look_rotation(target - position(), up));
}

}  // namespace ny
