// Pieces every ad component shares: the reward action a request carries, the hand-over of SDK
// events from the networks' threads to the main thread, and the waits between repeated failures.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "platform/ads_sdk/ad_networks.h"
#include "platform/core/world.h"

namespace ny {

// What a rewarded request runs once the player has earned the reward; may be empty.
using AdAction = std::function<void()>;

// The networks raise their events on threads of their own, while every handler of ours touches
// scene objects, the store or the loaded scene. A relay wraps a handler so that calling it from
// any thread only queues it for the main thread (step 2 of the next frame), and the queued call
// runs only while the relay's owner lives: an owner that goes away revokes its relay, so a late
// event finds nothing to call.
class MainThreadRelay {
 public:
  // `owner` is the component whose world's main-thread queue the calls go to.
  explicit MainThreadRelay(const Component& owner)
      : owner_(owner), alive_(std::make_shared<char>(0)) {}
  MainThreadRelay(const MainThreadRelay&) = delete;
  MainThreadRelay& operator=(const MainThreadRelay&) = delete;

  // Made on the main thread; the function it returns may be called from any thread.
  template <class... Args, class F>
  std::function<void(Args...)> to_main(F handler) const {
    std::weak_ptr<char> token = alive_;
    std::shared_ptr<MainQueue> queue = owner_.world().main_queue_ptr();
    return [token, queue, handler = std::move(handler)](Args... args) {
      queue->post([token, handler, args...] {
        if (!token.expired()) handler(args...);
      });
    };
  }

  // Main thread: drops every call queued or still to come.
  void revoke() { alive_.reset(); }
  bool revoked() const { return !alive_; }

 private:
  const Component& owner_;
  std::shared_ptr<char> alive_;
};

// The ad networks lent to the component's world; members are null for a network this run
// does not have (the components log that and offer no ads).
inline ads_sdk::AdNetworks ad_networks_of(const Component& c) {
  if (const auto* n = c.world().services().find<ads_sdk::AdNetworks>()) return *n;
  return {};
}

// Waits between consecutive failures of one kind of load or initialisation, so that a device
// without a connection does not ask again every frame: the first failure is retried at once,
// then the waits double from 2 s up to 64 s. A success starts the count again.
class RetryBackoff {
 public:
  static constexpr double kFirstWait = 2.0;
  static constexpr double kLongestWait = 64.0;

  // Counts one more failure and returns the wait before the next attempt (0: at once).
  double next_wait() {
    ++failures_;
    if (failures_ <= 1) return 0.0;
    double wait = kFirstWait;
    for (int i = 2; i < failures_ && wait < kLongestWait; ++i) wait *= 2.0;
    return std::min(wait, kLongestWait);
  }
  void reset() { failures_ = 0; }
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
};

}  // namespace ny
