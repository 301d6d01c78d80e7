// The baked lamps drawn for real: a yard corner lit by its lamp live and from the bake must look
// alike, on the ground, on the wall facing the lamp and on the wall's far side.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/camera.h"
#include "platform/render/light_bake.h"
#include "support/gl_rig.h"

namespace ny {
namespace {

constexpr int kBakeShotWidth = 320;
constexpr int kBakeShotHeight = 240;

class LightBakeGlTest : public test::GlSuite {
 protected:
  static void SetUpTestSuite() { open_suite("Night Yard light bake test"); }

  // Ground, a wall across it 3 m from the lamp, the lamp over the ground, a flashlight-like
  // spot that stays live, seen from above and behind.
  static RenderFrame corner() {
    RenderFrame f;
    f.viewport_size = {kBakeShotWidth, kBakeShotHeight};
    f.camera.position = {-2.f, 9.f, 10.f};
    f.camera.rotation = glm::quat(glm::radians(glm::vec3(-40.f, -10.f, 0.f)));
    f.ambient_sky = f.ambient_ground = glm::vec3(0.05f);
    DrawItem ground;
    ground.mesh = MeshKind::Plane;
    ground.model = glm::scale(glm::mat4(1.f), glm::vec3(30.f, 1.f, 30.f));
    ground.material.color = glm::vec4(0.7f, 0.7f, 0.7f, 1.f);
    f.items.push_back(ground);
    DrawItem wall = ground;
    wall.mesh = MeshKind::Box;
    wall.model = glm::scale(glm::translate(glm::mat4(1.f), {3.f, 1.5f, 0.f}), {0.4f, 3.f, 6.f});
    f.items.push_back(wall);
    RenderLight lamp;
    lamp.position = {0.f, 4.8f, 0.f};
    lamp.color = {1.f, 0.8f, 0.45f};
    lamp.intensity = 2.4f;
    lamp.range = 12.f;
    lamp.baked = true;
    f.lights.push_back(lamp);
    RenderLight torch;
    torch.kind = LightKind::Spot;
    torch.position = {-4.f, 2.f, 4.f};
    torch.direction = glm::normalize(glm::vec3(0.f, -1.f, -0.3f));
    torch.spot_angle_deg = 30.f;
    torch.range = 8.f;
    f.lights.push_back(torch);
    f.light_bake = std::make_shared<LightBake>(bake_lamps({lamp}, -0.5f));
    return f;
  }
  static glm::u8vec4 at(const RgbaImage& image, const RenderFrame& f, glm::vec3 p) {
    const glm::mat4 vp =
        camera_projection_matrix(f.camera, float(kBakeShotWidth) / float(kBakeShotHeight)) *
        camera_view_matrix(f.camera);
    const glm::vec4 clip = vp * glm::vec4(p, 1.f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return image.at(static_cast<int>((ndc.x * 0.5f + 0.5f) * kBakeShotWidth),
                    static_cast<int>((0.5f - ndc.y * 0.5f) * kBakeShotHeight));
  }
};

TEST_F(LightBakeGlTest, TheBakedLampLightsAsTheLiveOneWithTheTorchStillLive) {
  RenderFrame live = corner();
  RenderFrame baked = corner();
  baked.use_light_bake = true;
  RenderFrame dark = corner();
  dark.lights[0].intensity = 0.f;
  dark.light_bake.reset();
  const RgbaImage a = gl_.draw(live), b = gl_.draw(baked), none = gl_.draw(dark);
  const struct {
    const char* where;
    glm::vec3 p;
  } spots[] = {
      {"under the lamp", {0.f, 0.f, 0.5f}},       {"in the pool", {-2.5f, 0.f, 1.5f}},
      {"at the pool's rim", {-7.f, 0.f, -4.f}},   {"the wall's lit face", {2.79f, 1.5f, 1.f}},
      {"in the torch's cone", {-4.f, 0.f, 3.4f}}, {"beyond the wall", {5.5f, 0.f, 2.f}}};
  for (const auto& s : spots)
    EXPECT_TRUE(test::near_color(at(b, baked, s.p), at(a, live, s.p), 4)) << s.where;
  // And the lamp shows at all: the pool is brighter than with it off.
  EXPECT_GT(at(b, baked, {0.f, 0.f, 0.5f}).x, at(none, dark, {0.f, 0.f, 0.5f}).x + 40);
}

}  // namespace
}  // namespace ny
