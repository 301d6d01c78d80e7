// The building blocks the game's sound recipes share: silence and noise, struck and swept
// tones, rooms and echoes, and the last touches that make a signal a clip (a high-pass against
// rumble, fades against clicks, the peak level). Internal to the audio folder.
#pragma once

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "platform/audio/synth.h"
#include "platform/audio/synth_sounds.h"

namespace ny::game_sound {

using synth::attack_decay;
using synth::Biquad;
using synth::filter;
using synth::mix;
using synth::normalize;
using synth::ramp;
using synth::Rng;
using synth::samples_for;
using synth::Signal;

inline constexpr int R = kGameSoundRate;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr double kPeakDbfs = -3.0;

inline Signal silence(double seconds) { return Signal(samples_for(seconds, R), 0.0f); }
inline std::ptrdiff_t at(double seconds) {
  return static_cast<std::ptrdiff_t>(std::llround(seconds * R));
}
inline double time_of(std::size_t i) { return static_cast<double>(i) / R; }

inline Signal normalized(Signal s, float peak = 1.0f) {
  normalize(s, peak);
  return s;
}

inline Signal filtered(Signal s, Biquad f) {
  filter(s, f);
  return s;
}

inline float rms(const Signal& s) {
  double sum = 0.0;
  for (float x : s) sum += static_cast<double>(x) * x;
  return s.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

inline Signal white(double seconds, Rng& rng) {
  Signal s = silence(seconds);
  for (float& x : s) x = rng.bipolar();
  return s;
}

// Every layer ends on a short fade: a layer cut off while it still sounds would click, however
// faint it has become.
inline Signal& tail_off(Signal& s) {
  synth::fade(s, R, 0.0, static_cast<double>(s.size()) / R * 0.1);
  return s;
}

// White noise under an attack and exponential decay.
inline Signal burst(double seconds, double attack, double decay, Rng& rng) {
  Signal s = white(seconds, rng);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] *= attack_decay(time_of(i), attack, decay);
  return tail_off(s);
}

// A Hann-windowed scrap of noise: one grain of gravel, one crackle.
inline Signal grain(double seconds, Rng& rng) {
  Signal s = white(seconds, rng);
  const double n = static_cast<double>(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * (static_cast<double>(i) + 0.5) / n));
  }
  return s;
}

// A sine whose pitch falls from f_start towards f_end: the body of every thud and kick.
inline Signal thump(double seconds, double f_start, double f_end, double sweep, double decay) {
  Signal s = silence(seconds);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    const double f = f_end + (f_start - f_end) * std::exp(-t / sweep);
    s[i] = static_cast<float>(std::sin(kTwoPi * phase)) * attack_decay(t, 0.0015, decay);
    phase += f / R;
    phase -= std::floor(phase);
  }
  return tail_off(s);
}

// A struck resonance: a sine that dies away, for clicks, latches and chimes.
inline Signal ping(double seconds, double freq, double decay, double attack = 0.0002) {
  Signal s = silence(seconds);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    s[i] = static_cast<float>(std::sin(kTwoPi * freq * t)) * attack_decay(t, attack, decay);
  }
  return tail_off(s);
}

struct Partial {
  double ratio;
  double gain;
  double decay;
};

// Sum of decaying partials: chimes and the music's bell notes. Partials above 10 kHz are left
// out; at 22050 Hz they would fold back as noise. The last quarter fades out, so a note cut off
// while it still rings ends without a click.
inline Signal partials(double seconds, double freq, std::initializer_list<Partial> list,
                       double attack) {
  Signal s = silence(seconds);
  for (const Partial& p : list) {
    const double f = freq * p.ratio;
    if (f >= 10000.0) continue;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const double t = time_of(i);
      s[i] +=
          static_cast<float>(p.gain * std::sin(kTwoPi * f * t)) * attack_decay(t, attack, p.decay);
    }
  }
  synth::fade(s, R, 0.0, seconds * 0.25);  // longer than other layers': bells ring on
  return s;
}

// Wet reverb added to `s` with an RMS of `wet` times the dry signal's. A loop is run through
// the room circularly so the tail of its end rings into its start.
inline void add_reverb(Signal& s, double rt60, double damping, float wet, bool loop) {
  synth::Reverb room(R, rt60, damping);
  Signal w = s;
  if (loop) {
    synth::filter_circular(w, 2, [&room](float x) { return room.process(x); });
  } else {
    for (float& x : w) x = room.process(x);
  }
  const float dry_level = rms(s);
  const float wet_level = rms(w);
  if (wet_level <= 0.0f) return;
  mix(s, w, 0, wet * dry_level / wet_level);
}

// A darker, later copy: the slap back from sheds and wagons.
inline void add_echo(Signal& s, double delay, float gain, double lowpass) {
  Signal e = filtered(s, Biquad::lowpass(R, lowpass));
  mix(s, e, at(delay), gain);
}

inline PcmData finish(Signal s, double fade_in = 0.001, double fade_out = 0.015,
                      double highpass = 25.0) {
  filter(s, Biquad::highpass(R, highpass));
  synth::fade(s, R, fade_in, fade_out);
  return synth::to_pcm(std::move(s), R, kPeakDbfs);
}

inline PcmData finish_loop(Signal s, double highpass = 25.0) {
  Biquad hp = Biquad::highpass(R, highpass);
  synth::filter_circular(s, 3, [&hp](float x) { return hp.process(x); });
  return synth::to_pcm(std::move(s), R, kPeakDbfs);
}

}  // namespace ny::game_sound
