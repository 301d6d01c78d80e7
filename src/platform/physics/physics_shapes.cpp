// Shapes: the descriptions bodies are made from, and the Bullet shapes built from them.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/log.h"
#include "platform/physics/physics_world_impl.h"

namespace ny {

namespace {

// Bullet's default collision margin, shrunk for thin boxes so the rounded margin never eats the
// box itself.
constexpr float kBoxMargin = 0.04f;

}  // namespace

// Failure is told by a null `shape` in the result, after a log line; add_body checks just that
// pointer. A mesh that fails halfway can come back with some vertices already copied, so the other
// members mean nothing without a shape.
ValidShape build_shape(const Shape& s) {
  ValidShape out;
  switch (s.type) {
    case ShapeType::Box: {
      const glm::vec3 h = s.half_extents;
      if (!is_finite(h) || h.x <= 0.0f || h.y <= 0.0f || h.z <= 0.0f) {
        log_error("physics: box half extents must be positive");
        return out;
      }
      auto box = std::make_unique<btBoxShape>(to_bt(h));
      // The smallest half extent decides: from 0.2 up the margin stays 0.04, while a plate with
      // half extents 2, 2, 0.05 gets 0.2 * 0.05 = 0.01.
      box->setMargin(std::min(kBoxMargin, 0.2f * std::min({h.x, h.y, h.z})));
      out.shape = std::move(box);
      return out;
    }
    case ShapeType::Sphere:
      if (!std::isfinite(s.radius) || s.radius <= 0.0f) {
        log_error("physics: sphere radius must be positive");
        return out;
      }
      out.shape = std::make_unique<btSphereShape>(s.radius);
      return out;
    case ShapeType::Capsule: {
      if (!std::isfinite(s.radius) || s.radius <= 0.0f || !std::isfinite(s.height)) {
        log_error("physics: capsule radius must be positive and its height finite");
        return out;
      }
      // As in every engine's capsule, a height below the two caps makes a sphere.
      const float cylinder = std::max(0.0f, s.height - 2.0f * s.radius);
      // Bullet's capsule takes the length between the cap centres, not the whole height: radius
      // 0.5 and height 2 leave a cylinder of 1. Height 0.8 gives max(0, -0.2) = 0 and so a sphere
      // of radius 0.5.
      if (cylinder < 1e-6f) {
        out.shape = std::make_unique<btSphereShape>(s.radius);
      } else {
        out.shape = std::make_unique<btCapsuleShape>(s.radius, cylinder);
      }
      return out;
    }
    case ShapeType::Mesh: {
      if (s.vertices.empty() || s.indices.empty() || s.indices.size() % 3 != 0) {
        log_error("physics: a mesh needs vertices and three indices per triangle");
        return out;
      }
      if (s.vertices.size() > static_cast<std::size_t>(INT32_MAX) ||
          s.indices.size() > static_cast<std::size_t>(INT32_MAX)) {
        log_error("physics: mesh too large");
        return out;
      }
      out.vertices.reserve(s.vertices.size() * 3);
      for (const glm::vec3& v : s.vertices) {
        if (!is_finite(v)) {
          log_error("physics: mesh vertex is not a finite number");
          return out;
        }
        out.vertices.insert(out.vertices.end(), {v.x, v.y, v.z});
      }
      out.indices.reserve(s.indices.size());
      for (std::uint32_t i : s.indices) {
        // Bullet reads vertices through these indices without a range check. Being below the
        // vertex count also makes the cast to int lossless, given the size limit above.
        if (i >= s.vertices.size()) {
          log_error("physics: mesh index " + std::to_string(i) + " is out of range (" +
                    std::to_string(s.vertices.size()) + " vertices)");
          return out;
        }
        out.indices.push_back(static_cast<int>(i));
      }
      // Bullet copies neither buffer: the array points into out.vertices and out.indices, and the
      // shape points to the array. All must live as long as the shape, and the vectors must not
      // grow after this. Moving them into the body's slot keeps the pointers valid, since a moved
      // vector keeps its heap buffer.
      out.mesh_data = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(out.indices.size() / 3), out.indices.data(),
          static_cast<int>(3 * sizeof(int)), static_cast<int>(s.vertices.size()),
          out.vertices.data(), static_cast<int>(3 * sizeof(float)));
      out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh_data.get(), true);
      return out;
    }
  }
  log_error("physics: unknown shape type");
  return out;
}

Shape Shape::box(glm::vec3 half_extents) {
  Shape s;
  s.type = ShapeType::Box;
  s.half_extents = half_extents;
  return s;
}

Shape Shape::sphere(float radius) {
  Shape s;
  s.type = ShapeType::Sphere;
  s.radius = radius;
  return s;
}

Shape Shape::capsule(float radius, float height) {
  Shape s;
  s.type = ShapeType::Capsule;
  s.radius = radius;
  s.height = height;
  return s;
}

Shape Shape::mesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices) {
  Shape s;
  s.type = ShapeType::Mesh;
  s.vertices = std::move(vertices);
  s.indices = std::move(indices);
  return s;
}

}  // namespace ny
