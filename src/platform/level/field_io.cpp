/*
 * Checks JSON values and stores them in typed fields, and turns references back into JSON for the
 * dump. A reader that meets a bad value records a fault through LoadContext::error and returns
 * false. Scene object references take two steps: the reader only queues a lookup, and
 * LoadContext::finish later runs it through resolve_path, once the objects of the file exist.
 * Template references are looked up at once, in the library.
 */
#include "platform/level/field_io.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/level/library.h"

namespace ny {

// An empty pointer means the document root and is shown as "/". Without an `errors` list the
// message is dropped.
void LoadContext::error(const std::string& pointer, const std::string& message) {
  std::string line = file + ": " + (pointer.empty() ? "/" : pointer) + ": " + message;
  if (errors) errors->push_back(std::move(line));
}

// A path that matches nothing inside the template falls through to the world lookup, so the
// template's own objects win over scene objects of the same path.
GameObject* LoadContext::resolve_path(const std::string& path, GameObject* in_template) const {
  if (in_template) {
    if (path.empty() || path == ".") return in_template;
    // Inside a template a path may start at the template root's own name or below it.
    if (GameObject* o = in_template->find_child(path)) return o;
    const std::string& rn = in_template->name();
    if (path == rn) return in_template;
    // With root "Lamp", "Lamp/Bulb" is looked up as "Bulb". The test for '/' keeps "Lamp2/Bulb"
    // from matching that root.
    if (path.size() > rn.size() && path.compare(0, rn.size(), rn) == 0 && path[rn.size()] == '/')
      if (GameObject* o = in_template->find_child(path.substr(rn.size() + 1))) return o;
  }
  return world ? world->find_path(path) : nullptr;
}

// An empty result means the name passed. The empty name is handled first because front() needs at
// least one character.
std::string data_path_fault(const std::string& name, const std::string& what) {
  if (name.empty()) return what + " path is empty";
  const std::filesystem::path p(name);
  // On Windows "/x" has no drive and is not absolute to std::filesystem, so leading slashes are
  // tested separately.
  if (p.is_absolute() || name.front() == '/' || name.front() == '\\')
    return what + " path \"" + name + "\" must be relative to the data folder";
  // Whole path parts are compared: "a/../b" is refused, "a..b" is not.
  for (const auto& part : p)
    if (part == "..") return what + " path \"" + name + "\" must not contain \"..\"";
  // Where '\' is no separator, "a\..\b" is a single part and passes the loop above; it is caught
  // here.
  if (name.find('\\') != std::string::npos)
    return what + " path \"" + name + "\" must use '/' between folders";
  return {};
}

std::string json_kind(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a bool";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "an integer";
    case nlohmann::json::value_t::number_float:
      return "a number";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    default:
      return "a value of another kind";
  }
}

bool read_float_number(float& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p) {
  if (!j.is_number()) {
    ctx.error(p, "expected a number, found " + json_kind(j));
    return false;
  }
  const double d = j.get<double>();
  // Tested as a double, because converting a value outside float's range is undefined.
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
    ctx.error(p, "the number " + j.dump() + " is beyond the range of a float (about 3.4e38)");
    return false;
  }
  v = static_cast<float>(d);
  return true;
}

bool FieldIO<int>::read(int& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p) {
  if (j.is_number_integer()) {
    const auto x = j.get<long long>();
    if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) {
      ctx.error(p, "integer out of range");
      return false;
    }
    v = static_cast<int>(x);
    return true;
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    // A whole number written as 3.0 reads as 3, while 2.5 falls through to the error. The bound
    // keeps the cast within int.
    if (std::floor(d) == d && std::abs(d) < 2147483647.0) {
      v = static_cast<int>(d);
      return true;
    }
  }
  ctx.error(p, "expected an integer, found " + json_kind(j));
  return false;
}

// True means only that the value has the right form; a missing object is reported later, through
// `errors`. The queued lookup holds `v` by reference and the context by pointer, so neither may
// move or be destroyed before finish() runs.
bool FieldIO<Obj>::read(Obj& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p) {
  if (j.is_null()) {
    v = {};
    return true;
  }
  if (!j.is_string()) {
    ctx.error(p, "expected an object path, found " + json_kind(j));
    return false;
  }
  const std::string path = j.get<std::string>();
  LoadContext* c = &ctx;
  // Copied now, so the lookup uses the template being built at this moment even if
  // ctx.template_root changes before finish().
  GameObject* in_template = ctx.template_root;
  ctx.deferred.push_back([&v, path, c, p, in_template] {
    GameObject* o = c->resolve_path(path, in_template);
    if (!o) {
      c->error(p, "no object at path \"" + path + "\"");
      return;
    }
    v = o->handle();
  });
  return true;
}

nlohmann::json FieldIO<Obj>::write(const Obj& v) {
  GameObject* o = v.get();
  if (!o) return nullptr;
  return o->path();
}

bool FieldIO<TemplateRef>::read(TemplateRef& v, const nlohmann::json& j, LoadContext& ctx,
                                const std::string& p) {
  if (j.is_null()) {
    v = {};
    return true;
  }
  if (!j.is_string()) {
    ctx.error(p, "expected a template name, found " + json_kind(j));
    return false;
  }
  // The name is stored before the lookup, so after a failed one `v` holds the new name with a null
  // `tmpl`.
  v.name = j.get<std::string>();
  v.tmpl = ctx.library ? ctx.library->find_template(v.name) : nullptr;
  if (!v.tmpl) {
    ctx.error(p, "no object template named \"" + v.name + "\"");
    return false;
  }
  return true;
}

// An empty string means the value passes. NaN fails too, since it does not compare greater than 0.
std::string above_zero(const float& v) {
  if (v > 0) return {};
  return "expected a number above 0, found " + nlohmann::json(v).dump();
}

}  // namespace ny
