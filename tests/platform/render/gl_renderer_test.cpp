/*
 * Draws small frames with a real GlRenderer and checks the picture read back, along with the
 * renderer's counters and log lines. A test usually takes a fresh RenderFrame from frame(), fills
 * in items, lights or UI commands, and passes it to render(), which returns an RgbaImage with row
 * 0 at the top. The window and renderer in gl_ are opened once and shared by the suite, so stats()
 * must be read right after the draw it describes. Tests that depend on a renderer's first use, or
 * on its options, create one of their own. Log checks need a LogCapture alive before the call that
 * is to log.
 */
#include "platform/render/gl_renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/log.h"
#include "platform/render/material.h"
#include "platform/render/window.h"
#include "support/gl_rig.h"

namespace ny {
namespace {

using test::near_color;
using test::to_bytes;

// Several tests write these sizes out as plain numbers, such as the 160 by 120 fill under a clip
// and the 80 by 60 UI drawn at twice its size, so a change here must be carried into them.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The scale is applied before the translation, so the size leaves the centre where it is. The near
// face lies half a size closer to the camera: a box at z -3 with size 2 shows its face at z -2.
DrawItem box_at(glm::vec3 position, float size = 1.f) {
  DrawItem item;
  item.mesh = MeshKind::Box;
  item.model = glm::scale(glm::translate(glm::mat4(1.f), position), glm::vec3(size));
  return item;
}

// The suite's renderer keeps its textures and its record of what was already warned about from one
// test to the next. Tests that count messages therefore use a texture made for that test, or a
// renderer of their own.
class GlRendererTest : public test::GlSuite {
 protected:
  static void SetUpTestSuite() { open_suite("Night Yard render test"); }

  // Returned by value, so a test may change its frame freely. Nothing is in it but the background:
  // no items, lights or UI.
  static RenderFrame frame() {
    RenderFrame f;
    f.viewport_size = {kWidth, kHeight};
    f.clear_color = {0.1f, 0.2f, 0.3f, 1.f};
    return f;
  }
  // Leaving the renderer out draws with the suite's own, which is why tests can look at
  // gl_.renderer->stats() afterwards.
  static RgbaImage render(const RenderFrame& f, GlRenderer* renderer = nullptr) {
    return gl_.draw(f, renderer);
  }
  // Must stay equal to the clear_color set in frame(). A test that sets another clear colour has
  // to compare with that one instead.
  static glm::u8vec4 clear_bytes() { return to_bytes({0.1f, 0.2f, 0.3f}); }
};

TEST_F(GlRendererTest, EmissiveBoxInFrontOfTheCameraFillsTheCentreAndSkyStaysClearColour) {
  RenderFrame f = frame();
  DrawItem box = box_at({0, 0, -3});
  // With a black base colour the lighting adds nothing to the face, so the emission alone decides
  // the pixel and pure red can be expected.
  box.material.color = {0.f, 0.f, 0.f, 1.f};
  box.material.emission = {1.f, 0.f, 0.f};
  f.items.push_back(box);
  const RgbaImage image = render(f);
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);
  EXPECT_TRUE(near_color(image.at(kWidth / 2, kHeight / 2), {255, 0, 0, 255}, 2));
  // The corners show that the box is drawn at a bounded size and that the background reaches the
  // edges of the picture.
  for (glm::ivec2 corner : {glm::ivec2(0, 0), glm::ivec2(kWidth - 1, 0), glm::ivec2(0, kHeight - 1),
                            glm::ivec2(kWidth - 1, kHeight - 1)}) {
    EXPECT_TRUE(near_color(image.at(corner.x, corner.y), clear_bytes(), 1));
  }
  EXPECT_EQ(gl_.renderer->stats().opaque_drawn, 1);
  EXPECT_GE(gl_.renderer->stats().draw_calls, 1);
}

// The box spans x 0.5 to 1.5 and y 0.3 to 1.3, wholly on one side of both axes. A flip in either
// direction would move all its green pixels to another quarter.
TEST_F(GlRendererTest, UpIsUpAndRightIsRight) {
  // A box above and to the right of the view's centre shows in the top-right quarter.
  RenderFrame f = frame();
  DrawItem box = box_at({1.f, 0.8f, -4});
  box.material.emission = {0.f, 1.f, 0.f};
  f.items.push_back(box);
  const RgbaImage image = render(f);
  int top_right = 0, elsewhere = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The background's green is 0.2 x 255 = 51, far below 200, so what passes here belongs to
      // the box.
      if (image.at(x, y).y < 200) continue;
      (x >= kWidth / 2 && y < kHeight / 2 ? top_right : elsewhere)++;
    }
  }
  EXPECT_GT(top_right, 50);
  EXPECT_EQ(elsewhere, 0);
}

// Rects cover half-open pixel ranges: the fill at x 10 with width 30 owns columns 10 to 39 and
// leaves 40 alone. The outline's 2 px border lies inside its rect, so on x it takes columns 60,
// 61, 98 and 99.
TEST_F(GlRendererTest, UiRectsColourExactlyTheirPixelsCountedFromTheTopLeft) {
  RenderFrame f = frame();
  const UiRect fill{10.f, 20.f, 30.f, 15.f};
  const UiRect outline{60.f, 70.f, 40.f, 30.f};
  f.ui.push_back(UiFillRect{fill, {0.f, 1.f, 0.f, 1.f}});
  f.ui.push_back(UiOutlineRect{outline, {1.f, 1.f, 0.f, 1.f}, 2.f});
  const RgbaImage image = render(f);
  const glm::u8vec4 green{0, 255, 0, 255}, yellow{255, 255, 0, 255};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool in_fill = x >= 10 && x < 40 && y >= 20 && y < 35;
      const bool in_outline = x >= 60 && x < 100 && y >= 70 && y < 100;
      const bool in_border = in_outline && (x < 62 || x >= 98 || y < 72 || y >= 98);
      const glm::u8vec4 want = in_fill ? green : in_border ? yellow : clear_bytes();
      // An assert rather than an expect, so one misplaced edge stops at its first pixel instead of
      // reporting thousands.
      ASSERT_TRUE(near_color(image.at(x, y), want, 1)) << "pixel " << x << ", " << y;
    }
  }
}

TEST_F(GlRendererTest, RoundedCornersLeaveTheCornerPixelAndTranslucentRectsBlend) {
  RenderFrame f = frame();
  // Black behind the half-transparent red makes the blend easy to state: 0.5 x 255 is about 128 in
  // red and nothing in the other channels.
  f.clear_color = {0.f, 0.f, 0.f, 1.f};
  // With a radius of 12 the corner's arc is centred on (32, 32). The middle of pixel (20, 20) is
  // about 16.3 px from there, outside the arc, so the background must show.
  f.ui.push_back(UiFillRect{{20.f, 20.f, 60.f, 40.f}, {1.f, 1.f, 1.f, 1.f}, 12.f});
  f.ui.push_back(UiFillRect{{100.f, 20.f, 40.f, 40.f}, {1.f, 0.f, 0.f, 0.5f}});
  const RgbaImage image = render(f);
  EXPECT_TRUE(near_color(image.at(20, 20), {0, 0, 0, 255}, 1));
  EXPECT_TRUE(near_color(image.at(50, 40), {255, 255, 255, 255}, 1));
  EXPECT_TRUE(near_color(image.at(50, 20), {255, 255, 255, 255}, 1));  // straight top edge
  EXPECT_TRUE(near_color(image.at(120, 40), {128, 0, 0, 255}, 2));
}

// The clip holds columns 40 to 59 and rows 30 to 39. The probes at (39, 35) and (45, 40) are the
// first pixels outside it, to the left and below, where an off-by-one or a flipped y would show.
TEST_F(GlRendererTest, ClipKeepsLaterCommandsInsideItsRect) {
  RenderFrame f = frame();
  f.ui.push_back(UiClip{true, {40.f, 30.f, 20.f, 10.f}});
  f.ui.push_back(UiFillRect{{0.f, 0.f, 160.f, 120.f}, {1.f, 1.f, 1.f, 1.f}});
  f.ui.push_back(UiClip{false, {}});
  // This rect lies wholly outside the earlier clip, so it appears only if the clip really ended.
  f.ui.push_back(UiFillRect{{0.f, 100.f, 10.f, 10.f}, {1.f, 0.f, 1.f, 1.f}});
  const RgbaImage image = render(f);
  EXPECT_TRUE(near_color(image.at(45, 35), {255, 255, 255, 255}, 1));
  EXPECT_TRUE(near_color(image.at(39, 35), clear_bytes(), 1));
  EXPECT_TRUE(near_color(image.at(45, 40), clear_bytes(), 1));
  EXPECT_TRUE(near_color(image.at(5, 105), {255, 0, 255, 255}, 1));
}

TEST_F(GlRendererTest, UiSpaceIsScaledToTheViewport) {
  // A UI laid out for 80x60 on a 160x120 viewport draws at twice the size.
  RenderFrame f = frame();
  // The factor is 160 / 80 = 2, so the rect from 10 to 15 covers pixels 20 to 29. The four probes
  // are the first and last pixel inside and the nearest ones outside on the diagonal.
  f.ui_size = {80.f, 60.f};
  f.ui.push_back(UiFillRect{{10.f, 10.f, 5.f, 5.f}, {1.f, 1.f, 1.f, 1.f}});
  const RgbaImage image = render(f);
  EXPECT_TRUE(near_color(image.at(20, 20), {255, 255, 255, 255}, 1));
  EXPECT_TRUE(near_color(image.at(29, 29), {255, 255, 255, 255}, 1));
  EXPECT_TRUE(near_color(image.at(30, 30), clear_bytes(), 1));
  EXPECT_TRUE(near_color(image.at(19, 19), clear_bytes(), 1));
}

TEST_F(GlRendererTest, TextInksPixelsInsideItsRectOnly) {
  // The font comes from the system, so a machine without it skips the test instead of failing it.
  if (!gl_.renderer->font().loaded())
    GTEST_SKIP() << "DejaVu Sans not installed (fonts-dejavu-core)";
  struct Case {
    TextAlign align;
    bool ink_near_left;
    bool ink_near_right;
  };
  // The two flags say whether ink may appear in the first 20 and the last 20 columns of the rect.
  // Centred text must leave both strips empty.
  for (const Case& c : {Case{TextAlign::Left, true, false}, Case{TextAlign::Right, false, true},
                        Case{TextAlign::Centre, false, false}}) {
    RenderFrame f = frame();
    const UiRect rect{10.f, 40.f, 140.f, 30.f};
    f.ui.push_back(UiText{rect, "NIGHT 2", 18.f, {1.f, 1.f, 1.f, 1.f}, c.align});
    const RgbaImage image = render(f);
    int inside = 0, outside = 0, left_ink = 0, right_ink = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Whatever differs from the background counts as ink, the soft edges of the glyphs
        // included, so even a faint spill past the rect is caught.
        if (near_color(image.at(x, y), clear_bytes(), 2)) continue;
        const bool in = x >= 10 && x < 150 && y >= 40 && y < 70;
        (in ? inside : outside)++;
        if (x < 30) ++left_ink;
        if (x >= 130) ++right_ink;
      }
    }
    EXPECT_GT(inside, 60) << static_cast<int>(c.align);
    EXPECT_EQ(outside, 0) << static_cast<int>(c.align);
    EXPECT_EQ(left_ink > 0, c.ink_near_left) << static_cast<int>(c.align);
    EXPECT_EQ(right_ink > 0, c.ink_near_right) << static_cast<int>(c.align);
    EXPECT_EQ(gl_.renderer->stats().text_glyphs, 6);  // the space has no ink
  }
}

// The box's size grows with its distance, so it covers the same angle each time and the centre
// pixel hits it in all three shots. Its near face is at three quarters of the distance: 2.25 m is
// before the fog starts, 10.5 m gives (10.5 - 5) / 15 = 0.37 of full fog, and 30 m is past the
// end.
TEST_F(GlRendererTest, FogTurnsAFarObjectIntoTheFogColour) {
  const glm::vec3 fog{0.45f, 0.5f, 0.6f};
  const auto centre_at = [&](float distance) {
    RenderFrame f = frame();
    f.fog = {FogMode::Linear, fog, 5.f, 20.f};
    f.ambient_sky = f.ambient_ground = {0.3f, 0.3f, 0.3f};
    DrawItem box = box_at({0, 0, -distance}, distance * 0.5f);
    box.material.color = {0.8f, 0.2f, 0.1f, 1.f};
    box.material.emission = {0.3f, 0.f, 0.f};
    f.items.push_back(box);
    return render(f).at(kWidth / 2, kHeight / 2);
  };
  const glm::u8vec4 near = centre_at(3.f), middle = centre_at(14.f), far = centre_at(40.f);
  EXPECT_TRUE(near_color(far, to_bytes(fog), 2));
  EXPECT_FALSE(near_color(near, to_bytes(fog), 40));
  // Partway into the fog the colour lies between the object's own and the fog's.
  const auto gap = [&](glm::u8vec4 c) {
    // Distance between the two colours in byte units over red, green and blue. It has to shrink
    // clearly from near to middle and from middle to far.
    return glm::distance(glm::vec3(c), glm::vec3(to_bytes(fog)));
  };
  EXPECT_GT(gap(near), gap(middle) + 10.f);
  EXPECT_GT(gap(middle), gap(far) + 10.f);
}

// The cone opens 12.5 degrees to each side, which on a wall 5 m off is a spot of about 1.1 m
// radius. The centre pixel is inside it and the pixel by the corner well outside.
TEST_F(GlRendererTest, AFlashlightOnTheCameraLightsWhereItPointsOnly) {
  RenderFrame f = frame();
  // The background is black so that the dark probe being above zero proves the wall is there, lit
  // by the ambient term, rather than the clear colour showing.
  f.clear_color = {0.f, 0.f, 0.f, 1.f};
  f.ambient_sky = f.ambient_ground = {0.05f, 0.05f, 0.05f};
  DrawItem wall;
  wall.mesh = MeshKind::Quad;
  wall.model = glm::scale(glm::translate(glm::mat4(1.f), glm::vec3(0, 0, -5)), glm::vec3(20.f));
  f.items.push_back(wall);
  RenderLight flashlight;
  flashlight.kind = LightKind::Spot;
  flashlight.position = f.camera.position;
  flashlight.direction = camera_forward(f.camera);
  flashlight.color = {1.f, 0.95f, 0.8f};
  flashlight.intensity = 3.f;
  flashlight.range = 20.f;
  flashlight.spot_angle_deg = 25.f;
  f.lights.push_back(flashlight);
  const RgbaImage image = render(f);
  const glm::u8vec4 lit = image.at(kWidth / 2, kHeight / 2);
  const glm::u8vec4 dark = image.at(5, 5);
  EXPECT_GT(lit.x, 150);
  EXPECT_LT(dark.x, 20);
  EXPECT_GT(dark.x, 0);  // the ambient term
  EXPECT_EQ(gl_.renderer->stats().lights_used, 1);
}

// The same floor pixel is read three times: without a lamp, with the lamp 3 m above the floor, and
// with it 1.5 m below. The lower lamp is the nearer one, so lighting that ignored which way the
// surface faces would brighten the pixel and fail the last check.
TEST_F(GlRendererTest, PointLampsLightFacesTowardsThemAndNotAwayFromThem) {
  RenderFrame f = frame();
  DrawItem floor;
  floor.mesh = MeshKind::Plane;
  floor.model =
      glm::scale(glm::translate(glm::mat4(1.f), glm::vec3(0, -1.5f, -6)), glm::vec3(30.f));
  floor.material.color = {0.6f, 0.6f, 0.6f, 1.f};
  f.items.push_back(floor);
  const glm::ivec2 probe{kWidth / 2, kHeight - 10};  // the floor in front of the camera
  const glm::u8vec4 unlit = render(f).at(probe.x, probe.y);
  RenderLight lamp;
  lamp.position = {0.f, 1.5f, -3.f};
  lamp.color = {1.f, 0.8f, 0.4f};
  lamp.intensity = 2.f;
  lamp.range = 8.f;
  f.lights = {lamp};
  const glm::u8vec4 above = render(f).at(probe.x, probe.y);
  f.lights[0].position.y = -3.f;  // under the floor: it sees the back of the plane
  const glm::u8vec4 below = render(f).at(probe.x, probe.y);
  EXPECT_GT(above.x, unlit.x + 60);
  EXPECT_GT(above.x, above.z);  // warm lamp light
  EXPECT_TRUE(near_color(below, unlit, 2));
}

// The items are listed with the translucent ones first and the opaque wall last. Drawn in that
// order the glass would have no wall to blend over, so the test relies on the renderer sorting
// them.
TEST_F(GlRendererTest, TranslucentItemsBlendOverWhatIsBehindAndHideBehindWhatIsInFront) {
  RenderFrame f = frame();
  DrawItem wall = box_at({0, 0, -6}, 3.f);
  wall.material.color = {0, 0, 0, 1};
  wall.material.emission = {0, 0, 1};
  DrawItem glass;
  glass.mesh = MeshKind::Quad;
  glass.model = glm::translate(glm::mat4(1.f), glm::vec3(0, 0, -3));
  glass.material.color = {0, 0, 0, 0.5f};
  glass.material.emission = {1, 0, 0};
  DrawItem hidden = glass;  // behind the wall
  // Seen from the camera this pane falls inside the wall's outline: at the wall's near face, z
  // -4.5, its x range of 0.7 to 1.7 shrinks to 0.35 to 0.85, and the wall reaches 1.5.
  hidden.model = glm::translate(glm::mat4(1.f), glm::vec3(1.2f, 0, -9));
  hidden.material.emission = {0, 1, 0};
  f.items = {glass, hidden, wall};
  const RgbaImage image = render(f);
  const glm::u8vec4 centre = image.at(kWidth / 2, kHeight / 2);
  EXPECT_GT(centre.x, 100);
  EXPECT_GT(centre.z, 100);
  // The hidden pane is counted too: it is within the view and is submitted, and the depth test is
  // what keeps its pixels away.
  EXPECT_EQ(gl_.renderer->stats().transparent_drawn, 2);
  for (int y = 0; y < kHeight; ++y) {
    // The limit leaves room for the background, whose green is 51, while still catching the pane's
    // green.
    for (int x = 0; x < kWidth; ++x) ASSERT_LT(image.at(x, y).y, 60) << x << ", " << y;
  }
}

TEST_F(GlRendererTest, ImagesShowTheirTextureTheRightWayUp) {
  // Top-left red, top-right green, bottom-left blue, bottom-right white.
  const std::uint8_t pixels[16] = {255, 0, 0,   255, 0,   255, 0,   255,
                                   0,   0, 255, 255, 255, 255, 255, 255};
  // The pixels are four bytes a texel, red, green, blue and alpha, with the top row first.
  const TextureId texture = gl_.renderer->create_texture(2, 2, pixels);
  ASSERT_NE(texture, 0u);
  RenderFrame f = frame();
  // Two texels over 40 px give each one 20 px. The probes stay close to the outer corners, far
  // from the seams in the middle, so each sees a single texel's colour.
  f.ui.push_back(UiImage{{20.f, 20.f, 40.f, 40.f}, texture});
  const RgbaImage image = render(f);
  EXPECT_TRUE(near_color(image.at(21, 21), {255, 0, 0, 255}, 2));
  EXPECT_TRUE(near_color(image.at(58, 21), {0, 255, 0, 255}, 2));
  EXPECT_TRUE(near_color(image.at(21, 58), {0, 0, 255, 255}, 2));
  EXPECT_TRUE(near_color(image.at(58, 58), {255, 255, 255, 255}, 2));
  gl_.renderer->destroy_texture(texture);

  // The frame still holds the destroyed id. Drawing it twice shows that the image is skipped
  // without failing and that the warning is not repeated for each frame.
  LogCapture log;
  render(f);  // now unknown: skipped with one warning
  render(f);
  EXPECT_EQ(log.count(LogLevel::Warning, "unknown texture"), 1);
}

// Seen from far, a picture of fine black and white lines is drawn from its smaller levels: they
// hold the mean of its light (a middle grey of about 188), not of its numbers (128).
TEST_F(GlRendererTest, AFarFineTextureShowsTheMeanOfItsLight) {
  // The process id in the name keeps test programs running at the same time out of each other's
  // files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("ny_glmip_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  RgbaImage lines;
  lines.width = 64;
  lines.height = 64;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Even columns are black and odd ones white, so half the texels give full light. A linear
      // mean of 0.5 turned back into sRGB is 1.055 x 0.5^(1/2.4) - 0.055 = 0.735, which is 188 of
      // 255.
      const std::uint8_t v = x % 2 ? 255 : 0;
      lines.pixels.insert(lines.pixels.end(), {v, v, v, 255});
    }
  ASSERT_TRUE(write_png(lines, (dir / "lines.png").string()));
  std::string why;
  const TextureSourcePtr source = texture_source(dir.string(), "lines.png", why);
  ASSERT_NE(source, nullptr) << why;
  RenderFrame f = frame();
  DrawItem wall = box_at({0, 0, -3}, 2.f);
  wall.material.texture = source;
  wall.material.tile = 0.05f;  // 20 repeats a metre: about a texel and a half a pixel
  wall.material.color = {1, 1, 1, 1};
  // No highlight, a white base colour and full ambient light leave the texture as the only thing
  // that decides the grey.
  wall.material.specular = 0.f;
  f.ambient_sky = f.ambient_ground = {1, 1, 1};
  f.items.push_back(wall);
  const glm::u8vec4 grey = render(f).at(kWidth / 2, kHeight / 2);
  EXPECT_NEAR(grey.x, 188, 14);
  EXPECT_NEAR(grey.y, 188, 14);
  // The picture has to stay on disk until it has been drawn, since a texture source may be handed
  // out before its file is read.
  std::filesystem::remove_all(dir);
}

TEST_F(GlRendererTest, ATexturedBoxShowsItsPictureAndAMissingOneAPlainChecker) {
  // A picture red on its left half and green on its right, tiled once across a 2 m face.
  const auto dir =
      std::filesystem::temp_directory_path() / ("ny_gltex_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  RgbaImage pic;
  pic.width = 16;
  pic.height = 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      pic.pixels.insert(pic.pixels.end(),
                        {std::uint8_t(x < 8 ? 255 : 0), std::uint8_t(x < 8 ? 0 : 255), 0, 255});
  ASSERT_TRUE(write_png(pic, (dir / "halves.png").string()));
  std::string why;
  // The tile below is 2 m, as wide as the box's face, so the picture appears once and its red half
  // lies left of the centre.
  const TextureSourcePtr halves = texture_source(dir.string(), "halves.png", why);
  // A file that is not there does not stop the source from being made; the error is expected when
  // it is drawn, which is why the log is captured around the shots.
  const TextureSourcePtr missing = texture_source(dir.string(), "gone.png", why);
  ASSERT_NE(halves, nullptr) << why;

  const auto shot = [&](const TextureSourcePtr& texture) {
    RenderFrame f = frame();
    DrawItem wall = box_at({0, 0, -3}, 2.f);
    wall.material.texture = texture;
    wall.material.tile = 2.f;
    wall.material.color = {1, 1, 1, 1};
    f.ambient_sky = f.ambient_ground = {1, 1, 1};  // lit evenly: the picture as it is
    f.items.push_back(wall);
    return render(f);
  };
  LogCapture log;
  const RgbaImage textured = shot(halves);
  const glm::u8vec4 left = textured.at(kWidth / 2 - 20, kHeight / 2);
  const glm::u8vec4 right = textured.at(kWidth / 2 + 20, kHeight / 2);
  EXPECT_GT(left.x, 150);
  EXPECT_LT(left.y, 60);
  EXPECT_GT(right.y, 150);
  EXPECT_LT(right.x, 60);

  const RgbaImage checker = shot(missing);
  // Drawn a second time only for the count below: the failed read must be remembered, not tried
  // and reported again in the next frame.
  shot(missing);
  EXPECT_EQ(log.count(LogLevel::Error, "texture \"gone.png\""), 1) << "said once";
  // Counting both colours along a row, instead of probing fixed pixels, leaves the size and offset
  // of the squares free to change.
  int magenta = 0, black = 0;
  for (int x = kWidth / 2 - 30; x < kWidth / 2 + 30; ++x) {
    const glm::u8vec4 p = checker.at(x, kHeight / 2);
    magenta += p.x > 150 && p.z > 150 && p.y < 60;
    black += p.x < 40 && p.y < 40 && p.z < 40;
  }
  EXPECT_GT(magenta, 5);
  EXPECT_GT(black, 5);
  std::filesystem::remove_all(dir);
}

// A normal map tilts the light on a surface where the frame asks for surface detail: a flat one
// draws what no map draws, a tilted one turns the wall towards or away from the light, a missing
// one is said once and the wall is lit flat (never a checker); without surface detail the map is
// not drawn at all.
TEST_F(GlRendererTest, ANormalMapTiltsTheLightOnASurfaceWithSurfaceDetail) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "ny_normal_maps";
  std::filesystem::create_directories(dir);
  // Bytes stand for normal components by n = byte / 255 x 2 - 1: 128 is about 0, 255 is 1, 218 is
  // about 0.71 and 38 about -0.70. The two tilted maps therefore lean some 45 degrees to either
  // side.
  const auto map = [&](const char* name, std::uint8_t x, std::uint8_t y, std::uint8_t z) {
    RgbaImage pic;
    pic.width = pic.height = 8;
    for (int i = 0; i < 64; ++i) pic.pixels.insert(pic.pixels.end(), {x, y, z, 255});
    EXPECT_TRUE(write_png(pic, (dir / name).string()));
    std::string why;
    return texture_source(dir.string(), name, why);
  };
  const TextureSourcePtr flat = map("flat.png", 128, 128, 255);
  // Tilted along the picture's width: towards +x on a wall facing the camera.
  const TextureSourcePtr towards = map("towards.png", 218, 128, 218);
  const TextureSourcePtr away = map("away.png", 38, 128, 218);
  std::string why;
  const TextureSourcePtr missing = texture_source(dir.string(), "gone.png", why);
  const auto shot = [&](const TextureSourcePtr& relief, bool detail) {
    RenderFrame f = frame();
    f.surface_detail = detail;
    DrawItem wall = box_at({0, 0, -3}, 2.f);
    wall.material.color = {0.8f, 0.8f, 0.8f, 1};
    wall.material.specular = 0;
    wall.material.normal_map = relief;
    f.items.push_back(wall);
    RenderLight lamp;  // to the right of the wall, in front of it
    lamp.kind = LightKind::Point;
    // From the centre of the face at z -2 the lamp's direction is about (0.99, 0, 0.16), a grazing
    // light. The flat normal gets a cosine of 0.16, the one tilted towards the lamp about 0.82,
    // and the one tilted away a negative value, so no direct light.
    lamp.position = {3, 0, -1.5f};
    lamp.range = 12;
    lamp.intensity = 3;
    f.lights.push_back(lamp);
    const RgbaImage image = render(f);
    const glm::u8vec4 p = image.at(kWidth / 2, kHeight / 2);
    // Sum of the three channels, 0 to 765; the margins of 6 and 25 below are in these units.
    return int(p.x) + int(p.y) + int(p.z);
  };
  LogCapture log;
  const int plain = shot(nullptr, true);
  EXPECT_NEAR(shot(flat, true), plain, 6);
  EXPECT_GT(shot(towards, true), plain + 25);
  EXPECT_LT(shot(away, true), plain - 25);
  // Uses the strongly tilted map on purpose: if the switch were ignored, the result would be far
  // from the plain one.
  EXPECT_NEAR(shot(towards, false), plain, 6) << "no surface detail: the map is not drawn";
  EXPECT_NEAR(shot(missing, true), plain, 6);
  shot(missing, true);
  EXPECT_EQ(log.count(LogLevel::Error, "normal map \"gone.png\""), 1) << "said once";
  std::filesystem::remove_all(dir);
}

TEST_F(GlRendererTest, WithShadowsOnABoxUnderASpotLightShadesTheFloorBehindIt) {
  // Looking down at a floor lit by a spot light straight above; a box halfway between.
  RenderFrame f = frame();
  f.camera.position = {0, 8, 0.01f};
  f.camera.rotation = glm::angleAxis(glm::radians(-90.f), glm::vec3(1, 0, 0));
  DrawItem floor = box_at({0, -0.5f, 0});
  // box_at scales evenly, so its matrix is replaced by one for a wide slab. Its top face ends up
  // at y 0, the level the shadow falls on.
  floor.model = glm::scale(glm::translate(glm::mat4(1.f), {0, -0.5f, 0}), glm::vec3(20, 1, 20));
  f.items.push_back(floor);
  DrawItem block = box_at({0, 2.5f, 0}, 1.f);
  f.items.push_back(block);
  RenderLight spot;
  spot.kind = LightKind::Spot;
  // The light is 2 m above the block's top edge, which is 0.5 m from the axis, so the shadow
  // reaches 0.5 x 5 / 2 = 1.25 m out on the floor. From 8 m up the block hides the floor to 0.8 m,
  // which leaves a visible ring of shadow between the two.
  spot.position = {0, 5, 0};
  spot.direction = {0, -1, 0};
  spot.intensity = 3;
  spot.range = 12;
  spot.spot_angle_deg = 90;
  spot.shadows = true;
  f.lights.push_back(spot);
  // A point on the floor beside the block's shadow, and one under it (seen past the block's
  // edge from the camera at 8 m: the block hides the middle, its shadow reaches further out).
  const auto luminance = [](glm::u8vec4 p) { return int(p.x) + int(p.y) + int(p.z); };
  // The light keeps asking for shadows in both shots and only the frame's switch changes.
  // Comparing the same pixel with itself cancels the cone's falloff and the distance to the light.
  f.shadows = false;
  const RgbaImage off = render(f);
  f.shadows = true;
  const RgbaImage on = render(f);
  const int x = kWidth / 2 + 14, y = kHeight / 2;  // just outside the block, inside its shadow
  EXPECT_LT(luminance(on.at(x, y)), luminance(off.at(x, y)) - 30) << "shadowed";
  const int far_x = kWidth / 2 + 45;  // well outside the shadow: the same either way
  EXPECT_NEAR(luminance(on.at(far_x, y)), luminance(off.at(far_x, y)), 12);
}

// The depth pre-pass changes only how often a pixel is shaded, never what it shows: boxes
// drawn far before near, overlapping, a glass pane in front, with and without it, match pixel
// for pixel.
// Two shadow-casting spots, each above and outside one of two blocks: on "high" both blocks
// cast their shadows inwards, each on its own half of the floor.
TEST_F(GlRendererTest, TwoSpotLightsEachCastTheirShadow) {
  RenderFrame f = frame();
  f.camera.position = {0, 12, 0.01f};
  f.camera.rotation = glm::angleAxis(glm::radians(-90.f), glm::vec3(1, 0, 0));
  DrawItem floor = box_at({0, -0.5f, 0});
  floor.model = glm::scale(glm::translate(glm::mat4(1.f), {0, -0.5f, 0}), glm::vec3(30, 1, 30));
  f.items.push_back(floor);
  for (float x : {-3.f, 3.f}) {
    f.items.push_back(box_at({x, 2.5f, 0}, 1.f));
    RenderLight spot;
    spot.kind = LightKind::Spot;
    // The light stands at x 4.5 over a block at 3 (mirrored on the left). Its half angle of 35
    // degrees reaches 5 x tan 35 = 3.5 m along the floor, so it stops at x 1, short of the other
    // half. The block's outer edge puts the shadow from about 2.8 inwards, where the camera can
    // see it.
    spot.position = {x * 1.5f, 5, 0};
    spot.direction = {0, -1, 0};
    spot.intensity = 3;
    spot.range = 8;
    spot.spot_angle_deg = 70;  // each lights its own half of the floor only
    spot.shadows = true;
    f.lights.push_back(spot);
  }
  const auto luminance = [](glm::u8vec4 p) { return int(p.x) + int(p.y) + int(p.z); };
  f.shadows = false;
  const RgbaImage off = render(f);
  f.shadows = true;
  const RgbaImage on = render(f);
  for (int side : {-1, 1}) {
    // Takes the largest darkening along the half row, from the centre outwards, so the check does
    // not hang on the exact pixel where the shadow falls. A renderer that gave a shadow to one
    // light only would leave the other side near zero.
    int darkest = 0;
    for (int dx = 1; dx < kWidth / 2; ++dx) {
      const int x = kWidth / 2 + side * dx, y = kHeight / 2;
      darkest = std::max(darkest, luminance(off.at(x, y)) - luminance(on.at(x, y)));
    }
    EXPECT_GT(darkest, 30) << (side < 0 ? "the left block's shadow" : "the right block's shadow");
  }
}

// The comparison allows no tolerance, so the shading pass must arrive at exactly the depths laid
// down before it. The pane must also stay out of the depth pass, or the boxes behind it would go
// missing and the bytes would differ.
TEST_F(GlRendererTest, TheDepthPrepassDrawsTheSamePicture) {
  RenderFrame f = frame();
  for (int i = 0; i < 4; ++i) {
    DrawItem b = box_at({0.3f * float(i) - 0.45f, 0.1f * float(i), -6.f + 1.2f * float(i)}, 1.2f);
    b.material.color = {0.2f + 0.2f * float(i), 0.5f, 0.8f - 0.2f * float(i), 1.f};
    f.items.push_back(b);
  }
  DrawItem glass = box_at({0, 0, -1.5f}, 0.6f);
  glass.material.color = {1.f, 1.f, 1.f, 0.4f};
  f.items.push_back(glass);
  RenderLight lamp;
  lamp.kind = LightKind::Point;
  lamp.position = {1, 2, -2};
  lamp.range = 10;
  lamp.intensity = 2;
  f.lights.push_back(lamp);
  f.depth_prepass = false;
  const RgbaImage without = render(f);
  f.depth_prepass = true;
  const RgbaImage with = render(f);
  ASSERT_EQ(without.pixels.size(), with.pixels.size());
  int differ = 0;
  for (std::size_t i = 0; i < with.pixels.size(); ++i)
    differ += with.pixels[i] != without.pixels[i];
  EXPECT_EQ(differ, 0);
  // Two empty pictures would match as well; this makes sure there was something to compare.
  EXPECT_FALSE(near_color(with.at(kWidth / 2, kHeight / 2), clear_bytes(), 10)) << "boxes drawn";
}

TEST_F(GlRendererTest, AtAnyScaleThe3DIsStretchedOverTheFrameAndTheUiStaysExact) {
  RenderFrame f = frame();
  DrawItem box = box_at({0, 0, -3});
  box.material.color = {0.f, 0.f, 0.f, 1.f};
  box.material.emission = {1.f, 0.f, 0.f};
  f.items.push_back(box);
  // Covers pixels 10 to 12, so (11, 11) is its middle and (13, 13) the first pixel outside. A UI
  // drawn at the reduced size and stretched would blur across that edge, which the zero tolerance
  // would catch.
  f.ui.push_back(UiFillRect{{10, 10, 3, 3}, {0, 1, 0, 1}, 0});
  // The scale moves from frame to frame, as the dynamic resolution moves it, and back to full.
  for (float scale : {0.5f, 0.73f, 1.f, 0.6f, 0.5f, 1.f}) {
    SCOPED_TRACE(scale);
    // The scales run through one renderer in sequence, so a target left over from the last size
    // would show. At 0.73 the scene is 116.8 by 87.6 px, not a whole number, and must still fill
    // the frame to its edges.
    f.scene_scale = scale;
    const RgbaImage image = render(f);
    ASSERT_EQ(image.width, kWidth);
    EXPECT_TRUE(near_color(image.at(kWidth / 2, kHeight / 2), {255, 0, 0, 255}, 2));
    EXPECT_TRUE(near_color(image.at(kWidth - 2, kHeight - 2), clear_bytes(), 2));
    EXPECT_TRUE(near_color(image.at(2, 2), clear_bytes(), 2));
    EXPECT_TRUE(near_color(image.at(11, 11), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(near_color(image.at(13, 13), clear_bytes(), 2))
        << "the UI rect covers its pixels only";
  }
}

// The 3D may be left out only when one fill is opaque, square-cornered, unclipped and covers the
// whole screen. Each negative case breaks one of these: alpha 0.9, a radius of 8, a width of 159
// that leaves the last column open, or a clip of 20 by 20.
TEST_F(GlRendererTest, AScreenCoveringPanelHidesThe3DWhichIsThenNotDrawn) {
  RenderFrame f = frame();
  DrawItem box = box_at({0, 0, -3});
  box.material.emission = {1.f, 0.f, 0.f};
  f.items.push_back(box);
  const glm::vec2 screen(kWidth, kHeight);
  struct Case {
    const char* what;
    std::vector<UiCommand> ui;
    bool hidden;
  };
  const Case cases[] = {
      {"an opaque full-screen panel",
       {UiFillRect{{0, 0, screen.x, screen.y}, {0, 0, 0, 1}, 0}},
       true},
      {"a panel larger than the screen", {UiFillRect{{-5, -5, 400, 300}, {0, 0, 1, 1}, 0}}, true},
      {"a see-through panel", {UiFillRect{{0, 0, screen.x, screen.y}, {0, 0, 0, 0.9f}, 0}}, false},
      {"a panel with round corners",
       {UiFillRect{{0, 0, screen.x, screen.y}, {0, 0, 0, 1}, 8}},
       false},
      {"a panel a pixel short",
       {UiFillRect{{0, 0, screen.x - 1, screen.y}, {0, 0, 0, 1}, 0}},
       false},
      {"a full-screen panel clipped to a corner",
       {UiClip{true, {0, 0, 20, 20}}, UiFillRect{{0, 0, screen.x, screen.y}, {0, 0, 0, 1}, 0}},
       false},
      {"a full-screen panel after the clip ended",
       {UiClip{true, {0, 0, 20, 20}}, UiClip{false, {}},
        UiFillRect{{0, 0, screen.x, screen.y}, {0, 0, 0, 1}, 0}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.ui = c.ui;
    // The rule is asked directly and then checked again through the renderer's counters, so the
    // two cannot drift apart unnoticed.
    EXPECT_EQ(ui_hides_scene(f), c.hidden);
    const RgbaImage image = render(f);
    EXPECT_EQ(gl_.renderer->stats().scene_hidden, c.hidden);
    EXPECT_EQ(gl_.renderer->stats().opaque_drawn, c.hidden ? 0 : 1);
    if (c.hidden) {
      // Cases marked hidden must end with their panel: std::get throws if the last command is of
      // another kind.
      const auto& fill = std::get<UiFillRect>(c.ui.back());
      // The panels that hide the scene use channel values of 0 and 1, so the conversion to bytes
      // is exact.
      const glm::vec4 want = fill.color * 255.f;
      EXPECT_TRUE(
          near_color(image.at(kWidth / 2, kHeight / 2),
                     {std::uint8_t(want.x), std::uint8_t(want.y), std::uint8_t(want.z), 255}, 1))
          << "the panel is what shows";
    }
  }
}

TEST_F(GlRendererTest, ScreenshotPngHoldsTheLastFrame) {
  RenderFrame f = frame();
  f.ui.push_back(UiFillRect{{0.f, 0.f, 40.f, 30.f}, {1.f, 0.5f, 0.f, 1.f}});
  const RgbaImage shown = render(f);
  const std::string path = testing::TempDir() + "render_test_" + std::to_string(getpid()) + ".png";
  // Nothing is drawn between the read-back and the save, so the file must hold the very picture in
  // `shown`.
  ASSERT_TRUE(gl_.renderer->save_png(path));
  EXPECT_EQ(shown.width, kWidth);
  EXPECT_EQ(shown.height, kHeight);
  EXPECT_TRUE(test::png_holds(path, shown));

  LogCapture log;
  // A path that cannot be written must come back as false with one error, leaving the program
  // running.
  EXPECT_FALSE(gl_.renderer->save_png("/nonexistent-dir/shot.png"));
  EXPECT_EQ(log.count(LogLevel::Error, "cannot write"), 1);
}

TEST_F(GlRendererTest, AWarmUpReadsWhatTheSceneUsesInViewOrNotAndShowsNothing) {
  std::string error;
  // A renderer of its own starts with nothing loaded and no frame counted, which both the log
  // count and the checks on the first frame need.
  auto fresh = GlRenderer::create({}, error);
  ASSERT_NE(fresh, nullptr) << error;
  std::string why;
  const TextureSourcePtr missing =
      texture_source(testing::TempDir(), "warm_up_gone_" + std::to_string(getpid()) + ".png", why);
  ASSERT_NE(missing, nullptr) << why;
  RenderFrame f = frame();
  f.shadows = f.depth_prepass = f.surface_detail = true;
  DrawItem seen = box_at({0, 0, -3});
  seen.material.color = {0.f, 0.f, 0.f, 1.f};
  // Black without a highlight, so the flashlight cannot alter the red expected at the end.
  seen.material.specular = 0.f;
  seen.material.emission = {1.f, 0.f, 0.f};
  f.items.push_back(seen);
  // Culling would keep this item out of an ordinary draw, so its texture error can come only from
  // a warm-up that goes through all the items.
  DrawItem behind = box_at({0, 0, 5});  // behind the camera: never drawn yet
  behind.material.texture = missing;
  f.items.push_back(behind);
  RenderLight flashlight;
  flashlight.kind = LightKind::Spot;
  flashlight.position = {0, 0, 0};
  flashlight.direction = {0, 0, -1};
  flashlight.shadows = true;
  f.lights.push_back(flashlight);

  LogCapture log;
  fresh->warm_up(f);
  EXPECT_EQ(log.count(LogLevel::Error, "showing a checker"), 1) << "read at the warm-up";
  // Checked before the first draw: a warm-up that counted as a frame would leave pixels to read
  // and a frame count above zero.
  EXPECT_TRUE(fresh->read_pixels().empty()) << "nothing was shown";
  EXPECT_EQ(fresh->stats().frames, 0u);
  fresh->draw(f);
  gl_.window->swap();
  // Counts all errors, not just the texture's, so the warm-up and the draw with shadows, pre-pass
  // and surface detail must raise no others.
  EXPECT_EQ(log.lines(LogLevel::Error).size(), 1u) << "and not read again when it is drawn";
  EXPECT_TRUE(near_color(fresh->read_pixels().at(kWidth / 2, kHeight / 2), {255, 0, 0, 255}, 2));
}

TEST_F(GlRendererTest, ANewRendererHasNoScreenshotToGive) {
  std::string error;
  auto fresh = GlRenderer::create({}, error);
  ASSERT_NE(fresh, nullptr) << error;
  LogCapture log;
  // Both ways of asking for a picture are tried before any draw; together they may log one error,
  // and neither may invent an image.
  EXPECT_TRUE(fresh->read_pixels().empty());
  EXPECT_FALSE(fresh->save_png(testing::TempDir() + "never.png"));
  EXPECT_EQ(log.lines(LogLevel::Error).size(), 1u);
}

TEST_F(GlRendererTest, WithoutTheFontTextIsSkippedAfterOneWarning) {
  // Opened before the renderer is created, so the single warning is counted over creation and all
  // three frames.
  LogCapture log;
  GlRendererOptions options;
  options.font_path = "/nonexistent/DejaVuSans.ttf";
  std::string error;
  // A missing font is not a reason to fail: the renderer must still be made, and text then
  // measures as zero wide and leaves no ink.
  auto renderer = GlRenderer::create(options, error);
  ASSERT_NE(renderer, nullptr) << error;
  RenderFrame f = frame();
  f.ui.push_back(UiText{{0.f, 0.f, 160.f, 120.f}, "Press E", 30.f});
  for (int i = 0; i < 3; ++i) {
    const RgbaImage image = render(f, renderer.get());
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) ASSERT_TRUE(near_color(image.at(x, y), clear_bytes(), 1));
    }
  }
  EXPECT_EQ(log.count(LogLevel::Warning, "font"), 1);
  EXPECT_EQ(renderer->measure_text("Press E", 30.f).width, 0.f);
}

TEST_F(GlRendererTest, BadFramesAreSkippedWithoutCrashing) {
  LogCapture log;
  RenderFrame f = frame();
  f.viewport_size = {0, 0};
  // Drawn directly rather than through render(), as there is no picture to read back from a
  // viewport of no size. The second draw shows that the warning is not repeated.
  gl_.renderer->draw(f);
  gl_.renderer->draw(f);
  EXPECT_EQ(log.count(LogLevel::Warning, "viewport"), 1);

  // Odd values everywhere still make a frame.
  f = frame();
  f.camera.fov_y_deg = 0.f;
  f.camera.near_plane = 0.f;
  DrawItem flat = box_at({0, 0, -3}, 0.f);  // no size: its normals cannot be made
  DrawItem unknown = box_at({0, 0, -3});
  unknown.mesh = static_cast<MeshKind>(99);
  f.items = {flat, unknown};
  RenderLight odd;
  odd.kind = LightKind::Spot;
  // A zero vector has no direction and cannot be normalised by dividing by its length, and the
  // negative cone angle adds a second odd value to the same light.
  odd.direction = glm::vec3(0.f);
  odd.spot_angle_deg = -10.f;
  f.lights = {odd};
  // FF and FE never occur in UTF-8 and C3 opens a two-byte sequence that is cut off here. The
  // explicit length of 8 takes in all the bytes. The rect is inverted and the text size enormous,
  // so layout and glyph making are tried as well.
  f.ui.push_back(UiText{{0, 0, -5, -5}, std::string("\xFF\xFE bad \xC3", 8), 1e9f});
  f.ui.push_back(UiFillRect{{0, 0, -10, 5}});
  const RgbaImage image = render(f);
  EXPECT_EQ(image.width, kWidth);
  // Warnings are allowed for such input; errors are not.
  EXPECT_EQ(log.lines(LogLevel::Error).size(), 0u);
}

TEST_F(GlRendererTest, ResizingTheViewportResizesTheFrame) {
  RenderFrame f = frame();
  // Smaller first and then back to full size, so the renderer has to follow the viewport in both
  // directions.
  f.viewport_size = {64, 48};
  EXPECT_EQ(render(f).width, 64);
  f.viewport_size = {kWidth, kHeight};
  EXPECT_EQ(render(f).height, kHeight);
}

}  // namespace
}  // namespace ny
