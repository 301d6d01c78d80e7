// nightyard in a browser page. The page turns its query parameters into the program's flags
// (?seed=3&bot becomes --seed 3 --bot), so a run is asked for the same way as on the desktop.
// The browser owns the loop: every animation frame runs one frame of the game (a headless run,
// a batch of frames). The saved state lives under /save, kept in the browser's IndexedDB.
#include <emscripten.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ads/simulated_ad_networks.h"
#include "bot/bot.h"
#include "platform/app/app.h"
#include "platform/app/app_info.h"
#include "platform/app/player_options.h"
#include "platform/core/log.h"
#include "platform/store/pref_store.h"
#include "platform/ui/rect_transform.h"
#include "platform/web/browser.h"
#include "program_flags.h"
#include "window_main.h"

namespace {

using namespace ny;

constexpr const char* kSaveDir = "/save";
// The bot's report is written here and then said on the console.
constexpr const char* kReportFile = "/tmp/bot-report.json";

struct Run {
  ProgramFlags flags;
  std::string report_to;  // where --report asked for it ("" when it was not)
  std::unique_ptr<WindowRun> window;
  std::unique_ptr<App> app;  // headless
  std::unique_ptr<SimulatedAdNetworks> ads;
  std::unique_ptr<bot::Bot> bot;
  std::vector<double> headless_times;
  bool started = false;
  bool over = false;
  web::SaveSync saves{kSaveDir};
};

Run* g_run = nullptr;

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
  return v[std::min(i, v.size() - 1)];
}

// One console line a harness can read: how many frames ran and how long they took.
void say_run_line(const std::vector<double>& seconds, long frames) {
  std::vector<double> ms;
  ms.reserve(seconds.size());
  // The first frame's time is the page's start, not a frame.
  for (std::size_t i = 1; i < seconds.size(); ++i) ms.push_back(seconds[i] * 1000.0);
  web::console_line(
      fmt::format(R"(run: {{"frames":{},"frame_ms_median":{:.3f},"frame_ms_p95":{:.3f}}})", frames,
                  percentile(ms, 0.5), percentile(ms, 0.95)));
}

void say_report() {
  std::ifstream in(kReportFile);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  std::string json = text.str();
  json.erase(std::remove(json.begin(), json.end(), '\n'), json.end());
  web::console_line("bot report: " + json);
}

void end_run(int code) {
  Run& r = *g_run;
  r.over = true;
  emscripten_cancel_main_loop();
  if (r.window) {
    say_run_line(r.window->frame_times(), r.window->app().frames_run());
  } else if (r.app) {
    say_run_line(r.headless_times, r.app->frames_run());
  }
  if (r.flags.bot) say_report();
  r.saves.sync_now();
  web::console_line("exit: " + std::to_string(code));
  web::ended(code);
}

int start(Run& r) {
  AppOptions& opt = r.flags.app;
  if (opt.store_path.empty()) opt.store_path = std::string(kSaveDir) + "/prefs.sqlite";
  if (r.flags.bot) r.flags.report = kReportFile;
  if (r.flags.headless) {
    opt.headless = true;
    app::set_link_opener([](const std::string& url) {
      log_info("link not opened in a headless run: " + url);
      return false;
    });
    r.app = std::make_unique<App>(opt);
    if (!r.app->start()) return 1;
    r.ads = std::make_unique<SimulatedAdNetworks>(r.app->settings(), r.app->world());
    if (r.flags.bot) {
      r.bot = std::make_unique<bot::Bot>(*r.app, r.flags.bot_options);
      r.app->set_event_source(r.bot.get());
    }
    return -1;
  }
  int code = 0;
  r.window = WindowRun::start(opt, {}, "window", {}, r.flags.bot ? &r.flags.bot_options : nullptr,
                              r.flags.report, code);
  return r.window ? -1 : code;
}

// A headless run does as many frames as fit in a share of the animation frame, so the page stays
// responsive and its console lines come out as they are made.
int headless_frames(Run& r) {
  App& app = *r.app;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
  while (!app.should_stop() && std::chrono::steady_clock::now() < until) {
    const auto t0 = std::chrono::steady_clock::now();
    app.frame(r.flags.app.frame_time);
    r.headless_times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  if (!app.should_stop()) return -1;
  app.finish();
  int code = app.exit_code();
  if (r.bot) {
    app.set_event_source(nullptr);
    code = bot::finish_bot_run(*r.bot, r.flags.report, code);
  }
  return code;
}

void tick() {
  Run& r = *g_run;
  if (r.over) return;
  if (!r.started) {
    if (!r.saves.loaded()) return;
    r.started = true;
    const int code = start(r);
    if (code >= 0) return end_run(code);
    return;
  }
  int code = -1;
  if (r.window) {
    if (!r.window->frame(false)) code = r.window->finish();
  } else {
    code = headless_frames(r);
  }
  r.saves.after_frame();
  if (code >= 0) end_run(code);
}

App* current_app() {
  if (!g_run) return nullptr;
  if (g_run->window) return &g_run->window->app();
  return g_run->app.get();
}

std::string g_answer;  // what the last question below returned, kept for the caller to read

}  // namespace

// Questions a test harness asks the page (Module.ccall): where a UI object is on the screen, a
// stored value, an option; and an option it sets.
extern "C" {

EMSCRIPTEN_KEEPALIVE const char* ny_ui_rect(const char* name) {
  g_answer = "null";
  App* app = current_app();
  if (!app) return g_answer.c_str();
  for (GameObject* o : app->world().all_objects()) {
    if (o->name() != name || !o->active_in_hierarchy()) continue;
    auto* r = o->get_component<RectTransform>();
    if (!r || !r->canvas()) continue;
    const UiRect u = r->screen_rect();
    g_answer =
        fmt::format(R"({{"x":{},"y":{},"width":{},"height":{}}})", u.x, u.y, u.width, u.height);
    break;
  }
  return g_answer.c_str();
}

EMSCRIPTEN_KEEPALIVE int ny_stored_int(const char* key, int fallback) {
  App* app = current_app();
  return app ? app->store().get_int(key, fallback) : fallback;
}

// Sets a player option as the settings screen would ("quality", "low"); 0 when refused.
EMSCRIPTEN_KEEPALIVE int ny_set_option(const char* name, const char* value) {
  App* app = current_app();
  return app && app->options().set_from_text(name, value) ? 1 : 0;
}

// The share of the screen the last frame's 3D was drawn at (0 without a window).
EMSCRIPTEN_KEEPALIVE double ny_scene_scale() {
  return g_run && g_run->window ? g_run->window->scene_scale() : 0.0;
}

EMSCRIPTEN_KEEPALIVE const char* ny_quality() {
  App* app = current_app();
  g_answer = app ? app->options().quality() : "";
  return g_answer.c_str();
}
}

int main(int argc, char** argv) {
  g_run = new Run();
  if (const int code = parse_program_flags(argc, argv, g_run->flags); code >= 0) {
    web::ended(code);
    return code;
  }
  if (g_run->flags.version) {
    web::console_line("nightyard " + app::version());
    return 0;
  }
  if (g_run->flags.check_data || g_run->flags.bake_navmesh || g_run->flags.bake_light ||
      !g_run->flags.screenshot.empty() || !g_run->flags.record.empty() ||
      !g_run->flags.app.script.empty()) {
    web::console_line(
        "nightyard: --check-data, --bake-navmesh, --screenshot, --record and --script "
        "are for the desktop program");
    web::ended(105);
    return 105;
  }
  web::say_threads();
  app::set_vibrator([](int ms) { web::vibrate(ms); });
  app::set_link_opener([](const std::string& url) { return web::open_link(url); });
  g_run->saves.load();
  emscripten_set_main_loop(tick, 0, 0);
  return 0;
}
