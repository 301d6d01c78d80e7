/*
 * Turns a scene name into a builder closure that the World runs, whichever way the scene was asked
 * for. load() and load_now() read the file on the spot, while load_async() reads it on a worker
 * and leaves poll() to collect the result and request the switch. The closures share one list of
 * field overrides with the manager and look at it only when they run, so an override added after a
 * request but before the switch still counts.
 */
#include "platform/app/scene_manager.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world_internals.h"
#include "platform/level/field_io.h"
#include "platform/level/library.h"
#include "platform/level/registry.h"

namespace ny {

SceneManager::SceneManager(World& world, const Library& library)
    : world_(world), library_(library) {}

// A running read uses raw pointers to the library and to its SceneLoad. Dropping loads_ would not
// be enough to end it, since a caller may hold a share of the same load and keep its future alive.
SceneManager::~SceneManager() {
  for (auto& l : loads_)
    if (l->parsed_.valid()) l->parsed_.wait();
}

SceneManager& Component::scenes() const { return service<SceneManager>(); }

struct SceneLoad::Parsed {
  nlohmann::json json;
};

int SceneManager::scene_count() const { return static_cast<int>(library_.scene_order().size()); }

namespace {

World::SceneBuilder builder_for(
    const Library* lib, const std::shared_ptr<std::vector<SceneManager::FieldOverride>>& overrides,
    const std::string& name, nlohmann::json parsed) {
  // Held by pointer so that copies of the closure, such as the one poll() wraps in another lambda,
  // share one document instead of duplicating it.
  auto shared = std::make_shared<nlohmann::json>(std::move(parsed));
  return [shared, lib, name, overrides](World& w) {
    std::vector<std::string> errors;
    const bool ok = lib->build_scene(w, *shared, lib->scene_file(name), errors);
    // Overrides go on after the objects are built, to each object that has the component. One with
    // an unknown field or invalid JSON is logged and skipped; it does not change the result, which
    // is build_scene's alone.
    for (const SceneManager::FieldOverride& o : *overrides) {
      const ClassInfo* info = Registry::instance().find(o.component);
      const FieldInfo* field = info ? info->field(o.field) : nullptr;
      if (!field) {
        errors.push_back("override: " + o.component + " has no field \"" + o.field + "\"");
        continue;
      }
      std::string why;
      const std::optional<nlohmann::json> value = parse_json(o.value, why);
      if (!value) {
        errors.push_back("override: " + o.component + "." + o.field + ": invalid JSON: " + why);
        continue;
      }
      LoadContext ctx("override", errors, &w, lib);
      for (GameObject* obj : w.all_objects())
        if (Component* c = obj->get_component_by_class(o.component))
          field->read(*c, *value, ctx, "/" + o.component + "/" + o.field);
      ctx.finish();
    }
    for (const auto& e : errors) log_error(e);
    return ok;
  };
}

}  // namespace

bool SceneManager::load(const std::string& name) {
  std::vector<std::string> errors;
  // For a name the library does not know nothing is read, so `errors` stays empty and the log line
  // carries no reason.
  auto parsed = library_.has_scene(name) ? library_.read_scene(name, errors) : std::nullopt;
  if (!parsed) {
    log_error("scene \"" + name + "\" cannot be loaded" + (errors.empty() ? "" : ": " + errors[0]));
    return false;
  }
  world_.request_scene(name, builder_for(&library_, overrides_, name, std::move(*parsed)));
  return true;
}

bool SceneManager::load(int index) {
  const auto& order = library_.scene_order();
  if (index < 0 || index >= static_cast<int>(order.size())) {
    log_error("no scene with index " + std::to_string(index));
    return false;
  }
  return load(order[static_cast<std::size_t>(index)]);
}

// A failure is only logged: load() then returns before it requests anything.
void SceneManager::reload() { load(world_.scene_name()); }

bool SceneManager::load_now(const std::string& name) {
  std::vector<std::string> errors;
  auto parsed = library_.has_scene(name) ? library_.read_scene(name, errors) : std::nullopt;
  if (!parsed) {
    log_error("scene \"" + name + "\" cannot be loaded" + (errors.empty() ? "" : ": " + errors[0]));
    return false;
  }
  return WorldInternals::load_scene_now(
      world_, name, builder_for(&library_, overrides_, name, std::move(*parsed)));
}

int SceneManager::active_index() const {
  const auto& order = library_.scene_order();
  auto it = std::find(order.begin(), order.end(), world_.scene_name());
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

namespace {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
// A browser build without threads reads the file in the frame that first polls the load.
constexpr auto kReadOn = std::launch::deferred;
#else
// Named outright because std::async's default policy may defer the task, which would put the read
// on the polling thread.
constexpr auto kReadOn = std::launch::async;
#endif
}  // namespace

// Does not return null: an unknown name gives a load that has already failed and never enters
// loads_, so callers can check failed() in one way.
std::shared_ptr<SceneLoad> SceneManager::load_async(const std::string& name) {
  auto load = std::make_shared<SceneLoad>();
  load->scene_ = name;
  if (!library_.has_scene(name)) {
    log_error("scene \"" + name + "\" cannot be loaded: no such scene");
    load->failed_ = true;
    return load;
  }
  const Library* lib = &library_;
  // A raw pointer keeps the task from owning the load that owns its future. It stays valid because
  // loads_ holds the load until poll() has taken the result.
  SceneLoad* raw = load.get();
  // Reading and parsing the file happen on a worker; building the objects must wait for the
  // main thread at the end of a frame.
  load->parsed_ = std::async(kReadOn, [lib, name, raw]() -> std::shared_ptr<SceneLoad::Parsed> {
    // The worker writes errors_ without a lock; poll() reads it only after get(), which orders the
    // two.
    auto parsed = lib->read_scene(name, raw->errors_);
    if (!parsed) return nullptr;
    return std::make_shared<SceneLoad::Parsed>(SceneLoad::Parsed{std::move(*parsed)});
  });
  loads_.push_back(load);
  return load;
}

void SceneManager::poll() {
  for (auto& l : loads_) {
    if (l->switch_asked_ || l->failed_ || !l->parsed_.valid()) continue;
    if (wait_for_loads_) l->parsed_.wait();
    // Tested against timeout, not ready: a deferred task reports neither, and must fall through to
    // get(), which runs the read here.
    if (l->parsed_.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) continue;
    // get() empties the future, so a load can pass this point only once.
    auto parsed = l->parsed_.get();
    if (!parsed) {
      for (const auto& e : l->errors_) log_error(e);
      l->failed_ = true;
      continue;
    }
    l->switch_asked_ = true;
    l->progress_ = 0.9f;  // read and checked: what is left is the switch at the end of the frame
    // Weak, so a waiting builder does not keep the load alive by itself.
    std::weak_ptr<SceneLoad> weak = l;
    auto build = builder_for(&library_, overrides_, l->scene_, std::move(parsed->json));
    world_.request_scene(l->scene_, [build, weak](World& w) {
      const bool ok = build(w);
      if (auto s = weak.lock()) s->done_ = true;
      return ok;
    });
  }
  std::erase_if(loads_, [](const auto& l) { return l->done_ || l->failed_; });
}

}  // namespace ny
