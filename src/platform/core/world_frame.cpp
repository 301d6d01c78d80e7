// The world's share of a frame, in the order the engine calls it: time, the main-thread queue,
// first runs, fixed steps, updates, then the end of frame that frees what was destroyed.
#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/main_queue.h"
#include "platform/core/world.h"

namespace ny {

// ---------------------------------------------------------------- frames

void World::begin_frame(float real_delta) {
  if (!(real_delta >= 0)) real_delta = 0;  // NaN too
  if (real_delta > FrameTime::kMaxRealDelta) real_delta = FrameTime::kMaxRealDelta;
  time_.unscaled_delta = real_delta;
  time_.delta = real_delta * time_.scale;
  time_.time += time_.delta;
  time_.unscaled_time += real_delta;
  ++time_.frame;
  accumulator_ += time_.delta;
  frame_delta_ = time_.delta;
}

void World::drain_main_queue() {
  main_queue_->drain(
      [this](const std::function<void()>& item) { guarded("main-thread work", item); });
}

void World::run_first_runs() {
  // Two buffers taking turns: components that wait (a hidden object's) go back into the queue
  // without a fresh allocation every frame.
  std::vector<Component*>& due = first_run_due_;
  due.clear();
  due.swap(first_run_queue_);
  for (Component* c : due) {
    if (c->dead_ || c->started_) continue;
    GameObject& o = *c->object_;
    if (!c->enabled_ || !o.active_in_hierarchy_ || o.pending_destroy_) {
      first_run_queue_.push_back(c);  // waits until it is enabled and active
      continue;
    }
    c->first_run_queued_ = false;
    c->started_ = true;
    c->refresh_runnable();
    guarded(c, "first_run", [c] { c->first_run(); });
  }
  due.clear();
}

bool World::begin_fixed_step() {
  if (time_.fixed_step <= 0 || accumulator_ + 1e-9 < time_.fixed_step) return false;
  accumulator_ -= time_.fixed_step;
  time_.delta = time_.fixed_step;
  return true;
}

void World::run_physics_step_callbacks() {
  settle_run_list(physics_run_, &Component::physics_at_);
  // The list keeps its storage during a pass (a callback can only empty places in it, and
  // what it starts joins the next pass), so the pass reads the places through one pointer.
  Component* const* const items = physics_run_.items.data();
  const std::size_t n = physics_run_.items.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Component* c = items[i]) guarded(c, "physics_step", [c] { c->physics_step(); });
}

void World::end_fixed_step() { time_.delta = frame_delta_; }

void World::run_updates() {
  settle_run_list(update_run_, &Component::update_at_);
  Component* const* const items = update_run_.items.data();  // see run_physics_step_callbacks
  const std::size_t n = update_run_.items.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Component* c = items[i]) guarded(c, "update", [c] { c->update(); });
}

void routine_wait(RoutineState* st, std::coroutine_handle<> leaf, WaitKind kind, double amount) {
  if (!st) return;
  World& w = st->owner->world();
  st->leaf = leaf;
  st->wait = kind;
  st->armed_frame = w.time_.frame;
  if (kind == WaitKind::GameSeconds)
    st->wake_at = w.time_.time + amount;
  else if (kind == WaitKind::RealSeconds)
    st->wake_at = w.time_.unscaled_time + amount;
}

void World::end_of_frame() {
  // Destructions asked for this frame (a destroyed callback may ask for more).
  for (int round = 0;
       round < 16 && (!destroy_requests_.empty() || !component_destroy_requests_.empty());
       ++round) {
    auto objs = std::move(destroy_requests_);
    destroy_requests_.clear();
    for (GameObject* o : objs)
      if (!o->dead_) destroy_now(*o);
    auto comps = std::move(component_destroy_requests_);
    component_destroy_requests_.clear();
    for (Component* c : comps) mark_component_dead(*c);
  }
  free_dead();
  if (pending_scene_build_) switch_scene();
}

void World::broadcast_app_pause(bool paused) {
  for (GameObject* o : all_objects()) {
    if (!o->active_in_hierarchy_ || o->pending_destroy_) continue;
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c->dead_ || !c->enabled_ || !c->created_done_) continue;
      guarded(c, "app_pause", [&] { c->app_pause(paused); });
    }
  }
}

}  // namespace ny
