/*
 * Renders the game's effects and music loops from code: a table pairs a file name and a loop flag
 * with the function that makes the sound, and a lookup by name runs that function. A recipe builds
 * float layers, brings most of them to a known peak so the mix gains act as relative levels, sums
 * them in one buffer and passes it to finish or finish_loop. Looping recipes keep their material
 * periodic over the buffer with whole cycles, wrapped mixes and circular filters. Noise comes from
 * a generator seeded inside the recipe, so adding, dropping or reordering a draw changes every
 * random layer after it.
 */
#include "platform/audio/synth_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/audio/synth.h"

namespace ny {
namespace {

using synth::attack_decay;
using synth::Biquad;
using synth::filter;
using synth::mix;
using synth::normalize;
using synth::ramp;
using synth::Rng;
using synth::samples_for;
using synth::Signal;

// Every signal below is made at this rate; buffer lengths, sample positions, phase steps and
// filter designs depend on it, so layers at another rate could not be mixed in.
constexpr int R = kGameSoundRate;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// About 0.708 of full scale. Both finishers scale to this peak last, so only the ratios between
// layers survive from a recipe, not its absolute level.
constexpr double kPeakDbfs = -3.0;

// ---- small pieces -------------------------------------------------------------------------

Signal silence(double seconds) { return Signal(samples_for(seconds, R), 0.0f); }
// Rounds to the nearest sample: at 22050 Hz, 0.002 s is 44.1 and gives 44. The result is signed
// because mix takes a signed position.
std::ptrdiff_t at(double seconds) { return static_cast<std::ptrdiff_t>(std::llround(seconds * R)); }
double time_of(std::size_t i) { return static_cast<double>(i) / R; }

// Takes its signal by value, so calls can be nested on temporaries while a named argument, such as
// noise that several layers share, stays unchanged.
Signal normalized(Signal s, float peak = 1.0f) {
  normalize(s, peak);
  return s;
}

// The filter is copied in too, so a freshly built Biquad starts from zero state and no ringing
// passes from one layer to another.
Signal filtered(Signal s, Biquad f) {
  filter(s, f);
  return s;
}

// Sums in double so that long signals don't lose small squares; an empty signal gives 0 instead of
// dividing by zero.
float rms(const Signal& s) {
  double sum = 0.0;
  for (float x : s) sum += static_cast<double>(x) * x;
  return s.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

// Draws once per sample, so changing a layer's length also shifts the generator for every layer
// made after it.
Signal white(double seconds, Rng& rng) {
  Signal s = silence(seconds);
  for (float& x : s) x = rng.bipolar();
  return s;
}

// Every layer ends on a short fade: a layer cut off while it still sounds would click, however
// faint it has become.
Signal& tail_off(Signal& s) {
  // The fade takes the last tenth of the layer, worked out from its real sample count: a 0.15 s
  // layer fades over its final 15 ms.
  synth::fade(s, R, 0.0, static_cast<double>(s.size()) / R * 0.1);
  return s;
}

// White noise under an attack and exponential decay.
Signal burst(double seconds, double attack, double decay, Rng& rng) {
  Signal s = white(seconds, rng);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] *= attack_decay(time_of(i), attack, decay);
  return tail_off(s);
}

// A Hann-windowed scrap of noise: one grain of gravel, one crackle.
Signal grain(double seconds, Rng& rng) {
  Signal s = white(seconds, rng);
  const double n = static_cast<double>(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The half-sample offset makes the window symmetric and keeps its end samples above zero: for
    // n = 4 the weights are 0.146, 0.854, 0.854, 0.146.
    s[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * (static_cast<double>(i) + 0.5) / n));
  }
  return s;
}

// A sine whose pitch falls from f_start towards f_end: the body of every thud and kick.
Signal thump(double seconds, double f_start, double f_end, double sweep, double decay) {
  Signal s = silence(seconds);
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    // Falls exponentially with time constant `sweep`: from 95 to 42 Hz with a sweep of 0.04 s, the
    // pitch has reached about 61.5 Hz after 40 ms.
    const double f = f_end + (f_start - f_end) * std::exp(-t / sweep);
    s[i] = static_cast<float>(std::sin(kTwoPi * phase)) * attack_decay(t, 0.0015, decay);
    // Because the pitch moves, phase is summed step by step; sin(2 pi f t) with a changing f would
    // bend the pitch wrongly. Dropping whole cycles keeps the number small without altering the
    // sine.
    phase += f / R;
    phase -= std::floor(phase);
  }
  return tail_off(s);
}

// A struck resonance: a sine that dies away, for clicks, latches and chimes.
Signal ping(double seconds, double freq, double decay, double attack = 0.0002) {
  Signal s = silence(seconds);
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The pitch is fixed here, so the phase can come straight from the time, with no running sum
    // as in thump.
    const double t = time_of(i);
    s[i] = static_cast<float>(std::sin(kTwoPi * freq * t)) * attack_decay(t, attack, decay);
  }
  return tail_off(s);
}

// One component of a struck tone: `ratio` multiplies the note's frequency, `gain` is linear and
// `decay` is the time constant in seconds.
struct Partial {
  double ratio;
  double gain;
  double decay;
};

// Sum of decaying partials: chimes and the music's bell notes. Partials above 10 kHz are left
// out; at 22050 Hz they would fold back as noise. The last quarter fades out, so a note cut off
// while it still rings ends without a click.
Signal partials(double seconds, double freq, std::initializer_list<Partial> list, double attack) {
  Signal s = silence(seconds);
  for (const Partial& p : list) {
    const double f = freq * p.ratio;
    // Tested per note, so high notes lose partials that low ones keep: a ratio of 4.16 on 2637 Hz
    // gives 10970 Hz and is skipped, on 1975.5 Hz it gives 8218 Hz and stays.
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
void add_reverb(Signal& s, double rt60, double damping, float wet, bool loop) {
  synth::Reverb room(R, rt60, damping);
  Signal w = s;
  if (loop) {
    // The first pass only fills the room with the loop's tail; the second starts from that state
    // and is the one kept.
    synth::filter_circular(w, 2, [&room](float x) { return room.process(x); });
  } else {
    for (float& x : w) x = room.process(x);
  }
  const float dry_level = rms(s);
  const float wet_level = rms(w);
  // Silent input, or a room that gave nothing back, leaves `s` dry and avoids dividing by zero
  // below.
  if (wet_level <= 0.0f) return;
  // Matching by RMS makes `wet` mean the same whatever the room's own gain: dry 0.2, wet 0.5 and a
  // `wet` of 0.18 give a mix gain of 0.072, so the reverb enters at RMS 0.036, which is 0.18 of
  // the dry level.
  mix(s, w, 0, wet * dry_level / wet_level);
}

// A darker, later copy: the slap back from sheds and wagons.
void add_echo(Signal& s, double delay, float gain, double lowpass) {
  // Copies the signal as it stands, earlier echoes included, so a second call also repeats the
  // first echo. Echoes at 0.21 s and 0.37 s thus give a faint third at 0.58 s with gain 0.22 *
  // 0.12, about 0.026. What runs past the buffer's end is cut.
  Signal e = filtered(s, Biquad::lowpass(R, lowpass));
  mix(s, e, at(delay), gain);
}

PcmData finish(Signal s, double fade_in = 0.001, double fade_out = 0.015, double highpass = 25.0) {
  // The high-pass comes before the fades, as its ringing would otherwise lift the faded ends off
  // zero. The peak is set last because both steps change it.
  filter(s, Biquad::highpass(R, highpass));
  synth::fade(s, R, fade_in, fade_out);
  return synth::to_pcm(std::move(s), R, kPeakDbfs);
}

// The ending for looped sounds. It applies no fades, since they would leave a dip in level at
// every repeat; the join depends on the input already being periodic.
PcmData finish_loop(Signal s, double highpass = 25.0) {
  Biquad hp = Biquad::highpass(R, highpass);
  // The filter lives outside the lambda so its state runs on from pass to pass; two passes settle
  // it and the third is kept.
  synth::filter_circular(s, 3, [&hp](float x) { return hp.process(x); });
  return synth::to_pcm(std::move(s), R, kPeakDbfs);
}

// ---- footsteps and landings ---------------------------------------------------------------

// Stones grinding under a sole: a heel cluster of short grains, then a lighter toe cluster.
Signal gravel_crunch(double seconds, int grains, double spread, double toe_at, double centre,
                     Rng& rng) {
  // Grains are first scattered into one raw track, which is then filtered twice, so the bright and
  // the low part of each stone stay in step.
  Signal raw = silence(seconds);
  for (int k = 0; k < grains; ++k) {
    // Every third grain belongs to the toe: of 70 grains, 47 go to the heel and 23 to the toe.
    const bool toe = (k % 3) == 2;
    const double start = toe ? toe_at : 0.004;
    // The power crowds grains towards the start of their cluster: a draw of 0.5 becomes 0.33,
    // which with a spread of 0.14 s is 46 ms in, not 70.
    const double t = start + spread * std::pow(rng.unit(), 1.6);
    // Later grains are also quieter: one at the very end of the spread is down to exp(-1 / 0.6),
    // about 0.19, before the random factor and the toe's 0.7.
    const double amp =
        (0.3 + 0.7 * rng.unit()) * std::exp(-(t - start) / (spread * 0.6)) * (toe ? 0.7 : 1.0);
    mix(raw, grain(rng.range(0.0015, 0.006), rng), at(t), static_cast<float>(amp));
  }
  Signal bright = normalized(filtered(raw, Biquad::bandpass(R, centre, 0.9)));
  Signal body = filtered(raw, Biquad::lowpass(R, 1300));
  body = normalized(filtered(body, Biquad::highpass(R, 300)));
  // Both bands were brought to peak 1 first, so 0.45 holds for any `centre`. The sum is not
  // rescaled; callers normalise the returned signal.
  mix(bright, body, 0, 0.45f);
  return filtered(bright, Biquad::highpass(R, 450));
}

// Blades brushing a shoe: noise shaped by a heel and a toe swell, fluttering as blades catch.
Signal grass_swish(double seconds, double centre, double toe_at, double decay, Rng& rng) {
  // Noise below about 35 Hz, scaled to peak 1, serves as a slow random control signal and is not
  // heard itself.
  Signal flutter = normalized(filtered(white(seconds, rng), Biquad::lowpass(R, 35)));
  Signal s = white(seconds, rng);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    // attack_decay gives 0 for negative time, so the toe swell stays silent until `toe_at` and
    // then adds to what is left of the heel's.
    const double env =
        attack_decay(t, 0.018, decay) + 0.6 * attack_decay(t - toe_at, 0.015, decay * 0.85);
    // With flutter in [-1, 1] this factor runs from 0.1 to 1.0, so the swish thins out but its
    // sign never flips.
    s[i] *= static_cast<float>(env * (0.55 + 0.45 * flutter[i]));
  }
  filter(s, Biquad::bandpass(R, centre, 0.6));
  filter(s, Biquad::lowpass(R, 4200));
  return normalized(std::move(s));
}

// A low cutoff removes most of the noise's energy, so the thud is scaled back to peak 1; that way
// a caller's gain means the same at 150 Hz as at 260 Hz.
Signal low_thud(double seconds, double lowpass, double decay, Rng& rng) {
  return normalized(filtered(burst(seconds, 0.002, decay, rng), Biquad::lowpass(R, lowpass)));
}

// `v` picks one of four variants and indexes the tables without a check, so it must be 0 to 3. A
// new variant needs an entry in every array.
PcmData footstep_gravel(int v) {
  static constexpr double kLength[] = {0.30, 0.33, 0.28, 0.31};
  static constexpr double kCentre[] = {2600, 3300, 2200, 2900};
  static constexpr double kToe[] = {0.075, 0.085, 0.065, 0.080};
  // Each variant has its own seed, so the grains differ in place and level as well as in the
  // tabled lengths and tones.
  Rng rng(0x67A7E100u + static_cast<unsigned>(v));
  Signal out = silence(kLength[v]);
  mix(out, low_thud(0.15, 220, 0.022, rng), 0, 0.5f);
  mix(out, thump(0.15, 120, 60, 0.02, 0.03), 0, 0.3f);
  // Later variants are denser: 70, 78, 86 and 94 grains.
  mix(out, normalized(gravel_crunch(kLength[v], 70 + 8 * v, 0.14, kToe[v], kCentre[v], rng)), 0,
      0.9f);
  return finish(std::move(out));
}

// `v` must be 0 to 3 here as well, as it indexes the three tables directly.
PcmData footstep_grass(int v) {
  static constexpr double kLength[] = {0.36, 0.40, 0.34, 0.38};
  static constexpr double kCentre[] = {1700, 2100, 1500, 1900};
  static constexpr double kToe[] = {0.090, 0.100, 0.080, 0.095};
  Rng rng(0x62A55000u + static_cast<unsigned>(v));
  const double length = kLength[v];
  Signal out = silence(length);
  mix(out, low_thud(0.2, 150, 0.03, rng), 0, 0.35f);
  mix(out, grass_swish(length, kCentre[v], kToe[v], 0.07, rng), 0, 0.9f);
  // A few dry blades snapping.
  Signal crackle = silence(length);
  // Between 10 and 16 snaps. They start within the first 70 % of the sound, so even a 3 ms grain
  // ends well before the closing fade.
  for (int k = 0; k < 10 + 2 * v; ++k) {
    mix(crackle, grain(rng.range(0.001, 0.003), rng), at(rng.range(0.0, length * 0.7)),
        static_cast<float>(rng.range(0.4, 1.0)));
  }
  mix(out, normalized(filtered(crackle, Biquad::highpass(R, 2500))), 0, 0.25f);
  return finish(std::move(out));
}

// Both surfaces share the same thump, which uses no random draws; the seed, the thud's cutoff and
// the top layer tell them apart.
PcmData landing(bool grass) {
  Rng rng(grass ? 0x1A2D0002u : 0x1A2D0001u);
  const double length = 0.65;
  Signal out = silence(length);
  mix(out, thump(0.55, 95, 42, 0.04, 0.11), 0, 1.0f);
  mix(out, low_thud(0.3, grass ? 180 : 260, 0.06, rng), 0, 0.7f);
  if (grass) {
    mix(out, grass_swish(length, 1600, 0.06, 0.12, rng), 0, 0.5f);
  } else {
    mix(out, normalized(gravel_crunch(0.45, 150, 0.22, 0.05, 2500, rng)), 0, 0.55f);
  }
  return finish(std::move(out), 0.001, 0.03);
}

// ---- weapon ---------------------------------------------------------------------------------

PcmData gunshot() {
  Rng rng(0x6D5407u);
  const double length = 1.3;
  Signal out = silence(length);
  // Four layers, each slower and darker than the last: a 10 ms crack, a 45 ms blast, a falling
  // body and a long rumbling tail.
  mix(out, normalized(filtered(burst(0.1, 0.0003, 0.010, rng), Biquad::highpass(R, 1200))), 0,
      1.0f);
  mix(out, normalized(filtered(burst(0.4, 0.0005, 0.045, rng), Biquad::lowpass(R, 3000))), 0, 0.9f);
  mix(out, normalized(thump(0.6, 170, 48, 0.025, 0.12)), 0, 0.8f);
  Signal tail = burst(1.2, 0.01, 0.28, rng);
  mix(out, normalized(filtered(tail, Biquad::lowpass(R, 700))), at(0.01), 0.22f);
  // Saturation depends on level, so the sum is set to peak 1 first. At drive 1.8 a sample at 0.5
  // rises to about 0.76 while one at 1.0 stays put.
  normalize(out, 1.0f);
  synth::saturate(out, 1.8f);  // rounds the first peak so the body reads louder
  // Echoes and reverb follow the saturation, so the drive shapes the shot alone and does not lift
  // its reflections.
  add_echo(out, 0.21, 0.22f, 1500);
  add_echo(out, 0.37, 0.12f, 1000);
  add_reverb(out, 1.1, 0.5, 0.18f, false);
  // A fade-in of 0.3 ms instead of the default 1 ms keeps the crack, whose own attack is just 0.3
  // ms, from being blunted.
  return finish(std::move(out), 0.0003, 0.05, 30);
}

PcmData dry_click() {
  Rng rng(0xC11C4u);
  Signal out = silence(0.14);
  // Two contacts make the click: one at 2 ms and a duller one with a small thump at 22 ms.
  mix(out, ping(0.06, 3300, 0.006), at(0.002), 1.0f);
  mix(out, normalized(filtered(grain(0.0008, rng), Biquad::highpass(R, 2000))), at(0.002), 0.7f);
  mix(out, ping(0.06, 2150, 0.008), at(0.022), 0.55f);
  mix(out, ping(0.03, 4700, 0.003), at(0.022), 0.3f);
  mix(out, thump(0.05, 520, 300, 0.01, 0.012), at(0.022), 0.35f);
  return finish(std::move(out), 0.001, 0.01, 60);
}

// ---- pick-ups, doors, webs ------------------------------------------------------------------

PcmData key_pickup() {
  // E major, rising: bright and unmistakably good news.
  static constexpr double kNotes[][3] = {
      {0.00, 1318.5, 1.0}, {0.07, 1661.2, 0.9}, {0.14, 1975.5, 0.85}, {0.21, 2637.0, 0.6}};
  // Each row of notes is start time, frequency and gain. The last chime starts at 0.21 s and lasts
  // 1.2 s, so it ends at 1.41 s inside the 1.5 s buffer.
  Signal out = silence(1.5);
  for (const auto& n : kNotes) {
    Signal chime = partials(
        1.2, n[1], {{1.0, 1.0, 0.55}, {2.0, 0.3, 0.25}, {3.0, 0.12, 0.15}, {4.16, 0.06, 0.1}},
        0.0015);
    mix(out, chime, at(n[0]), static_cast<float>(n[2]));
  }
  add_reverb(out, 1.2, 0.3, 0.22f, false);
  return finish(std::move(out), 0.001, 0.15);
}

PcmData door() {
  Rng rng(0xD0042u);
  const double length = 1.7;
  // Creak: stick-slip pulses, faster as the door swings, ringing the wood's resonances.
  Signal pulses = silence(length);
  // Each pass places one pulse and steps on by that pulse's own period. The rate cannot fall below
  // 70 * 0.7 * 0.9, about 44 per second, so `t` always advances and the loop ends.
  for (double t = 0.05; t < 1.05;) {
    const double u = (t - 0.05) / 1.0;
    const double wobble =
        1.0 + 0.2 * std::sin(kTwoPi * 2.3 * t) + 0.1 * std::sin(kTwoPi * 5.1 * t + 1);
    // `u` runs from 0 to 1 over the swing and its sine peaks midway, taking the base rate from 70
    // up to 220 pulses a second and back.
    const double rate =
        (70.0 + 150.0 * std::pow(std::sin(kPi * u), 1.2)) * wobble * rng.range(0.9, 1.1);
    // The sine is 0 at both ends of the swing, so the creak grows out of silence and dies back
    // into it.
    const double amp = (0.6 + 0.4 * rng.unit()) * std::pow(std::sin(kPi * u), 0.7);
    pulses[static_cast<std::size_t>(at(t))] += static_cast<float>(amp);
    t += 1.0 / rate;
  }
  // Three narrow band-passes ring on the same pulses. Their frequencies stay fixed while the pulse
  // rate moves, which keeps the wood's tone steady as the creak speeds up.
  Signal creak = normalized(filtered(pulses, Biquad::bandpass(R, 620, 10)));
  mix(creak, normalized(filtered(pulses, Biquad::bandpass(R, 1350, 9))), 0, 0.7f);
  mix(creak, normalized(filtered(pulses, Biquad::bandpass(R, 2500, 8))), 0, 0.35f);
  Signal out = silence(length);
  // The three resonances can add up to 2.05, so the sum is normalised again before it is set
  // against the clunk.
  mix(out, normalized(creak), 0, 0.55f);
  // Clunk: the door meets its frame and the latch drops.
  Signal clunk = silence(0.5);
  mix(clunk, thump(0.3, 95, 55, 0.02, 0.07), 0, 1.0f);
  mix(clunk, normalized(filtered(burst(0.1, 0.0005, 0.015, rng), Biquad::lowpass(R, 1800))), 0,
      0.6f);
  mix(clunk, ping(0.4, 1850, 0.09), at(0.004), 0.25f);
  mix(clunk, ping(0.3, 2930, 0.06), at(0.004), 0.18f);
  mix(clunk, ping(0.2, 4150, 0.04), at(0.004), 0.10f);
  mix(clunk, ping(0.1, 2400, 0.01), at(0.032), 0.3f);
  // The last creak pulse falls before 1.05 s, so the clunk follows a short gap; at 0.5 s long it
  // ends at 1.68 s, just inside the 1.7 s buffer.
  mix(out, normalized(clunk), at(1.18), 1.0f);
  add_reverb(out, 0.7, 0.6, 0.15f, false);
  return finish(std::move(out), 0.005, 0.06, 30);
}

PcmData web() {
  Rng rng(0x3EB5u);
  const double length = 0.8;
  auto envelope = [length](double t) {
    // Rises over 50 ms, then falls to 0 at `length`: at 0.4 s it is 0.5 to the power 1.5, about
    // 0.35. The max keeps a negative base out of pow, which would give NaN.
    return ramp(t, 0.05) * std::pow(std::max(0.0, 1.0 - t / length), 1.5);
  };
  Signal flutter = normalized(filtered(white(length, rng), Biquad::lowpass(R, 20)));
  Signal rustle = white(length, rng);
  for (std::size_t i = 0; i < rustle.size(); ++i) {
    const float f = flutter[i];
    // Squaring the flutter keeps the gain from going negative and deepens the gaps: 0.5 becomes
    // 0.25, so the rustle comes in bursts.
    rustle[i] *= static_cast<float>(envelope(time_of(i))) * f * f;
  }
  rustle = normalized(filtered(rustle, Biquad::bandpass(R, 3200, 0.8)));
  // Sticky threads parting: pops where the rustle is, a third of them ringing like taut silk.
  Signal pops = silence(length);
  for (int k = 0; k < 45; ++k) {
    double t = 0.0;
    // Rejection sampling: a random time is kept with probability envelope / 0.6, capped at 1, so
    // pops gather where the rustle is loud. At 0.4 s about 59 % are kept, at 0.72 s about 5 %. The
    // number of draws varies, so touching the envelope changes every later random value.
    do {
      t = rng.range(0.0, length * 0.9);
    } while (rng.unit() > envelope(t) / 0.6);
    if (k % 3 == 0) {
      mix(pops, ping(0.03, rng.range(1400, 2400), 0.003), at(t),
          static_cast<float>(rng.range(0.3, 0.8)));
    } else {
      mix(pops, grain(rng.range(0.0004, 0.0015), rng), at(t),
          static_cast<float>(rng.range(0.4, 1.0)));
    }
  }
  pops = normalized(filtered(pops, Biquad::highpass(R, 1800)));
  Signal fibre = white(length, rng);
  for (std::size_t i = 0; i < fibre.size(); ++i)
    fibre[i] *= static_cast<float>(envelope(time_of(i)));
  fibre = normalized(filtered(fibre, Biquad::bandpass(R, 400, 2)));
  Signal out = silence(length);
  mix(out, rustle, 0, 0.45f);
  mix(out, pops, 0, 0.8f);
  mix(out, fibre, 0, 0.15f);
  return finish(std::move(out), 0.003, 0.04, 60);
}

// ---- interface ------------------------------------------------------------------------------

PcmData button_click() {
  Rng rng(0xB7700u);
  Signal out = silence(0.07);
  // The second ping is an octave above the first and dies twice as fast, so the click starts
  // bright and ends rounder.
  mix(out, ping(0.07, 1750, 0.008), 0, 1.0f);
  mix(out, ping(0.07, 3500, 0.004), 0, 0.35f);
  mix(out, normalized(filtered(grain(0.0005, rng), Biquad::highpass(R, 3000))), 0, 0.3f);
  // The very short fade-in spares the onset; the default of 1 ms would swallow the 0.5 ms noise
  // tick.
  return finish(std::move(out), 0.0002, 0.01, 80);
}

// A soft-cornered tone with a little of its second and third harmonics.
Signal beep(double seconds, double freq) {
  Signal s = silence(seconds);
  const double release = 0.03;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    // The second ramp runs on the time left, so it falls as the end nears: a 0.11 s beep starts
    // its release at 0.08 s and reaches zero at its end.
    const double env = ramp(t, 0.005) * ramp(seconds - t, release);
    const double x = kTwoPi * freq * t;
    s[i] =
        static_cast<float>(env * (std::sin(x) + 0.22 * std::sin(2 * x) + 0.08 * std::sin(3 * x)));
  }
  return s;
}

PcmData lock_accept() {
  // The tones fill 0 to 0.11 s and 0.13 to 0.37 s; the remaining 0.18 s gives the reverb room to
  // die away.
  Signal out = silence(0.55);
  mix(out, beep(0.11, 880.0), 0, 1.0f);
  mix(out, beep(0.24, 1318.5), at(0.13), 1.0f);
  add_reverb(out, 0.6, 0.4, 0.12f, false);
  return finish(std::move(out), 0.001, 0.05, 60);
}

PcmData hint() {
  Signal out = silence(1.2);
  mix(out, partials(1.1, 523.25, {{1.0, 1.0, 0.35}, {2.0, 0.15, 0.2}}, 0.03), 0, 1.0f);
  mix(out, partials(1.1, 784.0, {{1.0, 1.0, 0.35}, {2.0, 0.1, 0.2}}, 0.03), at(0.05), 0.55f);
  // Filtering before the reverb means the room is fed the softened tone, so no bright tail follows
  // it.
  filter(out, Biquad::lowpass(R, 2500));
  add_reverb(out, 1.3, 0.5, 0.3f, false);
  return finish(std::move(out), 0.001, 0.2, 40);
}

// ---- trains ---------------------------------------------------------------------------------

// A sodium lamp's mains hum: 100 Hz and its harmonics, a faint crackle, whole cycles per loop.
PcmData lamp_hum() {
  constexpr double kSeconds = 2.0;
  const std::int64_t n = static_cast<std::int64_t>(kSeconds * R);
  Rng rng(0x1A4Bu);
  Signal s = silence(kSeconds);
  static constexpr double kHarmonic[] = {1.0, 0.5, 0.3, 0.18, 0.1};
  // In two seconds the hum makes 200 cycles and the 1.5 Hz flutter makes 3, so both meet their own
  // start at the join. A new length or flutter rate must keep these counts whole.
  for (std::int64_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / R;
    double v = 0;
    for (int h = 0; h < 5; ++h) v += kHarmonic[h] * std::sin(kTwoPi * 100.0 * (h + 1) * t);
    const double flutter = 1.0 + 0.08 * std::sin(kTwoPi * 1.5 * t);
    // The chance is per sample: at 22050 Hz it gives about 35 crackles a loop. The second draw
    // happens just on a hit, so changing the chance moves all later crackles.
    s[static_cast<std::size_t>(i)] =
        static_cast<float>(v * flutter * 0.3 + (rng.unit() < 0.0008 ? rng.bipolar() * 0.4 : 0.0));
  }
  return finish_loop(normalized(std::move(s), 0.6f));
}

PcmData train_rumble() {
  constexpr std::int64_t n = 8 * R;
  Rng rng(0x7A1Au);
  // One noise track feeds both the rumble and the rattle; each works on its own copy.
  Signal noise = silence(8.0);
  for (float& x : noise) x = rng.bipolar();
  // Rumble: brown noise (leaky integral of white) under a low lowpass, swelling twice a loop.
  Signal rumble = noise;
  {
    float acc = 0.0f;
    Biquad lp = Biquad::lowpass(R, 140, 0.7);
    // The integrator `acc` and the low-pass are both captured by reference, so their memory
    // carries across the join. The 0.995 leak forgets over about 200 samples and stops the sum
    // from drifting.
    synth::filter_circular(rumble, 3, [&acc, &lp](float x) {
      acc = 0.995f * acc + 0.1f * x;
      return lp.process(acc);
    });
  }
  for (std::int64_t i = 0; i < n; ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(n);
    // The swells are made from whole cycles of the loop position, 2 and 5, so the gain ends where
    // it began; the 1.3 offset changes only where they peak.
    rumble[static_cast<std::size_t>(i)] *= static_cast<float>(
        1.0 + 0.18 * std::sin(kTwoPi * 2 * u) + 0.1 * std::sin(kTwoPi * 5 * u + 1.3));
  }
  rumble = normalized(std::move(rumble));
  // Engine hum at a whole number of cycles per loop.
  Signal hum = silence(8.0);
  static constexpr double kHarmonic[] = {1.0, 0.55, 0.35, 0.25, 0.12, 0.08};
  for (std::int64_t i = 0; i < n; ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(n);
    double v = 0.0;
    for (int h = 0; h < 6; ++h) {
      // 332 cycles in 8 s is 41.5 Hz, and harmonic h + 1 makes exactly h + 1 times as many, so
      // each one closes at the join; the sixth is at 249 Hz.
      v += kHarmonic[h] * std::sin(kTwoPi * synth::loop_phase(i, 332 * (h + 1), n));
    }
    hum[static_cast<std::size_t>(i)] =
        static_cast<float>(v * (0.85 + 0.15 * std::sin(kTwoPi * 4 * u)));
  }
  hum = normalized(std::move(hum));
  // Wheels over rail joints: two axles of a bogie, then the next bogie, every two seconds.
  Signal clacks = silence(8.0);
  // Seconds within a two-second bar: the axles of a pair are 0.13 s apart and the second pair
  // follows 0.58 s after the first. Four bars make 16 clacks.
  static constexpr double kHits[] = {0.30, 0.43, 0.88, 1.01};
  for (int bar = 0; bar < 4; ++bar) {
    for (double hit : kHits) {
      Signal c = silence(0.25);
      mix(c, thump(0.2, 75, 50, 0.01, 0.045), 0, 1.0f);
      mix(c, normalized(filtered(burst(0.12, 0.001, 0.03, rng), Biquad::lowpass(R, 400))), 0, 0.6f);
      mix(c, normalized(filtered(burst(0.03, 0.0003, 0.006, rng), Biquad::highpass(R, 2000))), 0,
          0.25f);
      mix(clacks, c, at(hit + 2.0 * bar), static_cast<float>(rng.range(0.8, 1.0)), true);
    }
  }
  clacks = normalized(std::move(clacks));
  Signal rattle = noise;
  {
    Biquad bp = Biquad::bandpass(R, 750, 3);
    synth::filter_circular(rattle, 2, [&bp](float x) { return bp.process(x); });
  }
  rattle = normalized(std::move(rattle));
  Signal out = silence(8.0);
  mix(out, rumble, 0, 1.0f);
  mix(out, hum, 0, 0.3f);
  mix(out, clacks, 0, 0.55f);
  mix(out, rattle, 0, 0.12f);
  // The high-pass matters here because the brown noise is strongest at the lowest frequencies,
  // which would otherwise use up the peak level.
  return finish_loop(std::move(out), 28);
}

// One blast of the horn: a reed-like tone with the formants of a horn's bell, scooping up to
// pitch at the start.
Signal horn_tone(double seconds, double freq, Rng& rng) {
  Signal s = silence(seconds);
  const double attack = 0.06;
  const double release = 0.12;
  auto formant = [](double f) {
    const double a = std::log2(f / 650.0);
    const double b = std::log2(f / 1800.0);
    // A floor of 0.25 plus two bumps centred on 650 and 1800 Hz, with widths in octaves because
    // the distances are log2 ratios. At 650 Hz the gain is about 1.25.
    return 0.25 + std::exp(-a * a / (2 * 0.45 * 0.45)) +
           0.55 * std::exp(-b * b / (2 * 0.35 * 0.35));
  };
  std::vector<double> gains;
  // Weights are worked out once from the nominal pitch, as scoop and vibrato move it by under 3 %.
  // Stopping below 8 kHz avoids aliasing: 370 Hz gets 21 harmonics, 293.7 Hz gets 27.
  for (int k = 1; k * freq < 8000.0; ++k) gains.push_back(formant(k * freq) / std::pow(k, 0.8));
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    // The note starts 2.5 % flat, 360.75 Hz for a 370 Hz blast, and closes the gap with a 60 ms
    // time constant; the vibrato adds a quarter of a percent either way.
    const double f =
        freq * (1.0 - 0.025 * std::exp(-t / 0.06)) * (1.0 + 0.0025 * std::sin(kTwoPi * 5.2 * t));
    double v = 0.0;
    for (std::size_t k = 0; k < gains.size(); ++k) {
      // All harmonics share one wrapped phase. This works because k + 1 is a whole number, so
      // dropping a full cycle of the fundamental drops whole cycles of each harmonic.
      v += gains[k] * std::sin(kTwoPi * static_cast<double>(k + 1) * phase);
    }
    s[i] = static_cast<float>(v * ramp(t, attack) * ramp(seconds - t, release));
    phase += f / R;
    phase -= std::floor(phase);
  }
  s = normalized(std::move(s));
  Signal breath = white(seconds, rng);
  for (std::size_t i = 0; i < breath.size(); ++i) {
    const double t = time_of(i);
    // The breath gets the tone's own attack and release, so no noise is heard outside the blast.
    breath[i] *= static_cast<float>(ramp(t, attack) * ramp(seconds - t, release));
  }
  mix(s, normalized(filtered(breath, Biquad::bandpass(R, 1200, 1))), 0, 0.04f);
  return s;
}

PcmData train_horn() {
  Rng rng(0x4044u);
  Signal out = silence(2.9);
  mix(out, horn_tone(0.80, 370.0, rng), at(0.02), 1.0f);  // F#4
  // The first blast ends at 0.82 s, so the notes overlap by 40 ms. The second ends at 1.93 s,
  // leaving almost a second for echoes and reverb.
  mix(out, horn_tone(1.15, 293.7, rng), at(0.78), 1.0f);  // D4
  normalize(out, 1.0f);
  synth::saturate(out, 1.3f);
  add_echo(out, 0.30, 0.25f, 2000);
  add_echo(out, 0.55, 0.12f, 1500);
  add_reverb(out, 1.8, 0.4, 0.25f, false);
  return finish(std::move(out), 0.001, 0.2, 40);
}

// ---- the monster ------------------------------------------------------------------------------

// The hiss when it sights the player: a breathy noise rising and falling over a low growl.
PcmData spider_hiss() {
  Rng rng(0x5A1Du);
  const double length = 1.3;
  Signal air = white(length, rng);
  for (std::size_t i = 0; i < air.size(); ++i) {
    const double t = time_of(i);
    air[i] *= static_cast<float>(ramp(t, 0.08) * std::pow(std::max(0.0, 1.0 - t / length), 1.2));
  }
  Signal out = normalized(filtered(air, Biquad::bandpass(R, 4200, 0.7)));
  Signal growl = silence(length);
  double phase = 0;
  for (std::size_t i = 0; i < growl.size(); ++i) {
    const double t = time_of(i);
    // Between 52 and 113 Hz: a 9 Hz wobble plus a fresh random offset on every sample. Summing the
    // phase keeps the wave continuous although the frequency jumps.
    const double f = 70.0 + 18.0 * std::sin(kTwoPi * 9.0 * t) + 25.0 * rng.unit();
    growl[i] = static_cast<float>(std::sin(kTwoPi * phase) * ramp(t, 0.1) *
                                  std::max(0.0, 1.0 - t / length));
    phase += f / R;
    phase -= std::floor(phase);
  }
  mix(out, normalized(filtered(growl, Biquad::lowpass(R, 300))), 0, 0.5f);
  normalize(out, 0.9f);
  return finish(std::move(out), 0.005, 0.1, 40);
}

// The screech when a shot hits: a shrill cry sliding down, with a rasp.
PcmData spider_screech() {
  Rng rng(0x5C4Eu);
  const double length = 0.55;
  Signal out = silence(length);
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = time_of(i);
    // Slides from 2300 to 800 Hz over the sound, passing 1550 Hz halfway, with a fast 140 Hz swing
    // at 31 Hz on top.
    const double f = 2300.0 - 1500.0 * t / length + 140.0 * std::sin(kTwoPi * 31.0 * t);
    out[i] =
        static_cast<float>((std::sin(kTwoPi * phase) + 0.35 * std::sin(kTwoPi * 2.01 * phase)) *
                           attack_decay(t, 0.01, 0.22));
    phase += f / R;
    phase -= std::floor(phase);
  }
  mix(out, normalized(filtered(burst(length, 0.005, 0.12, rng), Biquad::bandpass(R, 2600, 1.2))), 0,
      0.45f);
  normalize(out, 0.9f);
  synth::saturate(out, 1.4f);
  return finish(std::move(out), 0.002, 0.05, 60);
}

// Its legs on the gravel: a loop of quick ticks and scrapes, eight feet to a stride.
PcmData spider_steps() {
  Rng rng(0x57E9u);
  const double length = 0.6;
  Signal out = silence(length);
  for (int k = 0; k < 8; ++k) {
    // Each foot has a 75 ms slot and may stray by 15 % of it, about 11 ms, so the order of steps
    // never changes. The last falls by 0.546 s, and its 25 ms ping ends inside the loop.
    const double t = (double(k) + rng.range(-0.15, 0.15)) * length / 8.0 + 0.01;
    mix(out, ping(0.025, rng.range(1700, 2600), 0.004), at(t),
        static_cast<float>(rng.range(0.35, 0.6)));
    mix(out, grain(rng.range(0.004, 0.009), rng), at(t + 0.004),
        static_cast<float>(rng.range(0.3, 0.55)));
  }
  filter(out, Biquad::lowpass(R, 5000));
  normalize(out, 0.8f);
  return finish_loop(std::move(out));
}

// ---- music ----------------------------------------------------------------------------------

// A soft mallet note for the music: slightly stretched partials, long ring.
Signal bell_note(double seconds, double freq) {
  // After 5 s the main partial still stands at about 6 %, so the note relies on the closing fade
  // in partials to end without a click.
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
    // `k` counts samples round the loop, so both passes get the same coefficients at the same
    // place. It is 0 on the first sample, so the filter is tuned before it is used.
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
    // The cycle counts are per 24 s: 1762 is 73.4 Hz. The step given to saw is cycles / n, the
    // amount loop_phase advances per sample; the two must agree for the jump to be smoothed
    // properly.
    saws[static_cast<std::size_t>(i)] =
        0.5f * (synth::saw(synth::loop_phase(i, 1762, n), 1762 / d) +
                synth::saw(synth::loop_phase(i, 1764, n), 1764 / d));
    const double sub = std::sin(kTwoPi * synth::loop_phase(i, 881, n));  // D1
    const double fifth = (std::sin(kTwoPi * synth::loop_phase(i, 2640, n)) +
                          0.25 * std::sin(kTwoPi * synth::loop_phase(i, 5280, n))) *
                         (0.5 - 0.5 * std::cos(kTwoPi * 2 * u + 0.7));  // A2, swelling
    // Zero for the first half of the loop, highest at 18 s. Squaring it below lets the note enter
    // and leave without a corner in its gain.
    const double dark = std::max(0.0, -std::sin(kTwoPi * u));
    const double flat_second = (std::sin(kTwoPi * synth::loop_phase(i, 3733, n)) +
                                0.2 * std::sin(kTwoPi * synth::loop_phase(i, 3 * 3733, n))) *
                               dark * dark;  // Eb3 rising in the second half
    low[static_cast<std::size_t>(i)] =
        static_cast<float>(0.45 * sub + 0.2 * fifth + 0.12 * flat_second);
  }
  // The cutoff starts at 180 Hz, reaches 320 Hz at mid-loop and returns. It uses only whole cycles
  // of `u`, so the filter setting also meets at the join.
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
    // The gain moves between 0.4 and 1.0, three times a loop.
    wind[static_cast<std::size_t>(i)] *= static_cast<float>(0.7 + 0.3 * std::sin(kTwoPi * 3 * u));
  }
  wind = normalized(std::move(wind));

  static constexpr double kNotes[][3] = {
      {1.0, 293.66, 0.8},  {4.5, 349.23, 0.6},   {8.0, 220.00, 0.7},  {11.0, 311.13, 0.65},
      {14.5, 293.66, 0.7}, {16.0, 440.00, 0.35}, {19.0, 261.63, 0.6}, {21.5, 233.08, 0.55}};
  Signal notes = silence(kSeconds);
  for (const auto& note : kNotes) {
    // Wrapping matters for the last note: it starts at 21.5 s and lasts 5 s, so its final 2.5 s
    // sound over the start of the loop.
    mix(notes, bell_note(5.0, note[1]), at(note[0]), static_cast<float>(note[2]), true);
  }
  notes = normalized(std::move(notes));

  Signal out = drone;
  mix(out, wind, 0, 0.12f);
  mix(out, notes, 0, 0.6f);
  // The reverb gets its own mix: the notes in full, the drone at 0.3 and no wind, so the bells
  // sound far off without the low end filling the room.
  Signal send = notes;
  mix(send, drone, 0, 0.3f);
  {
    synth::Reverb room(R, 3.8, 0.5);
    // With a decay of 3.8 s the tail is long, so the first pass fills the room and the second,
    // which is kept, opens with the end of the loop still ringing.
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
    // Retuned every 8 samples; an accented note opens at 1650 Hz and a plain one at 1050 Hz. After
    // 60 ms the accented one is down to about 702 Hz.
    if (i % 8 == 0) lp.set_lowpass(R, 150 + (900 + 600 * accent) * std::exp(-t / 0.06), 1.3);
    const double dphase = freq / R;
    const double v = synth::saw(phase, dphase) + 0.4 * std::sin(kPi * freq * t);  // + sub-octave
    // The extra ramp closes the note between 0.20 and 0.23 s, before the next eighth at 0.25 s;
    // what remains of the buffer holds the filter's ringing.
    const double env = attack_decay(t, 0.002, 0.14) * (1.0 - ramp(t - 0.2, 0.03));
    s[i] = lp.process(static_cast<float>(v * env * (0.7 + 0.3 * accent)));
    phase += dphase;
    phase -= std::floor(phase);
  }
  return s;
}

PcmData music_chase() {
  // 16 s at 120 bpm: eight bars of 3+3+2 eighths on D, a racing heartbeat, a ticking clock,
  // a trembling cluster above and two tritone stabs.
  constexpr double kSeconds = 16.0;
  constexpr std::int64_t n = static_cast<std::int64_t>(kSeconds) * R;
  constexpr double kBeat = 0.5;
  constexpr double kEighth = kBeat / 2;
  Rng rng(0xC4A5Eu);
  constexpr double D2 = 73.42, Eb2 = 77.78, E2 = 82.41, F2 = 87.31, Cs2 = 69.30, D3 = 146.83;
  static constexpr double kBarA[8] = {D2, D2, D2, D2, D2, D2, D3, D2};
  static constexpr double kBarB[8] = {D2, D2, Eb2, Eb2, D2, D2, Cs2, Cs2};
  static constexpr double kBarC[8] = {D2, D2, Eb2, Eb2, E2, E2, F2, F2};
  Signal bass = silence(kSeconds);
  for (int bar = 0; bar < 8; ++bar) {
    // Bars count from 0, so the fourth bar takes the first turn and the eighth climbs in semitones
    // back to the D that opens the loop.
    const double* notes = bar == 3 ? kBarB : bar == 7 ? kBarC : kBarA;
    for (int e = 0; e < 8; ++e) {
      // Accents on eighths 0, 3 and 6 split the bar into 3+3+2.
      const double accent = (e == 0 || e == 3 || e == 6) ? 1.0 : 0.0;
      // The last note starts at 15.75 s and lasts 0.3 s, so its final 50 ms wrap to the start.
      mix(bass, bass_note(notes[e], accent), at((bar * 8 + e) * kEighth), 1.0f, true);
    }
  }
  bass = normalized(std::move(bass));

  Signal heart = silence(kSeconds);
  for (int beat = 0; beat < 32; ++beat) {
    mix(heart, thump(0.35, 60, 38, 0.02, 0.11), at(beat * kBeat), 1.0f, true);
    // The second, softer half of the heartbeat, 0.17 s after the first. On the last beat it runs
    // 20 ms past the end and wraps.
    mix(heart, thump(0.35, 55, 36, 0.02, 0.09), at(beat * kBeat + 0.17), 0.65f, true);
  }
  heart = normalized(std::move(heart));

  Signal ticks = silence(kSeconds);
  // 128 ticks, one every 0.125 s, fill the 16 s exactly; every fourth one falls on a beat and is
  // twice as loud.
  for (int k = 0; k < 128; ++k) {
    Signal tick = filtered(burst(0.03, 0.0002, 0.004, rng), Biquad::highpass(R, 5000));
    mix(ticks, tick, at(k * kEighth / 2), k % 4 == 0 ? 1.0f : 0.5f, true);
  }
  ticks = normalized(std::move(ticks));

  // A4, Bb4 and D5 at whole cycles per loop, with an 8 Hz tremolo and two swells a loop.
  Signal strings = silence(kSeconds);
  // Cycles per 16 s loop: 7040 is 440 Hz, 7459 about 466 Hz and 9397 about 587 Hz. Whole counts
  // are what make the saws close at the join.
  static constexpr std::int64_t kCluster[] = {7040, 7459, 9397};
  for (std::int64_t i = 0; i < n; ++i) {
    double v = 0.0;
    for (std::int64_t c : kCluster) {
      v += synth::saw(synth::loop_phase(i, c, n), static_cast<double>(c) / static_cast<double>(n));
    }
    strings[static_cast<std::size_t>(i)] = static_cast<float>(v);
  }
  {
    Biquad lp = Biquad::lowpass(R, 2500);
    synth::filter_circular(strings, 2, [&lp](float x) { return lp.process(x); });
  }
  for (std::int64_t i = 0; i < n; ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(n);
    // 128 cycles in 16 s make 8 Hz, with the gain between 0.1 and 1.0.
    const double tremolo = 0.55 + 0.45 * std::sin(kTwoPi * 128 * u);
    // The swell is lowest, 0.35, at 0 and 8 s, exactly where the stabs strike, and peaks at 4 and
    // 12 s between them.
    const double swell = 0.35 + 0.65 * (0.5 - 0.5 * std::cos(kTwoPi * 2 * u));
    strings[static_cast<std::size_t>(i)] *= static_cast<float>(tremolo * swell);
  }
  strings = normalized(std::move(strings));

  Signal drone = silence(kSeconds);
  for (std::int64_t i = 0; i < n; ++i) {
    drone[static_cast<std::size_t>(i)] =
        static_cast<float>(std::sin(kTwoPi * synth::loop_phase(i, 588, n)));  // D1
  }

  Signal stabs = silence(kSeconds);
  for (double start : {0.0, 8.0}) {
    Signal stab = silence(2.0);
    Biquad lp;
    for (std::size_t i = 0; i < stab.size(); ++i) {
      const double t = time_of(i);
      // The cutoff drops from 3000 Hz towards 400 Hz and passes about 1356 Hz after 0.3 s, so the
      // stab bites first and then darkens.
      if (i % 8 == 0) lp.set_lowpass(R, 400 + 2600 * std::exp(-t / 0.3), 0.9);
      double v = 0.0;
      for (double f : {146.83, 207.65, 293.66}) {  // D3, Ab3, D4: the tritone
        // The pitches are fixed, so the phase is simply the fractional part of f * t, which saw
        // expects in [0, 1).
        double ph = f * t;
        ph -= std::floor(ph);
        v += synth::saw(ph, f / R);
      }
      stab[i] = lp.process(static_cast<float>(v * attack_decay(t, 0.005, 0.5)));
    }
    mix(stabs, stab, at(start), 1.0f, true);
  }
  stabs = normalized(std::move(stabs));

  Signal out = silence(kSeconds);
  mix(out, bass, 0, 0.55f);
  mix(out, heart, 0, 0.6f);
  mix(out, ticks, 0, 0.12f);
  mix(out, strings, 0, 0.16f);
  mix(out, drone, 0, 0.25f);
  mix(out, stabs, 0, 0.3f);
  // The strings and stabs go to the room in full and the bass at 0.3; heartbeat, ticks and drone
  // stay dry, which keeps the pulse sharp.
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

// ---- the table ------------------------------------------------------------------------------

struct Recipe {
  GameSound sound;
  std::function<PcmData()> make;
};

// Built on the first call and kept for the program's life, so references to it stay valid. The
// flag must be true exactly for recipes that end in finish_loop: others have faded ends and would
// drop out at each repeat.
const std::vector<Recipe>& recipes() {
  static const std::vector<Recipe> table = {
      {{"footstep_gravel_1.wav", false}, [] { return footstep_gravel(0); }},
      {{"footstep_gravel_2.wav", false}, [] { return footstep_gravel(1); }},
      {{"footstep_gravel_3.wav", false}, [] { return footstep_gravel(2); }},
      {{"footstep_gravel_4.wav", false}, [] { return footstep_gravel(3); }},
      {{"footstep_grass_1.wav", false}, [] { return footstep_grass(0); }},
      {{"footstep_grass_2.wav", false}, [] { return footstep_grass(1); }},
      {{"footstep_grass_3.wav", false}, [] { return footstep_grass(2); }},
      {{"footstep_grass_4.wav", false}, [] { return footstep_grass(3); }},
      {{"land_gravel.wav", false}, [] { return landing(false); }},
      {{"land_grass.wav", false}, [] { return landing(true); }},
      {{"music_level.wav", true}, music_level},
      {{"music_chase.wav", true}, music_chase},
      {{"gunshot.wav", false}, gunshot},
      {{"dry_click.wav", false}, dry_click},
      {{"key_pickup.wav", false}, key_pickup},
      {{"door.wav", false}, door},
      {{"train_rumble.wav", true}, train_rumble},
      {{"train_horn.wav", false}, train_horn},
      {{"web.wav", false}, web},
      {{"spider_hiss.wav", false}, spider_hiss},
      {{"spider_screech.wav", false}, spider_screech},
      {{"spider_steps.wav", true}, spider_steps},
      {{"button_click.wav", false}, button_click},
      {{"lock_accept.wav", false}, lock_accept},
      {{"hint.wav", false}, hint},
      {{"lamp_hum.wav", true}, lamp_hum},
  };
  return table;
}

}  // namespace

// Copies the entries once, in table order, and returns the same list on every later call; no sound
// is rendered.
const std::vector<GameSound>& game_sounds() {
  static const std::vector<GameSound> list = [] {
    std::vector<GameSound> out;
    for (const Recipe& r : recipes()) out.push_back(r.sound);
    return out;
  }();
  return list;
}

// Needs an exact match on the name and returns an empty optional when there is none. Each call
// renders the sound anew, which for the music means many passes over a long buffer, so callers
// should keep the result.
std::optional<PcmData> make_game_sound(std::string_view file_name) {
  for (const Recipe& r : recipes()) {
    if (r.sound.file_name == file_name) return r.make();
  }
  return std::nullopt;
}

}  // namespace ny
