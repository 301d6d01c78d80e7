#include "window_main.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <numeric>
#include <string>

#include <fmt/format.h>

#include "platform/app/app.h"
#include "platform/app/app_info.h"
#include "platform/audio/audio_session.h"
#include "platform/core/log.h"
#include "platform/input/sdl_input_source.h"
#include "platform/net/http.h"
#include "platform/physics/physics_queries.h"
#include "platform/render/frame_collector.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/screenshot.h"
#include "platform/render/window.h"
#include "platform/ui/ui_system.h"

namespace ny {

namespace {

// Frame times of the last second or so, for the F3 overlay.
class FrameTimes {
public:
  void add(double seconds) {
    times_.push_back(seconds);
    if (times_.size() > 120) times_.pop_front();
  }
  std::string text() const {
    if (times_.empty()) return {};
    const double sum = std::accumulate(times_.begin(), times_.end(), 0.0);
    double worst = 0;
    for (double t : times_) worst = std::max(worst, t);
    const double mean = sum / static_cast<double>(times_.size());
    return fmt::format("{:.1f} ms  ({:.0f} fps)   worst {:.1f} ms", mean * 1000.0,
                       mean > 0 ? 1.0 / mean : 0.0, worst * 1000.0);
  }

private:
  std::deque<double> times_;
};

void open_controllers() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) SDL_GameControllerOpen(i);
}

// A game controller's right stick looks around: it is turned into mouse motion, the way the mouse
// look reads a mouse, at up to kStickLookSpeed pixels a second, with a dead zone in the middle.
constexpr float kStickLookSpeed = 900.f;
constexpr float kStickDeadZone = 0.18f;

glm::vec2 right_stick() {
  glm::vec2 best{0.f};
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    SDL_GameController* c = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
    if (!c) continue;
    glm::vec2 v{SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX) / 32767.f,
                SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY) / 32767.f};
    const float len = glm::length(v);
    if (len <= kStickDeadZone) continue;
    v *= std::min(1.f, (len - kStickDeadZone) / (1.f - kStickDeadZone)) / len;
    if (glm::length(v) > glm::length(best)) best = v;
  }
  return best;
}

}  // namespace

int run_window(AppOptions options, const std::string& screenshot) {
  WindowOptions wopt;
  // A screenshot is taken of what was drawn, not of what the display refreshes, so it need not
  // wait for vsync.
  wopt.vsync = screenshot.empty();
  WindowOpenResult opened = Window::open(wopt);
  if (!opened) {
    std::fprintf(stderr,
                 "nightyard: cannot open a window: %s\n"
                 "nightyard: to run without a display, use --headless (see --help)\n",
                 opened.error.c_str());
    return 1;
  }
  Window& window = *opened.window;
  std::string error;
  std::unique_ptr<GlRenderer> renderer = GlRenderer::create({}, error);
  if (!renderer) {
    std::fprintf(stderr, "nightyard: cannot draw in this window: %s\n", error.c_str());
    return 1;
  }
  log_info("renderer: " + renderer->description());
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  open_controllers();

  options.headless = false;
  App app(options);
  app.warp_handler = warp_object;
  AudioSession audio(app.world(), true, find_data_dir(options.data_dir) + "/sounds");
  SdlInputSource source(app.input(), &app.axes());
  source.set_mouse_as_touch(options.touch);
  {
    const glm::ivec2 size = window.size();
    source.set_window_size(size.x, size.y);
    app.set_screen_size(size);
  }

  // The game says how it wants the cursor; the window makes it so.
  app.cursor().set_on_change([&window](CursorLock lock, bool visible) {
    SDL_SetRelativeMouseMode(lock == CursorLock::Locked ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(visible && lock != CursorLock::Locked ? SDL_ENABLE : SDL_DISABLE);
    (void)window;
  });

  bool overlay = false;
  bool focused = true;
  app.poll_events = [&] {
    for (SDL_Event e; SDL_PollEvent(&e);) {
      switch (e.type) {
        case SDL_QUIT:
          app::quit();
          continue;
        case SDL_CONTROLLERDEVICEADDED:
          if (SDL_IsGameController(e.cdevice.which)) SDL_GameControllerOpen(e.cdevice.which);
          continue;
        case SDL_KEYDOWN:
          if (!e.key.repeat) {
            const SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_F11 || (k == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))) {
              window.toggle_fullscreen();
              continue;
            }
            if (k == SDLK_F3) {
              overlay = !overlay;
              continue;
            }
          }
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && focused) {
            focused = false;
            app.focus_changed(false);
          } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !focused) {
            focused = true;
            app.focus_changed(true);
          } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            app.set_screen_size(glm::vec2(e.window.data1, e.window.data2));
          }
          break;
        default:
          break;
      }
      source.handle(e);
    }
    const glm::vec2 stick = right_stick();
    if (stick != glm::vec2(0.f)) {
      const glm::vec2 d = stick * kStickLookSpeed * app.world().time().unscaled_delta;
      const glm::vec2 p = app.input().mouse_position();
      app.input().on_mouse_motion(p.x, p.y, d.x, d.y);
    }
  };

  UiSystem::of(app.world()).set_renderer(renderer.get());
  if (!app.start()) return 1;

  FrameTimes times;
  RenderFrame frame;
  bool screenshot_failed = false;
  app.world().hooks.render = [&] {
    const glm::ivec2 drawable = window.drawable_size();
    const glm::vec2 screen = window.size();
    frame.clear_lists();
    build_frame(app.world(), drawable, frame);
    frame.ui_size = screen;
    UiSystem::of(app.world()).build_commands(app.world(), screen, frame.ui);
    if (overlay) {
      frame.ui.push_back(UiFillRect{{8, 8, 420, 34}, {0, 0, 0, 0.6f}, 6});
      frame.ui.push_back(UiText{{18, 8, 400, 34}, times.text(), 18, {0.9f, 1, 0.6f, 1},
                                TextAlign::Left, TextVAlign::Middle, false});
    }
    renderer->draw(frame);
    window.swap();
  };

  Uint64 last = SDL_GetPerformanceCounter();
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  while (!app.should_stop()) {
    const Uint64 now = SDL_GetPerformanceCounter();
    const double dt = static_cast<double>(now - last) / freq;
    last = now;
    times.add(dt);
    // A screenshot run steps like a headless one, so the picture does not depend on the speed
    // of the machine.
    app.frame(screenshot.empty() ? static_cast<float>(dt) : options.frame_time);
  }
  if (!screenshot.empty()) {
    if (save_png(screenshot, *renderer)) log_info("screenshot written: " + screenshot);
    else screenshot_failed = true;
  }
  app.finish();
  HttpClient::instance().shutdown();
  app.world().hooks.render = nullptr;
  UiSystem::of(app.world()).set_renderer(nullptr);
  const int code = app.exit_code();
  return screenshot_failed && code == 0 ? 1 : code;
}

}  // namespace ny
