// The thread of one simulated ad network: a timer queue whose tasks run in due order on a thread
// of its own, as a real SDK raises its events on threads of its own. Delays are simulated seconds
// scaled by the time scale, so tests can run an ad's whole life in milliseconds.
//
// The clock is the wall clock, or a driven clock that moves only through advance(): the game's
// frame loop drives it with its real frame time, so a headless run (whose frames take far less
// than their frame time) sees an ad last as long as it says, and repeats exactly for a seed.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace ny::ads_sdk {

class NetworkWorker {
 public:
  using Clock = std::chrono::steady_clock;

  enum class ClockKind { Wall, Driven };
  // OwnThread: a thread of its own. Caller: no thread; on the driven clock the tasks run on the
  // thread that calls advance() and settle(), inside them, in the order the worker's thread
  // would run them (a task's own posts included). A build without threads (a browser page that
  // is not cross-origin isolated) has only this; on the wall clock nothing would run them.
  enum class Threading { OwnThread, Caller };
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  static constexpr Threading kBuildThreading = Threading::Caller;
#else
  static constexpr Threading kBuildThreading = Threading::OwnThread;
#endif

  NetworkWorker(std::string name, double time_scale, ClockKind clock = ClockKind::Wall,
                Threading threading = kBuildThreading);
  ~NetworkWorker();  // stop()
  NetworkWorker(const NetworkWorker&) = delete;
  NetworkWorker& operator=(const NetworkWorker&) = delete;

  // Runs `task` on the worker after `seconds` of simulated time. Tasks due at the same moment run
  // in posting order. Posting after stop() drops the task.
  void post_after(double seconds, std::function<void()> task);
  void post(std::function<void()> task) { post_after(0.0, std::move(task)); }

  // Wall-clock seconds per simulated second; 0 runs every delay at once.
  void set_time_scale(double scale);
  double time_scale() const;
  // The wall-clock moment `seconds` of simulated time from now.
  Clock::time_point due_in(double seconds) const;
  // Simulated seconds until `moment` (0 once it has passed).
  double seconds_until(Clock::time_point moment) const;

  // Returns once no task is running. On the worker itself it returns at once, so a task may call
  // code that waits for it.
  void wait_idle() const;

  ClockKind clock() const;
  // Driven clock only (ignored on the wall clock): moves the clock on by `wall_seconds`, which
  // the time scale turns into simulated seconds as it does for the wall clock.
  void advance(double wall_seconds);
  // Returns once no task is running and none is due, so that everything the clock has reached
  // has run, tasks those tasks posted for now included. Returns at once on the worker itself
  // and once the worker has stopped.
  void settle() const;
  bool on_worker_thread() const;
  std::thread::id thread_id() const;

  // Ends the thread after the task it is running and drops the tasks still queued. Called on the
  // worker itself (a task that destroys its network), it lets the thread end on its own.
  void stop();

 private:
  struct State;
  static void run_loop(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace ny::ads_sdk
