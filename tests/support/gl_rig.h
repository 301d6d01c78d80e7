// The tests that draw for real share this: a small window with a GL renderer on it (no vsync,
// so a frame read back is the frame just drawn), and colour checks that say what they saw.
// Without a display the tests that need one are skipped (CI runs them under Xvfb).
#pragma once

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <thread>

#include "platform/render/gl_renderer.h"
#include "platform/render/window.h"

namespace ny::test {

inline bool have_display() { return std::getenv("DISPLAY") != nullptr; }

// A window of the tests' own, small and without vsync.
inline WindowOpenResult open_test_window(const std::string& title, int width = 320,
                                         int height = 240) {
  WindowOptions options;
  options.title = title;
  options.width = width;
  options.height = height;
  options.vsync = false;
  // Under a loaded Xvfb a connection is now and then refused for a moment (seen on two cores
  // with another test run's server going down beside it): that is the machine, not the window
  // code under test, so a test window is asked for again before the suite gives up.
  WindowOpenResult opened = Window::open(options);
  for (int retry = 0; retry < 3 && !opened && opened.error.find("no display") == 0; ++retry) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    opened = Window::open(options);
  }
  return opened;
}

// A window and a renderer on it; `error` says why either is missing.
struct GlRig {
  std::unique_ptr<Window> window;
  std::unique_ptr<GlRenderer> renderer;
  std::string error;

  bool open(const std::string& title) {
    WindowOpenResult opened = open_test_window(title);
    if (!opened) {
      error = opened.error;
      return false;
    }
    window = std::move(opened.window);
    renderer = GlRenderer::create({}, error);
    return renderer != nullptr;
  }
  void close() {
    renderer.reset();  // its GL objects go while the context is still there
    window.reset();
  }
  // Draws `frame`, swaps (the picture must survive the swap) and reads it back.
  RgbaImage draw(const RenderFrame& frame, GlRenderer* other = nullptr) {
    GlRenderer& r = other ? *other : *renderer;
    r.draw(frame);
    window->swap();
    return r.read_pixels();
  }
};

// One rig for a whole suite: opening a GL context costs more than all of a suite's tests.
// A suite names its window in its own SetUpTestSuite: `static void SetUpTestSuite() {
// open_suite("..."); }`.
class GlSuite : public testing::Test {
 protected:
  static void open_suite(const std::string& title) {
    if (have_display()) gl_.open(title);
  }
  static void TearDownTestSuite() { gl_.close(); }
  void SetUp() override {
    if (!have_display()) GTEST_SKIP() << "no DISPLAY; run under xvfb-run";
    ASSERT_NE(gl_.renderer, nullptr) << gl_.error;
  }

  static inline GlRig gl_;
};

inline glm::u8vec4 to_bytes(glm::vec3 c) {
  return {static_cast<std::uint8_t>(std::lround(c.x * 255.f)),
          static_cast<std::uint8_t>(std::lround(c.y * 255.f)),
          static_cast<std::uint8_t>(std::lround(c.z * 255.f)), 255};
}

inline testing::AssertionResult near_color(glm::u8vec4 got, glm::u8vec4 want, int tolerance) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(int(got[i]) - int(want[i])) > tolerance) {
      return testing::AssertionFailure()
             << "got (" << int(got.x) << ", " << int(got.y) << ", " << int(got.z) << ") want ("
             << int(want.x) << ", " << int(want.y) << ", " << int(want.z) << ") within "
             << tolerance;
    }
  }
  return testing::AssertionSuccess();
}

// Whether the PNG at `path` holds `shown` to the byte, at its size; the file is removed.
inline testing::AssertionResult png_holds(const std::string& path, const RgbaImage& shown) {
  int w = 0, h = 0, channels = 0;
  unsigned char* loaded = stbi_load(path.c_str(), &w, &h, &channels, 4);
  std::remove(path.c_str());
  if (!loaded) return testing::AssertionFailure() << "cannot read " << path;
  testing::AssertionResult result = testing::AssertionSuccess();
  if (w != shown.width || h != shown.height)
    result = testing::AssertionFailure() << "the file is " << w << "x" << h << ", the frame "
                                         << shown.width << "x" << shown.height;
  else if (!std::equal(shown.pixels.begin(), shown.pixels.end(), loaded))
    result = testing::AssertionFailure() << "the file's pixels differ from the frame's";
  stbi_image_free(loaded);
  return result;
}

}  // namespace ny::test
