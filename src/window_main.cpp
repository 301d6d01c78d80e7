#include "window_main.h"

#include <SDL2/SDL.h>
#include <fmt/format.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ads/simulated_ad_networks.h"
#include "platform/app/app.h"
#include "platform/app/app_info.h"
#include "platform/app/debug_view.h"
#include "platform/app/player_options.h"
#include "platform/app/quality_probe.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "platform/input/script_recorder.h"
#include "platform/input/sdl_input_source.h"
#include "platform/render/dynamic_resolution.h"
#include "platform/render/frame_collector.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/screenshot.h"
#include "platform/render/window.h"
#include "platform/ui/ui_system.h"

namespace ny {

namespace {

// Loading a scene parses its files and builds shaders: much of the heap it grew is free again
// once the first frame is warm, and glibc keeps it unless asked to give it back.
void give_back_freed_memory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// Near enough the program's start for the start-up's log line: set before main runs.
const std::chrono::steady_clock::time_point kStarted = std::chrono::steady_clock::now();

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
// look reads a mouse, at up to kStickLookSpeed pixels a second (times the player's gamepad
// sensitivity over the mouse's, which the mouse look applies as well), with the player's dead
// zone in the middle.
constexpr float kStickLookSpeed = 900.f;

glm::vec2 right_stick(float dead_zone) {
  glm::vec2 best{0.f};
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    SDL_GameController* c = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i));
    if (!c) continue;
    glm::vec2 v{SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX) / 32767.f,
                SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY) / 32767.f};
    const float len = glm::length(v);
    if (len <= dead_zone) continue;
    v *= std::min(1.f, (len - dead_zone) / (1.f - dead_zone)) / len;
    if (glm::length(v) > glm::length(best)) best = v;
  }
  return best;
}

bool inside(const UiRect& r, glm::vec2 p) {
  return r.width > 0 && p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// The window's events, pumped at the start of every frame: quit, fullscreen and the frame-time
// overlay keys, focus (the game pauses and the sound stops while the window is away), size, the
// full-screen ad's close control, and everything else to the input state. A controller's right
// stick becomes mouse motion.
class WindowEvents : public EventSource {
 public:
  WindowEvents(App& app, Window& window, SdlInputSource& source)
      : app_(app), window_(window), source_(source) {}

  bool overlay() const { return overlay_; }
  void set_ad_close(UiRect r) { ad_close_ = r; }

  void pump() override {
    for (SDL_Event e; SDL_PollEvent(&e);)
      if (!handle_window_event(e)) source_.handle(e);
    apply_display_options();
    const auto& options = app_.options();
    const glm::vec2 stick = right_stick(static_cast<float>(options.number("stick_dead_zone")));
    const float speed =
        kStickLookSpeed * static_cast<float>(options.number("gamepad_look_sensitivity") /
                                             options.number("look_sensitivity"));
    if (stick != glm::vec2(0.f)) {
      const glm::vec2 d = stick * speed * app_.world().time().unscaled_delta;
      const glm::vec2 p = app_.input().mouse_position();
      app_.input().on_mouse_motion(p.x, p.y, d.x, d.y);
    }
  }

 private:
  // The player's display choices made while playing take effect at once: fullscreen or not
  // (a change of the display's mode waits for the next start) and vsync.
  void apply_display_options() {
    const PlayerOptions& options = app_.options();
    if (options.version() == display_version_) return;
    const bool first = display_version_ == ~std::uint64_t{0};
    display_version_ = options.version();
    const std::string mode = options.choice("display_mode");
    const bool vsync = options.toggle("vsync");
    if (!first && mode != display_mode_) window_.set_fullscreen(mode != "window");
    if (!first && vsync != vsync_) SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    display_mode_ = mode;
    vsync_ = vsync;
  }
  std::uint64_t display_version_ = ~std::uint64_t{0};
  std::string display_mode_;
  bool vsync_ = true;

  // True when the event was the window's own and is not passed on to the input.
  bool handle_window_event(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        app::quit();
        return true;
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_IsGameController(e.cdevice.which)) SDL_GameControllerOpen(e.cdevice.which);
        return true;
      case SDL_KEYDOWN: {
        if (e.key.repeat) return false;
        const SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_F11 || (k == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))) {
          window_.toggle_fullscreen();
          return true;
        }
        if (k == SDLK_F3) {
          overlay_ = !overlay_;
          return true;
        }
        return false;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
          focus(false);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
          focus(true);
        else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          app_.set_screen_size(glm::vec2(e.window.data1, e.window.data2));
        return false;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION:
        if (ad_close_.width <= 0) return false;
        // A full-screen ad covers the game: only its close control takes the pointer.
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT &&
            inside(ad_close_, {static_cast<float>(e.button.x), static_cast<float>(e.button.y)}))
          if (auto* ads = app_.world().services().find<SimulatedAdNetworks>()) ads->close_overlay();
        return true;
      default:
        return false;
    }
  }

  void focus(bool on) {
    if (on == focused_) return;
    focused_ = on;
    AudioSystem& audio = app_.audio();
    if (!on) {
      app_.focus_changed(false);
      // Silence while the window is away, unless something (an ad) already paused it.
      if (!audio.paused_all()) {
        audio.pause_all();
        muted_for_focus_ = true;
      }
    } else {
      if (muted_for_focus_) audio.resume_all();
      muted_for_focus_ = false;
      app_.focus_changed(true);
    }
  }

  App& app_;
  Window& window_;
  SdlInputSource& source_;
  UiRect ad_close_;  // the full-screen ad's close control, when one shows
  bool overlay_ = false;
  bool focused_ = true;
  bool muted_for_focus_ = false;
};

// Draws the frame the world is in: the scene, the user interface, the ads over it, and the
// frame-time overlay; then presents it.
class WindowPainter {
 public:
  static constexpr double kStoreNoticeSeconds = 12.0;

  // A player who never chose a quality gets "medium" on a software renderer, "high" on a
  // graphics card, until the first start's measurement picks one (not in screenshot runs, whose
  // pictures must not depend on the machine).
  WindowPainter(App& app, Window& window, GlRenderer& renderer, bool measure)
      : app_(app),
        window_(window),
        renderer_(renderer),
        software_(renderer.software()),
        probe_(measure && !app.options().has_quality()),
        resolution_(DynamicResolution::budget_for(false), DynamicResolution::floor_for(false),
                    software_ ? DynamicResolution::floor_for(false) : 1.f) {
    app_.options().set_default_quality(software_ ? "medium" : "high");
    // A scene just loaded is drawn once unseen before its first frame shows.
    app_.world().on_scene_loaded(
        [pending = warm_pending_](const std::string&) { *pending = true; });
  }

  // Returns the full-screen ad's close control (empty when none shows).
  // `frame_start`: when the frame's work began (SDL's performance counter), for the frame time the
  // 3D's size follows.
  UiRect draw(bool with_overlay, const FrameTimes& times, Uint64 frame_start) {
    const Uint64 start = SDL_GetPerformanceCounter();
    probing_ = probe_.active() && app_.world().scene_name() == "GameScene 1";
    const UiRect close = draw_frame(with_overlay, times, frame_start,
                                    probing_ ? probe_.trying() : app_.options().quality());
    if (probing_) {
      const double ms = static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
                        static_cast<double>(SDL_GetPerformanceFrequency());
      if (const auto picked = probe_.add(ms)) {
        app_.options().set_quality(*picked);
        app_.options().set_quality_note(probe_.note(*picked));
        log_info("quality: " + probe_.note(*picked));
      }
    }
    return close;
  }

  // The time from the last frame's start to this one's, for a host that learns what a frame
  // cost only then (the browser).
  void previous_frame_took(double seconds) {
    if (interval_pending_) resolution_.add_frame(paced_.cost(seconds, last_work_));
    interval_pending_ = false;
  }
  // The share of the size the last frame's 3D was drawn at.
  float scene_scale() const { return frame_.scene_scale; }

  // A screenshot run is drawn at a fixed size (full, unless the player chose one), so that its
  // picture does not depend on the speed of the machine, and without waiting for the display.
  void set_screenshot_run(bool on) { screenshot_run_ = on; }

 private:
  UiRect draw_frame(bool with_overlay, const FrameTimes& times, Uint64 frame_start,
                    const std::string& quality) {
    World& world = app_.world();
    const glm::ivec2 drawable = window_.drawable_size();
    const glm::vec2 screen = window_.size();
    frame_.clear_lists();
    build_frame(world, drawable, frame_);
    set_quality(quality);
    // F4 (a key or a script's press): the navigation mesh, the agents' paths and the tracks.
    if (app_.input().key_down(Key::F4)) debug_view_ = !debug_view_;
    if (debug_view_) append_debug_view(world, frame_.items);
    frame_.ui_size = screen;
    UiSystem::of(world).build_commands(world, screen, frame_.ui);
    UiRect ad_close;
    if (auto* ads = world.services().find<SimulatedAdNetworks>())
      ad_close = ads->build_commands(screen, frame_.ui);
    add_store_notice(screen);
    if (with_overlay) {
      frame_.ui.push_back(UiFillRect{{8, 8, 520, 34}, {0, 0, 0, 0.6f}, 6});
      frame_.ui.push_back(
          UiText{{18, 8, 500, 34},
                 fmt::format("{}   3D {:.0f}%", times.text(), frame_.scene_scale * 100.f),
                 18,
                 {0.9f, 1, 0.6f, 1},
                 TextAlign::Left,
                 TextVAlign::Middle,
                 false});
    }
    // Behind a full-screen panel (the menu) the 3D is not drawn: it is warmed when it shows.
    if ((*warm_pending_ || quality != warmed_quality_) && !frame_.items.empty() &&
        !ui_hides_scene(frame_)) {
      renderer_.warm_up(frame_);
      give_back_freed_memory();
      *warm_pending_ = false;
      warmed_quality_ = quality;
      dynamic_ = false;  // a loading frame's time says nothing of the view's
    }
    renderer_.draw(frame_);
#ifdef __EMSCRIPTEN__
    // The browser draws what was asked of it after the frame returns to it, and holds the next
    // frame back until it has: what this frame cost is the time until the next one starts.
    interval_pending_ = dynamic_ && !renderer_.stats().scene_hidden;
    dynamic_ = false;
    window_.swap();
    last_work_ = static_cast<double>(SDL_GetPerformanceCounter() - frame_start) /
                 static_cast<double>(SDL_GetPerformanceFrequency());
#else
    if (dynamic_ && vsync_) {
      // The swap waits for the display: what the frame cost is known once its drawing is done.
      glFinish();
      frame_done(frame_start);
    }
    window_.swap();
    frame_done(frame_start);
#endif
    note_start_up(frame_start);
    return ad_close;
  }

  // What the quality asks of this frame. High: shadows and the depth pre-pass. Medium and low:
  // no shadows, the budgets of 30 and 60 frames a second. The 3D's size is the player's, or
  // follows the frame times to hold the quality's budget.
  void set_quality(const std::string& quality) {
    // The lamps stay live on every quality: on a software renderer the bake's two reads of a
    // 3D texture cost as much as the two lamps a pixel meets, or more (bench_scene_frame's
    // game_scene_high_baked_fixed against game_scene_high_fixed).
    frame_.use_light_bake = false;
    frame_.shadows = quality == "high";
    frame_.scene_scale = scene_scale(quality != "low");
    frame_.depth_prepass = frame_.shadows;
    frame_.surface_detail = frame_.shadows;
    frame_.fast_filtering = quality == "low";
    frame_.brightness = static_cast<float>(app_.options().number("brightness"));
  }

  // Said once, for the first seconds of the run: the player should know before playing on.
  void add_store_notice(glm::vec2 screen) {
    const bool refused = !app::saves_refused().empty();
    if ((!app_.store().saving_off() && !refused) ||
        app_.world().time().unscaled_time >= kStoreNoticeSeconds)
      return;
    const float w = std::min(screen.x - 32.f, 760.f);
    const UiRect box{(screen.x - w) * 0.5f, 16, w, 40};
    frame_.ui.push_back(UiFillRect{box, {0.35f, 0.05f, 0.04f, 0.85f}, 6});
    frame_.ui.push_back(
        UiText{box,
               refused ? "Progress is not being saved: the browser keeps no "
                         "data for this page"
                       : "Progress is not being saved: " + app_.store().saving_off_reason(),
               18,
               {1, 0.92f, 0.85f, 1},
               TextAlign::Centre,
               TextVAlign::Middle,
               false});
  }

  // The player's fixed 3D size, or the dynamic one for this quality's budget.
  float scene_scale(bool high) {
    const std::string choice = app_.options().choice("scene_resolution");
    if (choice == "100%") return 1.f;
    if (choice == "75%") return 0.75f;
    if (choice == "50%") return 0.5f;
    // A screenshot, or the first start's measurement of what each quality costs at full size.
    if (screenshot_run_ || probing_) return 1.f;
    // The display waits for its refresh before a swap: the budget is a whole number of periods.
    vsync_ = app_.options().toggle("vsync");
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_.sdl_window());
    const double refresh = vsync_ && display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0
                               ? mode.refresh_rate
                               : 0.0;
    resolution_.set_target(
        DynamicResolution::budget_for(high, refresh, app_.options().number("frame_rate_cap")));
#ifdef __EMSCRIPTEN__
    // A browser that draws WebGL on the CPU (no graphics driver it trusts) holds 30 frames a
    // second on "low" only with a coarser 3D than a desktop's software renderer needs; the UI
    // stays sharp over it.
    constexpr float kWebLowFloor = 0.25f;
    resolution_.set_floor(high ? DynamicResolution::floor_for(false) : kWebLowFloor);
#endif
    dynamic_ = true;
    return resolution_.scale();
  }
  // Once, for whoever looks into the start-up: when the first frame showed, and the slowest of
  // the frames after it (the ones a driver's late work would stall).
  void note_start_up(Uint64 frame_start) {
    constexpr int kFramesWatched = 60;
    if (frames_shown_ > kFramesWatched) return;
    const Uint64 now = SDL_GetPerformanceCounter();
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    if (frames_shown_ == 0) {
      first_frame_ms_ =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStarted)
              .count();
    } else {
      slowest_after_ms_ =
          std::max(slowest_after_ms_, static_cast<double>(now - frame_start) / freq * 1e3);
    }
    if (frames_shown_++ == kFramesWatched)
      log_info(
          fmt::format("start-up: the first frame showed {:.0f} ms after the start; the "
                      "slowest of the next {} took {:.1f} ms",
                      first_frame_ms_, kFramesWatched, slowest_after_ms_));
  }
  void frame_done(Uint64 frame_start) {
    // A frame whose 3D a panel hid says nothing of what the 3D costs.
    if (!dynamic_ || renderer_.stats().scene_hidden) {
      dynamic_ = false;
      return;
    }
    dynamic_ = false;
    resolution_.add_frame(static_cast<double>(SDL_GetPerformanceCounter() - frame_start) /
                          static_cast<double>(SDL_GetPerformanceFrequency()));
  }

  App& app_;
  Window& window_;
  GlRenderer& renderer_;
  RenderFrame frame_;
  bool debug_view_ = false;
  bool software_ = false;
  QualityProbe probe_;
  std::shared_ptr<bool> warm_pending_ = std::make_shared<bool>(true);
  std::string warmed_quality_;
  int frames_shown_ = 0;
  double first_frame_ms_ = 0, slowest_after_ms_ = 0;
  bool screenshot_run_ = false;
  bool vsync_ = true;
  bool dynamic_ = false;           // this frame's 3D size was the dynamic one
  bool interval_pending_ = false;  // the last frame was, and its cost is yet to be known
  double last_work_ = 0;           // the last frame's own work, in seconds
  PacedFrameCost paced_;
  DynamicResolution resolution_;
  bool probing_ = false;  // this frame is one of the first start's measurement
};

// A word as a POSIX shell reads it back: in single quotes.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  q += "'";
  return q;
}

void print_no_window(const std::string& error) {
  std::fprintf(stderr,
               "nightyard: cannot open a window: %s; to run without a display, use --headless "
               "(see --help)\n",
               error.c_str());
}

// The window a run opens: the player's display options (read before the window opens; the app
// reads them again) unless the command line says otherwise.
WindowOptions window_options(const AppOptions& options, const std::string& display,
                             bool screenshot) {
  WindowOptions wopt;
  const PlayerOptions player(PlayerOptions::path_for(options.store_path));
  const std::string mode = display.empty() ? player.choice("display_mode") : display;
  wopt.fullscreen = mode != "window";
  wopt.exclusive = mode == "fullscreen";
  // A size asked for (screenshots of a phone's or a tablet's screen) is a window of that size.
  if (options.window_size.x > 0) {
    wopt.width = options.window_size.x;
    wopt.height = options.window_size.y;
    wopt.fullscreen = wopt.exclusive = false;
  }
  // A screenshot is taken of what was drawn, not of what the display refreshes, so it need not
  // wait for vsync.
  wopt.vsync = !screenshot && player.toggle("vsync");
  return wopt;
}

}  // namespace

struct WindowRun::Parts {
  std::unique_ptr<Window> window;
  std::unique_ptr<GlRenderer> renderer;
  std::unique_ptr<ScriptRecorder> recorder;
  std::unique_ptr<App> app;
  std::unique_ptr<SdlInputSource> source;
  std::unique_ptr<WindowEvents> events;
  std::unique_ptr<bot::Bot> bot;
  std::unique_ptr<SimulatedAdNetworks> ads;
  std::unique_ptr<WindowPainter> painter;
  FrameTimes times;
  std::vector<double> all_times;
  Uint64 last = 0;
  double freq = 1;
  bool fixed_steps = false;
  float frame_time = 1.f / 60.f;
  std::string screenshot, record, report;
  bool finished = false;
  int code = 0;
};

std::unique_ptr<WindowRun> WindowRun::start(AppOptions options, const std::string& screenshot,
                                            const std::string& display, const std::string& record,
                                            const bot::BotOptions* bot_options,
                                            const std::string& report, int& code) {
  auto p = std::make_unique<Parts>();
  p->screenshot = screenshot;
  p->record = record;
  p->report = report;
  code = 1;
  WindowOpenResult opened = Window::open(window_options(options, display, !screenshot.empty()));
  if (!opened) {
    print_no_window(opened.error);
    return nullptr;
  }
  p->window = std::move(opened.window);
  Window& window = *p->window;
  std::string error;
  GlRendererOptions gl_options;
#ifdef __EMSCRIPTEN__
  // WebGL: the copy of a finished frame and each question for errors cost a software
  // rasterizer, and the browser, far more than on a desktop driver.
  gl_options.finish_in_window = true;
  gl_options.error_check_frames = 60;
#endif
  p->renderer = GlRenderer::create(gl_options, error);
  if (!p->renderer) {
    std::fprintf(stderr, "nightyard: cannot draw in this window: %s\n", error.c_str());
    return nullptr;
  }
  log_info("renderer: " + p->renderer->description());
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  open_controllers();

  options.headless = false;
  options.sound = true;
  // A recorded session steps by the fixed frame time, as its playback will, from a seed the
  // script names.
  if (!record.empty()) {
    if (!options.seed) options.seed = std::random_device{}();
    const std::string scene = options.scene.empty() ? "Menu" : options.scene;
    p->recorder = std::make_unique<ScriptRecorder>(
        "# Recorded by nightyard --record. Play it back with:\n#   nightyard --headless --scene " +
        quoted(scene) + " --seed " + std::to_string(*options.seed) + " --script FILE\n");
  }
  p->fixed_steps = !screenshot.empty() || p->recorder;
  p->frame_time = options.frame_time;
  p->app = std::make_unique<App>(options);
  App& app = *p->app;
  if (p->recorder) app.input().set_recorder(p->recorder.get());
  p->source = std::make_unique<SdlInputSource>(app.input(), &app.axes());
  p->source->set_mouse_as_touch(options.touch);
  const glm::ivec2 size = window.size();
  p->source->set_window_size(size.x, size.y);
  app.set_screen_size(size);
  // The game says how it wants the cursor; the window makes it so.
  app.cursor().set_on_change([](CursorLock lock, bool visible) {
    SDL_SetRelativeMouseMode(lock == CursorLock::Locked ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(visible && lock != CursorLock::Locked ? SDL_ENABLE : SDL_DISABLE);
  });
  p->events = std::make_unique<WindowEvents>(app, window, *p->source);
  if (bot_options) p->bot = std::make_unique<bot::Bot>(app, *bot_options, p->events.get());
  app.set_event_source(p->bot ? static_cast<EventSource*>(p->bot.get()) : p->events.get());
  UiSystem::of(app.world()).set_renderer(p->renderer.get());
  if (!app.start()) return nullptr;
  p->ads = std::make_unique<SimulatedAdNetworks>(app.settings(), app.world());
  p->painter = std::make_unique<WindowPainter>(app, window, *p->renderer, screenshot.empty());
  p->painter->set_screenshot_run(!screenshot.empty());
  p->last = SDL_GetPerformanceCounter();
  p->freq = static_cast<double>(SDL_GetPerformanceFrequency());
  code = 0;
  return std::unique_ptr<WindowRun>(new WindowRun(std::move(p)));
}

WindowRun::WindowRun(std::unique_ptr<Parts> parts) : p_(std::move(parts)) {}

WindowRun::~WindowRun() { finish(); }

App& WindowRun::app() { return *p_->app; }

const std::vector<double>& WindowRun::frame_times() const { return p_->all_times; }

float WindowRun::scene_scale() const { return p_->painter->scene_scale(); }

bool WindowRun::frame(bool may_sleep) {
  Parts& p = *p_;
  App& app = *p.app;
  if (p.finished || app.should_stop()) return false;
  const Uint64 now = SDL_GetPerformanceCounter();
  const double dt = static_cast<double>(now - p.last) / p.freq;
  p.last = now;
  p.times.add(dt);
  p.all_times.push_back(dt);
  p.painter->previous_frame_took(dt);
  // A screenshot run steps like a headless one, so the picture does not depend on the speed
  // of the machine.
  app.frame(p.fixed_steps ? p.frame_time : static_cast<float>(dt));
  p.events->set_ad_close(p.painter->draw(p.events->overlay(), p.times, now));
  // The player's frame-rate cap (0: none): the rest of the frame's share is slept away.
  const auto* player_options = app.world().services().find<PlayerOptions>();
  const double cap = player_options ? player_options->number("frame_rate_cap") : 0;
  if (may_sleep && cap > 0 && p.screenshot.empty()) {
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / p.freq;
    const double left = 1.0 / cap - spent;
    if (left > 0.0005) SDL_Delay(static_cast<Uint32>(left * 1000.0));
  }
  return !app.should_stop();
}

int WindowRun::finish() {
  Parts& p = *p_;
  if (p.finished) return p.code;
  p.finished = true;
  App& app = *p.app;
  bool screenshot_failed = false;
  if (!p.screenshot.empty()) {
    if (save_png(p.screenshot, *p.renderer))
      log_info("screenshot written: " + p.screenshot);
    else
      screenshot_failed = true;
  }
  app.finish();
  if (p.recorder) {
    app.input().set_recorder(nullptr);
    std::string why;
    if (p.recorder->write(p.record, why))
      log_info("input recorded: " + p.record);
    else
      log_error("record: " + why);
  }
  app.set_event_source(nullptr);
  UiSystem::of(app.world()).set_renderer(nullptr);
  int code = app.exit_code();
  if (p.bot) code = bot::finish_bot_run(*p.bot, p.report, code);
  p.code = screenshot_failed && code == 0 ? 1 : code;
  return p.code;
}

int run_window(AppOptions options, const std::string& screenshot, const std::string& display,
               const std::string& record, const bot::BotOptions* bot_options,
               const std::string& report) {
  int code = 0;
  std::unique_ptr<WindowRun> run =
      WindowRun::start(std::move(options), screenshot, display, record, bot_options, report, code);
  if (!run) return code;
  while (run->frame()) {
  }
  return run->finish();
}

}  // namespace ny
