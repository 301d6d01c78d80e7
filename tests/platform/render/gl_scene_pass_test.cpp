// The render components drawn for real: a small night scene built from components, collected and
// drawn by the GL renderer, then read back pixel by pixel. Skipped without a display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/frame_collector.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/null_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/screenshot.h"
#include "platform/render/window.h"
#include "support/gl_rig.h"
#include "support/scene_rig.h"

namespace ny {
namespace {

using test::near_color;
using test::to_bytes;

constexpr int kPassWidth = 160;
constexpr int kPassHeight = 120;
// Used for the fog and for the clear colour alike, so an object wholly in the fog cannot be told
// from the sky. As bytes it is (77, 89, 102).
const glm::vec3 kFog{0.30f, 0.35f, 0.40f};

class SceneGlTest : public test::GlSuite {
 protected:
  static void SetUpTestSuite() { open_suite("Night Yard scene test"); }
  void SetUp() override {
    GlSuite::SetUp();
    if (!IsSkipped() && !HasFatalFailure()) build_scene();
  }

  // Hands back the renderer component so that the caller can switch it off, reach its object or
  // keep its address. Boxes given the same material pointer share one material.
  MeshRenderer& box(const std::string& name, glm::vec3 at, float size, const MaterialPtr& m) {
    GameObject& o = world_.create_object(name);
    o.transform().set_local_position(at);
    o.transform().set_local_scale(glm::vec3(size));
    MeshRenderer& r = o.add_component<MeshRenderer>();
    r.shared_material = m;
    return r;
  }

  // A crate lit by a warm lamp in front of it, a far shed lost in the fog, two door lamps made of
  // one material, and two glowing boxes that must not show (switched off, and on a hidden object).
  void build_scene() {
    GameObject& eye = world_.create_object("FirstPersonCharacter");
    eye.set_tag("MainCamera");
    eye.add_component<Camera>().far_plane = 100.f;
    RenderSettings& night = world_.create_object("Environment").add_component<RenderSettings>();
    night.fog_mode = FogMode::Linear;
    night.fog_color = glm::vec4(kFog, 1.f);
    // The crate's front face at z = -3.25 is nearer than the fog's start, so its colour is
    // untouched. The shed's front at z = -40 + 4 = -36 is well past the end at 20.
    night.fog_start = 6.f;
    night.fog_end = 20.f;
    night.clear_color = glm::vec4(kFog, 1.f);
    night.ambient_sky = night.ambient_ground = {0.1f, 0.1f, 0.1f, 1.f};

    auto crate = std::make_shared<Material>();
    crate->color = {0.6f, 0.6f, 0.6f, 1.f};
    auto door_lamp = std::make_shared<Material>();
    door_lamp->color = {0.1f, 0.1f, 0.1f, 1.f};
    auto glowing = std::make_shared<Material>();
    glowing->emission = {0.f, 1.f, 0.f, 1.f};

    box("Crate", {0, 0, -4}, 1.5f, crate);
    box("Shed", {12, 0, -40}, 8.f, crate);
    // The lamps are 0.4 wide and centred at x = 1.5 and 2.2, so 0.3 of empty space lies between
    // them and a probe on one cannot hit the other.
    red_lamp_ = &box("RedLamp", {1.5f, 1.f, -4}, 0.4f, door_lamp);
    blue_lamp_ = &box("BlueLamp", {2.2f, 1.f, -4}, 0.4f, door_lamp);
    // Two ways of hiding are covered: here the component is disabled, and on the next line the
    // whole object is made inactive. The bright green would stand out at once.
    box("SwitchedOff", {-2, 0, -4}, 1.f, glowing).set_enabled(false);
    box("Hidden", {-2, 1.2f, -4}, 0.6f, glowing).object().set_active(false);

    GameObject& post = world_.create_object("Lamp");
    // Stands 1.75 m in front of the crate's face, within its range of 6, and far out of reach of
    // the shed.
    post.transform().set_local_position({0, 0, -1.5f});
    lamp_ = &post.add_component<Light>();
    lamp_->color = {1.f, 0.8f, 0.5f, 1.f};
    lamp_->intensity = 2.f;
    lamp_->range = 6.f;
  }

  RgbaImage draw() {
    build_frame(world_, {kPassWidth, kPassHeight}, frame_);
    return gl_.draw(frame_);
  }
  // The pixel a world point lands on.
  glm::u8vec4 at(const RgbaImage& image, glm::vec3 world_point) const {
    const glm::mat4 vp =
        camera_projection_matrix(frame_.camera, float(kPassWidth) / float(kPassHeight)) *
        camera_view_matrix(frame_.camera);
    const glm::vec4 clip = vp * glm::vec4(world_point, 1.f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const int x = static_cast<int>((ndc.x * 0.5f + 0.5f) * kPassWidth);
    const int y = static_cast<int>((0.5f - ndc.y * 0.5f) * kPassHeight);
    return image.at(x, y);
  }

  test::SceneRig rig_{test::RigOptions::bare()};
  World& world_ = rig_.world();
  RenderFrame frame_;
  Light* lamp_ = nullptr;
  MeshRenderer* red_lamp_ = nullptr;
  MeshRenderer* blue_lamp_ = nullptr;
};

TEST_F(SceneGlTest, ALitCrateInFogShowsLampLightWhileTheFarShedTurnsToFog) {
  lamp_->set_enabled(false);
  const RgbaImage unlit = draw();
  // Ambient 0.1 on a 0.6 grey, nearer than the fog: a tenth of the grey.
  EXPECT_TRUE(near_color(at(unlit, {0, 0, -3.25f}), to_bytes(glm::vec3(0.06f)), 2));

  lamp_->set_enabled(true);
  const RgbaImage lit = draw();
  const glm::u8vec4 crate = at(lit, {0, 0, -3.25f});
  EXPECT_GT(crate.x, at(unlit, {0, 0, -3.25f}).x + 60);
  EXPECT_GT(crate.x, crate.z + 20) << "warm lamp light";
  EXPECT_TRUE(near_color(at(lit, {12, 0, -36}), to_bytes(kFog), 2)) << "beyond the fog's end";
  EXPECT_TRUE(near_color(lit.at(0, 0), to_bytes(kFog), 1)) << "the sky";
  EXPECT_TRUE(near_color(at(lit, {-2, 0, -3.5f}), to_bytes(kFog), 1)) << "switched-off renderer";
  EXPECT_TRUE(near_color(at(lit, {-2, 1.2f, -3.7f}), to_bytes(kFog), 1)) << "hidden object";
  // The far shed lies wholly inside the total fog: painted the sky's colour, it is not drawn.
  EXPECT_EQ(gl_.renderer->stats().opaque_drawn, 3);
  EXPECT_EQ(gl_.renderer->stats().lights_used, 1);
}

TEST_F(SceneGlTest, LightingOneDoorLampMakesOnlyThatOneGlow) {
  // Changing the colour through material() must affect this lamp alone, although both were built
  // from the same shared material.
  red_lamp_->material()->set_color("_EmissionColor", {1.f, 0.f, 0.f, 1.f});
  const RgbaImage image = draw();
  const glm::u8vec4 red = at(image, {1.5f, 1.f, -3.8f});
  const glm::u8vec4 blue = at(image, {2.2f, 1.f, -3.8f});
  EXPECT_GT(red.x, 230);
  EXPECT_LT(red.y, 80);
  EXPECT_LT(blue.x, 120);
  // The colour check alone could miss a needless copy, so this confirms that the blue lamp still
  // uses the shared material.
  EXPECT_FALSE(blue_lamp_->has_own_material());
}

// A gun held against a wall: the wall is nearer than the gun's barrel, yet the view model is
// drawn whole in front of it, on "high" (with the depth pre-pass) as on "low".
TEST_F(SceneGlTest, AViewModelIsDrawnInFrontOfAWallNearerThanIt) {
  auto wall = std::make_shared<Material>();
  wall->color = {0.f, 0.f, 1.f, 1.f};
  wall->emission = {0.f, 0.f, 1.f, 1.f};
  auto gun = std::make_shared<Material>();
  gun->color = {1.f, 0.f, 0.f, 1.f};
  gun->emission = {1.f, 0.f, 0.f, 1.f};
  box("Wall", {0, 0, -0.6f}, 1.f, wall);
  MeshRenderer& held = box("Gun", {0, 0, -1.6f}, 0.3f, gun);
  for (bool prepass : {false, true}) {
    SCOPED_TRACE(prepass ? "with the depth pre-pass" : "without");
    frame_.depth_prepass = prepass;
    held.view_model = false;
    const glm::u8vec4 hidden = at(draw(), {0, 0, -1.45f});
    EXPECT_GT(hidden.z, 200) << "an ordinary box behind the wall is hidden by it";
    EXPECT_LT(hidden.x, 60);
    held.view_model = true;
    const RgbaImage image = draw();
    const glm::u8vec4 shown = at(image, {0, 0, -1.45f});
    EXPECT_GT(shown.x, 200) << "the view model shows over the wall";
    EXPECT_LT(shown.z, 60);
    EXPECT_GT(at(image, {0.05f, 0.f, -0.1f}).z, 200) << "the wall is still drawn around it";
  }
}

TEST_F(SceneGlTest, AScreenshotHoldsTheFrameJustDrawn) {
  const RgbaImage shown = draw();
  const std::string path =
      testing::TempDir() + "scene_gl_test_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(save_png(path, *gl_.renderer));
  EXPECT_EQ(shown.width, kPassWidth);
  EXPECT_EQ(shown.height, kPassHeight);
  EXPECT_TRUE(test::png_holds(path, shown));

  LogCapture log;
  EXPECT_FALSE(save_png("/nonexistent-dir/shot.png", *gl_.renderer));
  EXPECT_EQ(log.count(LogLevel::Error, "cannot write"), 1);
}

// Uses no fixture and no GL, so it runs without a display too.
TEST(Screenshot, AHeadlessRendererHasNoPixelsToSave) {
  NullRenderer renderer;
  RenderFrame f;
  f.viewport_size = {64, 64};
  renderer.draw(f);
  LogCapture log;
  const std::string path = testing::TempDir() + "headless_" + std::to_string(getpid()) + ".png";
  EXPECT_FALSE(save_png(path, renderer));
  EXPECT_EQ(log.count(LogLevel::Error, "not written"), 1);
  // A refused save must not leave an empty or partial file behind.
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST(Screenshot, AnImageWrittenAsPngReadsBackTheSame) {
  RgbaImage image;
  image.width = 3;
  image.height = 2;
  image.pixels = {255, 0,  0,  255, 0,  255, 0,  255, 0,  0,  255, 255,
                  10,  20, 30, 255, 40, 50,  60, 255, 70, 80, 90,  255};
  const std::string path = testing::TempDir() + "image_" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(save_png(path, image));
  EXPECT_TRUE(test::png_holds(path, image));
}

}  // namespace
}  // namespace ny
