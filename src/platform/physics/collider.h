// What every collider component shares: a centre in its object's space, the trigger switch, the
// physics body it keeps in step with its object, and the layer taken from its object.
//
// A collider's body follows its object's world placement and scale. Without a Rigidbody it is
// level geometry: static until its object is moved after the collider's first physics step (by
// game code or an animation); from then on it is kinematic for good, so that it pushes loose
// bodies and trigger volumes notice it (moving it before its first step only places it). The first
// collider on an object with a Rigidbody is that body's shape: dynamic bodies write their pose back
// to their object after every step. The colliders under a Rigidbody's object move with it (as
// kinematic parts), and those under a character controller's object with the character: the
// parts of one moving thing never push, block or report each other.
//
// A disabled collider, or one on an inactive object, neither blocks, nor is hit, nor reports.
// Layer, shape and trigger changes reach the body at the next physics step; placement changes
// before every query too.
#pragma once

#include <array>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

namespace ny {

class PhysicsScene;
class Rigidbody;

// A world-space placement of a body.
struct BodyPose {
  glm::vec3 position{0.0f};
  glm::quat rotation = glm::identity<glm::quat>();
  friend bool operator==(const BodyPose&, const BodyPose&) = default;
};

class Collider : public Component {
 public:
  static constexpr const char* static_class_name() { return "Collider"; }

  glm::vec3 centre{0.0f};  // in the object's own space: turned and scaled with it
  bool is_trigger = false;

  // The Rigidbody this collider moves with: on its own object, else on the nearest ancestor.
  Rigidbody* attached_rigidbody() const;
  // What hits report as the object: the attached Rigidbody's object, else the collider's own.
  GameObject& hit_object() const;
  // The physics body while there is one (disabled or not); empty before it is built.
  BodyId body() const { return body_; }
  // Whether this is level geometry that stays put: not a trigger, not part of a Rigidbody or a
  // character, and never moved since it was built.
  bool is_static_geometry() const;
  // The collider's surface in world space, appended as triangles (three vertices each, counter-
  // clockwise seen from outside): boxes and meshes as they are, spheres and capsules as the box
  // around them. False when the fields describe no shape.
  bool world_triangles(std::vector<glm::vec3>& out) const;

  void created() override;
  void on_enable() override;
  void on_disable() override;
  void destroyed() override;

 protected:
  // What identifies the shape; the body is rebuilt when it changes.
  struct ShapeKey {
    std::array<float, 4> numbers{};
    std::string name;
    std::size_t vertices = 0;
    std::size_t indices = 0;
    friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
  };
  virtual ShapeKey shape_key() const = 0;
  // The shape in the body's frame at the given (absolute) scale; false, with an error line,
  // when the fields describe none.
  virtual bool make_shape(glm::vec3 scale, Shape& out) const = 0;
  // Triangle meshes cannot be simulated; a Rigidbody keeps them kinematic.
  virtual bool can_be_dynamic() const { return true; }
  // Box, sphere, capsule and mesh colliders can be a Rigidbody's shape; a character cannot.
  virtual bool is_shape_collider() const { return true; }

  // ---- kept in step by PhysicsScene ----
  virtual void build_body(PhysicsScene& scene);
  // full: shapes, layer, motion and placement (before a step); otherwise placement only.
  virtual void sync_body(PhysicsScene& scene, bool full);
  virtual void after_step(PhysicsScene& scene);
  virtual void drop_body(PhysicsScene& scene);
  virtual void enable_body(PhysicsScene& scene, bool on);
  // Puts the body where its object is now, without motion (warps, re-enabling).
  virtual void teleport_body(PhysicsScene& scene);

  // The world placement the body should have now.
  BodyPose object_pose() const;
  // Names the collider in log lines: "BoxCollider on 'Crate'".
  std::string describe() const;

  BodyId body_;
  bool stepped_ = false;  // the body has been through a world step

 private:
  friend class PhysicsScene;
  friend class Rigidbody;

  // The Rigidbody that drives this collider as its shape, if any.
  Rigidbody* driving_rigidbody() const;
  Motion wanted_motion(const Rigidbody* rb) const;
  bool shape_changed() const;
  // The moving thing this collider is a part of, whose parts never meet: its Rigidbody, else a
  // character controller on its object or above it; 0 for a collider on its own.
  std::uint64_t group() const;
  void rebuild(PhysicsScene& scene);
  void push_pose(PhysicsScene& scene);

  // Level geometry in its place, built and through a step: nothing to bring up to date until it
  // moves or its fields change (PhysicsScene lets it rest).
  bool can_rest() const;

  std::uint64_t scene_serial_ = 0;   // the PhysicsScene that holds the body
  std::size_t rest_index_ = kAwake;  // where it is in the scene's resting list
  static constexpr std::size_t kAwake = ~std::size_t{0};
  BodyPose last_pose_;  // the placement last given to or read from the body
  ShapeKey built_key_;
  glm::vec3 built_scale_{1.0f};
  bool built_trigger_ = false;
  Motion built_motion_ = Motion::Static;
  bool built_for_rigidbody_ = false;
  float built_mass_ = 0.0f;
  int built_layer_ = 0;
  std::uint64_t built_group_ = 0;
  bool promoted_ = false;      // level geometry that has started to move
  bool build_failed_ = false;  // the fields made no body; retried when they change

  // The Rigidbody and the group found by walking the object and its ancestors, kept until the
  // world's structure changes (World::structure_changes).
  struct Links {
    std::uint64_t found_at = ~std::uint64_t{0};
    Rigidbody* rigidbody = nullptr;
    std::uint64_t group = 0;
  };
  const Links& links() const;
  mutable Links links_;
};

// A Collider field as a member of the derived class, for that class's level-data registration.
template <class T, class F>
F T::*as_member_of(F Collider::*member) {
  return static_cast<F T::*>(member);
}

// What a trigger callback's other collider stands for: the object of its Rigidbody, if it has
// one, else its own object (a train car's box and the monster's volume report their body).
inline GameObject& body_of(Component& other) {
  if (auto* c = dynamic_cast<Collider*>(&other)) return c->hit_object();
  return other.object();
}
inline bool body_tagged(Component& other, std::string_view tag) {
  return body_of(other).compare_tag(tag);
}

}  // namespace ny
