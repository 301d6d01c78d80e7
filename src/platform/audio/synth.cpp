/*
 * Builds sounds as float samples and turns them into 16-bit PCM. Noise, oscillators and envelopes
 * supply values; mix, filter, saturate and fade shape a Signal in place; to_pcm sets the final
 * level and converts, and the last three functions measure the result. Biquad and Reverb carry
 * state from one process() call to the next, so samples must be fed in order, with a separate
 * instance for each signal.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ny::synth {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

Rng::Rng(std::uint64_t seed) {
  // One round of splitmix spreads small seeds (1, 2, 3...) over the whole state.
  std::uint64_t z = seed + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  // The low bit is forced on because a xorshift state of zero would yield zeros forever.
  state_ = (z ^ (z >> 31)) | 1u;
}

std::uint64_t Rng::next() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  // The multiplication scrambles the output only; the stored state stays the plain xorshift value.
  return state_ * 0x2545F4914F6CDD1Dull;
}

// Takes the top 53 bits, as many as a double holds exactly, and scales by 2^-53. The result lies
// in [0, 1) and never reaches 1.
double Rng::unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

// Dividing by a0 here saves process() a division per sample. The sample history is left alone, so
// a filter can be retuned in mid-signal.
void Biquad::set(double b0, double b1, double b2, double a0, double a1, double a2) {
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

void Biquad::set_lowpass(double rate, double freq, double q) {
  // The cutoff is held below half the sample rate, at most 10804.5 Hz for a rate of 22050, which
  // keeps alpha positive for a positive q. q must not be 0.
  const double w = 2.0 * kPi * std::clamp(freq, 1.0, rate * 0.49) / rate;
  const double c = std::cos(w);
  const double alpha = std::sin(w) / (2.0 * q);
  set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::set_highpass(double rate, double freq, double q) {
  const double w = 2.0 * kPi * std::clamp(freq, 1.0, rate * 0.49) / rate;
  const double c = std::cos(w);
  const double alpha = std::sin(w) / (2.0 * q);
  set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::set_bandpass(double rate, double freq, double q) {
  const double w = 2.0 * kPi * std::clamp(freq, 1.0, rate * 0.49) / rate;
  const double c = std::cos(w);
  const double alpha = std::sin(w) / (2.0 * q);
  set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

Biquad Biquad::lowpass(double rate, double freq, double q) {
  Biquad b;
  b.set_lowpass(rate, freq, q);
  return b;
}

Biquad Biquad::highpass(double rate, double freq, double q) {
  Biquad b;
  b.set_highpass(rate, freq, q);
  return b;
}

Biquad Biquad::bandpass(double rate, double freq, double q) {
  Biquad b;
  b.set_bandpass(rate, freq, q);
  return b;
}

float Biquad::process(float x) {
  const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return static_cast<float>(y);
}

Reverb::Reverb(double rate, double rt60_seconds, double damping)
    : damping_(static_cast<float>(std::clamp(damping, 0.0, 0.95))) {
  // Mutually prime-ish delays in the 30-45 ms range keep the echoes from lining up into a tone.
  static constexpr double kCombMs[] = {29.7, 33.1, 37.1, 41.1, 43.7, 45.3};
  static constexpr double kAllPassMs[] = {5.0, 1.7};
  for (double ms : kCombMs) {
    Comb c;
    const double seconds = ms / 1000.0;
    // At 22050 Hz the 29.7 ms comb gets 655 samples. The minimum of 1 keeps process() from
    // indexing an empty line or taking a remainder by zero.
    c.line.assign(std::max<std::size_t>(1, samples_for(seconds, static_cast<int>(rate))), 0.0f);
    // Each trip round the comb loses 60 dB * delay / rt60.
    c.feedback = static_cast<float>(std::pow(10.0, -3.0 * seconds / std::max(rt60_seconds, 0.05)));
    combs_.push_back(std::move(c));
  }
  for (double ms : kAllPassMs) {
    AllPass a;
    a.line.assign(std::max<std::size_t>(1, samples_for(ms / 1000.0, static_cast<int>(rate))), 0.0f);
    allpasses_.push_back(std::move(a));
  }
}

// Returns the echo alone, which begins only after the shortest comb delay; a caller who wants the
// dry sound must add it.
float Reverb::process(float x) {
  float sum = 0.0f;
  for (Comb& c : combs_) {
    const float out = c.line[c.pos];
    // A one-pole lowpass inside the feedback loop makes high tones die away sooner; damping 0
    // switches it off.
    c.store = out * (1.0f - damping_) + c.store * damping_;
    c.line[c.pos] = x + c.store * c.feedback;
    c.pos = (c.pos + 1) % c.line.size();
    sum += out;
  }
  float y = sum / static_cast<float>(combs_.size());
  // The all-pass stages multiply the echoes without favouring any frequency in the long run.
  for (AllPass& a : allpasses_) {
    constexpr float g = 0.6f;
    const float delayed = a.line[a.pos];
    const float v = y + g * delayed;
    a.line[a.pos] = v;
    a.pos = (a.pos + 1) % a.line.size();
    y = delayed - g * v;
  }
  return y;
}

std::size_t samples_for(double seconds, int rate) {
  // The negated test sends NaN to 0 as well.
  if (!(seconds > 0.0)) return 0;
  return static_cast<std::size_t>(std::llround(seconds * rate));
}

double loop_phase(std::int64_t index, std::int64_t cycles, std::int64_t length) {
  if (length <= 0) return 0.0;
  // Whole-number arithmetic makes the phase repeat exactly after length samples, so loops close
  // without drift. For index 40, 3 cycles and length 100: 120 % 100 = 20, phase 0.2. Reducing both
  // factors first keeps the product small.
  const std::int64_t step = ((index % length) * (cycles % length)) % length;
  return static_cast<double>(step < 0 ? step + length : step) / static_cast<double>(length);
}

// Expects phase in [0, 1) and dphase as its advance per sample. Within one sample of the jump a
// polynomial rounds the corner to reduce aliasing: at phase 0 the raw -1 becomes 0. A dphase of 0
// gives the plain saw.
float saw(double phase, double dphase) {
  double v = 2.0 * phase - 1.0;
  if (dphase > 0.0) {
    if (phase < dphase) {
      const double t = phase / dphase;
      v -= t + t - t * t - 1.0;
    } else if (phase > 1.0 - dphase) {
      const double t = (phase - 1.0) / dphase;
      v -= t * t + t + t + 1.0;
    }
  }
  return static_cast<float>(v);
}

// A raised cosine, flat at both ends to avoid clicks. A length of 0 never reaches the division.
float ramp(double t, double length) {
  if (t <= 0.0) return 0.0f;
  if (t >= length) return 1.0f;
  return static_cast<float>(0.5 - 0.5 * std::cos(kPi * t / length));
}

float attack_decay(double t, double attack, double decay) {
  if (t < 0.0) return 0.0f;
  if (t < attack) return ramp(t, attack);
  // decay is the time to fall to 1/e, about 0.37, not to silence.
  return static_cast<float>(std::exp(-(t - attack) / decay));
}

void mix(Signal& into, const Signal& from, std::ptrdiff_t at, float gain, bool wrap) {
  const auto n = static_cast<std::ptrdiff_t>(into.size());
  if (n == 0) return;
  for (std::size_t i = 0; i < from.size(); ++i) {
    std::ptrdiff_t j = at + static_cast<std::ptrdiff_t>(i);
    if (wrap) {
      // The remainder keeps its sign in C++, hence the correction: in a signal of 100, position -5
      // lands on 95.
      j %= n;
      if (j < 0) j += n;
    } else if (j < 0 || j >= n) {
      continue;
    }
    into[static_cast<std::size_t>(j)] += from[i] * gain;
  }
}

// The filter is taken by value, so the caller's copy keeps its own history.
void filter(Signal& s, Biquad f) {
  for (float& x : s) x = f.process(x);
}

void normalize(Signal& s, float peak) {
  float max = 0.0f;
  for (float x : s) max = std::max(max, std::fabs(x));
  // Silence stays silent instead of being divided by zero.
  if (max <= 0.0f) return;
  const float k = peak / max;
  for (float& x : s) x *= k;
}

void fade(Signal& s, int rate, double in_seconds, double out_seconds) {
  // Fades longer than the signal are cut to its length; where the two overlap, both gains apply.
  const std::size_t n_in = std::min(s.size(), samples_for(in_seconds, rate));
  const std::size_t n_out = std::min(s.size(), samples_for(out_seconds, rate));
  for (std::size_t i = 0; i < n_in; ++i) {
    s[i] *= ramp(static_cast<double>(i), static_cast<double>(n_in));
  }
  for (std::size_t i = 0; i < n_out; ++i) {
    // The very last sample reaches 0 exactly.
    s[s.size() - 1 - i] *= ramp(static_cast<double>(i), static_cast<double>(n_out));
  }
}

void saturate(Signal& s, float drive) {
  // Dividing by tanh(drive) keeps full scale at full scale. drive must not be 0.
  const float norm = std::tanh(drive);
  for (float& x : s) x = std::tanh(drive * x) / norm;
}

PcmData to_pcm(Signal s, int rate, double peak_dbfs_target) {
  // Decibels to amplitude: -6 gives about 0.501.
  normalize(s, static_cast<float>(std::pow(10.0, peak_dbfs_target / 20.0)));
  PcmData pcm;
  pcm.channels = 1;
  pcm.sample_rate = rate;
  pcm.samples.reserve(s.size());
  for (float x : s) {
    const long v = std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
    pcm.samples.push_back(static_cast<std::int16_t>(v));
  }
  return pcm;
}

double peak_dbfs(const PcmData& pcm) {
  int peak = 0;
  // Widened to int first, since 32768 does not fit in 16 bits.
  for (std::int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  if (peak == 0) return -std::numeric_limits<double>::infinity();
  return 20.0 * std::log10(peak / 32768.0);
}

double dc_offset(const PcmData& pcm) {
  if (pcm.samples.empty()) return 0.0;
  double sum = 0.0;
  for (std::int16_t s : pcm.samples) sum += s;
  // A fraction of full scale, with its sign.
  return sum / static_cast<double>(pcm.samples.size()) / 32768.0;
}

double rms_dbfs(const PcmData& pcm) {
  if (pcm.samples.empty()) return -std::numeric_limits<double>::infinity();
  double sum = 0.0;
  for (std::int16_t s : pcm.samples) sum += static_cast<double>(s) * s;
  // A full-scale sine measures about -3 dBFS.
  const double rms = std::sqrt(sum / static_cast<double>(pcm.samples.size())) / 32768.0;
  return rms > 0.0 ? 20.0 * std::log10(rms) : -std::numeric_limits<double>::infinity();
}

}  // namespace ny::synth
