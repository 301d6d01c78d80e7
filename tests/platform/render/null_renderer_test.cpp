/*
 * Checks the renderer that draws nothing but still sorts, counts and validates what it is given.
 * Most tests pass it one small frame, sometimes altered first, and read the stats or the captured
 * log afterwards. Textures are followed through their ids from creation to destruction, and text
 * measurements are compared with those of the font itself.
 */
#include "platform/render/null_renderer.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"

namespace ny {
namespace {

// Builds one item for each outcome: an opaque box 4 units ahead, a copy made blended by its alpha
// of 0.4, and a copy 4 units behind the viewer that must be culled. One light and two UI commands
// complete the counts, so a change here changes the numbers expected below.
RenderFrame small_frame() {
  RenderFrame frame;
  frame.viewport_size = {320, 180};
  DrawItem box;
  box.model = glm::translate(glm::mat4(1.f), glm::vec3(0, 0, -4));
  frame.items.push_back(box);
  DrawItem glass = box;
  glass.material.color.w = 0.4f;
  frame.items.push_back(glass);
  DrawItem behind = box;
  behind.model = glm::translate(glm::mat4(1.f), glm::vec3(0, 0, 4));
  frame.items.push_back(behind);
  RenderLight lamp;
  lamp.position = {0, 3, -4};
  frame.lights.push_back(lamp);
  frame.ui.push_back(UiFillRect{{10, 10, 50, 20}, {0, 0, 0, 0.6f}, 4.f});
  frame.ui.push_back(UiText{{10, 10, 50, 20}, "NIGHT 1", 16.f});
  return frame;
}

TEST(NullRendererTest, AcceptsFramesAndCountsWhatAWindowWouldDraw) {
  NullRenderer renderer;
  const RenderFrame frame = small_frame();
  renderer.draw(frame);
  renderer.draw(frame);
  const RenderStats& stats = renderer.stats();
  // The frame count runs on over both draws, while the other numbers describe the last frame only;
  // added up, opaque_drawn would be 2.
  EXPECT_EQ(stats.frames, 2u);
  EXPECT_EQ(stats.opaque_drawn, 1);
  EXPECT_EQ(stats.transparent_drawn, 1);
  EXPECT_EQ(stats.culled, 1);
  EXPECT_EQ(stats.lights_used, 1);
  EXPECT_EQ(stats.ui_commands, 2);
  EXPECT_EQ(stats.draw_calls, 0);
}

TEST(NullRendererTest, AnUndrawableViewportIsLoggedOnceAndSkipped) {
  LogCapture log;
  NullRenderer renderer;
  RenderFrame frame = small_frame();
  // Zero, negative and far too large sizes are all refused. The three share a single warning, yet
  // each still counts as a frame.
  for (glm::ivec2 size : {glm::ivec2(0, 0), glm::ivec2(-3, 100), glm::ivec2(100000, 10)}) {
    frame.viewport_size = size;
    renderer.draw(frame);
    EXPECT_EQ(renderer.stats().opaque_drawn, 0);
  }
  EXPECT_EQ(log.count(LogLevel::Warning, "viewport"), 1);
  EXPECT_EQ(renderer.stats().frames, 3u);
}

TEST(NullRendererTest, MakesAndForgetsTexturesAndRefusesImpossibleOnes) {
  LogCapture log;
  NullRenderer renderer;
  // Four bytes for each of 2 x 2 pixels.
  const std::uint8_t pixels[16] = {};
  const TextureId a = renderer.create_texture(2, 2, pixels);
  const TextureId b = renderer.create_texture(2, 2, pixels);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(renderer.texture_alive(a));
  renderer.destroy_texture(a);
  EXPECT_FALSE(renderer.texture_alive(a));
  renderer.destroy_texture(12345);  // unknown: nothing happens
  // Id 0 means that no texture was made. The 9000 wide request comes with the same 16 bytes, so it
  // has to be refused before any pixel is read. Each refusal logs one error, three in all.
  EXPECT_EQ(renderer.create_texture(0, 2, pixels), 0u);
  EXPECT_EQ(renderer.create_texture(2, 2, nullptr), 0u);
  EXPECT_EQ(renderer.create_texture(9000, 2, pixels), 0u);
  EXPECT_EQ(log.lines(LogLevel::Error).size(), 3u);
}

TEST(NullRendererTest, MeasuresTextWithTheUiFont) {
  if (find_ui_font_path().empty()) GTEST_SKIP() << "DejaVu Sans not installed (fonts-dejavu-core)";
  NullRenderer renderer;
  Font font;
  ASSERT_TRUE(font.load());
  const TextSize size = renderer.measure_text("Try again", 24.f);
  EXPECT_GT(size.width, 50.f);
  // Exact equality, so that layout worked out without a window agrees with the font to the last
  // bit.
  EXPECT_EQ(size.width, font.measure("Try again", 24.f).width);
  EXPECT_EQ(size.height, font.measure("Try again", 24.f).height);
}

TEST(NullRendererTest, AnImageOfAnUnknownTextureIsReportedOnce) {
  LogCapture log;
  NullRenderer renderer;
  RenderFrame frame = small_frame();
  // No texture was created here, so 77 cannot be known. Drawing the frame twice shows that the
  // warning is not repeated every frame.
  frame.ui.push_back(UiImage{{0, 0, 8, 8}, 77});
  frame.ui.push_back(UiImage{{0, 0, 8, 8}, 0});  // no texture: a plain tinted rect, fine
  renderer.draw(frame);
  renderer.draw(frame);
  EXPECT_EQ(log.count(LogLevel::Warning, "unknown texture 77"), 1);
}

}  // namespace
}  // namespace ny
