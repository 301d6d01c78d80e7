// An upright capsule moved by collide-and-slide: it walks up steps and gentle slopes, treats steep
// slopes as walls, and tells which sides a move touched and which bodies it touched, so that the
// game can react (push a loose body, play a landing). It is kinematic: bodies never push it.
// Scene objects use it through the CharacterController component (character_controller.h).
//
// The capsule lives in its PhysicsWorld as a body of its own (see body()), so rays, casts and
// triggers see it on its layer; its own moves never see it. The mover must not be moved or
// copied while the world holds it; a world destroyed first leaves it inert.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/physics/physics_types.h"

namespace ny {

class PhysicsWorld;

struct CharacterDesc {
  glm::vec3 position{0.0f};  // the mover's position; the capsule is centred at position + centre
  float radius = 0.5f;
  float height = 2.0f;  // whole height including both caps; at least 2 * radius
  glm::vec3 centre{0.0f};
  float step_offset = 0.3f;   // highest step climbed without help, in metres
  float slope_limit = 45.0f;  // degrees from flat; steeper surfaces act as walls
  // Gap kept between the capsule and what it touches, so a move never starts inside something.
  float skin_width = 0.02f;
  int max_iterations = 4;  // slides per move part
  std::uint64_t user_id = 0;
  int layer = 0;
  std::uint32_t collision_mask = kAllLayers;  // layers whose bodies block the capsule
  std::uint64_t group = 0;  // bodies of this group (the character's own parts) never block it
};

struct CollisionFlags {
  bool sides = false;
  bool above = false;
  bool below = false;

  bool any() const { return sides || above || below; }
  friend bool operator==(const CollisionFlags&, const CollisionFlags&) = default;
};

// One body that a move touched (the first touch of that body in the move).
struct ControllerContact {
  BodyId body;
  std::uint64_t user_id = 0;
  glm::vec3 point{0.0f};           // on the body's surface
  glm::vec3 normal{0.0f};          // the surface's normal there, towards the capsule
  glm::vec3 move_direction{0.0f};  // where the capsule was heading when it touched
  float move_length = 0.0f;        // how far the move had taken it by then
};

class CharacterMover {
 public:
  CharacterMover(PhysicsWorld& world, const CharacterDesc& desc);
  ~CharacterMover();
  CharacterMover(const CharacterMover&) = delete;
  CharacterMover& operator=(const CharacterMover&) = delete;

  // Moves by the displacement as far as the world lets it and returns what the move touched.
  // A disabled mover does not move.
  CollisionFlags move(glm::vec3 displacement);

  CollisionFlags collision_flags() const { return flags_; }
  bool is_grounded() const { return flags_.below; }
  // Distance actually covered by the last move over the world's step length.
  glm::vec3 velocity() const { return velocity_; }
  const std::vector<ControllerContact>& contacts() const { return contacts_; }

  glm::vec3 position() const;
  // Teleports without sweeping; the next move recovers from anything it landed inside.
  void set_position(glm::vec3 position);

  float radius() const { return radius_; }
  float height() const { return height_; }
  glm::vec3 centre() const { return centre_; }
  float step_offset() const { return step_offset_; }
  void set_step_offset(float metres);
  float slope_limit() const { return slope_limit_; }
  void set_slope_limit(float degrees);
  float skin_width() const { return skin_width_; }

  BodyId body() const { return body_; }
  void set_enabled(bool enabled);
  bool enabled() const;

 private:
  friend class PhysicsWorld;
  struct MoveResult;
  struct Pass;

  MoveResult run_move(glm::vec3 start, glm::vec3 displacement, float lift);
  glm::vec3 recover(glm::vec3 centre);

  PhysicsWorld* world_;
  BodyId body_;
  float radius_;
  float height_;
  glm::vec3 centre_;
  float step_offset_;
  float slope_limit_;
  float walkable_cos_;
  float skin_width_;
  int max_iterations_;
  std::uint32_t collision_mask_;
  std::uint64_t group_;
  CollisionFlags flags_;
  glm::vec3 velocity_{0.0f};
  std::vector<ControllerContact> contacts_;
};

}  // namespace ny
