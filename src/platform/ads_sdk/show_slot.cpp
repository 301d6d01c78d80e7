/*
 * Carries one full-screen ad from its opening hooks to its closed hook, with one mutex guarding
 * the shared state in current_. start() fills that state and posts a single timer, which leads to
 * countdown_ended() or skip(). Whichever of these or close() first sets the closing flag fixes the
 * reason and brings on the finish() that empties the slot. Hooks are called after the mutex is
 * released, so they may call back into the slot.
 */
#include "platform/ads_sdk/show_slot.h"

#include <atomic>
#include <utility>

namespace ny::ads_sdk {

namespace {

// Shared by every network so that the newest overlay of any network can be told apart.
std::atomic<std::uint64_t> g_show_sequence{0};

}  // namespace

ShowSlot::ShowSlot(NetworkKind network, NetworkWorker& worker)
    : network_(network), worker_(worker) {}

bool ShowSlot::busy() const {
  std::lock_guard lock(mutex_);
  return current_.has_value();
}

CloseReason ShowSlot::reason_after_countdown(const ShowPlan& plan) {
  return plan.outcome == ShowOutcome::Completed ? CloseReason::Completed
                                                : CloseReason::EndedWithoutReward;
}

bool ShowSlot::start(ShowPlan plan, ShowHooks hooks) {
  // Taken before the busy check, so a refused start uses up a number too. Ids have to grow, not to
  // be consecutive.
  const std::uint64_t id = ++g_show_sequence;
  const bool skips = plan.outcome == ShowOutcome::Skipped;
  const double wait = skips ? plan.skip_at : plan.duration;
  const bool click = plan.click;
  const std::optional<AdValue> paid = plan.paid;
  // A copy, because the originals move into current_, which may not be read without the lock.
  ShowHooks opening = hooks;
  {
    std::lock_guard lock(mutex_);
    if (current_) return false;
    Current c;
    c.id = id;
    // Counted from the full duration even for a skipped ad: with duration 30 and skip_at 5, the
    // overlay still shows about 25 left when skip() fires.
    c.ends = worker_.due_in(plan.duration);
    c.plan = std::move(plan);
    c.hooks = std::move(hooks);
    current_ = std::move(c);
  }
  if (opening.opened) opening.opened();
  if (opening.impression) opening.impression();
  if (paid && opening.paid) opening.paid(*paid);
  if (click && opening.clicked) opening.clicked();
  if (skips)
    worker_.post_after(wait, [this, id] { skip(id); });
  else
    worker_.post_after(wait, [this, id] { countdown_ended(id); });
  return true;
}

void ShowSlot::countdown_ended(std::uint64_t id) {
  std::function<void(const AdReward&)> reward_hook;
  AdReward reward;
  bool close_now = false;
  {
    std::lock_guard lock(mutex_);
    // The timer is not cancelled when its ad is closed early, so the id tells a stale timer from
    // the ad now on screen.
    if (!current_ || current_->id != id || current_->closing) return;
    current_->countdown_over = true;
    if (current_->plan.rewarded && current_->plan.outcome == ShowOutcome::Completed) {
      reward_hook = current_->hooks.reward;
      reward = current_->plan.reward;
    }
    if (current_->plan.auto_close) {
      close_now = true;
      current_->closing = true;
      current_->reason = reason_after_countdown(current_->plan);
    }
  }
  if (reward_hook) reward_hook(reward);
  if (close_now) finish(id);
}

void ShowSlot::skip(std::uint64_t id) {
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id || current_->closing) return;
    current_->closing = true;
    current_->reason = CloseReason::ClosedEarly;
  }
  finish(id);
}

bool ShowSlot::close() {
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->closing) return false;
    current_->closing = true;
    current_->reason = current_->countdown_over ? reason_after_countdown(current_->plan)
                                                : CloseReason::ClosedEarly;
    id = current_->id;
  }
  worker_.post([this, id] { finish(id); });
  return true;
}

void ShowSlot::finish(std::uint64_t id) {
  std::optional<Current> done;
  {
    std::lock_guard lock(mutex_);
    if (!current_ || current_->id != id) return;
    done = std::move(current_);
    // Moving from an optional leaves it holding a value, so the reset is what makes busy() false.
    // It comes before the closed hook, which therefore finds the slot free.
    current_.reset();
  }
  // The hooks, and the ad objects they hold, go outside the lock.
  if (done->hooks.closed) done->hooks.closed(done->reason);
}

std::optional<OverlayState> ShowSlot::overlay() const {
  std::lock_guard lock(mutex_);
  if (!current_ || current_->closing) return std::nullopt;
  OverlayState o;
  o.network = network_;
  o.format = current_->plan.format;
  o.unit = current_->plan.unit;
  o.rewarded = current_->plan.rewarded;
  o.seconds_left = current_->countdown_over ? 0.0 : worker_.seconds_until(current_->ends);
  o.sequence = current_->id;
  return o;
}

}  // namespace ny::ads_sdk
