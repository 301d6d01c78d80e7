/*
 * Plays out ads from settings: a call checks and changes state under one mutex, draws whether a
 * load fills, and posts the outcome to a worker whose tasks raise the handlers. Interstitial and
 * rewarded units share one set of templates and go from idle through loading and ready to showing,
 * then back to idle when the ad closes or fails. A full-screen show must also win the one show
 * slot, which reports its progress through hooks. Banners take a separate path without events: a
 * filled banner is listed while it is marked shown. Initialisation needs a well-formed key first,
 * and must complete before loads and banners are accepted.
 */
#include "platform/ads_sdk/simulated_mediation_network.h"

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/ads_sdk/network_worker.h"
#include "platform/ads_sdk/show_slot.h"
#include "platform/ads_sdk/simulation_common.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace ny::ads_sdk {

namespace {

// A banner that got no ad asks again after this many simulated seconds, as a refreshing banner
// would; without it one unlucky draw would leave the fallback banner empty for the whole run.
constexpr double kBannerRetrySeconds = 30.0;

}  // namespace

// Holds the state that the public methods and the worker's tasks share. Handlers run with the
// mutex released, so one may call straight back into the network.
struct SimulatedMediationNetwork::Core {
  // Idle has to stay first: a unit seen for the first time is added to the map with the zero
  // value, and load() relies on that meaning Idle.
  enum class Stage { Idle, Loading, Ready, Showing };
  using Units = std::map<std::string, Stage, std::less<>>;

  struct Banner {
    int position = mediation_position::top_centre;
    bool shown = false;
    bool loaded = false;
    // Ties a delayed fill report to the banner it was drawn for, so a report meant for an earlier
    // banner of the same unit is dropped.
    std::uint64_t generation = 0;
  };

  // One full-screen format: its settings, its units and its handlers.
  template <class Events>
  struct Kind {
    AdFormat format;
    Units Core::*units;
    Events Core::*events;
  };

  Core(const MediationSettings& s, const SimulationSettings& sim)
      : worker(
            "mediation", sim.time_scale,
            sim.driven_clock ? NetworkWorker::ClockKind::Driven : NetworkWorker::ClockKind::Wall),
        slot(NetworkKind::Mediation, worker),
        settings(s),
        auto_close(sim.auto_close) {
    // Streams are indexed by the format's numeric value, so the three formats must keep the values
    // 0 to 2 to fit the array.
    for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded})
      random[static_cast<std::size_t>(f)].seed(stream_seed(sim.seed, NetworkKind::Mediation, f));
  }
  // Members are destroyed in reverse order, so the mutex and maps would go before the worker does;
  // stopping it first keeps a running task from touching them.
  ~Core() { worker.stop(); }

  // The caller holds the mutex and uses the reference only while holding it, because configure()
  // overwrites the settings it points into.
  const FormatSettings& format_locked(AdFormat f) const {
    switch (f) {
      case AdFormat::Banner:
        return settings.banner;
      case AdFormat::Rewarded:
        return settings.rewarded;
      default:
        return settings.interstitial;
    }
  }

  // Copies the handler under the lock and calls the copy after releasing it. Calling it under the
  // lock would deadlock as soon as a handler asked for another load, since the mutex is not
  // recursive. An unset handler is skipped.
  template <class Group, class Fn, class... Args>
  void raise(Group Core::*group, Fn Group::*member, const Args&... args) {
    Fn fn;
    {
      std::lock_guard lock(mutex);
      fn = (this->*group).*member;
    }
    if (fn) fn(args...);
  }

  // Swaps a whole group of handlers, then waits for the worker, where a task may already have
  // copied an old handler. The wait comes after the lock is released, because such a task may need
  // the mutex to finish.
  template <class Group>
  void replace(Group Core::*group, Group events) {
    {
      std::lock_guard lock(mutex);
      this->*group = std::move(events);
    }
    worker.wait_idle();
  }

  // Fill, delay and error are settled at the time of the call, so a later configure() does not
  // alter a load already under way. Only the stage change and the event wait for the delay.
  template <class Events>
  void load(const Kind<Events>& kind, std::string_view unit_view) {
    std::string unit(unit_view);
    AdError error;
    bool refused = false;
    bool filled = false;
    double delay = 0.0;
    {
      std::lock_guard lock(mutex);
      // Counted before any check, so refused and ignored calls show up in load_calls() too.
      ++load_calls[static_cast<std::size_t>(kind.format)];
      if (!initialized) {
        refused = true;
        error = {error_code::not_initialized, "The SDK is not initialised"};
      } else if (unit.empty()) {
        refused = true;
        error = {error_code::invalid_request, "The ad unit identifier is empty"};
      } else {
        Stage& stage = (this->*kind.units)[unit];
        // A repeated load ends here without an event and without a draw, which leaves the random
        // stream where it was.
        if (stage != Stage::Idle) return;  // loading, ready or on screen already
        stage = Stage::Loading;
        const FormatSettings& s = format_locked(kind.format);
        filled = draw_fill(s.fill, random[static_cast<std::size_t>(kind.format)]);
        delay = s.load_delay;
        error = s.load_error;
      }
    }
    if (refused) {
      // A refusal also goes through the worker, so the handler runs on the event thread as it does
      // for other outcomes, but without the load delay.
      worker.post(
          [this, kind, unit, error] { raise(kind.events, &Events::on_load_failed, unit, error); });
      return;
    }
    worker.post_after(delay, [this, kind, unit, filled, error] {
      {
        std::lock_guard lock(mutex);
        auto it = (this->*kind.units).find(unit);
        if (it == (this->*kind.units).end() || it->second != Stage::Loading) return;
        // The stage changes before the event is raised: a handler told of a loaded ad finds it
        // ready, and one told of a failure can load again at once instead of being ignored as
        // still loading.
        it->second = filled ? Stage::Ready : Stage::Idle;
      }
      if (filled)
        raise(kind.events, &Events::on_loaded, unit);
      else
        raise(kind.events, &Events::on_load_failed, unit, error);
    });
  }

  // Looks the unit up without inserting it, so asking about an unknown unit answers false and
  // leaves the map unchanged.
  template <class Events>
  bool ready(const Kind<Events>& kind, std::string_view unit) const {
    std::lock_guard lock(mutex);
    const Units& units = this->*kind.units;
    auto it = units.find(unit);
    return it != units.end() && it->second == Stage::Ready;
  }

  template <class Events>
  void set_stage(const Kind<Events>& kind, const std::string& unit, Stage stage) {
    std::lock_guard lock(mutex);
    (this->*kind.units)[unit] = stage;
  }

  // Works in two steps: the check and the plan are made under the lock on the caller's thread,
  // then a worker task tries to take the slot. Both kinds of failure reach on_display_failed
  // through the worker.
  template <class Events>
  void show(const Kind<Events>& kind, std::string_view unit_view) {
    std::string unit(unit_view);
    std::optional<AdError> error;
    ShowPlan plan;
    {
      std::lock_guard lock(mutex);
      Units& units = this->*kind.units;
      auto it = units.find(unit);
      if (it == units.end() || it->second != Stage::Ready) {
        error = AdError{error_code::not_ready, "The ad is not ready"};
      } else {
        const FormatSettings& s = format_locked(kind.format);
        plan = make_plan(s, kind.format, unit, kind.format == AdFormat::Rewarded, auto_close);
        // A show set to fail does not reach the slot, but it still uses up the ad: the unit is
        // Idle again and needs a new load.
        if (plan.outcome == ShowOutcome::FailedToShow) {
          it->second = Stage::Idle;
          error = s.show_error;
        } else {
          // Marked before the worker has started anything, so a second show of the same unit in
          // between is refused as not ready and cannot queue the same ad twice.
          it->second = Stage::Showing;
        }
      }
    }
    if (error) {
      worker.post([this, kind, unit, e = *error] {
        raise(kind.events, &Events::on_display_failed, unit, e);
      });
      return;
    }
    // The lambda is mutable because the plan is moved out of it into the slot.
    worker.post([this, kind, unit, plan = std::move(plan)]() mutable {
      if (slot.start(std::move(plan), hooks(kind, unit))) return;
      // The slot was taken. With unit A on screen and B ready, showing B marks it Showing, start()
      // returns false, and B ends Idle with its ad spent, so B must be loaded again.
      set_stage(kind, unit, Stage::Idle);
      raise(kind.events, &Events::on_display_failed, unit,
            AdError{error_code::already_showing, "Another ad is on screen"});
    });
  }

  // The hooks run long after show() has returned, so they hold the kind and the unit by value.
  template <class Events>
  ShowHooks hooks(const Kind<Events>& kind, const std::string& unit) {
    ShowHooks h;
    h.opened = [this, kind, unit] { raise(kind.events, &Events::on_displayed, unit); };
    h.paid = [this, kind, unit](const AdValue& v) {
      raise(kind.events, &Events::on_paid, unit, v);
    };
    h.clicked = [this, kind, unit] { raise(kind.events, &Events::on_clicked, unit); };
    // Decided at compile time: a group of handlers without on_reward_received gets no reward hook,
    // and the raise below would not compile for it.
    if constexpr (requires(Events e) { e.on_reward_received; }) {
      h.reward = [this, kind, unit](const AdReward& r) {
        raise(kind.events, &Events::on_reward_received, unit, r);
      };
    }
    // The unit goes Idle before on_hidden, so a handler that loads the next ad right there is
    // accepted; while the stage was still Showing that load would be ignored.
    h.closed = [this, kind, unit](CloseReason) {
      set_stage(kind, unit, Stage::Idle);
      raise(kind.events, &Events::on_hidden, unit);
    };
    return h;
  }

  // Draws the banner's fill and schedules its report; the caller holds the lock.
  void load_banner_locked(const std::string& unit, std::uint64_t generation, double extra_wait) {
    const FormatSettings& s = settings.banner;
    const bool filled = draw_fill(s.fill, random[static_cast<std::size_t>(AdFormat::Banner)]);
    // With a load delay of 2 seconds, a miss is known at 2, and the retry, drawn at that moment,
    // reports 30 + 2 seconds later, at 34. The task takes the lock itself, which the nested call
    // relies on.
    worker.post_after(extra_wait + s.load_delay, [this, unit, generation, filled] {
      std::lock_guard lock(mutex);
      auto it = banners.find(unit);
      // A destroyed or recreated banner fails this test, which also ends its chain of retries.
      if (it == banners.end() || it->second.generation != generation) return;
      it->second.loaded = filled;
      if (!filled) load_banner_locked(unit, generation, kBannerRetrySeconds);
    });
  }

  // The worker must be declared before the slot, whose constructor is handed a reference to it.
  NetworkWorker worker;
  ShowSlot slot;
  // Guards the members below it; mutable so that const queries can lock it.
  mutable std::mutex mutex;
  MediationSettings settings;
  bool auto_close;
  std::array<Random, 3> random;
  std::array<int, 3> load_calls{};  // by format, ignored and refused loads included
  std::string sdk_key;
  bool initialized = false;
  int initialize_calls = 0;
  MediationSdkEvents sdk_events;
  MediationInterstitialEvents interstitial_events;
  MediationRewardedEvents rewarded_events;
  Units interstitials;
  Units rewardeds;
  std::map<std::string, Banner, std::less<>> banners;
  // Only ever goes up, so a unit destroyed and created again gets a number no pending report
  // carries.
  std::uint64_t banner_generation = 0;

  // These two constants tell the shared templates which map and which handlers to use:
  // load(kRewarded, unit) works on rewardeds and raises from rewarded_events.
  static constexpr Kind<MediationInterstitialEvents> kInterstitial{
      AdFormat::Interstitial, &Core::interstitials, &Core::interstitial_events};
  static constexpr Kind<MediationRewardedEvents> kRewarded{AdFormat::Rewarded, &Core::rewardeds,
                                                           &Core::rewarded_events};
};

SimulatedMediationNetwork::SimulatedMediationNetwork(const MediationSettings& settings,
                                                     const SimulationSettings& simulation)
    : core_(std::make_unique<Core>(settings, simulation)) {}

// ~Core stops the worker as well, so stop() has to accept a second call.
SimulatedMediationNetwork::~SimulatedMediationNetwork() { core_->worker.stop(); }

void SimulatedMediationNetwork::set_sdk_key(std::string key) {
  std::lock_guard lock(core_->mutex);
  core_->sdk_key = std::move(key);
}

// Each call counts as an attempt, even one with a bad key. With fail_first at 2, calls 1 and 2
// only log, and call 3 completes after the delay unless the mode is Never. Attempts that do not
// complete raise no event.
void SimulatedMediationNetwork::initialize() {
  bool key_ok;
  int call;
  InitSettings init;
  {
    std::lock_guard lock(core_->mutex);
    call = ++core_->initialize_calls;
    key_ok = is_well_formed_sdk_key(core_->sdk_key);
    init = core_->settings.init;
  }
  if (!key_ok) {
    log_error(
        "mediation ad network: the SDK key is missing or malformed (expected 86 letters, digits, "
        "'_' or '-'); the SDK stays uninitialised");
    return;
  }
  if (init.mode == InitMode::Never || call <= init.fail_first) {
    log_info("mediation ad network: initialisation attempt " + std::to_string(call) +
             " will not complete (simulated)");
    return;
  }
  // Tasks use the raw pointer, which stays valid because the worker is stopped before Core is
  // freed.
  Core* c = core_.get();
  c->worker.post_after(init.delay, [c] {
    {
      std::lock_guard lock(c->mutex);
      // Set before the event, so a handler of on_initialized can load ads straight away.
      c->initialized = true;
    }
    c->raise(&Core::sdk_events, &MediationSdkEvents::on_initialized);
  });
}

bool SimulatedMediationNetwork::is_initialized() const {
  std::lock_guard lock(core_->mutex);
  return core_->initialized;
}

int SimulatedMediationNetwork::initialize_calls() const {
  std::lock_guard lock(core_->mutex);
  return core_->initialize_calls;
}

void SimulatedMediationNetwork::set_sdk_events(MediationSdkEvents events) {
  core_->replace(&Core::sdk_events, std::move(events));
}

void SimulatedMediationNetwork::set_interstitial_events(MediationInterstitialEvents events) {
  core_->replace(&Core::interstitial_events, std::move(events));
}

void SimulatedMediationNetwork::load_interstitial(std::string_view unit) {
  core_->load(Core::kInterstitial, unit);
}

bool SimulatedMediationNetwork::is_interstitial_ready(std::string_view unit) const {
  return core_->ready(Core::kInterstitial, unit);
}

void SimulatedMediationNetwork::show_interstitial(std::string_view unit) {
  core_->show(Core::kInterstitial, unit);
}

void SimulatedMediationNetwork::set_rewarded_events(MediationRewardedEvents events) {
  core_->replace(&Core::rewarded_events, std::move(events));
}

void SimulatedMediationNetwork::load_rewarded(std::string_view unit) {
  core_->load(Core::kRewarded, unit);
}

bool SimulatedMediationNetwork::is_rewarded_ready(std::string_view unit) const {
  return core_->ready(Core::kRewarded, unit);
}

void SimulatedMediationNetwork::show_rewarded(std::string_view unit) {
  core_->show(Core::kRewarded, unit);
}

// Refusals here are only logged, as banners have no events. Creating a unit that already exists
// replaces it: it is hidden and empty again, and the old banner's pending report no longer
// matches.
void SimulatedMediationNetwork::create_banner(std::string_view unit_view, int position_code) {
  const std::string unit(unit_view);
  if (!is_mediation_position(position_code))
    log_warning("mediation ad network: banner " + unit + ": unknown position code " +
                std::to_string(position_code) + "; it sits at the top centre");
  std::lock_guard lock(core_->mutex);
  if (!core_->initialized) {
    log_warning("mediation ad network: banner " + unit +
                " created before the SDK is initialised; no banner is made");
    return;
  }
  if (unit.empty()) {
    log_warning("mediation ad network: a banner needs an ad unit identifier; none is made");
    return;
  }
  const std::uint64_t generation = ++core_->banner_generation;
  core_->banners[unit] = Core::Banner{position_code, false, false, generation};
  core_->load_banner_locked(unit, generation, 0.0);
}

// Shown and loaded are independent, so this may come before the fill; the banner is listed once
// both hold. An unknown unit is ignored.
void SimulatedMediationNetwork::show_banner(std::string_view unit) {
  std::lock_guard lock(core_->mutex);
  auto it = core_->banners.find(unit);
  if (it != core_->banners.end()) it->second.shown = true;
}

void SimulatedMediationNetwork::hide_banner(std::string_view unit) {
  std::lock_guard lock(core_->mutex);
  auto it = core_->banners.find(unit);
  if (it != core_->banners.end()) it->second.shown = false;
}

void SimulatedMediationNetwork::destroy_banner(std::string_view unit) {
  std::lock_guard lock(core_->mutex);
  auto it = core_->banners.find(unit);
  if (it != core_->banners.end()) core_->banners.erase(it);
}

// Scheduled reports keep the values they were given, while a banner's next retry reads the new
// settings. The random streams carry on without being reseeded.
void SimulatedMediationNetwork::configure(const MediationSettings& settings) {
  std::lock_guard lock(core_->mutex);
  core_->settings = settings;
}

void SimulatedMediationNetwork::set_time_scale(double scale) {
  core_->worker.set_time_scale(scale);
}

// Read when a show is planned, so an ad already planned keeps the old value.
void SimulatedMediationNetwork::set_auto_close(bool auto_close) {
  std::lock_guard lock(core_->mutex);
  core_->auto_close = auto_close;
}

void SimulatedMediationNetwork::advance_clock(double wall_seconds) {
  core_->worker.advance(wall_seconds);
  core_->worker.settle();
}

void SimulatedMediationNetwork::settle() const { core_->worker.settle(); }

std::optional<OverlayState> SimulatedMediationNetwork::current_overlay() const {
  return core_->slot.overlay();
}

bool SimulatedMediationNetwork::click_close() { return core_->slot.close(); }

std::vector<VisibleBanner> SimulatedMediationNetwork::visible_banners() const {
  std::lock_guard lock(core_->mutex);
  std::vector<VisibleBanner> out;
  for (const auto& [unit, banner] : core_->banners) {
    if (!banner.loaded || !banner.shown) continue;
    out.push_back(VisibleBanner{NetworkKind::Mediation, unit, banner.position,
                                mediation_position_anchor(banner.position),
                                BannerSize::standard()});
  }
  return out;
}

// Banner loads are not counted, so asking for them gives 0; the check also keeps other values from
// indexing past the array.
int SimulatedMediationNetwork::load_calls(AdFormat format) const {
  if (format != AdFormat::Interstitial && format != AdFormat::Rewarded) return 0;
  std::lock_guard lock(core_->mutex);
  return core_->load_calls[static_cast<std::size_t>(format)];
}

std::thread::id SimulatedMediationNetwork::event_thread() const {
  return core_->worker.thread_id();
}

}  // namespace ny::ads_sdk
