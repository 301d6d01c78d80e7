/*
 * Maps raw 64-bit generator draws to floats, doubles and integers with its own arithmetic. Results
 * depend on the seed and on the order of draws, so adding or removing a draw shifts all that
 * follow.
 */
#include "platform/core/random.h"

namespace ny {

// The shift leaves 53 bits, all a double holds exactly; the largest result is (2^53 - 1) / 2^53,
// just below 1.
double Random::unit() { return static_cast<double>(gen_() >> 11) * (1.0 / 9007199254740992.0); }

float Random::value() {
  // 24 bits over 2^24 - 1 steps gives exactly 0 and 1 at the ends.
  return static_cast<float>(static_cast<double>(gen_() >> 40) / 16777215.0);
}

float Random::range(float min, float max) {
  // Worked in double so that max - min cannot overflow for far-apart floats.
  return static_cast<float>(static_cast<double>(min) +
                            (static_cast<double>(max) - static_cast<double>(min)) * value());
}

int Random::range_int(int min, int max_exclusive) {
  // An empty range uses no draw, so the stream does not advance.
  if (max_exclusive <= min) return min;
  const std::uint64_t span =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(max_exclusive) - min);
  // Rejection sampling keeps every value equally likely.
  const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  // For a span of 6, UINT64_MAX % 6 is 3, so the limit is 2^64 - 4 and the top four values are
  // drawn again.
  std::uint64_t r;
  do {
    r = gen_();
  } while (r >= limit);
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r % span));
}

}  // namespace ny
