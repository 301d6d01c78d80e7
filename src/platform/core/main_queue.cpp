/*
 * Collects work under a mutex and runs it in batches on the draining thread. Each drain swaps the
 * waiting list with an empty one, then runs the items with the mutex free.
 */
#include "platform/core/main_queue.h"

namespace ny {

void MainQueue::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  items_.push_back(std::move(work));
}

int MainQueue::drain(const std::function<void(const std::function<void()>&)>& guard) {
  {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return 0;
    running_.swap(items_);
  }
  // The lock is released by now, so an item may call post() without deadlock; its work lands in
  // items_ and waits for the next drain.
  int n = 0;
  for (auto& item : running_) {
    if (guard)
      guard(item);
    else
      item();
    ++n;
  }
  running_.clear();
  return n;
}

std::size_t MainQueue::pending() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

void MainQueue::clear() {
  // Drops only work still waiting; a batch already swapped into running_ carries on.
  std::lock_guard lock(mutex_);
  items_.clear();
}

void MainQueue::set_main_thread(std::thread::id id) {
  std::lock_guard lock(mutex_);
  main_ = id;
}

bool MainQueue::on_main_thread() const {
  std::lock_guard lock(mutex_);
  return main_ == std::thread::id{} || main_ == std::this_thread::get_id();
}

}  // namespace ny
