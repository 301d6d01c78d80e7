/*
 * Turns a mesh collider's fields into a triangle shape. make_shape takes its triangles either from
 * built_in_mesh, which generates a unit shape by name, or from the component's own lists after
 * checking them, and then scales the vertices by size and object scale. The generators write
 * shared vertices plus three indices per triangle, wound counter-clockwise seen from outside. The
 * level-data reader of the mesh name uses built_in_mesh as well, so loading and building accept
 * the same names.
 */
#include "platform/physics/mesh_collider.h"

#include <cmath>
#include <numbers>

#include "platform/core/log.h"
#include "platform/level/fields/physics.h"
#include "platform/level/registry.h"

namespace ny {

NY_REGISTER_COMPONENT(MeshCollider) {
  c.field("centre", as_member_of<MeshCollider>(&Collider::centre))
      .field("size", &MeshCollider::size)
      .field("mesh", &MeshCollider::mesh)
      .field("vertices", &MeshCollider::vertices)
      .field("indices", &MeshCollider::indices)
      .field("is_trigger", as_member_of<MeshCollider>(&Collider::is_trigger));
}

namespace {

// Coarser than the drawn shapes: a collider needs the silhouette, not smooth shading.
constexpr int kSegments = 16;
constexpr int kStacks = 8;

using Verts = std::vector<glm::vec3>;
using Tris = std::vector<std::uint32_t>;

// Corners go round the face in order, and the quad is split along a to c. Indices start at the
// current vertex count, so quads can be appended to a list that has content.
void add_quad(Verts& v, Tris& t, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
  const auto base = static_cast<std::uint32_t>(v.size());
  v.insert(v.end(), {a, b, c, d});
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) t.push_back(base + i);
}

// Corner numbers are bit patterns, x in bit 0, y in bit 1, z in bit 2. The indices count from 0,
// so the lists must be empty on entry.
void unit_box(Verts& v, Tris& t) {
  const float h = 0.5f;
  for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
  const std::uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces)
    for (std::uint32_t i : {f[0], f[1], f[2], f[0], f[2], f[3]}) t.push_back(i);
}

// Angle 0 points along +z and grows towards +x, which the winding of the side triangles depends
// on.
glm::vec3 ring(float angle, float r, float y) {
  return {r * std::sin(angle), y, r * std::cos(angle)};
}

// Vertices come in pairs, lower then upper, around the rim, followed by the two cap centres: 2 *
// 16 + 2 = 34 vertices and 16 * 4 = 64 triangles.
void unit_cylinder(Verts& v, Tris& t) {
  const float step = 2.0f * std::numbers::pi_v<float> / kSegments;
  for (int i = 0; i < kSegments; ++i) {
    v.push_back(ring(float(i) * step, 0.5f, -0.5f));
    v.push_back(ring(float(i) * step, 0.5f, 0.5f));
  }
  const auto bottom = static_cast<std::uint32_t>(v.size());
  v.push_back({0.0f, -0.5f, 0.0f});
  v.push_back({0.0f, 0.5f, 0.0f});
  const std::uint32_t top = bottom + 1;
  for (std::uint32_t i = 0; i < kSegments; ++i) {
    const std::uint32_t b0 = 2 * i, t0 = b0 + 1;
    // The modulo closes the rim: after segment 15 comes segment 0 again.
    const std::uint32_t b1 = 2 * ((i + 1) % kSegments), t1 = b1 + 1;
    t.insert(t.end(), {b0, b1, t1, b0, t1, t0, bottom, b1, b0, top, t0, t1});
  }
}

// A sphere of diameter 1, or with `lift` > 0 a capsule: its halves moved apart by 2 * lift and
// joined by a straight part.
void unit_rings(Verts& v, Tris& t, float lift) {
  struct Ring {
    float radius, y;
  };
  std::vector<Ring> rings;
  const int half = kStacks / 2;
  // The poles, j = 0 and j = kStacks, are left out; they are single vertices added apart from the
  // rings.
  for (int j = 1; j < kStacks; ++j) {
    const float polar = std::numbers::pi_v<float> * float(j) / kStacks;
    const float r = 0.5f * std::sin(polar);
    const float y = 0.5f * std::cos(polar);
    if (j < half) {
      rings.push_back({r, y + lift});
    } else if (j > half) {
      rings.push_back({r, y - lift});
    } else {
      // The equator is one ring for a sphere and two for a capsule, with the straight part between
      // them. That makes 7 rings or 8.
      rings.push_back({r, lift});
      if (lift > 0.0f) rings.push_back({r, -lift});
    }
  }
  const float step = 2.0f * std::numbers::pi_v<float> / kSegments;
  const auto top = static_cast<std::uint32_t>(v.size());
  v.push_back({0.0f, 0.5f + lift, 0.0f});
  for (const Ring& r : rings)
    for (int i = 0; i < kSegments; ++i) v.push_back(ring(float(i) * step, r.radius, r.y));
  const auto bottom = static_cast<std::uint32_t>(v.size());
  v.push_back({0.0f, -0.5f - lift, 0.0f});
  const auto count = static_cast<std::uint32_t>(rings.size());
  // Vertex number of step i on ring r, counted from the top pole. Wrapping i lets callers pass i +
  // 1 at the last segment.
  auto at = [&](std::uint32_t r, std::uint32_t i) {
    return top + 1 + r * kSegments + i % kSegments;
  };
  for (std::uint32_t i = 0; i < kSegments; ++i) {
    t.insert(t.end(), {top, at(0, i), at(0, i + 1)});
    t.insert(t.end(), {bottom, at(count - 1, i + 1), at(count - 1, i)});
    for (std::uint32_t r = 0; r + 1 < count; ++r) {
      t.insert(t.end(), {at(r, i), at(r + 1, i), at(r + 1, i + 1)});
      t.insert(t.end(), {at(r, i), at(r + 1, i + 1), at(r, i + 1)});
    }
  }
}

}  // namespace

// Both lists are emptied first, even for an unknown name, so nothing the caller had in them
// survives.
bool built_in_mesh(std::string_view name, std::vector<glm::vec3>& vertices,
                   std::vector<std::uint32_t>& indices) {
  vertices.clear();
  indices.clear();
  if (name == "box")
    unit_box(vertices, indices);
  else if (name == "plane")
    add_quad(vertices, indices, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f},
             {-0.5f, 0, -0.5f});
  else if (name == "quad")
    add_quad(vertices, indices, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0},
             {-0.5f, 0.5f, 0});
  else if (name == "cylinder")
    unit_cylinder(vertices, indices);
  else if (name == "sphere")
    unit_rings(vertices, indices, 0.0f);
  else if (name == "capsule")
    unit_rings(vertices, indices, 0.5f);
  else
    return false;
  return true;
}

bool FieldIO<BuiltInMeshName>::read(BuiltInMeshName& v, const nlohmann::json& j, LoadContext& ctx,
                                    const std::string& p) {
  std::string name;
  if (!FieldIO<std::string>::read(name, j, ctx, p)) return false;
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;
  // An empty name is accepted, meaning that the component brings its own lists. The generated
  // triangles are thrown away; only the result of the lookup counts.
  if (!name.empty() && !built_in_mesh(name, vertices, indices)) {
    ctx.error(p, "no built-in mesh \"" + name + "\" (box, plane, quad, cylinder, sphere, capsule)");
    return false;
  }
  v.name = std::move(name);
  return true;
}

// The key takes in the lengths of the two lists, not the values in them.
Collider::ShapeKey MeshCollider::shape_key() const {
  ShapeKey k;
  k.numbers = {size.x, size.y, size.z, 0.0f};
  k.name = mesh.name;
  k.vertices = vertices.size();
  k.indices = indices.size();
  return k;
}

bool MeshCollider::make_shape(glm::vec3 scale, Shape& out) const {
  if (is_trigger) {
    log_error(describe() + ": a triangle mesh cannot be a trigger (use a box, sphere or capsule)");
    return false;
  }
  std::vector<glm::vec3> v;
  std::vector<std::uint32_t> t;
  if (!mesh.empty()) {
    if (!vertices.empty() || !indices.empty()) {
      log_error(describe() + ": give either a built-in mesh or vertices and indices, not both");
      return false;
    }
    if (!built_in_mesh(mesh.name, v, t)) {
      log_error(describe() + ": no built-in mesh \"" + mesh.name +
                "\" (box, plane, quad, cylinder, sphere, capsule)");
      return false;
    }
  } else {
    // With no name, both lists are required, and a count such as 7 indices is refused because it
    // leaves a triangle incomplete.
    if (vertices.empty() || indices.empty() || indices.size() % 3 != 0) {
      log_error(describe() + ": needs a built-in mesh, or vertices and three indices per triangle");
      return false;
    }
    for (std::size_t i = 0; i < indices.size(); ++i) {
      // The field holds signed numbers, so negatives are ruled out before the cast to unsigned.
      if (indices[i] < 0 || static_cast<std::size_t>(indices[i]) >= vertices.size()) {
        log_error(describe() + ": index " + std::to_string(i) + " (" + std::to_string(indices[i]) +
                  ") is outside the " + std::to_string(vertices.size()) + " vertices");
        return false;
      }
      t.push_back(static_cast<std::uint32_t>(indices[i]));
    }
    v = vertices;
  }
  const glm::vec3 s = size * scale;
  // Negative sizes pass and mirror the mesh; 0 and values that are not numbers fail.
  if (!(std::abs(s.x) > 0.0f && std::abs(s.y) > 0.0f && std::abs(s.z) > 0.0f)) {
    log_error(describe() + ": size and scale must not be 0 on any axis");
    return false;
  }
  for (glm::vec3& p : v) p *= s;
  out = Shape::mesh(std::move(v), std::move(t));
  return true;
}

}  // namespace ny
