/*
 * Keeps the component classes by name and runs a named operation on a component. call_operation
 * finds the class by the component's own class name, then the operation within it, and runs it
 * through the world's guard.
 */
#include "platform/level/registry.h"

#include "platform/core/log.h"
#include "platform/core/world_internals.h"

namespace ny {

const FieldInfo* ClassInfo::field(std::string_view n) const {
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* ClassInfo::operation(std::string_view n) const {
  for (const auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

Registry& Registry::instance() {
  // Made on the first call, so registrations that run during static initialisation find it ready.
  static Registry r;
  return r;
}

void Registry::add(ClassInfo info) {
  std::string name = info.name;
  // A name registered twice keeps the later entry.
  classes_[name] = std::move(info);
}

const ClassInfo* Registry::find(std::string_view name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::class_names() const {
  std::vector<std::string> out;
  for (const auto& [k, v] : classes_) out.push_back(k);
  return out;
}

bool call_operation(Component& c, std::string_view operation) {
  const ClassInfo* info = Registry::instance().find(c.class_name());
  const OperationInfo* op = info ? info->operation(operation) : nullptr;
  if (!op) {
    log_error(std::string(c.class_name()) + " has no operation \"" + std::string(operation) + "\"");
    return false;
  }
  // The guard is given a C string, and a string_view need not end in a null.
  const std::string cb = std::string(operation);
  return WorldInternals::guarded(c.world(), &c, cb.c_str(), [&] { op->call(c); });
}

}  // namespace ny
