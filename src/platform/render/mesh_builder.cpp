#include "platform/render/mesh_builder.h"

#include <cmath>
#include <numbers>

namespace ny {

namespace {

constexpr int kRoundSegments = 32;  // around the Y axis
constexpr int kSphereStacks = 16;   // pole to pole

// A flat square of side 1 centred on `centre`, facing `normal`; u x v must equal normal so the
// winding comes out counter-clockwise from the front.
void add_face(MeshData& mesh, glm::vec3 centre, glm::vec3 normal, glm::vec3 u, glm::vec3 v) {
  const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
  const glm::vec3 corners[4] = {-u - v, u - v, u + v, -u + v};
  for (const glm::vec3& c : corners) mesh.vertices.push_back({centre + 0.5f * c, normal});
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(base + i);
}

MeshData build_box() {
  MeshData mesh;
  const glm::vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  add_face(mesh, 0.5f * x, x, -z, y);
  add_face(mesh, -0.5f * x, -x, z, y);
  add_face(mesh, 0.5f * y, y, x, -z);
  add_face(mesh, -0.5f * y, -y, x, z);
  add_face(mesh, 0.5f * z, z, x, y);
  add_face(mesh, -0.5f * z, -z, -x, y);
  return mesh;
}

// Angle 0 points at +Z and grows towards +X, so walking the ring by increasing angle moves to the
// right for a viewer outside the shape.
glm::vec3 around(float angle) { return {std::sin(angle), 0.f, std::cos(angle)}; }

MeshData build_cylinder() {
  MeshData mesh;
  const float r = 0.5f;
  const float step = 2.f * std::numbers::pi_v<float> / kRoundSegments;
  // Side: a bottom and a top vertex per column, with a seam column repeated at the end.
  for (int i = 0; i <= kRoundSegments; ++i) {
    const glm::vec3 n = around(static_cast<float>(i) * step);
    mesh.vertices.push_back({r * n + glm::vec3(0, -0.5f, 0), n});
    mesh.vertices.push_back({r * n + glm::vec3(0, 0.5f, 0), n});
  }
  for (std::uint32_t i = 0; i < kRoundSegments; ++i) {
    const std::uint32_t b0 = 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
    for (std::uint32_t k : {b0, b1, t1, b0, t1, t0}) mesh.indices.push_back(k);
  }
  // Caps: a centre vertex and a ring each, with their own flat normals.
  for (int cap = 0; cap < 2; ++cap) {
    const float sign = cap == 0 ? 1.f : -1.f;
    const glm::vec3 normal{0.f, sign, 0.f};
    const auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({0.5f * normal, normal});
    for (int i = 0; i < kRoundSegments; ++i) {
      mesh.vertices.push_back({r * around(static_cast<float>(i) * step) + 0.5f * normal, normal});
    }
    for (std::uint32_t i = 0; i < kRoundSegments; ++i) {
      const std::uint32_t a = centre + 1 + i;
      const std::uint32_t b = centre + 1 + (i + 1) % kRoundSegments;
      if (cap == 0) {
        for (std::uint32_t k : {centre, a, b}) mesh.indices.push_back(k);
      } else {
        for (std::uint32_t k : {centre, b, a}) mesh.indices.push_back(k);
      }
    }
  }
  return mesh;
}

struct Ring {
  float polar;     // angle from +Y
  float y_offset;  // the capsule's hemispheres sit above and below its straight part
};

// Rings from the top pole to the bottom pole, each joined to the next by a band of quads.
MeshData build_rings(const std::vector<Ring>& rings) {
  MeshData mesh;
  const float r = 0.5f;
  const float step = 2.f * std::numbers::pi_v<float> / kRoundSegments;
  const std::uint32_t columns = kRoundSegments + 1;
  for (const Ring& ring : rings) {
    const float s = std::sin(ring.polar), c = std::cos(ring.polar);
    for (int i = 0; i <= kRoundSegments; ++i) {
      const glm::vec3 a = around(static_cast<float>(i) * step);
      const glm::vec3 n{s * a.x, c, s * a.z};
      mesh.vertices.push_back({r * n + glm::vec3(0.f, ring.y_offset, 0.f), glm::normalize(n)});
    }
  }
  const auto last = static_cast<std::uint32_t>(rings.size() - 1);
  for (std::uint32_t j = 0; j < last; ++j) {
    for (std::uint32_t i = 0; i < kRoundSegments; ++i) {
      const std::uint32_t ul = j * columns + i, ur = ul + 1;
      const std::uint32_t ll = ul + columns, lr = ll + 1;
      // The triangles that would touch a pole with two corners have no area; leave them out.
      if (j + 1 != last) {
        for (std::uint32_t k : {ll, lr, ur}) mesh.indices.push_back(k);
      }
      if (j != 0) {
        for (std::uint32_t k : {ll, ur, ul}) mesh.indices.push_back(k);
      }
    }
  }
  return mesh;
}

MeshData build_sphere() {
  std::vector<Ring> rings;
  for (int j = 0; j <= kSphereStacks; ++j) {
    rings.push_back({std::numbers::pi_v<float> * static_cast<float>(j) / kSphereStacks, 0.f});
  }
  return build_rings(rings);
}

MeshData build_capsule() {
  std::vector<Ring> rings;
  const int half = kSphereStacks / 2;
  const float pi = std::numbers::pi_v<float>;
  for (int j = 0; j <= half; ++j) rings.push_back({pi * 0.5f * static_cast<float>(j) / half, 0.5f});
  for (int j = 0; j <= half; ++j) {
    rings.push_back({pi * 0.5f + pi * 0.5f * static_cast<float>(j) / half, -0.5f});
  }
  return build_rings(rings);
}

}  // namespace

MeshData build_mesh(MeshKind kind) {
  switch (kind) {
    case MeshKind::Box:
      return build_box();
    case MeshKind::Cylinder:
      return build_cylinder();
    case MeshKind::Sphere:
      return build_sphere();
    case MeshKind::Capsule:
      return build_capsule();
    case MeshKind::Plane: {
      MeshData mesh;
      add_face(mesh, glm::vec3(0.f), {0, 1, 0}, {1, 0, 0}, {0, 0, -1});
      return mesh;
    }
    case MeshKind::Quad: {
      MeshData mesh;
      add_face(mesh, glm::vec3(0.f), {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
      return mesh;
    }
  }
  return {};
}

float mesh_bounding_radius(MeshKind kind) {
  switch (kind) {
    case MeshKind::Box:
      return 0.8661f;  // half the diagonal, sqrt(3) / 2, rounded up
    case MeshKind::Cylinder:
      return 0.7072f;
    case MeshKind::Sphere:
      return 0.5f;
    case MeshKind::Capsule:
      return 1.f;
    case MeshKind::Plane:
      return 0.7072f;
    case MeshKind::Quad:
      return 0.7072f;
  }
  return 1.f;
}

const char* mesh_kind_name(MeshKind kind) {
  switch (kind) {
    case MeshKind::Box:
      return "box";
    case MeshKind::Cylinder:
      return "cylinder";
    case MeshKind::Sphere:
      return "sphere";
    case MeshKind::Capsule:
      return "capsule";
    case MeshKind::Plane:
      return "plane";
    case MeshKind::Quad:
      return "quad";
  }
  return "unknown";
}

glm::vec2 face_uv(glm::vec3 local, glm::vec3 normal, glm::vec3 size, float tile) {
  const glm::vec3 p = (local + glm::vec3(0.5f)) * size;
  const glm::vec3 an = glm::abs(normal);
  const glm::vec2 uv = an.x > an.y && an.x > an.z ? glm::vec2(p.z, size.y - p.y)
                       : an.y > an.z              ? glm::vec2(p.x, p.z)
                                                  : glm::vec2(p.x, size.y - p.y);
  return uv / (tile > 0.f ? tile : 1.f);
}

}  // namespace ny
