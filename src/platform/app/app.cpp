#include "platform/app/app.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/app/app_info.h"
#include "platform/audio/captions_file.h"
#include "platform/audio/device_open.h"
#include "platform/audio/wav.h"
#include "platform/core/log.h"
#include "platform/core/world_internals.h"
#include "platform/input/script.h"
#include "platform/level/dump.h"
#include "platform/level/library.h"
#include "platform/level/registry.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_settings.h"
#include "platform/physics/physics_queries.h"
#include "platform/render/light.h"
#include "platform/render/light_bake.h"
#include "platform/render/model.h"
#include "platform/ui/ui_system.h"

namespace fs = std::filesystem;

namespace ny {

// The first hit wins: the given folder, the environment variable, the working directory, the
// folders above the executable, then the built-in default. The first two are returned without a
// look inside; the searched places count only if they hold scenes/scenes.json.
std::string find_data_dir(const std::string& given) {
  if (!given.empty()) return given;
  std::error_code ec;
  if (const char* env = std::getenv("NIGHTYARD_DATA"); env && *env) return env;
  if (fs::is_regular_file("data/scenes/scenes.json", ec)) return "data";
  // The link exists on Linux; where it cannot be read, `ec` is set and the climb is skipped.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // A program in /opt/game/bin tries that folder, then /opt/game, then /opt; the root itself is
    // not tried.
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

// These services are lent here and not in start(), because check_data and bake_navigation hand
// them to scratch worlds without start() having run. Later loads assign into settings_, so the
// lent object stays the same one.
App::App(AppOptions options) : options_(std::move(options)) {
  World& w = engine_.world();
  Services& s = w.services();
  s.lend(settings_);
  s.lend(input_);
  s.lend(axes_);
  s.lend(cursor_);
  s.lend(clips_);
  s.lend(materials_);
  s.lend(audio_);
  // A report that cannot reach its server in these times fails like any other failed report,
  // instead of holding its connection until the program quits.
  HttpOptions limits;
  limits.connect_timeout = std::chrono::seconds(10);
  limits.total_timeout = std::chrono::seconds(30);
  http_ = std::make_unique<HttpClient>(w.main_queue_ptr(), limits);
  s.lend(*http_);
}

// finish() runs first, while the world can still be dumped and the store committed. After
// run_headless it does nothing more.
App::~App() {
  finish();
  // Transfers in flight are aborted before the world's objects go; the services themselves are
  // members declared before the engine, so they outlive every component that reaches them.
  if (http_) http_->shutdown();
}

bool App::start() {
  options_.data_dir = find_data_dir(options_.data_dir);
  if (!load_settings()) {
    start_failed_ = true;
    return false;
  }
  World& w = engine_.world();
  const std::uint64_t seed = options_.seed ? *options_.seed : std::random_device{}();
  w.random().seed(seed);
  open_saved_state();
  open_level_data();
  if (!options_.script.empty() && !start_script()) {
    start_failed_ = true;
    return false;
  }
  // The user interface: pointers from the mouse and fingers once a frame, `tap` from scripts.
  UiSystem::of(w).set_data_dir(options_.data_dir);
  if (!load_first_scene()) {
    start_failed_ = true;
    return false;
  }
  return true;
}

// Every fault is logged; with a settings file named on the command line, any fault stops the
// start.
bool App::load_settings() {
  std::vector<std::string> errors;
  settings_ = Settings::load((fs::path(options_.data_dir) / "settings.json").string(),
                             options_.settings_file, errors);
  for (const auto& e : errors) log_error(e);
  return options_.settings_file.empty() || errors.empty();
}

void App::open_saved_state() {
  World& w = engine_.world();
  const std::string store_path =
      options_.store_path.empty() ? PrefStore::default_path() : options_.store_path;
  app::set_state_dir(fs::path(store_path).parent_path().string());
  store_ = std::make_unique<PrefStore>(store_path);
  w.services().lend(*store_);
  // The player's options: in $XDG_CONFIG_HOME/nightyard/, or beside a store given on the
  // command line (a test's or a developer's run keeps its own).
  player_options_ = std::make_unique<PlayerOptions>(PlayerOptions::path_for(options_.store_path));
  w.services().lend(*player_options_);
  if (const std::string chosen = player_options_->describe_choices(); !chosen.empty())
    log_info("player options (" + player_options_->path() + "): " + chosen);
  player_options_->set_on_change([this] { apply_player_options(); });
  apply_player_options();
}

void App::open_level_data() {
  World& w = engine_.world();
  // Level data looks its clips up in the sound folder; the device is the window's sound card
  // or, headless, the null device.
  clips_.set_folders({(fs::path(options_.data_dir) / "sounds").string()});
  audio_.use_device(open_audio_device(options_.sound));

  library_ = std::make_unique<Library>(options_.data_dir);
  for (const auto& e : library_->errors()) log_error(e);
  w.services().lend(*library_);  // scenes find their baked navigation meshes through it
  scenes_ = std::make_unique<SceneManager>(w, *library_);
  w.services().lend(*scenes_);
  scenes_->set_wait_for_loads(options_.headless);
  for (const auto& o : options_.field_overrides) scenes_->add_field_override(o);
}

bool App::start_script() {
  ScriptParseResult parsed = load_script(options_.script);
  if (!parsed.ok()) return false;
  script_ = std::make_unique<ScriptPlayer>(std::move(parsed.script), script_hooks());
  engine_.set_script(script_.get());
  return true;
}

// What a script's tap, warp, call, option, bind and quit reach in the program.
ScriptHooks App::script_hooks() {
  ScriptHooks hooks;
  hooks.on_tap = [this](const std::string& name) { return tap(name); };
  hooks.on_warp = [this](const std::string& name) { return script_warp(name); };
  hooks.on_call = [this](const std::string& p, const std::string& c, const std::string& o) {
    return script_call(p, c, o);
  };
  hooks.on_option = [this](const std::string& name, const std::string& value) {
    std::string why;
    if (player_options_->set_from_text(name, value, &why)) return true;
    log_error("option " + name + ": " + why);
    return false;
  };
  hooks.on_bind = [this](const std::string& action, const std::string& control) {
    const auto c = control_from_name(control);
    if (!c) {
      log_error("bind " + action + ": no key or button \"" + control + "\"");
      return false;
    }
    std::string swapped;
    if (!player_options_->bind(action, *c, &swapped)) {
      log_error("bind: no action \"" + action + "\"");
      return false;
    }
    if (!swapped.empty()) log_info("bind: " + swapped + " takes the control " + action + " had");
    return true;
  };
  hooks.on_quit = [] {
    app::quit();
    return true;
  };
  return hooks;
}

// The scene the command line names, else the first of the data's scene order.
bool App::load_first_scene() {
  std::string first = options_.scene;
  if (first.empty()) first = library_->scene_order().empty() ? "Menu" : library_->scene_order()[0];
  return scenes_->load_now(first);
}

std::vector<std::string> App::check_data() {
  options_.data_dir = find_data_dir(options_.data_dir);
  const fs::path dir(options_.data_dir);
  std::vector<std::string> errors;
  settings_ = Settings::load((dir / "settings.json").string(), {}, errors);
  clips_.set_folders({(dir / "sounds").string()});
  Library lib(options_.data_dir);
  for (auto& e : lib.check_all(&engine_.world().services())) errors.push_back(std::move(e));
  for (auto& e : MaterialLibrary::check_data_dir(options_.data_dir)) errors.push_back(std::move(e));
  for (auto& e : check_baked_navigation(lib)) errors.push_back(std::move(e));
  for (auto& e : check_light_bakes(lib)) errors.push_back(std::move(e));
  read_captions_file((dir / "captions.json").string(),
                     [this](const std::string& clip) { return clips_.exists(clip); }, errors);
  for (auto& e : check_settings_kinds(settings_, (dir / "settings.json").string()))
    errors.push_back(std::move(e));
  // Every model of the data folder is read, whether a scene names it yet or not.
  std::error_code ec;
  std::vector<fs::path> models;
  for (const auto& e : fs::recursive_directory_iterator(dir / "models", ec))
    if (e.path().extension() == ".glb" || e.path().extension() == ".gltf")
      models.push_back(e.path());
  std::sort(models.begin(), models.end());
  for (const fs::path& p : models) {
    std::string why;
    if (!model_from_data(options_.data_dir, fs::relative(p, dir).generic_string(), why))
      errors.push_back((dir / "").string() + why);
  }
  // Every sound of the data folder decodes, whether a scene names it yet or not.
  std::vector<fs::path> sounds;
  for (const auto& e : fs::directory_iterator(dir / "sounds", ec))
    if (e.path().extension() == ".wav") sounds.push_back(e.path());
  std::sort(sounds.begin(), sounds.end());
  for (const fs::path& p : sounds) {
    PcmData pcm;
    std::string why;
    if (!load_wav_file(p, pcm, why)) errors.push_back(why);
  }
  return errors;
}

namespace {

// A scene's navigation settings and the geometry and hash its mesh is made from, read from the
// scene built (not made live: no component runs) into a scratch world.
struct SceneNavigation {
  // `settings` points at a component inside this world, so it is valid only as long as this object
  // lives.
  World world;
  const NavMeshSettings* settings = nullptr;
  std::vector<glm::vec3> geometry;
  std::uint64_t hash = 0;
};

// Never returns null. A scene that cannot be read, or has no navigation settings, comes back with
// `settings` null and a hash of 0, so callers test `settings` before they use the rest.
std::unique_ptr<SceneNavigation> scene_navigation(const Library& lib, const Services& services,
                                                  const std::string& scene,
                                                  std::vector<std::string>& errors) {
  auto nav = std::make_unique<SceneNavigation>();
  // Services go in before the scene is built, so they can be reached while it is.
  nav->world.services().lend_all_from(services);
  auto j = lib.read_scene(scene, errors);
  if (!j) return nav;
  lib.build_scene(nav->world, *j, lib.scene_file(scene), errors);
  // There is no break, so with several settings components the last one visited is used.
  for (GameObject* o : nav->world.all_objects())
    if (const auto* s = o->get_component<NavMeshSettings>()) nav->settings = s;
  if (!nav->settings) return nav;
  nav->geometry = NavMesh::scene_geometry(nav->world);
  // The hash takes in both geometry and build settings, so a change to either can be told from the
  // mesh baked earlier.
  nav->hash = NavMesh::hash_input(nav->geometry, nav->settings->build_settings());
  return nav;
}

}  // namespace

// Compares each scene's present hash with its baked mesh. Errors from reading or building the
// scene go to `ignored`; only mesh problems are returned.
std::vector<std::string> App::check_baked_navigation(const Library& lib) {
  std::vector<std::string> faults, ignored;
  for (const std::string& scene : lib.scene_files()) {
    auto nav = scene_navigation(lib, engine_.world().services(), scene, ignored);
    if (!nav->settings) continue;
    NavMesh mesh(nav->world);
    std::string problem;
    // A load that fails without giving a problem text is not counted as a fault.
    if (!mesh.load_baked(NavMesh::baked_path(lib.data_dir(), scene), nav->hash, problem) &&
        !problem.empty())
      faults.push_back(problem);
  }
  return faults;
}

namespace {

// The lamps a scene's bake is made for, read from the scene built into a scratch world.
std::vector<RenderLight> scene_lamps(const Library& lib, const Services& services,
                                     const std::string& scene, std::vector<std::string>& errors) {
  World world;
  world.services().lend_all_from(services);
  auto j = lib.read_scene(scene, errors);
  if (!j) return {};
  lib.build_scene(world, *j, lib.scene_file(scene), errors);
  std::vector<RenderLight> lights;
  for (GameObject* o : world.all_objects())
    if (const auto* light = o->get_component<Light>()) lights.push_back(light->render_light());
  return baked_lamps(lights);
}

// The ground's level: the lowest cell of a bake is centred on it.
constexpr float kBakeFloor = -0.5f;

}  // namespace

std::vector<std::string> App::check_light_bakes(const Library& lib) {
  std::vector<std::string> faults, ignored;
  for (const std::string& scene : lib.scene_files()) {
    const std::vector<RenderLight> lamps =
        scene_lamps(lib, engine_.world().services(), scene, ignored);
    if (lamps.empty()) continue;
    LightBake bake;
    const std::string fault = light_bake_fault(light_bake_path(lib.data_dir(), scene), lamps, bake);
    if (!fault.empty()) faults.push_back(fault);
  }
  return faults;
}

int App::bake_light() {
  options_.data_dir = find_data_dir(options_.data_dir);
  Library lib(options_.data_dir);
  int failed = 0, baked = 0;
  for (const std::string& scene : lib.scene_files()) {
    std::vector<std::string> errors;
    const std::vector<RenderLight> lamps =
        scene_lamps(lib, engine_.world().services(), scene, errors);
    for (const auto& e : errors) log_error(e);
    // A scene read in part would bake from the lamps that happened to load.
    if (!errors.empty()) {
      log_error("light bake: scene \"" + scene + "\" has faults; it is not baked");
      ++failed;
      continue;
    }
    if (lamps.empty()) continue;
    const LightBake bake = bake_lamps(lamps, kBakeFloor);
    const std::string path = light_bake_path(lib.data_dir(), scene);
    std::string error;
    if (!save_light_bake(bake, path, error)) {
      log_error("light bake: scene \"" + scene + "\": " + error);
      ++failed;
      continue;
    }
    log_info("light bake: " + std::to_string(lamps.size()) + " lamps of scene \"" + scene +
             "\" in " + std::to_string(bake.size.x) + "x" + std::to_string(bake.size.y) + "x" +
             std::to_string(bake.size.z) + " cells, into " + path);
    ++baked;
  }
  if (baked == 0 && failed == 0) log_info("light bake: no scene has baked lamps");
  return failed == 0 ? 0 : 1;
}

int App::bake_navigation() {
  options_.data_dir = find_data_dir(options_.data_dir);
  Library lib(options_.data_dir);
  int failed = 0, baked = 0;
  for (const std::string& scene : lib.scene_files()) {
    std::vector<std::string> errors;
    auto nav = scene_navigation(lib, engine_.world().services(), scene, errors);
    for (const auto& e : errors) log_error(e);
    // A scene read in part would bake a mesh around the colliders that happened to load.
    if (!errors.empty()) {
      log_error("navigation: scene \"" + scene + "\" has faults; it is not baked");
      ++failed;
      continue;
    }
    if (!nav->settings) continue;
    NavMesh mesh(nav->world);
    std::string error;
    const std::string path = NavMesh::baked_path(lib.data_dir(), scene);
    if (!mesh.build(nav->geometry, nav->settings->build_settings(), error) ||
        !mesh.save_baked(path, error)) {
      log_error("navigation: scene \"" + scene + "\": " + error);
      ++failed;
      continue;
    }
    log_info("navigation: baked " + std::to_string(mesh.polygon_count()) + " polygons of scene \"" +
             scene + "\" into " + path);
    ++baked;
  }
  if (baked == 0 && failed == 0) log_info("navigation: no scene has navigation settings");
  return failed == 0 ? 0 : 1;
}

bool App::tap(const std::string& name) {
  return UiSystem::of(engine_.world()).tap(engine_.world(), name);
}

// A negative frame count means no limit, and 0 stops before the first frame. A finished script
// ends a headless run only when no count was given: with 600 frames and a script done at 200, the
// run goes on to 600.
bool App::should_stop() const {
  if (start_failed_ || app::quit_requested()) return true;
  if (options_.frames >= 0 && frames_run() >= options_.frames) return true;
  if (options_.headless && script_ && options_.frames < 0 && script_->finished()) return true;
  return false;
}

// The first matching failure decides, so a failed script hides a failed dump. The dump flag is set
// in finish(), so call that first, as run_headless does.
int App::exit_code() const {
  if (start_failed_) return 1;
  if (script_ && script_->failures() > 0) return 3;
  if (dump_failed_) return 4;
  return 0;
}

int App::run_headless() {
  while (!should_stop()) frame(options_.frame_time);
  finish();
  const int code = exit_code();
  // No one sees the window's notice here: a run whose state never reached the store (saving
  // off, or changes the last commit could not write) must not pass for one that saved.
  if (code == 0 && store_ && (store_->saving_off() || store_->has_unwritten_changes()))
    return kExitNotSaved;
  return code;
}

void App::finish() {
  if (finished_) return;
  finished_ = true;
  // The player's state first: an output that fails or blocks (a reader that went away, a slow
  // pipe) must never cost the run's changes.
  if (store_) store_->commit_now();
  if (!options_.dump_scene.empty() && !start_failed_ &&
      !write_dump(engine_.world(), options_.dump_scene))
    dump_failed_ = true;
}

// Repeated reports of the same state are dropped. Losing focus releases input and pointers and
// commits the store before the pause is broadcast; regaining it only broadcasts the resume.
void App::focus_changed(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  if (!focused) {
    input_.on_focus_lost();
    if (UiSystem* ui = UiSystem::find(world())) ui->cancel_pointers(world());
    if (store_) store_->commit_now();
  }
  WorldInternals::broadcast_app_pause(world(), !focused);
}

// Tries the text as a path first and as a plain name second, so a path match wins over an object
// that merely bears that name.
bool App::script_call(const std::string& path, const std::string& component,
                      const std::string& op) {
  GameObject* o = world().find_path(path);
  if (!o) o = world().find_by_name(path);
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

// Looks up by name before path, the reverse of script_call. If both fail, it takes the first
// object in the world's full list whose name matches exactly.
bool App::script_warp(const std::string& name) {
  GameObject* target = world().find_by_name(name);
  if (!target) target = world().find_path(name);
  if (!target) {
    for (GameObject* o : world().all_objects())
      if (o->name() == name) {
        target = o;
        break;
      }
  }
  GameObject* player = world().find_by_tag("Player");
  if (!target || !player) {
    // When both are missing, the message names the player.
    log_error(std::string("warp: ") +
              (!player ? "no player in the scene" : "no object named \"" + name + "\""));
    return false;
  }
  return warp_object(*player, target->transform().position());
}

// Runs once from start() and again on each change. It pushes the bindings and all three volumes
// every time, so it need not know which option changed; player_options_ must already exist.
void App::apply_player_options() {
  const PlayerOptions& o = *player_options_;
  o.bindings().apply(input_);
  audio_.set_mix(static_cast<float>(o.number("master_volume")),
                 static_cast<float>(o.number("music_volume")),
                 static_cast<float>(o.number("effects_volume")));
}

}  // namespace ny
