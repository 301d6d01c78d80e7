/*
 * Plays out placements from settings: each call takes its decision under one mutex, then a worker
 * task reports it to the listener passed with that call. Initialisation has to complete before a
 * load or show is accepted, and a filled load is kept as a flag per placement that the next show
 * uses up. Shows compete for one slot, which reports start, click and close through hooks.
 * Listeners are stamped with a generation number when they are handed over, and clear_listeners()
 * silences the earlier ones by raising the current number, while the work they were waiting for
 * still goes on.
 */
#include "platform/ads_sdk/simulated_placement_network.h"

#include <array>
#include <map>
#include <mutex>
#include <utility>

#include "platform/ads_sdk/network_worker.h"
#include "platform/ads_sdk/show_slot.h"
#include "platform/ads_sdk/simulation_common.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace ny::ads_sdk {

namespace {

// Settings hold plain integers, so a code outside the range from Unknown to Internal becomes
// Unknown instead of being cast to a value the enum does not name.
PlacementError to_placement_error(int code) {
  if (code < static_cast<int>(PlacementError::Unknown) ||
      code > static_cast<int>(PlacementError::Internal))
    return PlacementError::Unknown;
  return static_cast<PlacementError>(code);
}

// An ad that ran to its end but earned no reward is reported as Unknown, neither completed nor
// skipped.
ShowCompletion completion_of(CloseReason reason) {
  switch (reason) {
    case CloseReason::Completed:
      return ShowCompletion::Completed;
    case CloseReason::ClosedEarly:
      return ShowCompletion::Skipped;
    case CloseReason::EndedWithoutReward:
      return ShowCompletion::Unknown;
  }
  return ShowCompletion::Unknown;
}

// Used inside an optional: an empty one means the call goes ahead, a filled one carries what the
// listener will be told.
struct Refusal {
  PlacementError error = PlacementError::Unknown;
  std::string message;
};

}  // namespace

// Holds the state shared by callers and worker tasks. Unlike the banner and unit maps of the
// mediation network, it keeps no handlers, since each listener travels inside its own task.
struct SimulatedPlacementNetwork::Core {
  Core(const PlacementSettings& s, const SimulationSettings& sim)
      : worker(
            "placement", sim.time_scale,
            sim.driven_clock ? NetworkWorker::ClockKind::Driven : NetworkWorker::ClockKind::Wall),
        slot(NetworkKind::Placement, worker),
        settings(s),
        auto_close(sim.auto_close) {
    for (AdFormat f : {AdFormat::Interstitial, AdFormat::Rewarded})
      random[static_cast<std::size_t>(f)].seed(stream_seed(sim.seed, NetworkKind::Placement, f));
  }
  // Stops the worker while the mutex and maps its tasks use still exist; they are declared after
  // it and so are destroyed before it.
  ~Core() { worker.stop(); }

  // The caller holds the mutex. Any format other than Rewarded gets the interstitial settings, so
  // a placement set up as a banner behaves as an interstitial.
  const FormatSettings& format_locked(AdFormat f) const {
    return f == AdFormat::Rewarded ? settings.rewarded : settings.interstitial;
  }

  // Calls a listener unless clear_listeners() came after it was handed over.
  template <class Fn, class... Args>
  void call(std::uint64_t generation, const Fn& fn, const Args&... args) {
    {
      // The lock covers only the comparison and is released before the listener runs, so a
      // listener can call load() or show() without deadlocking.
      std::lock_guard lock(mutex);
      if (generation != listener_generation) return;
    }
    if (fn) fn(args...);
  }

  // The three hooks share one listener through the pointer, which keeps it alive until the slot
  // lets go of them. A listener cleared in the middle of a show hears nothing more, though the
  // show itself continues.
  ShowHooks hooks(std::uint64_t gen, const std::string& name,
                  const std::shared_ptr<const PlacementShowListener>& l) {
    ShowHooks h;
    h.opened = [this, gen, name, l] { call(gen, l->on_start, name); };
    h.clicked = [this, gen, name, l] { call(gen, l->on_click, name); };
    h.closed = [this, gen, name, l](CloseReason reason) {
      call(gen, l->on_complete, name, completion_of(reason));
    };
    return h;
  }

  NetworkWorker worker;
  ShowSlot slot;
  mutable std::mutex mutex;
  PlacementSettings settings;
  bool auto_close;
  std::array<Random, 3> random;  // by format; the banner stream is unused
  bool initialized = false;
  int initialize_calls = 0;
  std::string game_id;
  bool test_mode = false;
  // Starts at 0 and goes up with each clear_listeners(); a listener is called only while the
  // number it was handed over with is still current.
  std::uint64_t listener_generation = 0;
  // A missing entry and a false one both mean that there is nothing to show.
  std::map<std::string, bool, std::less<>> loaded;
  std::map<std::string, int, std::less<>> load_calls;  // refused ones included
};

SimulatedPlacementNetwork::SimulatedPlacementNetwork(const PlacementSettings& settings,
                                                     const SimulationSettings& simulation)
    : core_(std::make_unique<Core>(settings, simulation)) {}

SimulatedPlacementNetwork::~SimulatedPlacementNetwork() { core_->worker.stop(); }

// The outcome is fixed at the time of the call, and both success and failure are reported after
// the same delay.
void SimulatedPlacementNetwork::initialize(std::string_view game_id, bool test_mode,
                                           PlacementInitListener listener) {
  const std::string id(game_id);
  int call;
  InitSettings init;
  std::uint64_t gen;
  {
    std::lock_guard lock(core_->mutex);
    call = ++core_->initialize_calls;
    init = core_->settings.init;
    gen = core_->listener_generation;
  }
  // Checked before anything else, so in this mode even an empty identifier gets no answer: the
  // listener is dropped without a call.
  if (init.mode == InitMode::Never) {
    log_info("placement ad network: initialisation attempt " + std::to_string(call) +
             " will not complete (simulated)");
    return;
  }
  // The empty identifier is tested before the planned failures. With fail_first at 1, a first call
  // with an empty identifier reports InvalidArgument and still uses up attempt 1, so a valid
  // second call succeeds.
  std::optional<Refusal> refusal;
  if (id.empty())
    refusal = Refusal{PlacementError::InvalidArgument, "The game identifier is empty"};
  else if (call <= init.fail_first)
    refusal = Refusal{to_placement_error(init.error.code), init.error.message};
  Core* c = core_.get();
  c->worker.post_after(init.delay, [c, gen, refusal, id, test_mode, l = std::move(listener)] {
    // A refused attempt changes no state, so an earlier successful initialisation stands.
    if (refusal) return c->call(gen, l.on_failed, refusal->error, refusal->message);
    {
      std::lock_guard lock(c->mutex);
      // The state is stored before on_complete, so the listener can load at once. It is stored
      // even if listeners have been cleared, because the generation gates only the call.
      c->initialized = true;
      c->game_id = id;
      c->test_mode = test_mode;
    }
    c->call(gen, l.on_complete);
  });
}

bool SimulatedPlacementNetwork::is_initialized() const {
  std::lock_guard lock(core_->mutex);
  return core_->initialized;
}

// Loads are not merged: each accepted one draws and reports for itself, and the last report
// decides the flag. If a first load fills and a second does not, the placement ends up not loaded.
void SimulatedPlacementNetwork::load(std::string_view placement, PlacementLoadListener listener) {
  const std::string name(placement);
  std::optional<Refusal> refusal;
  std::uint64_t gen;
  bool filled = false;
  double delay = 0.0;
  AdError error;
  {
    std::lock_guard lock(core_->mutex);
    gen = core_->listener_generation;
    ++core_->load_calls[name];
    auto format = core_->settings.placements.find(name);
    if (!core_->initialized) {
      refusal = Refusal{PlacementError::NotInitialized, "The SDK is not initialised"};
    } else if (format == core_->settings.placements.end()) {
      refusal = Refusal{PlacementError::InvalidArgument, "Unknown placement '" + name + "'"};
    } else {
      const FormatSettings& s = core_->format_locked(format->second);
      filled = draw_fill(s.fill, core_->random[static_cast<std::size_t>(format->second)]);
      delay = s.load_delay;
      error = s.load_error;
    }
  }
  Core* c = core_.get();
  if (refusal) {
    // Refusals skip the load delay but still reach the listener on the worker's thread.
    c->worker.post([c, gen, name, refusal, l = std::move(listener)] {
      c->call(gen, l.on_failed, name, refusal->error, refusal->message);
    });
    return;
  }
  c->worker.post_after(delay, [c, gen, name, filled, error, l = std::move(listener)] {
    {
      std::lock_guard lock(c->mutex);
      c->loaded[name] = filled;
    }
    if (filled)
      c->call(gen, l.on_loaded, name);
    else
      c->call(gen, l.on_failed, name, to_placement_error(error.code), error.message);
  });
}

// Runs its checks in a fixed order, so only the first that fails is reported: a placement that is
// not loaded gives AlreadyShowing, not NotReady, while another ad is up.
void SimulatedPlacementNetwork::show(std::string_view placement, PlacementShowListener listener) {
  const std::string name(placement);
  // Shared because the hooks and the failure branch of the start task both need the listener, and
  // copying the pointer avoids copying the listener.
  auto l = std::make_shared<const PlacementShowListener>(std::move(listener));
  std::optional<Refusal> refusal;
  std::uint64_t gen;
  ShowPlan plan;
  {
    std::lock_guard lock(core_->mutex);
    gen = core_->listener_generation;
    auto format = core_->settings.placements.find(name);
    auto loaded = core_->loaded.find(name);
    if (!core_->initialized) {
      refusal = Refusal{PlacementError::NotInitialized, "The SDK is not initialised"};
    } else if (format == core_->settings.placements.end()) {
      // An early answer that spares the loaded ad. It is not final: another show may be queued but
      // not yet started, so the worker task tests the result of start() as well.
      refusal = Refusal{PlacementError::InvalidArgument, "Unknown placement '" + name + "'"};
    } else if (core_->slot.busy()) {
      refusal = Refusal{PlacementError::AlreadyShowing, "Another ad is on screen"};
    } else if (loaded == core_->loaded.end() || !loaded->second) {
      refusal = Refusal{PlacementError::NotReady, "The placement is not loaded"};
    } else {
      loaded->second = false;  // a load serves one show
      const FormatSettings& s = core_->format_locked(format->second);
      plan = make_plan(s, format->second, name, format->second == AdFormat::Rewarded,
                       core_->auto_close);
      // The flag is already false here, so a show set to fail uses up the load as well.
      if (plan.outcome == ShowOutcome::FailedToShow)
        refusal = Refusal{to_placement_error(s.show_error.code), s.show_error.message};
    }
  }
  Core* c = core_.get();
  if (refusal) {
    c->worker.post([c, gen, name, refusal, l] {
      c->call(gen, l->on_failed, name, refusal->error, refusal->message);
    });
    return;
  }
  c->worker.post([c, gen, name, l, plan = std::move(plan)]() mutable {
    // When two shows are queued before either starts, the second is turned away here, and its load
    // is spent.
    if (c->slot.start(std::move(plan), c->hooks(gen, name, l))) return;
    c->call(gen, l->on_failed, name, PlacementError::AlreadyShowing,
            std::string("Another ad is on screen"));
  });
}

// A listener handed over at generation 0 fails the comparison once this makes it 1. The wait lets
// a call that had already passed the comparison finish, and runs without the lock because tasks
// need it.
void SimulatedPlacementNetwork::clear_listeners() {
  {
    std::lock_guard lock(core_->mutex);
    ++core_->listener_generation;
  }
  core_->worker.wait_idle();
}

// Loaded flags are kept, but placements are looked up anew on each call, so a loaded placement
// missing from the new settings is refused as unknown.
void SimulatedPlacementNetwork::configure(const PlacementSettings& settings) {
  std::lock_guard lock(core_->mutex);
  core_->settings = settings;
}

void SimulatedPlacementNetwork::set_time_scale(double scale) {
  core_->worker.set_time_scale(scale);
}

void SimulatedPlacementNetwork::set_auto_close(bool auto_close) {
  std::lock_guard lock(core_->mutex);
  core_->auto_close = auto_close;
}

void SimulatedPlacementNetwork::advance_clock(double wall_seconds) {
  core_->worker.advance(wall_seconds);
  core_->worker.settle();
}

void SimulatedPlacementNetwork::settle() const { core_->worker.settle(); }

std::optional<OverlayState> SimulatedPlacementNetwork::current_overlay() const {
  return core_->slot.overlay();
}

bool SimulatedPlacementNetwork::click_close() { return core_->slot.close(); }

int SimulatedPlacementNetwork::initialize_calls() const {
  std::lock_guard lock(core_->mutex);
  return core_->initialize_calls;
}

// Empty until an initialisation completes, as the identifier is stored by the worker task and not
// by the call.
std::string SimulatedPlacementNetwork::game_id() const {
  std::lock_guard lock(core_->mutex);
  return core_->game_id;
}

bool SimulatedPlacementNetwork::test_mode() const {
  std::lock_guard lock(core_->mutex);
  return core_->test_mode;
}

// Unknown names are counted too, since load() counts before it looks the placement up.
int SimulatedPlacementNetwork::load_calls(std::string_view placement) const {
  std::lock_guard lock(core_->mutex);
  auto it = core_->load_calls.find(placement);
  return it == core_->load_calls.end() ? 0 : it->second;
}

std::thread::id SimulatedPlacementNetwork::event_thread() const {
  return core_->worker.thread_id();
}

}  // namespace ny::ads_sdk
