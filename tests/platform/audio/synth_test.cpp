#include "platform/audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ny::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Gain of a filter on a steady sine, after its start-up has died away.
double sine_gain(Biquad f, double rate, double freq) {
  double peak = 0.0;
  for (int i = 0; i < static_cast<int>(rate); ++i) {
    const float y = f.process(static_cast<float>(std::sin(2 * kPi * freq * i / rate)));
    if (i > rate / 2) peak = std::max(peak, static_cast<double>(std::fabs(y)));
  }
  return peak;
}

TEST(Synth, RngIsRepeatableAndSeedsDiffer) {
  Rng a(1), b(1), c(2);
  for (int i = 0; i < 100; ++i) {
    const std::uint64_t x = a.next();
    EXPECT_EQ(x, b.next());
    EXPECT_NE(x, c.next());
  }
  double lo = 1, hi = 0;
  for (int i = 0; i < 10000; ++i) {
    const double u = a.unit();
    lo = std::min(lo, u);
    hi = std::max(hi, u);
  }
  EXPECT_GE(lo, 0.0);
  EXPECT_LT(lo, 0.01);
  EXPECT_LT(hi, 1.0);
  EXPECT_GT(hi, 0.99);
}

TEST(Synth, FiltersPassAndStopTheRightBands) {
  const double rate = 22050;
  struct Case {
    const char* name;
    Biquad filter;
    double pass_hz;
    double stop_hz;
  };
  for (const Case& c : {Case{"lowpass", Biquad::lowpass(rate, 500), 100, 5000},
                        Case{"highpass", Biquad::highpass(rate, 500), 5000, 60},
                        Case{"bandpass", Biquad::bandpass(rate, 1000, 4), 1000, 4000}}) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(sine_gain(c.filter, rate, c.pass_hz), 1.0, 0.1);
    EXPECT_LT(sine_gain(c.filter, rate, c.stop_hz), 0.1);
  }
}

TEST(Synth, LoopPhaseComesBackToItsStartAfterTheLoop) {
  const std::int64_t n = 22050 * 24;
  for (std::int64_t cycles : {1, 881, 1762, 9397}) {
    EXPECT_EQ(loop_phase(n, cycles, n), loop_phase(0, cycles, n));
    EXPECT_EQ(loop_phase(n + 17, cycles, n), loop_phase(17, cycles, n));
    EXPECT_NEAR(loop_phase(1, cycles, n), static_cast<double>(cycles) / n, 1e-12);
  }
}

TEST(Synth, SawStaysInRangeAndItsJumpIsSmoothed) {
  const double dphase = 440.0 / 22050;
  double phase = 0;
  float prev = saw(phase, dphase);
  float biggest_step = 0;
  for (int i = 1; i < 22050; ++i) {
    phase += dphase;
    phase -= std::floor(phase);
    const float v = saw(phase, dphase);
    EXPECT_LE(std::fabs(v), 1.0001f);
    biggest_step = std::max(biggest_step, std::fabs(v - prev));
    prev = v;
  }
  // A naive saw drops by almost 2 in one sample; the smoothed one spreads the drop out.
  EXPECT_LT(biggest_step, 1.6f);
}

TEST(Synth, CircularFilteringJoinsTheLoop) {
  // A filtered loop must continue from its last sample into its first as from any sample into
  // the next; run once from rest, the join shows the filter's start-up instead.
  Signal loop(22050);
  Rng rng(5);
  for (float& x : loop) x = rng.bipolar();
  Signal once = loop;
  filter(once, Biquad::lowpass(22050, 200));
  Biquad lp = Biquad::lowpass(22050, 200);
  filter_circular(loop, 3, [&lp](float x) { return lp.process(x); });
  double max_step = 0;
  for (std::size_t i = 1; i < loop.size(); ++i) {
    max_step = std::max(max_step, static_cast<double>(std::fabs(loop[i] - loop[i - 1])));
  }
  EXPECT_LE(std::fabs(loop.front() - loop.back()), max_step);
  EXPECT_NEAR(loop[5000], once[5000], 1e-4);  // the same filter, once it has settled
}

TEST(Synth, ToPcmHitsThePeakAndRounds) {
  Signal s = {0.0f, 0.25f, -0.5f, 0.1f};
  const PcmData pcm = to_pcm(s, 22050, -6.0);
  EXPECT_NEAR(peak_dbfs(pcm), -6.0, 0.01);
  EXPECT_EQ(pcm.samples[0], 0);
  EXPECT_EQ(pcm.samples[1], -pcm.samples[2] / 2);
  EXPECT_EQ(pcm.channels, 1);
  const PcmData quiet = to_pcm(Signal(100, 0.0f), 22050, -3.0);
  EXPECT_TRUE(std::isinf(peak_dbfs(quiet)));
}

}  // namespace
}  // namespace ny::synth
