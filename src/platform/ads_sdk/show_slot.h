// The screen of one simulated network: at most one full-screen ad at a time, its countdown, its
// reward and the viewer's close control. The network says what to raise through hooks; the slot
// decides when, always on the network's worker thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ads_sdk/ad_settings.h"
#include "platform/ads_sdk/ad_types.h"
#include "platform/ads_sdk/network_worker.h"

namespace ny::ads_sdk {

enum class CloseReason {
  Completed,          // the countdown ran out and the ad granted what it grants
  ClosedEarly,        // closed before the countdown ran out: no reward
  EndedWithoutReward  // the countdown ran out but the ad granted nothing
};

struct ShowPlan {
  AdFormat format = AdFormat::Interstitial;
  std::string unit;
  bool rewarded = false;
  ShowOutcome outcome = ShowOutcome::Completed;  // never FailedToShow: that show never starts
  double duration = 0.0;
  double skip_at = 0.0;
  bool auto_close = true;
  bool click = false;
  std::optional<AdValue> paid;
  AdReward reward;
};

// Each hook may be empty. They run on the worker thread with no lock held.
struct ShowHooks {
  std::function<void()> opened;
  std::function<void()> impression;
  std::function<void(const AdValue&)> paid;
  std::function<void()> clicked;
  std::function<void(const AdReward&)> reward;
  std::function<void(CloseReason)> closed;
};

class ShowSlot {
 public:
  // The worker must outlive the slot's use; the owner stops it before the slot goes.
  ShowSlot(NetworkKind network, NetworkWorker& worker);

  bool busy() const;
  // On the worker thread: puts the ad on screen and raises its opening events. False (and
  // nothing raised) when another ad is on screen.
  bool start(ShowPlan plan, ShowHooks hooks);
  // The ad on screen, unless none is or it is being closed.
  std::optional<OverlayState> overlay() const;
  // The viewer's close control, from any thread: the close is raised on the worker. False when
  // no ad is on screen.
  bool close();

 private:
  struct Current {
    std::uint64_t id = 0;
    ShowPlan plan;
    ShowHooks hooks;
    NetworkWorker::Clock::time_point ends;
    bool countdown_over = false;
    bool closing = false;
    CloseReason reason = CloseReason::Completed;
  };

  void countdown_ended(std::uint64_t id);
  void skip(std::uint64_t id);
  void finish(std::uint64_t id);
  static CloseReason reason_after_countdown(const ShowPlan& plan);

  NetworkKind network_;
  NetworkWorker& worker_;
  mutable std::mutex mutex_;
  std::optional<Current> current_;
};

}  // namespace ny::ads_sdk
