// Seedable uniform random numbers. Each world has one stream, seeded by --seed, so a scripted run
// is repeatable; draws use our own mapping from the generator's bits so results do not depend
// on the standard library's distributions.
#pragma once

#include <cstdint>
#include <random>

namespace ny {

class Random {
 public:
  explicit Random(std::uint64_t seed = 12345) : gen_(seed) {}

  void seed(std::uint64_t s) { gen_.seed(s); }
  // Uniform in [0, 1).
  double unit();
  // Uniform float in [min, max] (both ends possible, as level designers expect of a range).
  float range(float min, float max);
  // Uniform integer in [min, max_exclusive); returns min when the range is empty.
  int range_int(int min, int max_exclusive);
  // Uniform in [0, 1].
  float value();
  std::uint64_t bits() { return gen_(); }

 private:
  std::mt19937_64 gen_;
};

}  // namespace ny
