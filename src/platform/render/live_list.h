// The enabled components of one render class on active objects, per world, in the order the
// components were made. The frame collector walks these lists every frame instead of searching
// the world, so that a steady frame allocates nothing. Internal to the render folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace ny {

inline std::uint64_t next_render_serial() {
  static std::uint64_t serial = 0;  // creation order of render components; main thread only
  return ++serial;
}

template <class T>
class LiveListed;

// The live components of one render class in one world: a service of that world, made by the
// first such component enabled there.
template <class T>
struct LiveList {
  static constexpr const char* kServiceName = "render list";
  std::vector<LiveListed<T>*> items;
};

template <class T>
class LiveListed : public Component {
 public:
  // Components of T, enabled and on active objects of `world`, oldest first; self() of each
  // entry is the component.
  static const std::vector<LiveListed*>& live_in(const World& world) {
    if (const LiveList<T>* list = world.services().find<LiveList<T>>()) return list->items;
    static const std::vector<LiveListed*> none;
    return none;
  }
  T& self() { return static_cast<T&>(*this); }
  const T& self() const { return static_cast<const T&>(*this); }

  void on_enable() override {
    Services& services = world().services();
    LiveList<T>* list = services.find<LiveList<T>>();
    if (!list) list = &services.make<LiveList<T>>();
    list_ = list;
    std::vector<LiveListed*>& items = list->items;
    if (std::find(items.begin(), items.end(), this) != items.end()) return;
    const auto at =
        std::upper_bound(items.begin(), items.end(), serial_,
                         [](std::uint64_t s, const LiveListed* c) { return s < c->serial_; });
    items.insert(at, this);
  }
  void on_disable() override { leave(); }
  ~LiveListed() override { leave(); }  // in case no on_disable came first

 private:
  // The list outlives the component: a world's services go after its objects.
  void leave() {
    if (list_) std::erase(list_->items, this);
  }

  LiveList<T>* list_ = nullptr;
  std::uint64_t serial_ = next_render_serial();
};

}  // namespace ny
