/*
 * Keeps one agent in the navigation mesh's crowd on behalf of a scene object and copies state
 * between the two. join() obtains the crowd slot held in id_ and leave() gives it up; while id_ is
 * negative, the queries answer zero, false or empty. Before a crowd step, changed parameters and
 * the object's position go in; after it, the crowd's position and heading come back out to the
 * object. The destination is stored here, so it outlives the slot.
 */
#include "platform/nav/nav_mesh_agent.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/nav/nav_mesh.h"

namespace ny {

NY_REGISTER_COMPONENT(NavMeshAgent) {
  c.field("speed", &NavMeshAgent::speed)
      .field("angular_speed", &NavMeshAgent::angular_speed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("stopping_distance", &NavMeshAgent::stopping_distance)
      .field("radius", &NavMeshAgent::radius)
      .field("height", &NavMeshAgent::height)
      .field("update_position", &NavMeshAgent::update_position)
      .field("update_rotation", &NavMeshAgent::update_rotation)
      .field("avoid_others", &NavMeshAgent::avoid_others);
  c.op("ResetPath", &NavMeshAgent::reset_path);
}

void NavMeshAgent::first_run() { join(); }

void NavMeshAgent::on_enable() {
  // nav_ is null until first_run() has joined, so an enable before that does nothing and a later
  // one rejoins.
  if (nav_) join();
}

void NavMeshAgent::on_disable() { leave(); }

void NavMeshAgent::destroyed() {
  leave();
  // Disabling gives up the slot but keeps the attachment; only destruction ends both.
  if (nav_) nav_->detach(*this);
  nav_ = nullptr;
}

void NavMeshAgent::join() {
  if (!nav_) {
    nav_ = &NavMesh::of(world());
    nav_->attach(*this);
  }
  nav_->ensure_built();
  if (id_ >= 0 || !active_and_enabled()) return;
  id_ =
      nav_->add_agent(transform().position(), {radius, height, speed, acceleration, avoid_others});
  if (id_ < 0) {
    if (!warned_)
      log_warning("NavMeshAgent on \"" + object().path() +
                  "\": not on the navigation mesh (or the scene has none); it stands still");
    warned_ = true;
    return;
  }
  // add_agent() has just received these values; recording them keeps the next push_params() from
  // sending them again.
  pushed_[0] = radius;
  pushed_[1] = height;
  pushed_[2] = speed;
  pushed_[3] = acceleration;
  pushed_avoid_ = avoid_others;
  // A destination set without a slot, or kept through a disable, is only stored, so the new slot
  // has to be given it.
  if (destination_) set_destination(*destination_);
}

void NavMeshAgent::leave() {
  if (nav_ && id_ >= 0) nav_->remove_agent(id_);
  id_ = -1;
}

void NavMeshAgent::push_params() {
  const float now[4] = {radius, height, speed, acceleration};
  if (std::equal(now, now + 4, pushed_) && pushed_avoid_ == avoid_others) return;
  std::copy(now, now + 4, pushed_);
  pushed_avoid_ = avoid_others;
  nav_->set_agent_params(id_, {radius, height, speed, acceleration, avoid_others});
}

void NavMeshAgent::set_destination(glm::vec3 target) {
  destination_ = target;
  if (id_ < 0) return;
  if (!nav_->set_agent_target(id_, target) && !warned_) {
    log_warning("NavMeshAgent on \"" + object().path() +
                "\": the destination is nowhere near the navigation mesh; it stands still");
    warned_ = true;
  }
}

void NavMeshAgent::reset_path() {
  destination_.reset();
  if (id_ >= 0) nav_->stop_agent(id_);
}

glm::vec3 NavMeshAgent::desired_velocity() const {
  if (id_ < 0 || !destination_) return glm::vec3(0);
  return nav_->agent_desired_velocity(id_);
}

glm::vec3 NavMeshAgent::velocity() const {
  return id_ >= 0 && !arrived_ ? nav_->agent_velocity(id_) : glm::vec3(0);
}

// Adds up straight legs: with the agent at x = 0, corners at 3 and 5 and the corridor's end at 9,
// the result is 3 + 2 + 4 = 9.
float NavMeshAgent::remaining_distance() const {
  if (id_ < 0 || !destination_) return 0;
  glm::vec3 at = nav_->agent_position(id_);
  float d = 0;
  for (const glm::vec3& c : nav_->agent_corners(id_)) {
    d += glm::distance(at, c);
    at = c;
  }
  // The corners the crowd keeps are the first few; the corridor's end is beyond the last.
  return d + glm::distance(at, nav_->agent_corridor_end(id_));
}

bool NavMeshAgent::path_pending() const { return id_ >= 0 && nav_->agent_target_pending(id_); }

bool NavMeshAgent::has_path() const {
  return id_ >= 0 && destination_ && !path_pending() && !nav_->agent_target_failed(id_);
}

std::vector<glm::vec3> NavMeshAgent::path_corners() const {
  if (id_ < 0 || !destination_) return {};
  return nav_->agent_corners(id_);
}

void NavMeshAgent::before_step() {
  if (id_ < 0) return;
  push_params();
  // Whatever moved the object (a character, a warp) moved the agent too.
  nav_->place_agent(id_, transform().position());
}

void NavMeshAgent::after_step(float dt) {
  arrived_ = false;
  if (id_ < 0 || !update_position || !destination_) return;
  if (remaining_distance() <= stopping_distance) {
    // Arrived: the object stays, and so does the agent.
    arrived_ = true;
    // The crowd step may already have moved the agent, so it is put back where the object stands.
    nav_->place_agent(id_, transform().position());
    return;
  }
  const glm::vec3 p = nav_->agent_position(id_);
  transform().set_position(p);
  const glm::vec3 v = nav_->agent_velocity(id_);
  // This compares squared horizontal speed, so at 0.01 m/s or less the rotation is left alone: so
  // short a vector gives no steady heading.
  if (update_rotation && v.x * v.x + v.z * v.z > 1e-4f) {
    // Turn about Y towards the heading, at most angular_speed degrees a second (forward is -Z).
    const float want = std::atan2(-v.x, -v.z);
    const glm::vec3 f = transform().rotation() * glm::vec3(0, 0, -1);
    const float have = std::atan2(-f.x, -f.z);
    // Wrapping picks the shorter way round: from 170 to -170 degrees the difference is -340, which
    // becomes +20. At 120 degrees a second and dt = 0.05 the step is 6, so the object turns to
    // 176.
    float diff = want - have;
    while (diff > glm::pi<float>()) diff -= 2 * glm::pi<float>();
    while (diff < -glm::pi<float>()) diff += 2 * glm::pi<float>();
    const float step = glm::radians(angular_speed) * dt;
    const float turn = std::clamp(diff, -step, step);
    // The rotation is rebuilt from the yaw alone, so any pitch or roll the object had is dropped.
    transform().set_rotation(glm::angleAxis(have + turn, glm::vec3(0, 1, 0)));
  }
}

}  // namespace ny
