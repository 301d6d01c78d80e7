// The built-in shapes as triangle lists with normals, made by code (no model files). The GL
// renderer uploads them once; tests and tools can inspect them without a GPU.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/render_frame.h"

namespace ny {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;   // unit length, pointing out of the shape
  glm::vec2 uv{0.f};  // texture coordinates of model meshes; the built-in shapes project theirs
};

// Triangles wind counter-clockwise seen from the side their normals face.
struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // three per triangle
  std::uint32_t revision = 0;  // changed meshes (particles) count up: the GPU copy is refreshed
};

MeshData build_mesh(MeshKind kind);

// Where a texture lands on a built-in shape, as the scene shader lays it: on each face along the
// shape's own axes, from its corner, upright on walls, one repeat every `tile` metres of the
// shape scaled to `size`. `local` and `normal` are a vertex of the unit shape.
glm::vec2 face_uv(glm::vec3 local, glm::vec3 normal, glm::vec3 size, float tile);

// Radius of the sphere around the origin that holds the whole unit shape, for culling.
float mesh_bounding_radius(MeshKind kind);

const char* mesh_kind_name(MeshKind kind);

}  // namespace ny
