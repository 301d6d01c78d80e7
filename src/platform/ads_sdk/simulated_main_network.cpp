/*
 * Simulates an ad network by deciding the result of a load or show when it is asked for and
 * raising the events later on one worker thread. The settings, random streams, worker and show
 * slot live in Core, which ad objects reach through weak pointers, so they may outlive the
 * network. Events pass through an EventSlot for each object, which holds early ones and silences
 * destroyed objects. An object's own mutex is released before Core's is taken, and neither is held
 * while a game handler runs.
 */
#include "platform/ads_sdk/simulated_main_network.h"

#include <array>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/ads_sdk/network_worker.h"
#include "platform/ads_sdk/show_slot.h"
#include "platform/ads_sdk/simulation_common.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace ny::ads_sdk {

namespace {

// Declared ahead because Core keeps a list of banners and is defined before them.
class SimBanner;

void warn_gone(const std::string& unit) {
  log_warning("main ad network: " + (unit.empty() ? std::string("(no unit)") : unit) +
              ": the network has shut down; the call does nothing");
}

}  // namespace

struct SimulatedMainNetwork::Core {
  // A load's result, settled when the load is asked for and carried by value to the delayed task.
  // The error is filled in even for a successful load and is read only when filled is false.
  struct LoadDecision {
    bool filled = true;
    double delay = 0.0;
    AdError error;
  };

  Core(const MainSettings& s, const SimulationSettings& sim)
      : worker(
            "main", sim.time_scale,
            sim.driven_clock ? NetworkWorker::ClockKind::Driven : NetworkWorker::ClockKind::Wall),
        slot(NetworkKind::Main, worker),
        settings(s),
        auto_close(sim.auto_close) {
    // Each format draws from its own stream, so extra banner loads do not shift the results of
    // later interstitial loads. The format's value is the array index and must stay below 4.
    for (AdFormat f :
         {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
      random[static_cast<std::size_t>(f)].seed(stream_seed(sim.seed, NetworkKind::Main, f));
  }
  // Stopped before any member is destroyed, because queued tasks use the slot, the mutex and the
  // settings through plain pointers.
  ~Core() { worker.stop(); }

  // The caller holds the mutex and must not keep the reference after releasing it, since
  // configure() overwrites the settings. format() returns a copy for use outside the lock.
  const FormatSettings& format_locked(AdFormat f) const {
    switch (f) {
      case AdFormat::Banner:
        return settings.banner;
      case AdFormat::Interstitial:
        return settings.interstitial;
      case AdFormat::Rewarded:
        return settings.rewarded;
      case AdFormat::AppOpen:
        return settings.app_open;
    }
    return settings.interstitial;
  }

  // Counting, drawing and reading the delay happen under one lock, so a load sees one consistent
  // set of settings. A configure() that comes while the load is waiting does not change its
  // result.
  LoadDecision decide(AdFormat f) {
    std::lock_guard lock(mutex);
    ++load_calls[static_cast<std::size_t>(f)];
    const FormatSettings& s = format_locked(f);
    return {draw_fill(s.fill, random[static_cast<std::size_t>(f)]), s.load_delay, s.load_error};
  }

  // For refused loads: they are counted but take nothing from the random stream, so a bad call
  // does not change later fills.
  void count_load(AdFormat f) {
    std::lock_guard lock(mutex);
    ++load_calls[static_cast<std::size_t>(f)];
  }

  FormatSettings format(AdFormat f) const {
    std::lock_guard lock(mutex);
    return format_locked(f);
  }

  // The plan is a copy of the settings at this moment, so later changes, auto_close included, do
  // not touch a show already asked for.
  ShowPlan plan(AdFormat f, const std::string& unit) const {
    std::lock_guard lock(mutex);
    return make_plan(format_locked(f), f, unit, f == AdFormat::Rewarded, auto_close);
  }

  NetworkWorker worker;
  ShowSlot slot;
  mutable std::mutex mutex;
  MainSettings settings;
  bool auto_close;
  std::array<Random, 4> random;
  std::array<int, 4> load_calls{};  // loads asked for, by format, refused ones included
  // Weak, so the list does not keep a banner alive once the game has let go of it.
  std::vector<std::weak_ptr<SimBanner>> banners;
  // Raised by one to cancel: an app-open load that remembers an older value drops its result.
  std::uint64_t app_open_generation = 0;
};

namespace {

using Core = SimulatedMainNetwork::Core;

// The handlers of one ad object. Events raised before the first set_events() are held and handed
// back to it, because the game may attach its handlers just after asking for a load.
template <class Events>
class EventSlot : public std::enable_shared_from_this<EventSlot<Events>> {
 public:
  // Hands back the held events for the caller to post, rather than running them here on the game's
  // thread. After close() new handlers are refused, so a destroyed object stays quiet.
  std::vector<std::function<void()>> set(Events events) {
    std::lock_guard lock(mutex_);
    if (closed_) return {};
    events_ = std::move(events);
    attached_ = true;
    return std::exchange(held_, {});
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    events_ = Events{};
    held_.clear();
  }

  // Copies the handler under the lock and calls it after release, so a handler may replace the
  // handlers or destroy its own object without blocking on this mutex. Once handlers have been
  // attached, nothing is held again: an event whose handler is empty is dropped.
  template <class Fn, class... Args>
  void raise(Fn Events::*member, Args... args) {
    Fn fn;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      if (!attached_) {
        // The held call sits inside this very slot, so a strong pointer would make the slot keep
        // itself alive. It goes through raise() again and so finds the handlers set by then.
        held_.push_back([weak = this->weak_from_this(), member, args...] {
          if (auto self = weak.lock()) self->raise(member, args...);
        });
        return;
      }
      fn = events_.*member;
    }
    if (fn) fn(args...);
  }

 private:
  std::mutex mutex_;
  Events events_;
  std::vector<std::function<void()>> held_;
  bool attached_ = false;
  bool closed_ = false;
};

// Sets an object's handlers, raises what was held for them, and returns once no old handler runs.
template <class Events>
void attach(EventSlot<Events>& slot, Events events, const std::weak_ptr<Core>& weak_core) {
  auto held = slot.set(std::move(events));
  auto core = weak_core.lock();
  // With the network gone there is no thread to raise on, so the held events are dropped.
  if (!core) return;
  for (auto& h : held) core->worker.post(std::move(h));
  core->worker.wait_idle();
}

// Closing comes first: from then on raise() returns early, and the wait has to cover only a
// handler that was already copied out and may still be running.
template <class Events>
void detach(EventSlot<Events>& slot, const std::weak_ptr<Core>& weak_core) {
  slot.close();
  if (auto core = weak_core.lock()) core->worker.wait_idle();
}

// What every full-screen object of the main network shares: its handlers, its stage and its show.
template <class Base, class Events>
class SimFullScreen : public Base,
                      public std::enable_shared_from_this<SimFullScreen<Base, Events>> {
 public:
  // A loadable ad goes from Fresh to Loading, then to Loaded or Failed. Only Loaded leads to
  // Shown, and no step leads back, so an object serves one load and one show.
  enum class Stage { Fresh, Loading, Loaded, Shown, Failed };

  SimFullScreen(std::weak_ptr<Core> core, std::string unit, AdFormat format, Stage stage)
      : core_(std::move(core)), unit_(std::move(unit)), format_(format), stage_(stage) {}

  const std::string& unit_id() const override { return unit_; }

  void set_events(Events events) override { attach(*events_, std::move(events), core_); }

  // Silences the object but does not take its ad off the screen: a running show keeps the slot
  // busy until its countdown, skip or close ends it.
  void destroy() override {
    {
      std::lock_guard lock(mutex_);
      destroyed_ = true;
    }
    detach(*events_, core_);
  }

  void show() override {
    bool ready;
    {
      std::lock_guard lock(mutex_);
      if (destroyed_) return;
      ready = stage_ == Stage::Loaded;
      // Checked and changed under one lock, so of two simultaneous calls only one gets to show.
      // The ad is used up even if the show then fails, and a further show() reports that it is not
      // loaded.
      if (ready) stage_ = Stage::Shown;
    }
    auto core = core_.lock();
    if (!core) return warn_gone(unit_);
    auto self = this->shared_from_this();
    if (!ready) {
      core->worker.post([self] {
        self->raise(&Events::on_failed_to_show,
                    AdError{error_code::not_ready, "The ad is not loaded"});
      });
      return;
    }
    ShowPlan plan = core->plan(format_, unit_);
    if (plan.outcome == ShowOutcome::FailedToShow) {
      const AdError error = core->format(format_).show_error;
      core->worker.post([self, error] { self->raise(&Events::on_failed_to_show, error); });
      return;
    }
    // The task takes a plain pointer because a shared one in the worker's queue would make the
    // core own itself, and its last release could run ~Core on the worker's own thread. The
    // pointer stays valid since ~Core stops the worker first.
    Core* c = core.get();
    core->worker.post([self, c, plan = std::move(plan)]() mutable {
      // Whether the screen is free is settled here, on the worker thread, and not when show() was
      // called, so an ad that closes in between makes room for this one.
      if (!c->slot.start(std::move(plan), self->hooks()))
        self->raise(&Events::on_failed_to_show,
                    AdError{error_code::already_showing, "Another ad is on screen"});
    });
  }

 protected:
  template <class Fn, class... Args>
  void raise(Fn Events::*member, const Args&... args) {
    events_->raise(member, args...);
  }

  // Each hook holds the ad object, which therefore lives until the slot lets the show go, even if
  // the game drops its pointer. The clicked hook is left empty, so a planned click raises nothing
  // here.
  ShowHooks hooks() {
    auto self = this->shared_from_this();
    ShowHooks h;
    h.opened = [self] { self->raise(&Events::on_opened); };
    h.impression = [self] { self->raise(&Events::on_impression); };
    h.paid = [self](const AdValue& v) { self->raise(&Events::on_paid, v); };
    // Only event sets with a reward handler get this hook, which lets interstitial and app-open
    // ads share the template.
    if constexpr (requires(Events e) { e.on_reward_earned; })
      h.reward = [self](const AdReward& r) { self->raise(&Events::on_reward_earned, r); };
    // The reason is dropped: on_closed comes alike for a completed and an early close, and only
    // on_reward_earned tells that a reward was granted.
    h.closed = [self](CloseReason) { self->raise(&Events::on_closed); };
    return h;
  }

  std::weak_ptr<Core> core_;
  const std::string unit_;
  const AdFormat format_;
  const std::shared_ptr<EventSlot<Events>> events_ = std::make_shared<EventSlot<Events>>();
  mutable std::mutex mutex_;
  Stage stage_;
  bool destroyed_ = false;
};

// Interstitials and rewarded ads: loaded once, then shown once.
template <class Base, class Events>
class SimLoadableAd final : public SimFullScreen<Base, Events> {
  using Full = SimFullScreen<Base, Events>;
  using Stage = typename Full::Stage;

 public:
  SimLoadableAd(std::weak_ptr<Core> core, std::string unit, AdFormat format)
      : Full(std::move(core), std::move(unit), format, Stage::Fresh) {}

  // Accepts one load for each object. A second call reports an error but leaves the stage alone,
  // so an ad that is already loaded can still be shown. The pending task holds the object, so the
  // load finishes even if the game drops its pointer meanwhile.
  void load(const AdRequest&) override {
    auto core = this->core_.lock();
    if (!core) return warn_gone(this->unit_);
    auto self = std::static_pointer_cast<SimLoadableAd>(this->shared_from_this());
    bool fresh;
    {
      std::lock_guard lock(this->mutex_);
      if (this->destroyed_) return;
      fresh = this->stage_ == Stage::Fresh;
      // An empty unit also uses up the object: it goes straight to Failed, and a further load()
      // gets the already-loaded error.
      if (fresh) this->stage_ = this->unit_.empty() ? Stage::Failed : Stage::Loading;
    }
    if (!fresh || this->unit_.empty()) {
      core->count_load(this->format_);
      const AdError error =
          fresh ? AdError{error_code::invalid_request, "The ad unit identifier is empty"}
                : AdError{error_code::invalid_request,
                          "This ad object has already been loaded; create a new one"};
      core->worker.post([self, error] { self->raise(&Events::on_failed_to_load, error); });
      return;
    }
    const Core::LoadDecision d = core->decide(this->format_);
    core->worker.post_after(d.delay, [self, d] { self->finish_load(d.filled, d.error); });
  }

  bool is_loaded() const override {
    std::lock_guard lock(this->mutex_);
    return !this->destroyed_ && this->stage_ == Stage::Loaded;
  }

 private:
  void finish_load(bool filled, const AdError& error) {
    {
      std::lock_guard lock(this->mutex_);
      if (this->destroyed_) return;
      // Set before the event is raised, so the handler can call show() at once and find the ad
      // ready.
      this->stage_ = filled ? Stage::Loaded : Stage::Failed;
    }
    if (filled)
      this->raise(&Events::on_loaded);
    else
      this->raise(&Events::on_failed_to_load, error);
  }
};

// Has no load step: load_app_open() creates it only after a fill, so it starts out as Loaded and
// can be shown straight away.
class SimAppOpenAd final : public SimFullScreen<AppOpenAd, AppOpenEvents> {
 public:
  SimAppOpenAd(std::weak_ptr<Core> core, std::string unit, ScreenOrientation orientation)
      : SimFullScreen(std::move(core), std::move(unit), AdFormat::AppOpen, Stage::Loaded),
        orientation_(orientation) {}

  ScreenOrientation orientation() const override { return orientation_; }

 private:
  const ScreenOrientation orientation_;
};

// Unlike the full-screen ads, a banner can be loaded again and again. It is visible while it is
// loaded, shown and not destroyed. It starts hidden, and show() may come before or after the load.
class SimBanner final : public BannerView, public std::enable_shared_from_this<SimBanner> {
 public:
  SimBanner(std::weak_ptr<Core> core, std::string unit, BannerSize size, int position)
      : core_(std::move(core)), unit_(std::move(unit)), size_(size), position_(position) {}

  const std::string& unit_id() const override { return unit_; }
  BannerSize size() const override { return size_; }

  int position_code() const override {
    std::lock_guard lock(mutex_);
    return position_;
  }

  void set_position(int code) override {
    if (!is_main_position(code))
      log_warning("main ad network: banner " + unit_ + ": unknown position code " +
                  std::to_string(code) + "; it sits at the top");
    std::lock_guard lock(mutex_);
    // An unknown code is stored as given and position_code() returns it unchanged. The anchor is
    // worked out from it only in describe().
    position_ = code;
  }

  void set_events(BannerEvents events) override { attach(*events_, std::move(events), core_); }

  void load(const AdRequest&) override {
    auto core = core_.lock();
    if (!core) return warn_gone(unit_);
    std::uint64_t generation;
    {
      std::lock_guard lock(mutex_);
      if (destroyed_) return;
      // Makes the newest load the one that counts. If load 1 is still waiting when load 2 is asked
      // for, load 1 later finds 1 against 2 and ends without an event.
      generation = ++load_generation_;
    }
    auto self = shared_from_this();
    if (unit_.empty()) {
      core->count_load(AdFormat::Banner);
      core->worker.post([self, generation] {
        self->finish_load(generation, false,
                          AdError{error_code::invalid_request, "The ad unit identifier is empty"});
      });
      return;
    }
    const Core::LoadDecision d = core->decide(AdFormat::Banner);
    core->worker.post_after(
        d.delay, [self, generation, d] { self->finish_load(generation, d.filled, d.error); });
  }

  void show() override {
    std::lock_guard lock(mutex_);
    shown_ = true;
  }

  void hide() override {
    std::lock_guard lock(mutex_);
    shown_ = false;
  }

  void destroy() override {
    {
      std::lock_guard lock(mutex_);
      destroyed_ = true;
      loaded_ = false;
    }
    detach(*events_, core_);
  }

  bool visible() const {
    std::lock_guard lock(mutex_);
    return visible_locked();
  }

  std::optional<VisibleBanner> describe() const {
    std::lock_guard lock(mutex_);
    if (!visible_locked()) return std::nullopt;
    return VisibleBanner{NetworkKind::Main, unit_, position_, main_position_anchor(position_),
                         size_};
  }

  // Opened at once, closed when the page the tap opened has been looked at.
  void click(Core& core) {
    auto self = shared_from_this();
    // Read once at the tap, so a later configure() does not move the close. With a show_duration
    // of 5, on_closed is due 5 after the tap, unless destroy() silences it first.
    const double stay = core.format(AdFormat::Banner).show_duration;
    core.worker.post([self] { self->raise(&BannerEvents::on_opened); });
    core.worker.post_after(stay, [self] { self->raise(&BannerEvents::on_closed); });
  }

 private:
  bool visible_locked() const { return loaded_ && shown_ && !destroyed_; }

  void finish_load(std::uint64_t generation, bool filled, const AdError& error) {
    {
      std::lock_guard lock(mutex_);
      if (destroyed_ || generation != load_generation_) return;
      // A failed reload takes down the banner that was showing. While the reload is still waiting,
      // the earlier one stays visible.
      loaded_ = filled;
    }
    if (filled)
      raise(&BannerEvents::on_loaded);
    else
      raise(&BannerEvents::on_failed_to_load, error);
  }

  template <class Fn, class... Args>
  void raise(Fn BannerEvents::*member, const Args&... args) {
    events_->raise(member, args...);
  }

  std::weak_ptr<Core> core_;
  const std::string unit_;
  const BannerSize size_;
  const std::shared_ptr<EventSlot<BannerEvents>> events_ =
      std::make_shared<EventSlot<BannerEvents>>();
  mutable std::mutex mutex_;
  int position_;
  std::uint64_t load_generation_ = 0;
  bool loaded_ = false;
  bool shown_ = false;
  bool destroyed_ = false;
};

}  // namespace

SimulatedMainNetwork::SimulatedMainNetwork(const MainSettings& settings,
                                           const SimulationSettings& simulation)
    : core_(std::make_shared<Core>(settings, simulation)) {}

SimulatedMainNetwork::~SimulatedMainNetwork() {
  // Stop first: a task may still hold the core through an ad object's call in flight.
  core_->worker.stop();
}

std::shared_ptr<BannerView> SimulatedMainNetwork::create_banner(std::string_view unit_id,
                                                                BannerSize size,
                                                                int position_code) {
  if (!is_main_position(position_code))
    log_warning("main ad network: banner " + std::string(unit_id) + ": unknown position code " +
                std::to_string(position_code) + "; it sits at the top");
  auto banner = std::make_shared<SimBanner>(core_, std::string(unit_id), size, position_code);
  std::lock_guard lock(core_->mutex);
  // Dropped banners are cleared out here, so the list does not grow with every banner ever made.
  // The rest keep their order of creation, which click_banner() relies on.
  std::erase_if(core_->banners, [](const std::weak_ptr<SimBanner>& b) { return b.expired(); });
  core_->banners.push_back(banner);
  return banner;
}

std::shared_ptr<InterstitialAd> SimulatedMainNetwork::create_interstitial(
    std::string_view unit_id) {
  return std::make_shared<SimLoadableAd<InterstitialAd, InterstitialEvents>>(
      core_, std::string(unit_id), AdFormat::Interstitial);
}

std::shared_ptr<RewardedAd> SimulatedMainNetwork::create_rewarded(std::string_view unit_id) {
  return std::make_shared<SimLoadableAd<RewardedAd, RewardedEvents>>(core_, std::string(unit_id),
                                                                     AdFormat::Rewarded);
}

void SimulatedMainNetwork::load_app_open(std::string_view unit_id, ScreenOrientation orientation,
                                         const AdRequest&, AppOpenLoadCallback callback) {
  std::uint64_t generation;
  {
    std::lock_guard lock(core_->mutex);
    // Remembered at the call, so a cancel that comes at any time after this point drops the load.
    generation = core_->app_open_generation;
  }
  Core::LoadDecision d;
  if (unit_id.empty()) {
    core_->count_load(AdFormat::AppOpen);
    d = {false, 0.0, AdError{error_code::invalid_request, "The ad unit identifier is empty"}};
  } else {
    d = core_->decide(AdFormat::AppOpen);
  }
  Core* c = core_.get();
  std::weak_ptr<Core> weak = core_;
  // The plain pointer is for the task itself, which runs only while the core exists. The weak one
  // goes to the new ad object, which the game may keep for longer than the network.
  core_->worker.post_after(d.delay, [c, weak, generation, d, orientation,
                                     unit = std::string(unit_id), cb = std::move(callback)] {
    {
      std::lock_guard lock(c->mutex);
      // A load made at generation 3 and cancelled once finds 4 here and ends without calling back.
      // It was still counted and its fill still drawn.
      if (generation != c->app_open_generation) return;
    }
    // The lock has been released by now, so the callback may start another app-open load, which
    // takes the same mutex.
    if (!cb) return;
    if (d.filled)
      cb(std::make_shared<SimAppOpenAd>(weak, unit, orientation), std::nullopt);
    else
      cb(nullptr, d.error);
  });
}

void SimulatedMainNetwork::cancel_app_open_loads() {
  {
    std::lock_guard lock(core_->mutex);
    ++core_->app_open_generation;
  }
  // A callback may have passed the generation check just before the change, so this waits for it
  // to end. Afterwards no load asked for before the cancel calls back.
  core_->worker.wait_idle();
}

void SimulatedMainNetwork::configure(const MainSettings& settings) {
  std::lock_guard lock(core_->mutex);
  core_->settings = settings;
}

void SimulatedMainNetwork::set_time_scale(double scale) { core_->worker.set_time_scale(scale); }

// Plans copy this flag when a show is asked for, so an ad already on screen keeps the way of
// closing it started with.
void SimulatedMainNetwork::set_auto_close(bool auto_close) {
  std::lock_guard lock(core_->mutex);
  core_->auto_close = auto_close;
}

// Moving the clock only makes tasks due. Settling then waits for them, so the caller sees their
// effects on return.
void SimulatedMainNetwork::advance_clock(double wall_seconds) {
  core_->worker.advance(wall_seconds);
  core_->worker.settle();
}

void SimulatedMainNetwork::settle() const { core_->worker.settle(); }

std::optional<OverlayState> SimulatedMainNetwork::current_overlay() const {
  return core_->slot.overlay();
}

bool SimulatedMainNetwork::click_close() { return core_->slot.close(); }

namespace {

// Returns strong pointers, so the banners stay alive after the lock is released. The callers then
// lock each banner without holding the core's mutex, which keeps the two locks from nesting.
std::vector<std::shared_ptr<SimBanner>> live_banners(Core& core) {
  std::lock_guard lock(core.mutex);
  std::vector<std::shared_ptr<SimBanner>> out;
  for (const auto& weak : core.banners)
    if (auto b = weak.lock()) out.push_back(std::move(b));
  return out;
}

}  // namespace

std::vector<VisibleBanner> SimulatedMainNetwork::visible_banners() const {
  std::vector<VisibleBanner> out;
  for (const auto& banner : live_banners(*core_))
    if (auto v = banner->describe()) out.push_back(std::move(*v));
  return out;
}

// Takes the earliest created banner that is visible. The tap only posts its events, so true can
// come back before on_opened has run.
bool SimulatedMainNetwork::click_banner() {
  for (const auto& banner : live_banners(*core_)) {
    if (banner->visible()) {
      banner->click(*core_);
      return true;
    }
  }
  return false;
}

int SimulatedMainNetwork::load_calls(AdFormat format) const {
  std::lock_guard lock(core_->mutex);
  return core_->load_calls[static_cast<std::size_t>(format)];
}

std::thread::id SimulatedMainNetwork::event_thread() const { return core_->worker.thread_id(); }

}  // namespace ny::ads_sdk
