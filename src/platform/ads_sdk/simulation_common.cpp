/*
 * Turns settings into what a simulated network acts on: a fill decision, a seed for each random
 * stream, and the plan handed to the show slot.
 */
#include "platform/ads_sdk/simulation_common.h"

#include <utility>

namespace ny::ads_sdk {

bool draw_fill(const FillSetting& fill, Random& random) {
  switch (fill.mode) {
    case FillMode::Always:
      return true;
    case FillMode::Never:
      return false;
    case FillMode::Probability:
      // The comparison is strict: with a probability of 0.3, a draw of 0.29 fills and one of 0.3
      // does not.
      return random.unit() < fill.probability;
  }
  return true;
}

// Network value 1 with format value 2 gives stream index 1 + 8 + 2 = 11; indexes stay distinct
// while format values are below 8. Unsigned overflow simply wraps.
std::uint64_t stream_seed(std::uint64_t seed, NetworkKind network, AdFormat format) {
  // A splitmix64 step over the seed and the stream's index spreads nearby seeds apart.
  std::uint64_t x = seed + 0x9E3779B97F4A7C15ull * (1 + static_cast<std::uint64_t>(network) * 8 +
                                                    static_cast<std::uint64_t>(format));
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

ShowPlan make_plan(const FormatSettings& s, AdFormat format, std::string unit, bool rewarded,
                   bool auto_close) {
  ShowPlan plan;
  plan.format = format;
  plan.unit = std::move(unit);
  plan.rewarded = rewarded;
  plan.outcome = s.outcome;
  plan.duration = s.show_duration;
  plan.skip_at = s.skip_seconds();
  plan.auto_close = auto_close;
  plan.click = s.click;
  plan.paid = s.paid;
  plan.reward = s.reward;
  return plan;
}

}  // namespace ny::ads_sdk
