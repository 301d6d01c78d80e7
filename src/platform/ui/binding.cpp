/*
 * Turns a UI call named in level data into a checked binding, and later runs lists of them.
 * Loading checks the component class and operation against the registry, so registration has to
 * come before any binding is read. The target path is resolved on each run, against the world as
 * it is then.
 */
#include "platform/ui/binding.h"

#include "platform/core/log.h"
#include "platform/level/fields/ui.h"
#include "platform/level/registry.h"

namespace ny {

// On false, `v` may already hold some of the new strings, because fields are filled before the
// checks finish.
bool FieldIO<UiBinding>::read(UiBinding& v, const nlohmann::json& j, LoadContext& ctx,
                              const std::string& p) {
  if (!j.is_object()) {
    ctx.error(p, "expected {\"target\", \"component\", \"operation\"}, found " + json_kind(j));
    return false;
  }
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k != "target" && k != "component" && k != "operation") {
      ctx.error(p + "/" + k, "unknown binding key \"" + k + "\"");
      ok = false;
    }
  }
  for (auto [key, out] : {std::pair<const char*, std::string*>{"target", &v.target},
                          {"component", &v.component},
                          {"operation", &v.operation}}) {
    auto it = j.find(key);
    if (it == j.end()) {
      ctx.error(p, std::string("binding lacks \"") + key + "\"");
      ok = false;
    } else {
      // The read stands left of `&&` so that it still happens after an earlier fault; one load
      // then reports every bad field.
      ok = FieldIO<std::string>::read(*out, *it, ctx, p + "/" + key) && ok;
    }
  }
  // The registry lookup needs a component name that was really read, so it waits for all three
  // fields.
  if (!ok) return false;
  // An operation the class does not have is a fault in the data, found before anybody clicks.
  // The target object may come later (a kept object), so it is looked for only when clicked.
  if (const ClassInfo* info = Registry::instance().find(v.component)) {
    if (!info->operation(v.operation)) {
      ctx.error(p + "/operation", v.component + " has no operation \"" + v.operation + "\"");
      return false;
    }
  } else {
    ctx.error(p + "/component", "unknown component class \"" + v.component + "\"");
    return false;
  }
  return true;
}

nlohmann::json FieldIO<UiBinding>::write(const UiBinding& v) {
  return {{"target", v.target}, {"component", v.component}, {"operation", v.operation}};
}

int run_ui_bindings(World& world, const std::vector<UiBinding>& bindings,
                    const std::string& owner) {
  int ran = 0;
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): an operation may change the list
  const std::vector<UiBinding> copy = bindings;
  for (const UiBinding& b : copy) {
    // Looked up anew for each binding: if the first operation marks an object for destruction, a
    // second binding on it is logged and skipped.
    GameObject* target = world.find_path(b.target);
    if (!target || target->pending_destroy()) {
      log_error(owner + ": binding target \"" + b.target + "\" not found (" + b.component + "." +
                b.operation + " not run)");
      continue;
    }
    Component* c = target->get_component_by_class(b.component);
    if (!c) {
      log_error(owner + ": \"" + b.target + "\" has no " + b.component + " (" + b.operation +
                " not run)");
      continue;
    }
    // Three bindings with one target missing give 2 at most.
    if (call_operation(*c, b.operation)) ++ran;
  }
  return ran;
}

}  // namespace ny
