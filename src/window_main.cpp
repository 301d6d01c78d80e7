#include "window_main.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <numeric>
#include <string>

#include <fmt/format.h>

#include "ads/simulated_ad_networks.h"
#include "platform/app/app.h"
#include "platform/app/settings.h"
#include "platform/app/app_info.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_system.h"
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

// The simulated networks' full-screen ad and banners, drawn over everything, as a real SDK's
// views would be. Returns the close control's rect (empty when no full-screen ad shows).
UiRect draw_ads(const SimulatedAdNetworks& ads, glm::vec2 screen, std::vector<UiCommand>& ui) {
  const SimulatedAdNetworks::Screen shown = ads.screen();
  const float unit = screen.y / 720.f;
  for (const ads_sdk::VisibleBanner& b : shown.banners) {
    const float w = b.size.width * unit * 1.2f, h = b.size.height * unit * 1.2f;
    const int col = static_cast<int>(b.anchor) % 3, row = static_cast<int>(b.anchor) / 3;
    const float x = col == 0 ? 0.f : col == 1 ? (screen.x - w) / 2 : screen.x - w;
    const float y = row == 0 ? 0.f : row == 1 ? (screen.y - h) / 2 : screen.y - h;
    ui.push_back(UiFillRect{{x, y, w, h}, {0.86f, 0.85f, 0.80f, 0.95f}, 4 * unit});
    ui.push_back(UiText{{x, y, w, h}, fmt::format("AD  ·  {} network banner", ads_sdk::network_name(b.network)),
                        15 * unit, {0.15f, 0.15f, 0.18f, 1}, TextAlign::Centre, TextVAlign::Middle,
                        false});
  }
  if (!shown.overlay) return {};
  const ads_sdk::OverlayState& o = *shown.overlay;
  ui.push_back(UiFillRect{{0, 0, screen.x, screen.y}, {0.06f, 0.07f, 0.10f, 1.f}, 0});
  const float cx = screen.x / 2, cy = screen.y / 2;
  auto label = [&](float y, float size, const std::string& text, glm::vec4 colour) {
    ui.push_back(UiText{{0, cy + y * unit, screen.x, size * 1.6f * unit}, text, size * unit, colour,
                        TextAlign::Centre, TextVAlign::Middle, false});
  };
  std::string network(ads_sdk::network_name(o.network));
  for (char& c : network) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const char* format = o.format == ads_sdk::AdFormat::Rewarded       ? "Rewarded video"
                       : o.format == ads_sdk::AdFormat::AppOpen      ? "App-open ad"
                       : o.format == ads_sdk::AdFormat::Interstitial ? "Interstitial"
                                                                     : "Banner";
  label(-120, 44, network + " NETWORK", {0.96f, 0.66f, 0.22f, 1});
  label(-50, 26, format, {0.93f, 0.91f, 0.86f, 1});
  label(0, 18, "a simulated ad  ·  " + o.unit, {0.6f, 0.62f, 0.66f, 1});
  const int left = static_cast<int>(std::ceil(o.seconds_left));
  if (o.rewarded)
    label(60, 24, left > 0 ? fmt::format("Reward in {} s", left) : std::string("Reward earned"),
          {0.93f, 0.91f, 0.86f, 1});
  else if (left > 0)
    label(60, 24, fmt::format("{} s", left), {0.93f, 0.91f, 0.86f, 1});
  (void)cx;
  const float size = 44 * unit;
  const UiRect close{screen.x - size - 16 * unit, 16 * unit, size, size};
  ui.push_back(UiFillRect{close, {0.25f, 0.27f, 0.33f, 1}, size / 2});
  ui.push_back(UiText{close, "X", 22 * unit, {1, 1, 1, 1}, TextAlign::Centre, TextVAlign::Middle,
                      false});
  return close;
}

bool inside(const UiRect& r, glm::vec2 p) {
  return r.width > 0 && p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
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
  bool muted_for_focus = false;
  UiRect ad_close;  // the full-screen ad's close control, when one shows
  SimulatedAdNetworks* ads_ptr = nullptr;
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
            // Silence while the window is away, unless something (an ad) already paused it.
            if (!AudioSystem::current().paused_all()) {
              AudioSystem::current().pause_all();
              muted_for_focus = true;
            }
          } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && !focused) {
            focused = true;
            if (muted_for_focus) AudioSystem::current().resume_all();
            muted_for_focus = false;
            app.focus_changed(true);
          } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            app.set_screen_size(glm::vec2(e.window.data1, e.window.data2));
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
          if (ad_close.width > 0) {
            // A full-screen ad covers the game: only its close control takes the pointer.
            if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT && ads_ptr &&
                inside(ad_close, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}))
              ads_ptr->close_overlay();
            continue;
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
  SimulatedAdNetworks ads(Settings::current(), app.world());
  ads_ptr = &ads;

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
    ad_close = draw_ads(ads, screen, frame.ui);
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
