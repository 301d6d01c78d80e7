// Building blocks of the sound synthesiser that makes the game's own effects and music: a seeded
// noise source, band-limited oscillators, filters, envelopes, a small reverb, and the last steps
// from a float signal to 16-bit PCM at a set peak. Everything is deterministic: the same calls
// give the same samples, bit for bit, from one run of a build to the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/device_pcm.h"

namespace ny::synth {

using Signal = std::vector<float>;

// A small xorshift generator of our own, so sound data depends on nothing outside this file.
class Rng {
 public:
  explicit Rng(std::uint64_t seed);
  std::uint64_t next();
  double unit();                                                      // [0, 1)
  float bipolar() { return static_cast<float>(2.0 * unit() - 1.0); }  // [-1, 1)
  double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

 private:
  std::uint64_t state_;
};

// One second-order filter section (the usual bilinear-transform designs). Coefficients can be
// changed while running, which a swept filter does every few samples; the state is kept.
class Biquad {
 public:
  static Biquad lowpass(double rate, double freq, double q = 0.7071);
  static Biquad highpass(double rate, double freq, double q = 0.7071);
  static Biquad bandpass(double rate, double freq, double q);  // unity gain at the centre
  void set_lowpass(double rate, double freq, double q = 0.7071);
  void set_highpass(double rate, double freq, double q = 0.7071);
  void set_bandpass(double rate, double freq, double q);
  float process(float x);

 private:
  void set(double b0, double b1, double b2, double a0, double a1, double a2);
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A room: parallel damped comb filters into series all-passes. Returns the wet signal only.
class Reverb {
 public:
  Reverb(double rate, double rt60_seconds, double damping);  // damping 0 (bright) .. 1 (dull)
  float process(float x);

 private:
  struct Comb {
    std::vector<float> line;
    std::size_t pos = 0;
    float feedback = 0;
    float store = 0;
  };
  struct AllPass {
    std::vector<float> line;
    std::size_t pos = 0;
  };
  std::vector<Comb> combs_;
  std::vector<AllPass> allpasses_;
  float damping_;
};

std::size_t samples_for(double seconds, int rate);

// Phase in [0, 1) of an oscillator making exactly `cycles` cycles over `length` samples, computed
// from integers so that sample `length` has the phase of sample 0: the base of seamless loops.
double loop_phase(std::int64_t index, std::int64_t cycles, std::int64_t length);
// A sawtooth in [-1, 1] at `phase`, its jump smoothed over one sample step `dphase` (polyBLEP) so
// that it does not alias.
float saw(double phase, double dphase);

// 0 before `attack` starts, a raised-cosine rise over `attack` seconds, then exp(-t / decay).
float attack_decay(double t, double attack, double decay);
// A raised-cosine ramp from 0 at t <= 0 to 1 at t >= length.
float ramp(double t, double length);

// Adds `from` times `gain` into `into` starting at sample `at`; with `wrap` what runs past the
// end comes in again at the start (a loop's tails), otherwise it is cut.
void mix(Signal& into, const Signal& from, std::ptrdiff_t at, float gain, bool wrap = false);
void filter(Signal& s, Biquad f);
// Runs a stateful `step` (float -> float) through a loop `passes` times and keeps the last pass,
// so filters and reverbs enter the loop in the state they leave it: no click at the join.
template <class Step>
void filter_circular(Signal& s, int passes, Step&& step) {
  for (int p = 0; p < passes; ++p) {
    const bool last = p == passes - 1;
    for (float& x : s) {
      const float y = step(x);
      if (last) x = y;
    }
  }
}
// Scales so the largest magnitude is `peak` (linear); silence stays silence.
void normalize(Signal& s, float peak);
// Fades the first and last seconds in and out (raised cosine), for sounds that do not loop.
void fade(Signal& s, int rate, double in_seconds, double out_seconds);
// Gentle saturation that keeps |x| <= 1: tanh(drive x) / tanh(drive).
void saturate(Signal& s, float drive);

// Normalises to `peak_dbfs` and converts to 16-bit mono PCM, rounding to nearest.
PcmData to_pcm(Signal s, int rate, double peak_dbfs);

// Measures for checking levels: peak in dBFS (-inf for silence), mean of the samples as a
// fraction of full scale, and RMS in dBFS.
double peak_dbfs(const PcmData& pcm);
double dc_offset(const PcmData& pcm);
double rms_dbfs(const PcmData& pcm);

}  // namespace ny::synth
