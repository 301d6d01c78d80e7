// The registry of component classes: for each class, how level data adds it, its level-data
// fields and its public operations. The loader, the data check, the scene dump and scripts all
// read it. A class registers once, beside its definition:
//
//   NY_REGISTER_COMPONENT(GameManager) {
//     c.field("Loading", &GameManager::Loading);
//     c.op("StartClick", &GameManager::StartClick);
//   }
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/level/field_io.h"

namespace ny {

struct FieldInfo {
  std::string name;
  std::string type_name;
  std::function<bool(Component&, const nlohmann::json&, LoadContext&, const std::string& ptr)> read;
  std::function<nlohmann::json(const Component&)> write;
};

struct OperationInfo {
  std::string name;
  std::function<void(Component&)> call;
};

struct ClassInfo {
  std::string name;
  std::function<Component&(GameObject&)> add;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  const FieldInfo* field(std::string_view n) const;
  const OperationInfo* operation(std::string_view n) const;
};

class Registry {
 public:
  static Registry& instance();
  void add(ClassInfo info);
  const ClassInfo* find(std::string_view name) const;
  std::vector<std::string> class_names() const;

 private:
  std::map<std::string, ClassInfo, std::less<>> classes_;
};

template <class T>
class ClassBuilder {
 public:
  ClassBuilder() {
    info_.name = T::static_class_name();
    info_.add = [](GameObject& o) -> Component& { return o.add_component<T>(); };
  }
  template <class F>
  ClassBuilder& field(const char* name, F T::*member) {
    FieldInfo f;
    f.name = name;
    f.type_name = FieldIO<F>::type_name();
    f.read = [member](Component& c, const nlohmann::json& j, LoadContext& ctx,
                      const std::string& ptr) {
      return FieldIO<F>::read(static_cast<T&>(c).*member, j, ctx, ptr);
    };
    f.write = [member](const Component& c) {
      return FieldIO<F>::write(static_cast<const T&>(c).*member);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }
  // A field with a rule on its value beyond its type: `check` says what is wrong, or nothing.
  template <class F>
  ClassBuilder& field(const char* name, F T::*member, std::string (*check)(const F&)) {
    field(name, member);
    FieldInfo& f = info_.fields.back();
    f.read = [member, check](Component& c, const nlohmann::json& j, LoadContext& ctx,
                             const std::string& ptr) {
      F& v = static_cast<T&>(c).*member;
      const F before = v;
      if (!FieldIO<F>::read(v, j, ctx, ptr)) return false;
      if (std::string why = check(v); !why.empty()) {
        v = before;
        ctx.error(ptr, why);
        return false;
      }
      return true;
    };
    return *this;
  }
  ClassBuilder& op(const char* name, void (T::*fn)()) {
    info_.operations.push_back({name, [fn](Component& c) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  // An operation that is a routine starts it on the component.
  ClassBuilder& op(const char* name, Routine (T::*fn)()) {
    info_.operations.push_back(
        {name, [fn](Component& c) { c.start_routine((static_cast<T&>(c).*fn)()); }});
    return *this;
  }
  void commit() { Registry::instance().add(std::move(info_)); }

 private:
  ClassInfo info_;
};

// Runs a registered operation on a component under the engine's guard; false (with an error
// line) when the class or operation is unknown.
bool call_operation(Component& c, std::string_view operation);

}  // namespace ny

#define NY_REGISTER_COMPONENT(Class)                              \
  static void ny_register_##Class(::ny::ClassBuilder<Class>& c);  \
  [[maybe_unused]] static const bool ny_registered_##Class = [] { \
    ::ny::ClassBuilder<Class> builder;                            \
    ny_register_##Class(builder);                                 \
    builder.commit();                                             \
    return true;                                                  \
  }();                                                            \
  static void ny_register_##Class([[maybe_unused]] ::ny::ClassBuilder<Class>& c)
