// The frame time of "GameScene 1" in a 1280x720 window (game frame, collecting, drawing, swap)
// against a frame that only clears and swaps, in the same window and run. Needs a display: run it
// under `xvfb-run -s "-screen 0 1280x720x24"` for the software renderer.
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/render/frame_collector.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/window.h"
#include "platform/ui/ui_system.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
  double median_ms = 0, p99_ms = 0;
};

Stats stats_of(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  Stats s;
  s.median_ms = ms[ms.size() / 2];
  s.p99_ms = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  return s;
}

template <class F>
std::vector<double> time_frames(int frames, F&& frame) {
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const auto t0 = Clock::now();
    frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(30, std::atoi(argv[1])) : 300;
  ny::set_log_level(ny::LogLevel::Warning);
  ny::WindowOptions wopt;
  wopt.vsync = false;
  wopt.resizable = false;
  ny::WindowOpenResult opened = ny::Window::open(wopt);
  if (!opened) {
    std::fprintf(stderr, "scene_frame: needs a display (%s); run under xvfb-run\n",
                 opened.error.c_str());
    return 1;
  }
  ny::Window& window = *opened.window;
  std::string error;
  ny::GlRendererOptions ropt;
  if (const char* m = std::getenv("NY_MSAA")) ropt.msaa_samples = std::atoi(m);
  auto renderer = ny::GlRenderer::create(ropt, error);
  if (!renderer) {
    std::fprintf(stderr, "scene_frame: %s\n", error.c_str());
    return 1;
  }

  ny::AppOptions opt;
  opt.headless = false;
  opt.scene = "GameScene 1";
  opt.seed = 1;
  opt.store_path = (std::filesystem::temp_directory_path() / "ny_bench_scene_frame.sqlite").string();
  ny::App app(opt);
  ny::UiSystem::of(app.world()).set_renderer(renderer.get());
  if (!app.start()) return 1;

  ny::RenderFrame frame;
  const auto render = [&] {
    frame.clear_lists();
    ny::build_frame(app.world(), window.drawable_size(), frame);
    frame.ui_size = window.size();
    ny::UiSystem::of(app.world()).build_commands(app.world(), window.size(), frame.ui);
    renderer->draw(frame);
    window.swap();
  };
  const auto game_frame = [&] {
    SDL_PumpEvents();
    app.frame(1.0f / 60.0f);
    render();
  };
  ny::RenderFrame empty;
  empty.viewport_size = window.drawable_size();
  empty.clear_color = {0.03f, 0.04f, 0.065f, 1.f};
  const auto clear_frame = [&] {
    SDL_PumpEvents();
    renderer->draw(empty);
    window.swap();
  };

  // Warm up both (shader compilation, first texture uploads), then alternate blocks so that
  // both see the same machine load.
  time_frames(30, game_frame);
  time_frames(30, clear_frame);
  std::vector<double> scene, clear;
  for (int block = 0; block < 10; ++block) {
    auto s = time_frames(frames / 10, game_frame);
    auto c = time_frames(frames / 10, clear_frame);
    scene.insert(scene.end(), s.begin(), s.end());
    clear.insert(clear.end(), c.begin(), c.end());
  }
  const Stats ss = stats_of(scene), cs = stats_of(clear);
  std::printf("\"GameScene 1\" at %dx%d, %zu frames each (%s)\n", window.drawable_size().x,
              window.drawable_size().y, scene.size(), renderer->description().c_str());
  std::printf("  scene frame        median %7.2f ms   p99 %7.2f ms\n", ss.median_ms, ss.p99_ms);
  std::printf("  clear and swap     median %7.2f ms   p99 %7.2f ms\n", cs.median_ms, cs.p99_ms);
  std::printf("  ratio scene/clear  median %7.2f      p99 %7.2f\n", ss.median_ms / cs.median_ms,
              ss.p99_ms / cs.p99_ms);
  std::printf("  scene within 60 fps (16.7 ms): %s\n",
              ss.median_ms <= 1000.0 / 60.0 ? "yes" : "no");
  app.finish();
  ny::UiSystem::of(app.world()).set_renderer(nullptr);
  return 0;
}
