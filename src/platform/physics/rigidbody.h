// A simulated body: gravity, mass, impulses and velocity for the first collider on its object,
// whose pose it writes back to the object after every physics step. Kinematic, it is moved by
// its object (game code, animation) and pushes loose bodies without being pushed.
#pragma once

#include <glm/vec3.hpp>

#include "platform/core/component.h"

namespace ny {

class Collider;

class Rigidbody : public Component {
  NY_COMPONENT(Rigidbody)
 public:
  float mass = 1;             // kilograms; above 0
  bool is_kinematic = false;  // written at run time, it takes effect at the next physics step

  // Switches at once (a body kept kinematic keeps its place; a freed one starts at rest).
  void set_kinematic(bool on);
  // An impulse (N s) at a point in world space; false, changing nothing, unless the body is
  // dynamic.
  bool add_impulse_at(glm::vec3 impulse, glm::vec3 world_point);
  bool add_impulse(glm::vec3 impulse);  // through the centre of mass
  // Metres per second; a kinematic body reads the velocity of its last step's move.
  glm::vec3 velocity() const;
  void set_velocity(glm::vec3 v);
  glm::vec3 angular_velocity() const;  // radians per second
  void set_angular_velocity(glm::vec3 w);

  // The collider that is this body's shape: the first box, sphere, capsule or mesh collider on
  // the object. Null when there is none (then nothing is simulated).
  Collider* collider() const;

 private:
  // The shape collider brought up to date, when it has a body.
  Collider* synced_collider() const;
  // collider() as last found, and the world's structure then (World::structure_changes).
  mutable Collider* collider_ = nullptr;
  mutable std::uint64_t collider_found_at_ = ~std::uint64_t{0};
};

}  // namespace ny
