// Plain value types of the physics layer: body handles, layers, shapes, body descriptions, query
// hits and trigger events. Nothing here knows about Bullet or about scene objects.
#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

namespace ny {

// A body of a PhysicsWorld, by value: a slot index plus the slot's generation. A handle to a
// removed body never matches a later body that reuses the slot. Generation 0 is the empty handle.
struct BodyId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  bool valid() const { return generation != 0; }
  friend bool operator==(BodyId a, BodyId b) = default;
  // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 sees the 0 the defaulted <=> compares to
  friend auto operator<=>(BodyId a, BodyId b) = default;
};

// Layers 0..31 filter queries (ray, sphere cast, overlap). They do not change what collides in the
// simulation or what triggers report.
inline constexpr int kLayerCount = 32;
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
// What a query sees unless told otherwise: every layer but the ignore-raycast one.
inline constexpr std::uint32_t kDefaultQueryMask = ~(1u << kIgnoreRaycastLayer);

constexpr std::uint32_t layer_bit(int layer) {
  return (layer >= 0 && layer < kLayerCount) ? (1u << layer) : 0u;
}

enum class ShapeType { Box, Sphere, Capsule, Mesh };

// A collision shape in the body's local frame. Capsules stand along local Y and `height` is the
// whole height including both caps (so height >= 2 * radius).
struct Shape {
  ShapeType type = ShapeType::Box;
  glm::vec3 half_extents{0.5f};        // Box
  float radius = 0.5f;                 // Sphere, Capsule
  float height = 2.0f;                 // Capsule
  std::vector<glm::vec3> vertices;     // Mesh
  std::vector<std::uint32_t> indices;  // Mesh: three per triangle

  static Shape box(glm::vec3 half_extents);
  static Shape sphere(float radius);
  static Shape capsule(float radius, float height);
  static Shape mesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices);
};

// Static: placed by the level, not expected to move (it still can be teleported with set_pose).
// Kinematic: moved by the game; pushes dynamic bodies, is not pushed. Dynamic: simulated.
enum class Motion { Static, Kinematic, Dynamic };

struct BodyDesc {
  Shape shape;
  glm::vec3 position{0.0f};
  glm::quat rotation = glm::identity<glm::quat>();
  std::uint64_t user_id = 0;  // opaque to the physics layer; reported in hits and events
  int layer = 0;
  bool enabled = true;  // a disabled body neither blocks, nor is hit, nor reports
  bool trigger = false;
  // A trigger reports other triggers only when both of them set this.
  bool detect_triggers = false;
  // Bodies of one nonzero group never meet, in the simulation or as triggers: the parts of one
  // moving thing. A character's own moves pass through the bodies of its group too.
  std::uint64_t group = 0;
  Motion motion = Motion::Static;
  // Used while the body is dynamic; a kinematic body keeps it for when it is made dynamic.
  float mass = 1.0f;
  float friction = 0.5f;
  float restitution = 0.0f;
  float linear_damping = 0.0f;
  float angular_damping = 0.05f;
};

struct BodyRef {
  BodyId body;
  std::uint64_t user_id = 0;
};

// Nearest hit of a ray or a sphere cast. `distance` is how far the origin travelled along the
// direction; `point` lies on the surface hit and `normal` is that surface's normal there.
struct RayHit {
  BodyId body;
  std::uint64_t user_id = 0;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
};

enum class TriggerPhase { Enter, Stay, Leave };

// One overlap of a trigger with another body, as of the last step. Both user ids are copied in,
// so whoever reads it can tell the bodies apart without asking the world.
struct TriggerOverlap {
  BodyId trigger;
  BodyId other;
  std::uint64_t trigger_user_id = 0;
  std::uint64_t other_user_id = 0;
};

}  // namespace ny
