// How each kind of level-data field is read from JSON and written back for the scene dump.
// Engine folders add their own kinds (clips, click bindings, ...) by specialising FieldIO.
#pragma once

#include <array>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/world.h"
#include "platform/level/field_types.h"

namespace ny {

class Library;

// What the loader knows while it reads one file.
struct LoadContext {
  std::string file;  // for messages: "data/scenes/Menu.json"
  World* world = nullptr;
  const Library* library = nullptr;
  bool template_file = false;           // the file describes an object template
  GameObject* template_root = nullptr;  // set while building an object template
  std::vector<std::string>* errors = nullptr;
  // Object references are resolved once every object of the file exists.
  std::vector<std::function<void()>> deferred;

  LoadContext() = default;
  // Reading `file` (named so in messages) into `world`, with the library's templates; either may
  // be null for data that builds no objects. Faults go to `errors`.
  LoadContext(std::string file_name, std::vector<std::string>& faults, World* into = nullptr,
              const Library* templates = nullptr, bool is_template_file = false)
      : file(std::move(file_name)),
        world(into),
        library(templates),
        template_file(is_template_file),
        errors(&faults) {}
  // Resolves the object references read so far: once every object of the file exists.
  void finish() {
    for (auto& d : deferred) d();
    deferred.clear();
  }

  void error(const std::string& pointer, const std::string& message);
  // Finds an object by path: inside the given template copy first (when building one), then in
  // the scene.
  GameObject* resolve_path(const std::string& path, GameObject* in_template) const;
};

std::string json_kind(const nlohmann::json& j);
// Data from files nests a few levels deep; JSON deeper than this is refused as it is parsed,
// before anything walks it: every reader of it recurses, and a file of ten thousand brackets
// would otherwise run the stack out.
inline constexpr int kMaxJsonDepth = 128;

// Parses what nlohmann::json::parse takes (text, bytes, a stream); nullopt with `why` set (the
// parser's own words, or the nesting) when it is not JSON or nests too deep.
template <class Input>
std::optional<nlohmann::json> parse_json(Input&& input, std::string& why) {
  struct TooDeep {};
  try {
    return nlohmann::json::parse(std::forward<Input>(input),
                                 [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
                                   if (depth > kMaxJsonDepth) throw TooDeep{};
                                   return true;
                                 });
  } catch (const TooDeep&) {
    why = "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
  } catch (const nlohmann::json::exception& e) {
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." -> after the tag.
    const std::string what = e.what();
    const auto close = what.find("] ");
    why = close == std::string::npos ? what : what.substr(close + 2);
  }
  return std::nullopt;
}

// Level data names files inside the data folder only: a path that climbs out of it or starts at
// the file system's root could make the game read any file on the machine. Empty when `name`
// is such a path; else what is wrong, naming it as "<what> path".
std::string data_path_fault(const std::string& name, const std::string& what);

template <>
struct FieldIO<bool> {
  static std::string type_name() { return "bool"; }
  static bool read(bool& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p) {
    if (!j.is_boolean()) {
      ctx.error(p, "expected a bool, found " + json_kind(j));
      return false;
    }
    v = j.get<bool>();
    return true;
  }
  static nlohmann::json write(bool v) { return v; }
};

template <>
struct FieldIO<int> {
  static std::string type_name() { return "int"; }
  static bool read(int& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(int v) { return v; }
};

// A JSON number as a float; a number beyond the float range (it would read as infinity) is a
// fault, as is anything but a number.
bool read_float_number(float& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);

template <>
struct FieldIO<float> {
  static std::string type_name() { return "float"; }
  static bool read(float& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p) {
    return read_float_number(v, j, ctx, p);
  }
  static nlohmann::json write(float v) { return v; }
};

template <>
struct FieldIO<std::string> {
  static std::string type_name() { return "string"; }
  static bool read(std::string& v, const nlohmann::json& j, LoadContext& ctx,
                   const std::string& p) {
    if (!j.is_string()) {
      ctx.error(p, "expected a string, found " + json_kind(j));
      return false;
    }
    v = j.get<std::string>();
    return true;
  }
  static nlohmann::json write(const std::string& v) { return v; }
};

template <int N>
struct VecIO {
  template <class V>
  static bool read(V& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p) {
    if (!j.is_array() || j.size() != N) {
      ctx.error(p, "expected an array of " + std::to_string(N) + " numbers, found " + json_kind(j));
      return false;
    }
    for (int i = 0; i < N; ++i) {
      float f = 0;
      if (!read_float_number(f, j[i], ctx, p + "/" + std::to_string(i))) return false;
      v[i] = f;
    }
    return true;
  }
  template <class V>
  static nlohmann::json write(const V& v) {
    nlohmann::json a = nlohmann::json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
};

template <>
struct FieldIO<glm::vec2> : VecIO<2> {
  static std::string type_name() { return "vec2"; }
};
template <>
struct FieldIO<glm::vec3> : VecIO<3> {
  static std::string type_name() { return "vec3"; }
};
// Colours are vec4 (r, g, b, a); three numbers are taken with alpha 1.
template <>
struct FieldIO<glm::vec4> {
  static std::string type_name() { return "color"; }
  static bool read(glm::vec4& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p) {
    if (j.is_array() && j.size() == 3) {
      glm::vec3 c;
      if (!VecIO<3>::read(c, j, ctx, p)) return false;
      v = glm::vec4(c, 1);
      return true;
    }
    return VecIO<4>::read(v, j, ctx, p);
  }
  static nlohmann::json write(const glm::vec4& v) { return VecIO<4>::write(v); }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldIO<glm::quat> {
  static std::string type_name() { return "rotation"; }
  static bool read(glm::quat& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p) {
    glm::vec3 e;
    if (!VecIO<3>::read(e, j, ctx, p)) return false;
    v = quat_from_euler_deg(e);
    return true;
  }
  static nlohmann::json write(const glm::quat& v) {
    return VecIO<3>::write(euler_deg_from_quat(v));
  }
};

// A scene object, by path from the scene root (or from the template root inside a template).
template <>
struct FieldIO<Obj> {
  static std::string type_name() { return "object"; }
  static bool read(Obj& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const Obj& v);
};

// A component on a scene object: the object's path; the component is the first of type T there.
template <class T>
struct FieldIO<Ref<T>> {
  static std::string type_name() { return std::string("component:") + T::static_class_name(); }
  static bool read(Ref<T>& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p) {
    if (j.is_null()) {
      v = {};
      return true;
    }
    if (!j.is_string()) {
      ctx.error(p, "expected an object path, found " + json_kind(j));
      return false;
    }
    const std::string path = j.get<std::string>();
    const std::string& file_pointer = p;
    LoadContext* c = &ctx;
    GameObject* in_template = ctx.template_root;
    ctx.deferred.push_back([&v, path, c, file_pointer, in_template] {
      GameObject* o = c->resolve_path(path, in_template);
      if (!o) {
        c->error(file_pointer, "no object at path \"" + path + "\"");
        return;
      }
      T* comp = o->get_component<T>();
      if (!comp) {
        c->error(file_pointer, "object \"" + path + "\" has no " + T::static_class_name());
        return;
      }
      v = Ref<T>(comp);
    });
    return true;
  }
  static nlohmann::json write(const Ref<T>& v) {
    T* c = v.get();
    if (!c) return nullptr;
    return c->object().path();
  }
};

template <class T>
struct FieldIO<std::vector<T>> {
  static std::string type_name() { return "list<" + FieldIO<T>::type_name() + ">"; }
  static bool read(std::vector<T>& v, const nlohmann::json& j, LoadContext& ctx,
                   const std::string& p) {
    if (!j.is_array()) {
      ctx.error(p, "expected an array, found " + json_kind(j));
      return false;
    }
    v.clear();
    v.resize(j.size());  // sized first: deferred references point into the final storage
    bool ok = true;
    for (std::size_t i = 0; i < j.size(); ++i)
      ok = FieldIO<T>::read(v[i], j[i], ctx, p + "/" + std::to_string(i)) && ok;
    return ok;
  }
  static nlohmann::json write(const std::vector<T>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (const T& e : v) a.push_back(FieldIO<T>::write(e));
    return a;
  }
};

// Enumerations are written as their integer values.
template <class E>
struct FieldIO<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string type_name() { return "enum"; }
  static bool read(E& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p) {
    int i = 0;
    if (!FieldIO<int>::read(i, j, ctx, p)) return false;
    v = static_cast<E>(i);
    return true;
  }
  static nlohmann::json write(E v) { return static_cast<int>(v); }
};

template <>
struct FieldIO<TemplateRef> {
  static std::string type_name() { return "template"; }
  static bool read(TemplateRef& v, const nlohmann::json& j, LoadContext& ctx, const std::string& p);
  static nlohmann::json write(const TemplateRef& v) {
    if (v.name.empty()) return nullptr;
    return v.name;
  }
};

// Field rules (see ClassBuilder::field): a length or distance that divides something.
std::string above_zero(const float& v);

// Positions further out than this are no place in a level: floats there are metres apart.
inline constexpr float kMaxLevelCoordinate = 100000.0f;

}  // namespace ny
