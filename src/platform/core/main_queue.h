// Work posted from other threads (HTTP completions, ad network events) to run on the main thread
// in step 2 of the next frame. post() is safe from any thread; drain() runs on the main thread.
#pragma once

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ny {

class MainQueue {
 public:
  void post(std::function<void()> work);
  // Runs everything posted before the call, in posting order. Work posted while draining runs
  // at the next drain. Returns the number of items run. Each item runs inside `guard`, which
  // the frame loop uses to catch and log an ended callback.
  int drain(const std::function<void(const std::function<void()>&)>& guard = {});
  std::size_t pending() const;
  void clear();

  // The thread that drains; set by the frame loop (defaults to the first thread to ask).
  void set_main_thread(std::thread::id id);
  bool on_main_thread() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> items_;
  std::vector<std::function<void()>> running_;
  std::thread::id main_;
};

}  // namespace ny
