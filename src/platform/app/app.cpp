#include "platform/app/app.h"

#include <chrono>
#include <filesystem>
#include <random>

#include "platform/app/app_info.h"
#include "platform/core/log.h"
#include "platform/core/main_queue.h"
#include "platform/core/random.h"
#include "platform/input/script.h"
#include "platform/level/dump.h"
#include "platform/level/registry.h"
#include "platform/ui/ui_system.h"

namespace fs = std::filesystem;

namespace ny {

namespace {
App* g_app = nullptr;
}

std::string find_data_dir(const std::string& given) {
  if (!given.empty()) return given;
  std::error_code ec;
  if (const char* env = std::getenv("NIGHTYARD_DATA"); env && *env) return env;
  if (fs::is_regular_file("data/scenes/scenes.json", ec)) return "data";
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path p = exe.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
      if (fs::is_regular_file(p / "data/scenes/scenes.json", ec)) return (p / "data").string();
      if (fs::is_regular_file(p / "share/nightyard/data/scenes/scenes.json", ec))
        return (p / "share/nightyard/data").string();
    }
  }
#ifdef NY_DATA_DIR
  return NY_DATA_DIR;
#else
  return "data";
#endif
}

App::App(AppOptions options) : options_(std::move(options)) {
  previous_app_ = g_app;
  g_app = this;
  MainQueue::instance().set_main_thread(std::this_thread::get_id());
  world_ = std::make_unique<World>();
  previous_services_ = set_input_services({&input_, &axes_, &cursor_});
}

App::~App() {
  finish();
  scenes_.reset();
  world_.reset();  // components go before the store and input they may use
  set_prefs(previous_store_);
  store_.reset();
  set_input_services(previous_services_);
  g_app = previous_app_;
}

App* App::current() { return g_app; }

bool App::start() {
  options_.data_dir = find_data_dir(options_.data_dir);
  std::vector<std::string> errors;
  Settings::set_current(Settings::load((fs::path(options_.data_dir) / "settings.json").string(),
                                       options_.settings_file, errors));
  for (const auto& e : errors) log_error(e);
  if (!options_.settings_file.empty() && !errors.empty()) {
    start_failed_ = true;
    return false;
  }

  const std::uint64_t seed = options_.seed ? *options_.seed : std::random_device{}();
  Random::global().seed(seed);

  const std::string store_path =
      options_.store_path.empty() ? PrefStore::default_path() : options_.store_path;
  app::set_state_dir(fs::path(store_path).parent_path().string());
  store_ = std::make_unique<PrefStore>(store_path);
  previous_store_ = set_prefs(store_.get());
  world_->hooks.end_of_frame.push_back([this] { store_->end_frame(); });

  library_ = std::make_unique<Library>(options_.data_dir);
  for (const auto& e : library_->errors()) log_error(e);
  scenes_ = std::make_unique<SceneManager>(*world_, *library_);
  scenes_->set_wait_for_loads(options_.headless);
  for (const auto& o : options_.field_overrides) scenes_->add_field_override(o);

  if (!options_.script.empty()) {
    ScriptParseResult parsed = load_script(options_.script);
    if (!parsed.ok()) {
      start_failed_ = true;
      return false;
    }
    ScriptHooks hooks;
    hooks.on_tap = [this](const std::string& name) {
      if (!tap_handler) {
        log_error("tap: there is no user interface to press \"" + name + "\"");
        return false;
      }
      return tap_handler(name);
    };
    hooks.on_warp = [this](const std::string& name) { return script_warp(name); };
    hooks.on_call = [this](const std::string& p, const std::string& c, const std::string& o) {
      return script_call(p, c, o);
    };
    hooks.on_quit = [] {
      app::quit();
      return true;
    };
    script_ = std::make_unique<ScriptPlayer>(std::move(parsed.script), std::move(hooks));
  }

  // The user interface: pointers from the mouse and fingers once a frame, `tap` from scripts.
  UiSystem& ui = UiSystem::of(*world_);
  ui.set_data_dir(options_.data_dir);
  tap_handler = [this](const std::string& name) { return UiSystem::of(*world_).tap(*world_, name); };
  before_frame.insert(before_frame.begin(), [this] {
    UiSystem::of(*world_).process_input(*world_, input_, screen_size_);
  });

  world_->hooks.platform_events = [this] {
    const float dt = world_->time().unscaled_delta;
    if (poll_events) poll_events();
    if (script_) script_->step(input_, dt);
    axes_.update(input_, dt);
    scenes_->poll();
    for (auto& f : before_frame) f();
  };

  std::string first = options_.scene;
  if (first.empty()) first = library_->scene_order().empty() ? "Menu" : library_->scene_order()[0];
  if (!scenes_->load_now(first)) {
    start_failed_ = true;
    return false;
  }
  return true;
}

void App::frame(float real_dt) {
  input_.begin_frame();
  world_->run_frame(real_dt);
  ++frames_run_;
  if (script_ && script_->failures() > 0) script_failed_ = true;
}

bool App::should_stop() const {
  if (start_failed_ || app::quit_requested()) return true;
  if (options_.frames >= 0 && frames_run_ >= options_.frames) return true;
  if (options_.headless && script_ && options_.frames < 0 && script_->finished()) return true;
  return false;
}

int App::exit_code() const {
  if (start_failed_) return 1;
  if (script_failed_) return 3;
  if (dump_failed_) return 4;
  return 0;
}

int App::run_headless() {
  while (!should_stop()) frame(options_.frame_time);
  finish();
  return exit_code();
}

void App::finish() {
  if (finished_) return;
  finished_ = true;
  if (!options_.dump_scene.empty() && world_ && !start_failed_ &&
      !write_dump(*world_, options_.dump_scene))
    dump_failed_ = true;
  if (store_) store_->commit_now();
}

void App::focus_changed(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  if (!focused) {
    input_.on_focus_lost();
    if (UiSystem* ui = UiSystem::find(*world_)) ui->cancel_pointers(*world_);
    if (store_) store_->commit_now();
  }
  world_->broadcast_app_pause(!focused);
}

bool App::script_call(const std::string& path, const std::string& component,
                      const std::string& op) {
  GameObject* o = world_->find_path(path);
  if (!o) o = world_->find_by_name(path);
  if (!o) {
    log_error("call: no object at \"" + path + "\"");
    return false;
  }
  Component* c = o->get_component_by_class(component);
  if (!c) {
    log_error("call: \"" + path + "\" has no " + component);
    return false;
  }
  return call_operation(*c, op);
}

bool App::script_warp(const std::string& name) {
  GameObject* target = world_->find_by_name(name);
  if (!target) target = world_->find_path(name);
  if (!target) {
    for (GameObject* o : world_->all_objects())
      if (o->name() == name) {
        target = o;
        break;
      }
  }
  GameObject* player = world_->find_by_tag("Player");
  if (!target || !player) {
    log_error(std::string("warp: ") + (!player ? "no player in the scene" : "no object named \"" + name + "\""));
    return false;
  }
  const glm::vec3 p = target->transform().position();
  if (warp_handler) return warp_handler(*player, p);
  player->transform().set_position(p);
  return true;
}

}  // namespace ny
