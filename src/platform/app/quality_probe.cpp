/*
 * Turns a run of frame times into one quality pick. The caller draws with trying(), hands the time
 * to add(), and repeats until a name comes back; the medians left in measured_ then feed note().
 */
#include "platform/app/quality_probe.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace ny {

QualityProbe::QualityProbe(bool active) : active_(active) {}

std::string QualityProbe::trying() const { return stage_ == 0 ? "high" : "medium"; }

std::optional<std::string> QualityProbe::add(double ms) {
  if (!active_) return std::nullopt;
  if (++seen_ <= kWarmUp) return std::nullopt;  // the first frames load textures and programs
  samples_.push_back(ms);
  if (samples_.size() < kSamples) return std::nullopt;
  // A median, so a few stalled frames cannot decide the pick; with 24 samples it is the thirteenth
  // smallest.
  std::sort(samples_.begin(), samples_.end());
  const double median = samples_[samples_.size() / 2];
  measured_[stage_] = median;
  samples_.clear();
  seen_ = 0;
  // 40 ms on high moves on to medium; there 30 ms returns "medium" and 50 ms returns "low".
  if (median <= kBudgetMs || stage_ == 1) {
    active_ = false;
    return median <= kBudgetMs ? trying() : std::string("low");
  }
  ++stage_;
  return std::nullopt;
}

std::string QualityProbe::note(const std::string& picked) const {
  std::string q = picked;
  for (char& c : q) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string found = fmt::format("{:.0f} ms a frame on high", measured_[0]);
  if (measured_[1] > 0) found += fmt::format(", {:.0f} ms on medium", measured_[1]);
  return "Quality " + q + ", picked for this machine at the first start (" + found + ")";
}

}  // namespace ny
