// Timed routines: C++20 coroutines owned by a component. A routine runs at once up to its first
// wait, then resumes in step 6 of a later frame: `co_await seconds(t)` (game time, stands still
// at time scale 0), `co_await real_seconds(t)`, `co_await next_frame()`, or `co_await Other()`
// to run another routine to its end. Hiding or destroying the owner's object, replacing the
// scene, or stop_all_routines() ends it.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace ny {

struct RoutineState;  // the scheduler's record of one running routine (world.h)

enum class WaitKind { None, Frame, GameSeconds, RealSeconds };

class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;   // shared by a routine and the routines it awaits
    std::coroutine_handle<> parent;  // the routine awaiting this one, if any
    std::exception_ptr error;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwait {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        if (h.promise().parent) return h.promise().parent;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwait final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  Handle release() { return std::exchange(h_, {}); }
  bool valid() const { return static_cast<bool>(h_); }

  // Awaiting a routine runs it inside the caller's routine and resumes the caller at its end.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> caller) noexcept {
    h_.promise().state = caller.promise().state;
    h_.promise().parent = caller;
    return h_;
  }
  void await_resume() {
    if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// Registers the wait on the routine's state; the scheduler resumes the innermost routine.
void routine_wait(RoutineState* state, std::coroutine_handle<> leaf, WaitKind kind, double amount);

struct WaitAwait {
  WaitKind kind;
  double amount;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
    routine_wait(h.promise().state, h, kind, amount);
  }
  void await_resume() const noexcept {}
};

inline WaitAwait seconds(double t) { return {WaitKind::GameSeconds, t}; }
inline WaitAwait real_seconds(double t) { return {WaitKind::RealSeconds, t}; }
inline WaitAwait next_frame() { return {WaitKind::Frame, 0}; }

}  // namespace ny
