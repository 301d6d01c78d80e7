#include "platform/ads_sdk/network_worker.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "platform/core/log.h"

namespace ny::ads_sdk {

struct NetworkWorker::State {
  std::string name;
  mutable std::mutex mutex;
  std::condition_variable wake;
  mutable std::condition_variable idle;
  struct Task {
    std::function<void()> run;
    // Driven clock: the first epoch the task may run in (see `epoch`).
    std::uint64_t ready = 0;
  };
  // Keyed by due time, then by posting order.
  std::map<std::pair<Clock::time_point, std::uint64_t>, Task> tasks;
  std::uint64_t next_seq = 0;
  double time_scale = 1.0;
  bool stopping = false;
  bool running = false;
  std::thread::id worker;
  ClockKind clock = ClockKind::Wall;
  bool on_caller = false;  // Threading::Caller: no thread, tasks run inside advance() and settle()
  Clock::time_point driven_now{};  // the driven clock's reading
  // Driven clock: tasks run only while the frame waits for them (in advance() and settle()),
  // never beside it. A task posted from another thread waits for the next of those; one its
  // own thread posts may run in the same. So what the tasks raise reaches the game in the same
  // order and the same frame however busy the machine is.
  std::uint64_t epoch = 0;

  Clock::time_point now() const { return clock == ClockKind::Driven ? driven_now : Clock::now(); }
  // The first task may run now.
  bool front_runnable() const {
    if (tasks.empty()) return false;
    const auto& [key, task] = *tasks.begin();
    return key.first <= now() && (clock != ClockKind::Driven || task.ready <= epoch);
  }

  // Threading::Caller only: runs the tasks that may run now, those they post for now included. The
  // lock is held by the caller and let go while a task runs.
  void run_due(std::unique_lock<std::mutex>& lock) {
    while (!stopping && !running && front_runnable()) {
      std::function<void()> task = std::move(tasks.begin()->second.run);
      tasks.erase(tasks.begin());
      running = true;
      lock.unlock();
      run_task(name, task);
      task = nullptr;
      lock.lock();
      running = false;
    }
  }

  static void run_task(const std::string& name, std::function<void()>& task) {
    try {
      task();
    } catch (const std::exception& e) {
      log_error(name + " ad network: an event handler threw: " + e.what());
    } catch (...) {
      log_error(name + " ad network: an event handler threw");
    }
  }

  Clock::duration scaled(double seconds) const {
    const double wall = seconds > 0.0 ? seconds * time_scale : 0.0;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wall));
  }
};

NetworkWorker::NetworkWorker(std::string name, double time_scale, ClockKind clock,
                             Threading threading)
    : state_(std::make_shared<State>()) {
  state_->name = std::move(name);
  state_->clock = clock;
  state_->on_caller = threading == Threading::Caller;
  state_->time_scale = time_scale > 0.0 ? time_scale : 0.0;
  // The thread keeps its own reference, so it can outlive this object if stopped from within.
  std::shared_ptr<State> state = state_;
  if (state_->on_caller) return;
  std::unique_lock lock(state_->mutex);
  thread_ = std::thread([state] { run_loop(state); });
  state_->worker = thread_.get_id();
}

NetworkWorker::~NetworkWorker() { stop(); }

void NetworkWorker::run_loop(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    if (state->tasks.empty()) {
      state->wake.wait(lock);
      continue;
    }
    if (!state->front_runnable()) {
      if (state->clock == ClockKind::Driven)
        state->wake.wait(lock);  // advance(), settle() or a new task wakes it
      else
        state->wake.wait_until(lock, state->tasks.begin()->first.first);
      continue;
    }
    std::function<void()> task = std::move(state->tasks.begin()->second.run);
    state->tasks.erase(state->tasks.begin());
    state->running = true;
    lock.unlock();
    State::run_task(state->name, task);
    task = nullptr;  // captured objects go before the next task runs
    lock.lock();
    state->running = false;
    state->idle.notify_all();
  }
  state->running = false;
  state->idle.notify_all();
}

void NetworkWorker::post_after(double seconds, std::function<void()> task) {
  std::lock_guard lock(state_->mutex);
  if (state_->stopping) return;
  const auto due = state_->now() + state_->scaled(seconds);
  const bool own =
      state_->on_caller ? state_->running : std::this_thread::get_id() == state_->worker;
  const std::uint64_t ready =
      state_->clock == ClockKind::Driven && !own ? state_->epoch + 1 : state_->epoch;
  state_->tasks.emplace(std::make_pair(due, state_->next_seq++),
                        State::Task{std::move(task), ready});
  state_->wake.notify_one();
}

void NetworkWorker::set_time_scale(double scale) {
  std::lock_guard lock(state_->mutex);
  state_->time_scale = scale > 0.0 ? scale : 0.0;
}

double NetworkWorker::time_scale() const {
  std::lock_guard lock(state_->mutex);
  return state_->time_scale;
}

NetworkWorker::Clock::time_point NetworkWorker::due_in(double seconds) const {
  std::lock_guard lock(state_->mutex);
  return state_->now() + state_->scaled(seconds);
}

double NetworkWorker::seconds_until(Clock::time_point moment) const {
  double scale;
  Clock::time_point now;
  {
    std::lock_guard lock(state_->mutex);
    scale = state_->time_scale;
    now = state_->now();
  }
  const double wall = std::chrono::duration<double>(moment - now).count();
  if (wall <= 0.0 || scale <= 0.0) return 0.0;
  return wall / scale;
}

void NetworkWorker::wait_idle() const {
  if (state_->on_caller || on_worker_thread()) return;
  std::unique_lock lock(state_->mutex);
  state_->idle.wait(lock, [this] { return !state_->running; });
}

NetworkWorker::ClockKind NetworkWorker::clock() const {
  std::lock_guard lock(state_->mutex);
  return state_->clock;
}

void NetworkWorker::advance(double wall_seconds) {
  if (!(wall_seconds > 0.0)) return;
  std::unique_lock lock(state_->mutex);
  if (state_->clock != ClockKind::Driven) return;
  state_->driven_now +=
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wall_seconds));
  ++state_->epoch;
  if (state_->on_caller) return state_->run_due(lock);
  // The thread is woken only when the clock reaches its first task: a frame that brings nothing
  // due costs no switch to it and back.
  if (state_->front_runnable()) state_->wake.notify_all();
}

void NetworkWorker::settle() const {
  if (on_worker_thread()) return;
  std::unique_lock lock(state_->mutex);
  if (state_->clock == ClockKind::Driven) {
    ++state_->epoch;  // what was posted since the last wait may run now
    if (state_->on_caller) return state_->run_due(lock);
    if (state_->front_runnable()) state_->wake.notify_all();
  }
  state_->idle.wait(lock, [this] {
    if (state_->stopping) return !state_->running;
    return !state_->running && !state_->front_runnable();
  });
}

bool NetworkWorker::on_worker_thread() const {
  if (state_->on_caller) {
    std::lock_guard lock(state_->mutex);
    return state_->running;
  }
  return std::this_thread::get_id() == thread_id();
}

std::thread::id NetworkWorker::thread_id() const {
  std::lock_guard lock(state_->mutex);
  return state_->worker;
}

void NetworkWorker::stop() {
  std::map<std::pair<Clock::time_point, std::uint64_t>, State::Task> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    dropped.swap(state_->tasks);
    state_->wake.notify_all();
  }
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }
  // The dropped tasks' captures are released here, outside the lock.
}

}  // namespace ny::ads_sdk
