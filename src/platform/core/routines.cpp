// Routines and timed calls: started by components, resumed by the world once a frame, gone with
// their owner.
#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace ny {

void World::start_routine(Component& owner, Routine r) {
  if (!r.valid()) return;
  if (owner.dead_ || !owner.object_->active_in_hierarchy_ || owner.object_->pending_destroy_) {
    log_warning(std::string(owner.class_name()) + ": routine not started: object '" +
                owner.object_->name() + "' is inactive");
    return;  // r's destructor frees the coroutine
  }
  auto st = std::make_unique<RoutineState>();
  // Ownership of the coroutine passes from r to the state; from here destroy_routine() frees it.
  Routine::Handle h = r.release();
  // Must be set before the first resume, since a wait reads the state from the promise.
  h.promise().state = st.get();
  st->owner = &owner;
  st->root = h;
  st->leaf = h;
  RoutineState& ref = *st;
  // Listed before it runs, so the routine can be found and stopped from inside its first stretch.
  // The state sits behind a unique_ptr, so ref survives the list growing if that stretch starts
  // more routines.
  routines_.push_back(std::move(st));
  resume_routine(ref);
}

void World::resume_routine(RoutineState& st) {
  st.wait = WaitKind::None;
  st.running = true;
  // Resumes the innermost routine. When that one ends, control passes straight to the routine
  // awaiting it, and its error is rethrown there, so only an error nobody caught reaches the root.
  st.leaf.resume();
  st.running = false;
  auto root = Routine::Handle::from_address(st.root.address());
  if (!st.cancelled && root.done()) {
    if (root.promise().error) {
      try {
        std::rethrow_exception(root.promise().error);
      } catch (const std::exception& e) {
        log_callback_error(st.owner->class_name(), "routine", e.what());
      } catch (...) {
        log_callback_error(st.owner->class_name(), "routine", "unknown failure");
      }
    }
    destroy_routine(st);
  } else if (st.cancelled) {
    // Stopped while it was running: it is freed now that control is back, and any error it ended
    // with is not logged.
    destroy_routine(st);
  }
}

void World::destroy_routine(RoutineState& st) {
  // Destroying the root is enough: an awaited routine is held by a Routine object inside its
  // caller's frame, whose destructor frees it in turn.
  if (st.root) st.root.destroy();
  st.root = {};
  st.leaf = {};
  st.finished = true;
  st.cancelled = true;
  // The record itself stays in the list, so a pass that is walking by index is not disturbed.
  lists_dirty_ = true;
}

void World::stop_routines(Component& owner) {
  for (auto& st : routines_) {
    if (st->owner != &owner || st->finished) continue;
    // A coroutine may be destroyed only while suspended, and this one may be the very caller.
    if (st->running)
      st->cancelled = true;  // freed once it returns control
    else
      destroy_routine(*st);
  }
}

int World::routine_count(const Component& owner) const {
  int n = 0;
  for (const auto& st : routines_)
    if (st->owner == &owner && !st->finished && !st->cancelled) ++n;
  return n;
}

std::uint64_t World::add_call(Component* owner, double first, double period,
                              std::function<void()> fn) {
  // At time 10, a first delay of 2 and a period of 0.5 give a due time of 12, then 12.5. The
  // current frame is stored so the call cannot run before the next one.
  Call c{next_call_id_++, owner, time_.time + first, period, time_.frame, std::move(fn)};
  const std::uint64_t id = c.id;
  (in_routine_pass_ ? new_calls_ : calls_).push_back(std::move(c));
  return id;
}

void World::cancel_call(std::uint64_t id) {
  // Only marks the call, as this may run from inside a call during the pass. Both lists are
  // searched because a call made in this pass may be cancelled in it too.
  for (auto& c : calls_)
    if (c.id == id) c.dead = true;
  for (auto& c : new_calls_)
    if (c.id == id) c.dead = true;
  lists_dirty_ = true;
}

void World::cancel_calls(Component& owner) {
  for (auto& c : calls_)
    if (c.owner == &owner) c.dead = true;
  for (auto& c : new_calls_)
    if (c.owner == &owner) c.dead = true;
  lists_dirty_ = true;
}

void World::run_routines_and_calls() {
  in_routine_pass_ = true;
  const long frame = time_.frame;
  auto owner_live = [](const RoutineState& st) {
    const GameObject& o = *st.owner->object_;
    return o.active_in_hierarchy_ && !o.pending_destroy_;
  };
  // One-frame waits first, then game-time (and real-time) waits, as a routine expects.
  std::size_t n = routines_.size();
  // Walks by index up to a count taken beforehand, because a resumed routine may start others and
  // grow the list.
  for (std::size_t i = 0; i < n; ++i) {
    RoutineState& st = *routines_[i];
    if (st.finished || st.cancelled || st.wait != WaitKind::Frame || st.armed_frame >= frame)
      continue;
    // A routine whose owner is not live is passed over here, neither resumed nor freed.
    if (owner_live(st)) resume_routine(st);
  }
  n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RoutineState& st = *routines_[i];
    if (st.finished || st.cancelled || st.armed_frame >= frame) continue;
    // The small slack absorbs rounding in summed frame times, so a wait does not slip a frame over
    // a tiny shortfall.
    const bool due = (st.wait == WaitKind::GameSeconds && st.wake_at <= time_.time + 1e-9) ||
                     (st.wait == WaitKind::RealSeconds && st.wake_at <= time_.unscaled_time + 1e-9);
    if (due && owner_live(st)) resume_routine(st);
  }
  const std::size_t m = calls_.size();
  for (std::size_t i = 0; i < m; ++i) {
    if (calls_[i].dead || calls_[i].armed_frame >= frame || calls_[i].due > time_.time + 1e-9)
      continue;
    Component* owner = calls_[i].owner;
    // Unlike routines, calls still run while the owner's object is merely inactive. A call without
    // an owner skips this check.
    if (owner && (owner->dead_ || owner->object_->pending_destroy_)) {
      calls_[i].dead = true;
      lists_dirty_ = true;
      continue;
    }
    if (calls_[i].period > 0) {
      // Advances from the due time, not from now, so late frames do not shift the rhythm. With due
      // 12, period 0.5 and time 13.2, it runs once now and catches up one run per pass.
      calls_[i].due += calls_[i].period;
    } else {
      calls_[i].dead = true;
      lists_dirty_ = true;
    }
    std::function<void()> fn = calls_[i].fn;  // the call may cancel itself
    guarded(owner, "delayed call", fn);
  }
  in_routine_pass_ = false;
  // Calls made during the pass join the main list only now, after the loop has finished with it.
  if (!new_calls_.empty()) {
    for (auto& c : new_calls_) calls_.push_back(std::move(c));
    new_calls_.clear();
  }
}

}  // namespace ny
