// Handles to scene objects and components: an index plus a generation, so a handle to something
// destroyed reads as empty instead of dangling. Using an empty handle raises EngineError, which
// the engine catches around every callback: the callback ends, one error line is logged, and the
// frame goes on.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ny {

class GameObject;
class Component;
class World;

// Raised by the engine (never by game code) when a callback uses a reference that is not set or
// whose target is gone.
class EngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void raise_missing(const char* what);

class Obj {
 public:
  Obj() = default;
  Obj(World* world, std::uint32_t index, std::uint32_t generation)
      : world_(world), index_(index), gen_(generation) {}

  GameObject* get() const;  // nullptr when empty
  GameObject* operator->() const { return checked(); }
  GameObject& operator*() const { return *checked(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Obj& o) const {
    return world_ == o.world_ && index_ == o.index_ && gen_ == o.gen_;
  }
  bool operator!=(const Obj& o) const { return !(*this == o); }

  std::uint32_t index() const { return index_; }
  std::uint32_t generation() const { return gen_; }
  bool is_set() const { return gen_ != 0; }  // was given a target (it may be gone since)

 private:
  GameObject* checked() const;
  World* world_ = nullptr;  // the world the target lives in; a handle never outlives it
  std::uint32_t index_ = 0;
  std::uint32_t gen_ = 0;  // 0 never names a live object
};

// Untyped component handle; Ref<T> below adds the type.
class ComponentHandle {
 public:
  ComponentHandle() = default;
  ComponentHandle(World* world, std::uint32_t index, std::uint32_t generation)
      : world_(world), index_(index), gen_(generation) {}
  Component* get() const;
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ComponentHandle& o) const {
    return world_ == o.world_ && index_ == o.index_ && gen_ == o.gen_;
  }
  std::uint32_t index() const { return index_; }
  std::uint32_t generation() const { return gen_; }

 private:
  World* world_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t gen_ = 0;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(ComponentHandle h) : h_(h) {}
  Ref(T* c);  // NOLINT: implicit from a live component, defined in component.h

  T* get() const { return static_cast<T*>(h_.get()); }
  T* operator->() const { return checked(); }
  T& operator*() const { return *checked(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return h_ == o.h_; }
  ComponentHandle handle() const { return h_; }

 private:
  T* checked() const {
    T* p = get();
    if (!p) raise_missing("missing component (reference not set or its target destroyed)");
    return p;
  }
  ComponentHandle h_;
};

}  // namespace ny
