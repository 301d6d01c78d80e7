/*
 * Steers a character from one velocity per call: it turns the body by a limited angle, then moves
 * it, then hands the pace and the turn to the animator. The turn is measured before the rotation
 * is written, so "Turn" reports how far off the body was at the start of the call. fall_speed_ and
 * grounded_ carry over between calls, since the ground contact found by one move decides how the
 * next one falls.
 */
#include "platform/standard/third_person_character.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/level/registry.h"
#include "platform/physics/character_controller.h"

namespace ny {

NY_REGISTER_COMPONENT(ThirdPersonCharacter) {
  c.field("moving_turn_speed", &ThirdPersonCharacter::moving_turn_speed)
      .field("stationary_turn_speed", &ThirdPersonCharacter::stationary_turn_speed)
      .field("move_speed_multiplier", &ThirdPersonCharacter::move_speed_multiplier)
      .field("max_speed", &ThirdPersonCharacter::max_speed)
      .field("gravity", &ThirdPersonCharacter::gravity);
}

void ThirdPersonCharacter::move(glm::vec3 velocity) {
  if (!active_and_enabled()) return;
  const float dt = frame_time().delta;
  if (!(dt > 0)) return;
  glm::vec3 flat(velocity.x, 0, velocity.z);
  if (!std::isfinite(flat.x) || !std::isfinite(flat.z)) flat = glm::vec3(0);
  const float pace = glm::length(flat);

  // Turn towards the way it goes: how far off it is, as a fraction of a half turn, is "Turn".
  Transform& t = transform();
  const glm::vec3 facing = t.rotation() * glm::vec3(0, 0, -1);
  // Yaw 0 faces -Z, hence the negated parts; facing +X gives atan2(-1, 0), which is -90 degrees.
  const float have = std::atan2(-facing.x, -facing.z);
  float off = 0;
  if (pace > 1e-3f) {
    // Wrapped to the short way round: from 170 to -170 degrees the difference is -340, which
    // becomes 20.
    off = std::atan2(-flat.x, -flat.z) - have;
    while (off > glm::pi<float>()) off -= 2 * glm::pi<float>();
    while (off < -glm::pi<float>()) off += 2 * glm::pi<float>();
  }
  const float top = std::max(max_speed, 1e-3f);
  forward_ = std::clamp(pace / top, 0.0f, 1.0f);
  turn_ = std::clamp(off / glm::pi<float>(), -1.0f, 1.0f);
  const float turn_speed =
      stationary_turn_speed + (moving_turn_speed - stationary_turn_speed) * forward_;
  const float step = glm::radians(std::max(turn_speed, 0.0f)) * dt;
  // Rebuilt from the yaw alone, so any pitch or roll the object had is dropped.
  t.set_rotation(glm::angleAxis(have + std::clamp(off, -step, step), glm::vec3(0, 1, 0)));

  // Walk, with gravity, through the controller: walls slide it, the ground holds it.
  glm::vec3 motion = flat * (move_speed_multiplier * dt);
  if (CharacterController* cc = object().get_component<CharacterController>();
      cc && cc->active_and_enabled()) {
    // On the ground the fall restarts from one frame's gravity rather than zero, which keeps a
    // small downward push in the motion.
    fall_speed_ = grounded_ ? gravity * dt : fall_speed_ + gravity * dt;
    motion.y = -fall_speed_ * dt;
    const CollisionFlags f = cc->move(motion);
    grounded_ = f.below;
    if (grounded_) fall_speed_ = 0;
  } else {
    t.set_position(t.position() + motion);
    grounded_ = true;
  }
  if (Animator* a = object().get_component<Animator>()) {
    a->set_float("Forward", forward_);
    a->set_float("Turn", turn_);
  }
}

}  // namespace ny
