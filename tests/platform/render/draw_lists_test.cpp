#include "platform/render/draw_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>

namespace ny {
namespace {

DrawItem item_at(glm::vec3 position, float alpha = 1.f) {
  DrawItem item;
  item.model = glm::translate(glm::mat4(1.f), position);
  item.material.color.w = alpha;
  return item;
}

RenderLight point_at(glm::vec3 position, float range) {
  RenderLight light;
  light.kind = LightKind::Point;
  light.position = position;
  light.range = range;
  return light;
}

// The camera sits at the origin looking down -Z, as a frame's default camera does.
class DrawListsTest : public testing::Test {
 protected:
  void run() {
    frame.viewport_size = {160, 120};
    view = camera_view_matrix(frame.camera);
    frustum = Frustum::from_matrix(camera_projection_matrix(frame.camera, 160.f / 120.f) * view);
    build_draw_lists(frame, view, frustum, lists);
    select_lights(frame, frustum, lights);
  }
  RenderFrame frame;
  glm::mat4 view{1.f};
  Frustum frustum;
  DrawLists lists;
  LightSelection lights;
};

TEST_F(DrawListsTest, CameraMatricesFollowTheEngineAxes) {
  frame.camera.position = {1, 2, 3};
  frame.camera.rotation = glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0));  // turn left
  const glm::vec3 forward = camera_forward(frame.camera);
  EXPECT_NEAR(forward.x, -1.f, 1e-5f);
  EXPECT_NEAR(forward.z, 0.f, 1e-5f);
  const glm::vec4 ahead =
      camera_view_matrix(frame.camera) * glm::vec4(frame.camera.position + 2.f * forward, 1.f);
  EXPECT_NEAR(ahead.x, 0.f, 1e-5f);
  EXPECT_NEAR(ahead.y, 0.f, 1e-5f);
  EXPECT_NEAR(ahead.z, -2.f, 1e-5f);
}

TEST_F(DrawListsTest, NonsenseCameraValuesStillGiveAFiniteProjection) {
  RenderCamera camera;
  camera.fov_y_deg = std::numeric_limits<float>::quiet_NaN();
  camera.near_plane = -1.f;
  camera.far_plane = -5.f;
  const glm::mat4 projection = camera_projection_matrix(camera, 0.f);
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(projection[c][r]));
  }
}

TEST_F(DrawListsTest, ItemsBehindOrBesideTheCameraOrBeyondFarAreCulled) {
  frame.camera.far_plane = 50.f;
  frame.items = {item_at({0, 0, -5}), item_at({0, 0, 5}), item_at({40, 0, -5}),
                 item_at({0, 0, -80}), item_at({0, 0, -50.5f})};
  run();
  // The last one pokes through the far plane with its corner and stays.
  EXPECT_EQ(lists.opaque, (std::vector<std::uint32_t>{0, 4}));
  EXPECT_EQ(lists.culled, 3);
}

// Beyond the point where the fog has swallowed everything an item would only be painted in the
// sky's colour, so it is not drawn; while the sky is another colour than the fog it would show,
// and it is. The unit box's sphere reaches 0.87 m towards the camera.
TEST_F(DrawListsTest, ItemsWhollyInsideTotalFogAreNotDrawnWhenTheSkyIsTheFogsColour) {
  frame.camera.far_plane = 500.f;
  frame.fog.color = {0.05f, 0.05f, 0.1f};
  frame.clear_color = {0.05f, 0.05f, 0.1f, 1.f};
  frame.items = {item_at({0, 0, -40}), item_at({0, 0, -80.5f}), item_at({0, 0, -82})};
  struct Case {
    FogMode mode;
    float start, end, density;
    std::vector<std::uint32_t> drawn;
  } cases[] = {
      {FogMode::Off, 20, 80, 0.03f, {0, 1, 2}},
      {FogMode::Linear, 20, 80, 0.03f, {0, 1}},              // 82 - 0.87 > 80
      {FogMode::Exponential, 0, 0, 0.069f, {0, 1}},          // 5.52 / 0.069 = 80
      {FogMode::ExponentialSquared, 0, 0, 0.0294f, {0, 1}},  // 2.35 / 0.0294 = 80
      {FogMode::Linear, 80, 20, 0.03f, {0, 1, 2}},           // ends before it starts: no limit
  };
  for (const Case& c : cases) {
    frame.fog.mode = c.mode;
    frame.fog.start = c.start;
    frame.fog.end = c.end;
    frame.fog.density = c.density;
    run();
    EXPECT_EQ(lists.opaque, c.drawn) << static_cast<int>(c.mode);
  }
  frame.fog = {FogMode::Linear, {0.05f, 0.05f, 0.1f}, 20, 80, 0.03f};
  frame.clear_color = {0.3f, 0.1f, 0.1f, 1.f};
  run();
  EXPECT_EQ(lists.opaque, (std::vector<std::uint32_t>{0, 1, 2})) << "the sky would show";
}

TEST_F(DrawListsTest, ScaleWidensTheCullingSphere) {
  DrawItem wide = item_at({8, 0, -5});
  wide.model = glm::scale(wide.model, glm::vec3(10.f, 1.f, 1.f));
  frame.items = {wide};
  run();
  EXPECT_EQ(lists.opaque.size(), 1u);
}

TEST_F(DrawListsTest, TranslucentItemsGoFarthestFirstAfterOpaqueNearestFirst) {
  frame.items = {item_at({0, 0, -3}, 0.5f), item_at({0, 0, -9}), item_at({0, 0, -9}, 0.5f),
                 item_at({0, 0, -2}), item_at({0, 0, -6}, 0.99f)};
  run();
  EXPECT_EQ(lists.opaque, (std::vector<std::uint32_t>{3, 1}));
  EXPECT_EQ(lists.transparent, (std::vector<std::uint32_t>{2, 4, 0}));
}

TEST_F(DrawListsTest, UnknownMeshKindIsSkipped) {
  DrawItem bad = item_at({0, 0, -4});
  bad.mesh = static_cast<MeshKind>(200);
  frame.items = {bad};
  run();
  EXPECT_TRUE(lists.opaque.empty());
  EXPECT_EQ(lists.culled, 1);
}

TEST_F(DrawListsTest, LightsThatCannotReachTheViewOrGiveNoLightAreLeftOut) {
  RenderLight dark = point_at({0, 0, -5}, 10.f);
  dark.intensity = 0.f;
  RenderLight no_range = point_at({0, 0, -5}, 0.f);
  RenderLight sun;
  sun.kind = LightKind::Directional;
  frame.lights = {point_at({0, 0, 30}, 5.f),  // behind, its reach ends before the camera
                  point_at({0, 0, 8}, 10.f),  // behind, but it lights what is in front
                  dark, no_range, sun};
  run();
  EXPECT_EQ(lights.local, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(lights.directional, (std::vector<std::uint32_t>{4}));
  EXPECT_EQ(lights.dropped, 0);
}

TEST_F(DrawListsTest, OverTheLimitTheLightsNearestTheCameraStayAndTheFlashlightAlways) {
  // Many lamps, all of whose reach covers the camera, listed before the flashlight.
  for (int i = 0; i < kMaxLocalLights + 8; ++i) {
    frame.lights.push_back(point_at({0.f, 0.f, -1.f - 0.5f * static_cast<float>(i)}, 100.f));
  }
  frame.lights.push_back(point_at({0.f, 0.f, -300.f}, 10.f));  // far off, in view
  RenderLight flashlight;
  flashlight.kind = LightKind::Spot;
  flashlight.position = frame.camera.position;
  flashlight.direction = camera_forward(frame.camera);
  frame.lights.push_back(flashlight);
  const auto flashlight_index = static_cast<std::uint32_t>(frame.lights.size() - 1);
  frame.camera.far_plane = 400.f;
  run();
  ASSERT_EQ(lights.local.size(), static_cast<std::size_t>(kMaxLocalLights));
  EXPECT_EQ(lights.dropped, 10);
  EXPECT_EQ(lights.local.front(), flashlight_index);
  // Then the lamps in order of distance: the first 31, not the far ones nor the one 300 m off.
  for (std::size_t k = 1; k < lights.local.size(); ++k) EXPECT_EQ(lights.local[k], k - 1);
}

}  // namespace
// A spot lights what its cone meets: a sphere ahead in the cone or touching its side, not one
// beside it, behind it or past its range. A point light, its whole sphere.
TEST(LightReach, ASpotReachesTheSpheresItsConeMeets) {
  RenderLight spot;
  spot.kind = LightKind::Spot;
  spot.position = {0, 0, 0};
  spot.direction = {0, 0, -2};  // not unit: made so
  spot.range = 20;
  spot.spot_angle_deg = 40;  // 20 degrees each side
  const LightReach reach = LightReach::of(spot);
  struct Case {
    glm::vec3 centre;
    float radius;
    bool lit;
  } cases[] = {
      {{0, 0, -10}, 0.5f, true},     // on the axis
      {{3, 0, -10}, 0.5f, true},     // inside the cone (tan 20 x 10 = 3.6)
      {{4.5f, 0, -10}, 1.0f, true},  // its edge touches the side
      {{6, 0, -10}, 1.0f, false},    // beside the cone
      {{0, 8, -2}, 2.0f, false},     // to the side near the light
      {{0, 0, 3}, 2.0f, false},      // behind the light
      {{0, 0, 1}, 2.0f, true},       // round the light itself
      {{0, 0, -22}, 1.0f, false},    // past the range
      {{0, 0, -20.5f}, 1.0f, true},  // reaching back into it
  };
  for (const Case& c : cases)
    EXPECT_EQ(reach.meets_sphere(c.centre, c.radius), c.lit)
        << c.centre.x << " " << c.centre.y << " " << c.centre.z << " r " << c.radius;
  RenderLight point = spot;
  point.kind = LightKind::Point;
  EXPECT_TRUE(LightReach::of(point).meets_sphere({0, 8, -2}, 2.0f)) << "a point light is round";
  EXPECT_TRUE(LightReach::of(point).meets_sphere({0, 0, 3}, 2.0f));
}

}  // namespace ny
