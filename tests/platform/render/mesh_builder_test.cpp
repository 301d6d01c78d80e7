/*
 * Checks the built-in meshes on the CPU, without drawing them. One set of parameterised tests runs
 * over a table of shapes, building each mesh anew and testing its index list, its extent against
 * the table, and the winding of its triangles against the vertex normals. A separate test pins the
 * exact facing of the two flat shapes. A new mesh kind gets these checks only once it has a row in
 * the table.
 */
#include "platform/render/mesh_builder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ny {
namespace {

struct ShapeCase {
  MeshKind kind;
  bool closed;            // a solid around the origin, so every normal points away from it
  glm::vec3 half_extent;  // of the shape's bounding box
};

class MeshShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(MeshShapes, AreWellFormedTriangleLists) {
  const MeshData mesh = build_mesh(GetParam().kind);
  ASSERT_FALSE(mesh.vertices.empty());
  ASSERT_FALSE(mesh.indices.empty());
  // Three indices make one triangle. The range check below is an ASSERT because the other tests
  // use the indices to look up vertices.
  EXPECT_EQ(mesh.indices.size() % 3, 0u);
  for (std::uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());
  for (const MeshVertex& v : mesh.vertices) {
    EXPECT_NEAR(glm::length(v.normal), 1.f, 1e-4f);
  }
}

TEST_P(MeshShapes, FitTheirDocumentedSizeAndBoundingRadius) {
  const ShapeCase shape = GetParam();
  const MeshData mesh = build_mesh(shape.kind);
  // The bounds start inside out, so the first vertex replaces both.
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const MeshVertex& v : mesh.vertices) {
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
    EXPECT_LE(glm::length(v.position), mesh_bounding_radius(shape.kind) + 1e-5f);
  }
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(hi[axis], shape.half_extent[axis], 1e-4f)
        << mesh_kind_name(shape.kind) << " axis " << axis;
    EXPECT_NEAR(lo[axis], -shape.half_extent[axis], 1e-4f)
        << mesh_kind_name(shape.kind) << " axis " << axis;
  }
}

// Back faces are culled, so a triangle wound the wrong way would vanish from the screen.
TEST_P(MeshShapes, WindCounterClockwiseTowardsTheirNormals) {
  const ShapeCase shape = GetParam();
  const MeshData mesh = build_mesh(shape.kind);
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    const MeshVertex& a = mesh.vertices[mesh.indices[t]];
    const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
    const MeshVertex& c = mesh.vertices[mesh.indices[t + 2]];
    // Counter-clockwise corners give a cross product towards the viewer: (-0.5, -0.5, 0), (0.5,
    // -0.5, 0), (0.5, 0.5, 0) have edges (1, 0, 0) and (1, 1, 0), whose product is (0, 0, 1). Its
    // length is twice the triangle's area, so near zero means a triangle with no direction to
    // test.
    const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
    ASSERT_GT(glm::length(face), 1e-7f) << "degenerate triangle " << t / 3;
    const glm::vec3 normals = a.normal + b.normal + c.normal;
    EXPECT_GT(glm::dot(face, normals), 0.f) << mesh_kind_name(shape.kind) << " triangle " << t / 3;
    // Flat shapes pass through the origin, where this product would be 0 and fail, so only solids
    // are tested for facing outwards.
    if (shape.closed) {
      const glm::vec3 centre = (a.position + b.position + c.position) / 3.f;
      EXPECT_GT(glm::dot(face, centre), 0.f) << mesh_kind_name(shape.kind) << " triangle " << t / 3;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllKinds, MeshShapes,
                         testing::Values(ShapeCase{MeshKind::Box, true, {0.5f, 0.5f, 0.5f}},
                                         ShapeCase{MeshKind::Cylinder, true, {0.5f, 0.5f, 0.5f}},
                                         ShapeCase{MeshKind::Sphere, true, {0.5f, 0.5f, 0.5f}},
                                         ShapeCase{MeshKind::Capsule, true, {0.5f, 1.f, 0.5f}},
                                         ShapeCase{MeshKind::Plane, false, {0.5f, 0.f, 0.5f}},
                                         ShapeCase{MeshKind::Quad, false, {0.5f, 0.5f, 0.f}}),
                         [](const testing::TestParamInfo<ShapeCase>& param) {
                           // The name becomes part of the test's name, so googletest needs it to
                           // be unique and made of letters, digits or underscores.
                           return std::string(mesh_kind_name(param.param.kind));
                         });

TEST(FlatMeshes, FaceUpForPlanesAndTowardsPlusZForQuads) {
  for (const MeshVertex& v : build_mesh(MeshKind::Plane).vertices) {
    EXPECT_EQ(v.normal, glm::vec3(0, 1, 0));
  }
  for (const MeshVertex& v : build_mesh(MeshKind::Quad).vertices) {
    EXPECT_EQ(v.normal, glm::vec3(0, 0, 1));
  }
}

}  // namespace
}  // namespace ny
