// The enabled components of one render class on active objects, per world, in the order the
// components were made. The frame collector walks these lists every frame instead of searching
// the world, so that a steady frame allocates nothing. Internal to the render folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace ny {

inline std::uint64_t next_render_serial() {
  static std::uint64_t serial = 0;
  return ++serial;
}

template <class T>
class LiveListed : public Component {
 public:
  // Components of T, enabled and on active objects of `world`, oldest first; self() of each
  // entry is the component.
  static const std::vector<LiveListed*>& live_in(const World& world) {
    for (auto& entry : lists())
      if (entry.world == &world) return entry.items;
    static const std::vector<LiveListed*> none;
    return none;
  }
  T& self() { return static_cast<T&>(*this); }
  const T& self() const { return static_cast<const T&>(*this); }

  void on_enable() override {
    std::vector<LiveListed*>& items = list_for(&world());
    if (std::find(items.begin(), items.end(), this) != items.end()) return;
    const auto at =
        std::upper_bound(items.begin(), items.end(), serial_,
                         [](std::uint64_t s, const LiveListed* c) { return s < c->serial_; });
    items.insert(at, this);
  }
  void on_disable() override { remove_everywhere(); }
  ~LiveListed() override { remove_everywhere(); }  // in case no on_disable came first

 private:
  struct Entry {
    const World* world;
    std::vector<LiveListed*> items;
  };
  // Never destroyed: a world that outlives static destruction may still take its components out.
  static std::vector<Entry>& lists() {
    static auto* all = new std::vector<Entry>();
    return *all;
  }
  static std::vector<LiveListed*>& list_for(const World* w) {
    for (auto& entry : lists())
      if (entry.world == w) return entry.items;
    lists().push_back({w, {}});
    return lists().back().items;
  }
  void remove_everywhere() {
    for (auto& entry : lists()) std::erase(entry.items, this);
  }

  std::uint64_t serial_ = next_render_serial();
};

}  // namespace ny
