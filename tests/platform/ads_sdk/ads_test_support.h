// Helpers for the ad network tests: fast settings, and a recorder that notes each event with the
// thread it arrived on and lets the test wait for one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ads_sdk/ad_settings.h"

namespace ny::ads_sdk::testing {

// The shipped defaults, a thousand times faster: a 15 s video plays in 15 ms.
inline AdsSettings fast_settings() {
  AdsSettings s = AdsSettings::defaults();
  s.simulation.time_scale = 0.001;
  return s;
}

class Recorder {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    threads_.push_back(std::this_thread::get_id());
    changed_.notify_all();
  }

  // Waits until `event` has been recorded `count` times. The limit only keeps a broken test from
  // hanging; every wait here ends in milliseconds when the code works.
  bool wait_for(const std::string& event, int count = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return count_locked(event) >= count; });
  }

  // Waits until `count` events of any kind have been recorded.
  bool wait_for_total(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return events_.size() >= count; });
  }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

  int count(const std::string& event) const {
    std::lock_guard lock(mutex_);
    return count_locked(event);
  }

  // True when every event so far arrived on `thread`.
  bool all_on(std::thread::id thread) const {
    std::lock_guard lock(mutex_);
    for (auto id : threads_)
      if (id != thread) return false;
    return true;
  }

  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    threads_.clear();
  }

 private:
  int count_locked(const std::string& event) const {
    int n = 0;
    for (const auto& e : events_)
      if (e == event) ++n;
    return n;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::vector<std::thread::id> threads_;
};

}  // namespace ny::ads_sdk::testing
