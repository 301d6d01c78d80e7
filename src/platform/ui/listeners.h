// The listeners code adds to a control (a click, a new value): added and removed by id, and run
// each on its own, so that one that fails does not stop the others.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/world.h"
#include "platform/core/world_internals.h"

namespace ny {

template <class... Args>
class Listeners {
 public:
  using Id = std::uint64_t;

  Id add(std::function<void(Args...)> fn) {
    const Id id = next_id_++;
    list_.push_back({id, std::move(fn)});
    return id;
  }
  bool remove(Id id) {
    for (auto it = list_.begin(); it != list_.end(); ++it)
      if (it->id == id) {
        list_.erase(it);
        return true;
      }
    return false;
  }
  void clear() { list_.clear(); }
  std::size_t size() const { return list_.size(); }

  // Runs a copy of the list (a listener may add or remove listeners while this runs), each one
  // guarded by the owner's world under `what`.
  void run(Component& owner, const char* what, const Args&... args) const {
    const std::vector<Entry> now = list_;
    World& w = owner.world();
    for (const Entry& e : now)
      if (e.fn) WorldInternals::guarded(w, &owner, what, [&] { e.fn(args...); });
  }

 private:
  struct Entry {
    Id id;
    std::function<void(Args...)> fn;
  };
  std::vector<Entry> list_;
  Id next_id_ = 1;
};

}  // namespace ny
