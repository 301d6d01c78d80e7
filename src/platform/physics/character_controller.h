// The character controller of a scene object: an upright capsule that game code moves with
// move(), which slides along walls, climbs steps up to `step_offset` and slopes up to
// `slope_limit`, and reports which sides it touched. Every collider a move touches is given to
// the components of the object as controller_hit. The object's position is the controller's; the
// capsule is centred `centre` above it (not turned with the object: the capsule stays upright).
// Placing the object directly (a teleport) is taken up by the next move. Bodies never push it;
// trigger volumes, rays and casts see it on its object's layer. Colliders on the layers of
// `passes_through` do not stop it.
#pragma once

#include <memory>

#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/layer_mask.h"

namespace ny {

class CharacterController : public Collider {
  NY_COMPONENT(CharacterController)
 public:
  float radius = 0.5f;
  float height = 2.0f;        // the whole height, both caps included
  float step_offset = 0.3f;   // metres
  float slope_limit = 45.0f;  // degrees from flat; steeper is a wall
  float skin_width = 0.02f;   // gap kept to what it touches; at most half the radius
  LayerMask passes_through;   // layers whose colliders it moves through

  // Moves by `motion` (metres, world space) as far as the world lets it; returns what the move
  // touched. A disabled controller, or one on an inactive object, does not move.
  CollisionFlags move(glm::vec3 motion);
  CollisionFlags collision_flags() const;
  bool is_grounded() const;  // the last move touched walkable ground
  // Distance covered by the last move over the physics step length.
  glm::vec3 velocity() const;

 protected:
  ShapeKey shape_key() const override;
  bool make_shape(glm::vec3 scale, Shape& out) const override;
  bool is_shape_collider() const override { return false; }

  void build_body(PhysicsScene& scene) override;
  void sync_body(PhysicsScene& scene, bool full) override;
  void after_step(PhysicsScene& scene) override;
  void drop_body(PhysicsScene& scene) override;
  void enable_body(PhysicsScene& scene, bool on) override;
  void teleport_body(PhysicsScene& scene) override;

 private:
  struct Built {
    float radius, height, skin_width;
    glm::vec3 centre;
    std::uint32_t passes_through;
    friend bool operator==(const Built&, const Built&) = default;
  };
  Built wanted() const { return {radius, height, skin_width, centre, passes_through.bits}; }

  std::unique_ptr<CharacterMover> mover_;
  std::vector<ControllerContact> contacts_;  // the last move's, while they are handed out
  bool handing_out_ = false;
  Built built_{};
  glm::vec3 last_position_{0.0f};  // the object's position as last given to or read from the mover
};

}  // namespace ny
