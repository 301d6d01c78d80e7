// A triangle-mesh collider for level geometry: either one of the built-in unit shapes by name (the
// renderer's: "box", "plane", "quad", "cylinder", "sphere", "capsule"), or the mesh's own
// `vertices` and `indices` (three per triangle), in the object's space, scaled by `size`.
// A mesh is hit from both sides. It cannot be a trigger, and a Rigidbody keeps it kinematic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/level/field_types.h"
#include "platform/physics/collider.h"

namespace ny {

// The name of a built-in shape ("" for none). Level data naming an unknown one is a load fault,
// so the data check finds it too.
struct BuiltInMeshName {
  std::string name;
  BuiltInMeshName() = default;
  BuiltInMeshName(std::string n) : name(std::move(n)) {}  // NOLINT: reads as a plain string
  BuiltInMeshName(const char* n) : name(n) {}             // NOLINT
  bool empty() const { return name.empty(); }
  friend bool operator==(const BuiltInMeshName&, const BuiltInMeshName&) = default;
};

template <>
struct FieldIO<BuiltInMeshName>;  // read in platform/level/fields/physics.h

class MeshCollider : public Collider {
  NY_COMPONENT(MeshCollider)
 public:
  BuiltInMeshName mesh;  // a built-in shape, or empty when the lists are given
  std::vector<glm::vec3> vertices;
  std::vector<int> indices;
  glm::vec3 size{1.0f};  // scales the mesh in the object's space

 protected:
  ShapeKey shape_key() const override;
  bool make_shape(glm::vec3 scale, Shape& out) const override;
  bool can_be_dynamic() const override { return false; }
};

// The built-in unit shapes as triangle lists; false for an unknown name.
bool built_in_mesh(std::string_view name, std::vector<glm::vec3>& vertices,
                   std::vector<std::uint32_t>& indices);

}  // namespace ny
