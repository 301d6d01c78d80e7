// The game's music: the yard's slow loop in D minor and the chase's racing one, both made to
// repeat without a seam.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/audio/synth_pieces.h"
#include "platform/audio/synth_recipes.h"

namespace ny::game_sound {

// A soft mallet note for the music: slightly stretched partials, long ring.
Signal bell_note(double seconds, double freq) {
  return partials(seconds, freq,
                  {{1.0, 1.0, 1.8}, {2.003, 0.35, 0.9}, {3.01, 0.12, 0.5}, {4.2, 0.05, 0.3}},
                  0.006);
}

// Runs `s` through a filter whose coefficients `tune(filter, u)` sets every 16 samples from the
// loop position u in [0, 1): a sweep that repeats exactly with the loop.
void swept_circular(Signal& s, const std::function<void(Biquad&, double)>& tune) {
  Biquad f;
  std::size_t k = 0;
  const std::size_t n = s.size();
  synth::filter_circular(s, 2, [&](float x) {
    if (k % 16 == 0) tune(f, static_cast<double>(k) / static_cast<double>(n));
    k = (k + 1) % n;
    return f.process(x);
  });
}

PcmData music_level() {
  // 24 s in D minor: a low drone that breathes, wind, and a few far-off notes.
  constexpr double kSeconds = 24.0;
  constexpr std::int64_t n = static_cast<std::int64_t>(kSeconds) * R;
  Rng rng(0x3E7E1u);
  Signal saws = silence(kSeconds);
  Signal low = silence(kSeconds);
  for (std::int64_t i = 0; i < n; ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(n);
    // Two saws a twelfth of a hertz apart beat twice a loop (D2 at whole cycles per loop).
    const double d = static_cast<double>(n);
    saws[static_cast<std::size_t>(i)] =
        0.5f * (synth::saw(synth::loop_phase(i, 1762, n), 1762 / d) +
                synth::saw(synth::loop_phase(i, 1764, n), 1764 / d));
    const double sub = std::sin(kTwoPi * synth::loop_phase(i, 881, n));  // D1
    const double fifth = (std::sin(kTwoPi * synth::loop_phase(i, 2640, n)) +
                          0.25 * std::sin(kTwoPi * synth::loop_phase(i, 5280, n))) *
                         (0.5 - 0.5 * std::cos(kTwoPi * 2 * u + 0.7));  // A2, swelling
    const double dark = std::max(0.0, -std::sin(kTwoPi * u));
    const double flat_second = (std::sin(kTwoPi * synth::loop_phase(i, 3733, n)) +
                                0.2 * std::sin(kTwoPi * synth::loop_phase(i, 3 * 3733, n))) *
                               dark * dark;  // Eb3 rising in the second half
    low[static_cast<std::size_t>(i)] =
        static_cast<float>(0.45 * sub + 0.2 * fifth + 0.12 * flat_second);
  }
  swept_circular(saws, [](Biquad& f, double u) {
    f.set_lowpass(R, 180 + 140 * (0.5 - 0.5 * std::cos(kTwoPi * u)) + 40 * std::sin(kTwoPi * 3 * u),
                  0.9);
  });
  Signal drone = normalized(std::move(saws), 0.5f);
  mix(drone, low, 0, 1.0f);

  Signal wind = silence(kSeconds);
  for (float& x : wind) x = rng.bipolar();
  swept_circular(wind, [](Biquad& f, double u) {
    f.set_bandpass(R, 500 + 300 * std::sin(kTwoPi * 2 * u), 1.2);
  });
  for (std::int64_t i = 0; i < n; ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(n);
    wind[static_cast<std::size_t>(i)] *= static_cast<float>(0.7 + 0.3 * std::sin(kTwoPi * 3 * u));
  }
  wind = normalized(std::move(wind));

  static constexpr double kNotes[][3] = {
      {1.0, 293.66, 0.8},  {4.5, 349.23, 0.6},   {8.0, 220.00, 0.7},  {11.0, 311.13, 0.65},
      {14.5, 293.66, 0.7}, {16.0, 440.00, 0.35}, {19.0, 261.63, 0.6}, {21.5, 233.08, 0.55}};
  Signal notes = silence(kSeconds);
  for (const auto& note : kNotes) {
    mix(notes, bell_note(5.0, note[1]), at(note[0]), static_cast<float>(note[2]), true);
  }
  notes = normalized(std::move(notes));

  Signal out = drone;
  mix(out, wind, 0, 0.12f);
  mix(out, notes, 0, 0.6f);
  Signal send = notes;
  mix(send, drone, 0, 0.3f);
  {
    synth::Reverb room(R, 3.8, 0.5);
    synth::filter_circular(send, 2, [&room](float x) { return room.process(x); });
    mix(out, normalized(std::move(send)), 0, 0.35f);
  }
  return finish_loop(std::move(out));
}

// A bass note of the chase ostinato: a saw whose filter snaps shut.
Signal bass_note(double freq, double accent) {
  const double seconds = 0.3;
  Signal s = silence(seconds);
  Biquad lp;
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    if (i % 8 == 0) lp.set_lowpass(R, 150 + (900 + 600 * accent) * std::exp(-t / 0.06), 1.3);
    const double dphase = freq / R;
    const double v = synth::saw(phase, dphase) + 0.4 * std::sin(kPi * freq * t);  // + sub-octave
    const double env = attack_decay(t, 0.002, 0.14) * (1.0 - ramp(t - 0.2, 0.03));
    s[i] = lp.process(static_cast<float>(v * env * (0.7 + 0.3 * accent)));
    phase += dphase;
    phase -= std::floor(phase);
  }
  return s;
}

// The chase loop: 16 s at 120 bpm, eight bars of 3+3+2 eighths on D, a racing heartbeat, a
// ticking clock, a trembling cluster above and two tritone stabs. Each layer is made alone and
// normalised; music_chase mixes them.
constexpr double kChaseSeconds = 16.0;
constexpr std::int64_t kChaseSamples = static_cast<std::int64_t>(kChaseSeconds) * R;
constexpr double kChaseBeat = 0.5;
constexpr double kChaseEighth = kChaseBeat / 2;

// The ostinato, with a turn at the end of bars four and eight.
Signal chase_bass() {
  constexpr double D2 = 73.42, Eb2 = 77.78, E2 = 82.41, F2 = 87.31, Cs2 = 69.30, D3 = 146.83;
  static constexpr double kBarA[8] = {D2, D2, D2, D2, D2, D2, D3, D2};
  static constexpr double kBarB[8] = {D2, D2, Eb2, Eb2, D2, D2, Cs2, Cs2};
  static constexpr double kBarC[8] = {D2, D2, Eb2, Eb2, E2, E2, F2, F2};
  Signal bass = silence(kChaseSeconds);
  for (int bar = 0; bar < 8; ++bar) {
    const double* notes = bar == 3 ? kBarB : bar == 7 ? kBarC : kBarA;
    for (int e = 0; e < 8; ++e) {
      const double accent = (e == 0 || e == 3 || e == 6) ? 1.0 : 0.0;
      mix(bass, bass_note(notes[e], accent), at((bar * 8 + e) * kChaseEighth), 1.0f, true);
    }
  }
  return normalized(std::move(bass));
}

Signal chase_heartbeat() {
  Signal heart = silence(kChaseSeconds);
  for (int beat = 0; beat < 32; ++beat) {
    mix(heart, thump(0.35, 60, 38, 0.02, 0.11), at(beat * kChaseBeat), 1.0f, true);
    mix(heart, thump(0.35, 55, 36, 0.02, 0.09), at(beat * kChaseBeat + 0.17), 0.65f, true);
  }
  return normalized(std::move(heart));
}

Signal chase_clock(Rng& rng) {
  Signal ticks = silence(kChaseSeconds);
  for (int k = 0; k < 128; ++k) {
    Signal tick = filtered(burst(0.03, 0.0002, 0.004, rng), Biquad::highpass(R, 5000));
    mix(ticks, tick, at(k * kChaseEighth / 2), k % 4 == 0 ? 1.0f : 0.5f, true);
  }
  return normalized(std::move(ticks));
}

Signal chase_strings() {
  // A4, Bb4 and D5 at whole cycles per loop, with an 8 Hz tremolo and two swells a loop.
  Signal strings = silence(kChaseSeconds);
  static constexpr std::int64_t kCluster[] = {7040, 7459, 9397};
  for (std::int64_t i = 0; i < kChaseSamples; ++i) {
    double v = 0.0;
    for (std::int64_t c : kCluster) {
      v += synth::saw(synth::loop_phase(i, c, kChaseSamples),
                      static_cast<double>(c) / static_cast<double>(kChaseSamples));
    }
    strings[static_cast<std::size_t>(i)] = static_cast<float>(v);
  }
  {
    Biquad lp = Biquad::lowpass(R, 2500);
    synth::filter_circular(strings, 2, [&lp](float x) { return lp.process(x); });
  }
  for (std::int64_t i = 0; i < kChaseSamples; ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(kChaseSamples);
    const double tremolo = 0.55 + 0.45 * std::sin(kTwoPi * 128 * u);
    const double swell = 0.35 + 0.65 * (0.5 - 0.5 * std::cos(kTwoPi * 2 * u));
    strings[static_cast<std::size_t>(i)] *= static_cast<float>(tremolo * swell);
  }
  return normalized(std::move(strings));
}

// D1 under everything.
Signal chase_drone() {
  Signal drone = silence(kChaseSeconds);
  for (std::int64_t i = 0; i < kChaseSamples; ++i) {
    drone[static_cast<std::size_t>(i)] =
        static_cast<float>(std::sin(kTwoPi * synth::loop_phase(i, 588, kChaseSamples)));  // D1
  }
  return drone;
}

Signal chase_stabs() {
  Signal stabs = silence(kChaseSeconds);
  for (double start : {0.0, 8.0}) {
    Signal stab = silence(2.0);
    Biquad lp;
    for (std::size_t i = 0; i < stab.size(); ++i) {
      const double t = time_of(i);
      if (i % 8 == 0) lp.set_lowpass(R, 400 + 2600 * std::exp(-t / 0.3), 0.9);
      double v = 0.0;
      for (double f : {146.83, 207.65, 293.66}) {  // D3, Ab3, D4: the tritone
        double ph = f * t;
        ph -= std::floor(ph);
        v += synth::saw(ph, f / R);
      }
      stab[i] = lp.process(static_cast<float>(v * attack_decay(t, 0.005, 0.5)));
    }
    mix(stabs, stab, at(start), 1.0f, true);
  }
  return normalized(std::move(stabs));
}

PcmData music_chase() {
  Rng rng(0xC4A5Eu);
  const Signal bass = chase_bass();
  const Signal heart = chase_heartbeat();
  const Signal ticks = chase_clock(rng);
  const Signal strings = chase_strings();
  const Signal drone = chase_drone();
  const Signal stabs = chase_stabs();
  Signal out = silence(kChaseSeconds);
  mix(out, bass, 0, 0.55f);
  mix(out, heart, 0, 0.6f);
  mix(out, ticks, 0, 0.12f);
  mix(out, strings, 0, 0.16f);
  mix(out, drone, 0, 0.25f);
  mix(out, stabs, 0, 0.3f);
  Signal send = strings;
  mix(send, stabs, 0, 1.0f);
  mix(send, bass, 0, 0.3f);
  {
    synth::Reverb room(R, 1.3, 0.5);
    synth::filter_circular(send, 2, [&room](float x) { return room.process(x); });
    mix(out, normalized(std::move(send)), 0, 0.18f);
  }
  return finish_loop(std::move(out));
}

}  // namespace ny::game_sound
