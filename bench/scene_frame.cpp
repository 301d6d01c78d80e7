// The frame time of "GameScene 1" in a 1280x720 window (game frame, collecting, drawing, swap)
// on the "low" and the "high" quality (shadows from the flashlight), with the 3D's size held to
// each quality's budget as the window holds it (DynamicResolution) and at the fixed sizes drawn
// before it (half on "low", full on "high"), against a frame that only clears and swaps, in the
// same window and run. It plays a second night, so that the player's
// own view (not the intro's flight) is what is drawn. Needs a display: run it
// under `xvfb-run -s "-screen 0 1280x720x24"` for the software renderer.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/render/dynamic_resolution.h"
#include "platform/render/frame_collector.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/window.h"
#include "platform/store/pref_store.h"
#include "platform/ui/ui_system.h"
#include "support/ratios.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each frame's own time too, for the slowest frames, which a median hides.
struct FrameTimes {
  std::vector<double> ms;
  std::vector<float> scales;  // the 3D's size after each frame, when it follows the times
  std::string scale_text() const {
    if (scales.empty()) return "fixed";
    double sum = 0;
    float lo = 1.f, hi = 0.f;
    for (float s : scales) {
      sum += s;
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
    char text[80];
    std::snprintf(text, sizeof text, "3D size mean %.2f (%.2f to %.2f)",
                  sum / static_cast<double>(scales.size()), lo, hi);
    return text;
  }
  double p99() {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  }
};

// A case's frames; with a controller, each frame's time goes to it, as the window's does.
template <class F>
void time_frames(benchmark::State& state, FrameTimes& times, const F& frame,
                 ny::DynamicResolution* resolution = nullptr) {
  for (auto _ : state) {
    const auto t0 = Clock::now();
    frame();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    times.ms.push_back(ms);
    if (resolution) {
      resolution->add_frame(ms / 1e3);
      times.scales.push_back(resolution->scale());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // An optional first argument: frames per repetition of each case, times five (default 300).
  const bool frames_given = argc > 1 && argv[1][0] != '-';
  const int frames = frames_given ? std::max(30, std::atoi(argv[1])) : 300;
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
  opt.store_path =
      (std::filesystem::temp_directory_path() / "ny_bench_scene_frame.sqlite").string();
  {
    ny::PrefStore store(opt.store_path);
    store.set_int("Day", 2);
    store.commit_now();
  }
  ny::App app(opt);
  ny::UiSystem::of(app.world()).set_renderer(renderer.get());
  if (!app.start()) return 1;

  ny::RenderFrame frame;
  bool high = false;
  bool baked = false;  // the lamps from their bake, as the window does not draw them yet
  // As the window starts them on a software renderer: at the floor.
  ny::DynamicResolution low_resolution(ny::DynamicResolution::budget_for(false),
                                       ny::DynamicResolution::floor_for(false),
                                       ny::DynamicResolution::floor_for(false));
  ny::DynamicResolution high_resolution(ny::DynamicResolution::budget_for(true),
                                        ny::DynamicResolution::floor_for(true),
                                        ny::DynamicResolution::floor_for(true));
  float scale = 1.f;
  const auto render = [&] {
    frame.clear_lists();
    frame.use_light_bake = baked;
    ny::build_frame(app.world(), window.drawable_size(), frame);
    frame.shadows = high;
    frame.depth_prepass = high;  // as the window draws each
    frame.surface_detail = high;
    frame.fast_filtering = !high;
    frame.scene_scale = scale;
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
  const auto low_frame = [&] {
    high = false;
    scale = low_resolution.scale();
    game_frame();
  };
  const auto high_frame = [&] {
    high = true;
    scale = high_resolution.scale();
    game_frame();
  };
  const auto low_fixed_frame = [&] {
    high = false;
    scale = 0.5f;
    game_frame();
  };
  const auto high_fixed_frame = [&] {
    high = true;
    scale = 1.f;
    game_frame();
  };
  const auto high_baked_frame = [&] {
    baked = true;
    high_fixed_frame();
    baked = false;
  };
  ny::RenderFrame empty;
  empty.viewport_size = window.drawable_size();
  empty.clear_color = {0.03f, 0.04f, 0.065f, 1.f};
  const auto clear_frame = [&] {
    SDL_PumpEvents();
    renderer->draw(empty);
    window.swap();
  };

  // Warm up both (shader compilation, first texture uploads) before anything is timed, and let
  // the night's black announcement clear (3 s) so that the yard is what is measured.
  for (int i = 0; i < 200; ++i) low_fixed_frame();
  for (int i = 0; i < 30; ++i) clear_frame();
  for (int i = 0; i < 30; ++i) high_fixed_frame();
  for (int i = 0; i < 30; ++i) high_baked_frame();
  FrameTimes scene_times, high_times, clear_times, low_fixed_times, high_fixed_times,
      high_baked_times;
  const auto add_case = [&](const char* name, FrameTimes& times, std::function<void()> f,
                            ny::DynamicResolution* resolution) {
    benchmark::RegisterBenchmark(name,
                                 [&times, f = std::move(f), resolution](benchmark::State& st) {
                                   time_frames(st, times, f, resolution);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(frames / 5);
  };
  add_case("scene_frame/game_scene_low", scene_times, low_frame, &low_resolution);
  add_case("scene_frame/game_scene_high", high_times, high_frame, &high_resolution);
  add_case("scene_frame/game_scene_low_fixed", low_fixed_times, low_fixed_frame, nullptr);
  add_case("scene_frame/game_scene_high_fixed", high_fixed_times, high_fixed_frame, nullptr);
  add_case("scene_frame/game_scene_high_baked_fixed", high_baked_times, high_baked_frame, nullptr);
  add_case("scene_frame/clear_and_swap", clear_times, clear_frame, nullptr);
  std::printf("\"GameScene 1\" at %dx%d (%s)\n", window.drawable_size().x, window.drawable_size().y,
              renderer->description().c_str());
  low_fixed_frame();
  std::printf("a frame: %d items drawn, %d culled, %d draw calls, %d lights\n",
              renderer->stats().opaque_drawn + renderer->stats().transparent_drawn,
              renderer->stats().culled, renderer->stats().draw_calls,
              renderer->stats().lights_used);
  const int status = ny::bench::run_and_print_ratios(
      argc - (frames_given ? 1 : 0), frames_given ? argv + 1 : argv,
      {{"scene_frame/game_scene_low", "scene_frame/clear_and_swap", 0},
       {"scene_frame/game_scene_high", "scene_frame/clear_and_swap", 0},
       {"scene_frame/game_scene_low", "scene_frame/game_scene_low_fixed", 0},
       {"scene_frame/game_scene_high", "scene_frame/game_scene_high_fixed", 0},
       {"scene_frame/game_scene_high_baked_fixed", "scene_frame/game_scene_high_fixed", 0}},
      5, [&](const ny::bench::RatioReporter& r) {
        const double low_p99 = scene_times.p99(), high_p99 = high_times.p99(),
                     clear_p99 = clear_times.p99();
        std::printf("p99 frame: low %.2f ms, high %.2f ms, clear and swap %.2f ms\n", low_p99,
                    high_p99, clear_p99);
        std::printf("p99 frame at the fixed sizes: low %.2f ms, high %.2f ms\n",
                    low_fixed_times.p99(), high_fixed_times.p99());
        std::printf("low: %s; high: %s\n", scene_times.scale_text().c_str(),
                    high_times.scale_text().c_str());
        const auto median_ms = [&](const char* name) {
          const auto* f = r.find(name);
          return f ? f->real_time / benchmark::GetTimeUnitMultiplier(f->unit) * 1e3 : 0.0;
        };
        const double low = median_ms("scene_frame/game_scene_low"),
                     hi = median_ms("scene_frame/game_scene_high");
        std::printf("low: median %.2f ms, within 60 fps (16.7 ms): %s\n", low,
                    low <= 1000.0 / 60.0 ? "yes" : "no");
        std::printf("high: median %.2f ms, within 30 fps (33.3 ms): %s\n", hi,
                    hi <= 1000.0 / 30.0 ? "yes" : "no");
        return 0;
      });
  app.finish();
  ny::UiSystem::of(app.world()).set_renderer(nullptr);
  return status;
}
