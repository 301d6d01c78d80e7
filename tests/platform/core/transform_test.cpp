/*
 * Checks the sign conventions and the arithmetic of transforms: which way yaw turns, how angles
 * convert, how a child's placement combines with its parent's, and where look_rotation points.
 */
#include "platform/core/transform.h"

#include <gtest/gtest.h>

#include "platform/app/engine.h"
#include "platform/core/world.h"

using namespace ny;

namespace {
void expect_near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Transform, ForwardIsMinusZAndYawTurnsLeftForPositiveAngles) {
  Engine w_engine;
  World& w = w_engine.world();
  auto& o = w.create_object("o");
  expect_near(o.transform().forward(), {0, 0, -1});
  o.transform().set_euler({0, 90, 0});
  expect_near(o.transform().forward(), {-1, 0, 0});
  expect_near(o.transform().right(), {0, 0, -1});
}

TEST(Transform, EulerAnglesRoundTrip) {
  const glm::vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 45, 0}, {80, 270, 15}, {0, 180, 0}};
  for (glm::vec3 e : cases) {
    const glm::quat q = quat_from_euler_deg(e);
    // Angles may come back as a different triple for the same rotation, so the quaternions are
    // compared. q and -q are the same rotation too, hence the absolute value of the dot product.
    const glm::quat back = quat_from_euler_deg(euler_deg_from_quat(q));
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << " " << e.y << " " << e.z;
  }
}

TEST(Transform, ChildrenFollowTheirParentAndReparentingKeepsTheWorldPlacement) {
  Engine w_engine;
  World& w = w_engine.world();
  auto& parent = w.create_object("p");
  auto& child = w.create_object("c", &parent);
  parent.transform().set_position({10, 0, 0});
  parent.transform().set_euler({0, 90, 0});
  child.transform().set_local_position({0, 0, -2});
  // The parent's yaw of 90 turns (0, 0, -2) into (-2, 0, 0), and adding its position gives 8.
  expect_near(child.transform().position(), {8, 0, 0});
  child.set_parent(nullptr);
  expect_near(child.transform().position(), {8, 0, 0});
  child.set_parent(&parent);
  expect_near(child.transform().local_position(), {0, 0, -2});
  child.transform().set_position({10, 5, 0});
  expect_near(child.transform().local_position(), {0, 5, 0});
}

TEST(Transform, LookRotationFacesTheTarget) {
  // Straight up and down are included because a cross product with a vertical up vector vanishes
  // there.
  const glm::vec3 dirs[] = {{1, 0, 0}, {0, 0, 1}, {1, 1, 1}, {0, 1, 0}, {0, -1, 0}};
  for (glm::vec3 d : dirs) {
    const glm::quat q = look_rotation(d);
    expect_near(q * glm::vec3(0, 0, -1), glm::normalize(d));
  }
}
