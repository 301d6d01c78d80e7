#include "platform/render/dynamic_resolution.h"

#include <algorithm>
#include <cmath>

namespace ny {

namespace {

// Frames measured at a scale before it may drop again (enough that a hitch or two among them do
// not count) and before it may rise (all of the history, so that the slower frames are seen).
constexpr std::size_t kFramesBeforeDrop = 8;
constexpr float kLargestRise = 4 * DynamicResolution::kStep;

float sane_floor(float floor) {
  return std::isfinite(floor) ? std::clamp(floor, DynamicResolution::kStep, 1.f)
                              : DynamicResolution::kDefaultFloor;
}

double sane_target(double seconds) {
  return std::isfinite(seconds) && seconds > 0 ? seconds : 1.0 / 60.0;
}

}  // namespace

DynamicResolution::DynamicResolution(double target_seconds, float floor, float start)
    : target_(sane_target(target_seconds)),
      floor_(sane_floor(floor)),
      scale_(std::isfinite(start) ? std::clamp(start, floor_, 1.f) : 1.f) {}

double DynamicResolution::budget_for(bool high, double refresh_hz, double cap_fps) {
  double budget = high ? 1.0 / 30.0 : 1.0 / 60.0;
  if (std::isfinite(refresh_hz) && refresh_hz > 0) {
    const double period = 1.0 / refresh_hz;
    budget = std::max(1.0, std::floor(budget / period + 1e-6)) * period;
  }
  if (std::isfinite(cap_fps) && cap_fps > 0) budget = std::max(budget, 1.0 / cap_fps);
  return budget;
}

void DynamicResolution::set_target(double seconds) {
  seconds = sane_target(seconds);
  if (seconds == target_) return;
  target_ = seconds;
  restart();
}

void DynamicResolution::set_floor(float floor) {
  floor = sane_floor(floor);
  if (floor == floor_) return;
  floor_ = floor;
  scale_ = std::max(scale_, floor_);
  restart();
}

void DynamicResolution::restart() {
  count_ = 0;
  next_ = 0;
}

void DynamicResolution::change_to(float scale) {
  scale = std::clamp(scale, floor_, 1.f);
  if (scale == scale_) return;
  scale_ = scale;
  // The frames measured at the old scale say nothing of the new one.
  restart();
}

float DynamicResolution::add_frame(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return scale_;
  times_[next_] = seconds;
  next_ = (next_ + 1) % kHistory;
  count_ = std::min(count_ + 1, kHistory);

  // The cost that moves with the scale is the pixels', which go as its square: the scale that
  // brings a frame of `seconds` to the aim is this one times the root of their ratio.
  const auto scale_for = [&](double seconds_now) {
    return scale_ * static_cast<float>(std::sqrt(kAim * target_ / seconds_now));
  };
  const auto on_step = [](float s) { return std::floor(s / kStep + 1e-4f) * kStep; };

  std::array<double, kHistory> sorted{};
  const auto recent = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) sorted[i] = times_[(next_ + kHistory - 1 - i) % kHistory];
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
  };
  // Both ways the estimate is cautious: part of a frame does not move with the scale, so a drop
  // saves less than it expects (and is followed by another) and a rise costs less.
  if (count_ >= kFramesBeforeDrop) {
    // The upper middle of the last frames: a hitch is not the view getting heavier.
    recent(kFramesBeforeDrop);
    const double typical = sorted[kFramesBeforeDrop / 2];
    if (typical > kHighWater * target_ && scale_ > floor_) {
      change_to(std::min(on_step(scale_for(typical)), scale_ - kStep));
      return scale_;
    }
  }
  if (count_ == kHistory && scale_ < 1.f) {
    // The slowest quarter decides how far it may rise: the aim sits well under the mark it drops
    // at, so that a rise is not undone by the next frames.
    recent(kHistory);
    const double slow = sorted[kHistory * 3 / 4];
    const float up = std::min(on_step(scale_for(slow)), scale_ + kLargestRise);
    if (up > scale_) change_to(up);
  }
  return scale_;
}

double PacedFrameCost::cost(double interval, double own_work) {
  if (!std::isfinite(interval) || interval <= 0) return interval;
  intervals_[next_] = interval;
  next_ = (next_ + 1) % kHistory;
  count_ = std::min(count_ + 1, kHistory);
  double period = kSlowestPeriod;
  for (std::size_t i = 0; i < count_; ++i) period = std::min(period, intervals_[i]);
  if (interval > period * kOnTime) return interval;
  return std::isfinite(own_work) && own_work > 0 ? std::min(own_work, interval) : interval;
}

}  // namespace ny
