// A navigation agent: finds its way over the world's navigation mesh to a destination, keeping
// clear of other agents. By itself it moves its object along the path; with `update_position`
// off it only plans, and whatever moves the object (a character) reads `desired_velocity` and
// the agent follows the object.
//
// A destination off the mesh is taken to the nearest point of the mesh; an agent that cannot
// reach anything stands still and says so once.
#pragma once

#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "platform/core/component.h"

namespace ny {

class NavMesh;

class NavMeshAgent : public Component {
  NY_COMPONENT(NavMeshAgent)
 public:
  float speed = 3.5f;            // metres per second at most
  float angular_speed = 120.0f;  // degrees per second the object turns (when it moves itself)
  float acceleration = 8.0f;     // metres per second squared
  float stopping_distance = 0.0f;
  float radius = 0.5f;
  float height = 2.0f;
  bool update_position = true;  // the agent moves its object
  bool update_rotation = true;  // and turns it to where it goes
  bool avoid_others = true;

  // Plans towards `target`. A moving target is followed along the path already found.
  void set_destination(glm::vec3 target);
  std::optional<glm::vec3> destination() const { return destination_; }
  // Stops and forgets the destination.
  void reset_path();

  // The velocity the agent wants now, other agents avoided (zero without a path).
  glm::vec3 desired_velocity() const;
  glm::vec3 velocity() const;  // zero once it has stopped on arrival
  // Metres left along the path to its end; 0 without a destination.
  float remaining_distance() const;
  bool path_pending() const;
  bool has_path() const;
  // The corners of the path ahead, for the debug view.
  std::vector<glm::vec3> path_corners() const;
  bool on_mesh() const { return id_ >= 0; }

  void first_run() override;
  void on_enable() override;
  void on_disable() override;
  void destroyed() override;

 private:
  friend class NavMesh;
  // Around the crowd's step (NavMesh::update).
  void before_step();
  void after_step(float dt);
  void join();
  void leave();
  void push_params();

  NavMesh* nav_ = nullptr;
  int id_ = -1;
  std::optional<glm::vec3> destination_;
  bool warned_ = false;
  bool arrived_ = false;                    // within the stopping distance, moving itself
  float pushed_[5] = {-1, -1, -1, -1, -1};  // the parameters the crowd has
  bool pushed_avoid_ = true;
};

}  // namespace ny
