// The services a world's components reach: the store, input, audio, physics, settings, ... Each
// world has its own table. The program lends the services it owns (App); per-world parts such as
// the physics scene are owned by the table itself and go when the world goes, after its objects.
// A test lends only what the behaviour under test needs.
//
// A service type names itself once, beside the class:
//   static constexpr const char* kServiceName = "store";
// Asking for a service that is not there raises EngineError naming it (in a callback that ends
// the callback with one error line, as any missing reference does); find() is the quiet way for
// engine code that works with or without one.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/handle.h"

namespace ny {

class Services {
 public:
  Services() = default;
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;
  ~Services() { clear(); }

  // Lends a service the caller keeps alive for as long as this table can be asked. Lending the
  // same type again replaces the earlier entry.
  template <class T>
  T& lend(T& service) {
    put(key<T>(), &service, {});
    return service;
  }
  // Hands a service over: it is destroyed with the table (last added, first destroyed).
  template <class T>
  T& own(std::unique_ptr<T> service) {
    T& ref = *service;
    std::shared_ptr<void> keep(std::move(service));
    put(key<T>(), &ref, std::move(keep));
    return ref;
  }
  template <class T, class... Args>
  T& make(Args&&... args) {
    return own(std::make_unique<T>(std::forward<Args>(args)...));
  }
  // Takes a service out (destroying it when owned).
  template <class T>
  void withdraw() {
    remove(key<T>());
  }

  template <class T>
  T* find() const {
    return static_cast<T*>(lookup(key<T>()));
  }
  template <class T>
  T& get() const {
    if (T* s = find<T>()) return *s;
    missing(T::kServiceName);
  }

  // Destroys the owned services, newest first, and forgets the lent ones.
  void clear();
  // Lends every service of `other` here (a scratch world checking level data borrows the
  // program's).
  void lend_all_from(const Services& other) {
    for (const Entry& e : other.entries_) put(e.key, e.ptr, {});
  }

 private:
  using Key = const void*;
  template <class T>
  static Key key() {
    static const char tag = 0;  // one address per service type; holds no state
    return &tag;
  }
  struct Entry {
    Key key;
    void* ptr;
    std::shared_ptr<void> owned;
  };
  void put(Key k, void* ptr, std::shared_ptr<void> owned);
  void remove(Key k);
  void* lookup(Key k) const {
    for (const Entry& e : entries_)
      if (e.key == k) return e.ptr;
    return nullptr;
  }
  [[noreturn]] static void missing(const char* name);

  std::vector<Entry> entries_;
};

}  // namespace ny
