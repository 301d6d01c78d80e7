// The game's sound effects, each made from the shared pieces: footsteps and landings, the gun,
// pick-ups, doors and webs, the interface, lamps and trains, and the monster.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/audio/synth_pieces.h"
#include "platform/audio/synth_recipes.h"

namespace ny::game_sound {

// ---- footsteps and landings ---------------------------------------------------------------

// Stones grinding under a sole: a heel cluster of short grains, then a lighter toe cluster.
Signal gravel_crunch(double seconds, int grains, double spread, double toe_at, double centre,
                     Rng& rng) {
  Signal raw = silence(seconds);
  for (int k = 0; k < grains; ++k) {
    // Every third grain goes to the toe: of 70 grains, k = 2, 5 up to 68 makes 23 for the toe and
    // leaves 47 for the heel, so the toe cluster is thinner as well as quieter.
    const bool toe = (k % 3) == 2;
    const double start = toe ? toe_at : 0.004;
    // The power of 1.6 crowds grains towards the start of their cluster: a draw of 0.5 becomes
    // about 0.33, which with a spread of 0.14 lands 46 ms in. The last grain can start at toe_at +
    // spread, so `seconds` has to reach past that.
    const double t = start + spread * std::pow(rng.unit(), 1.6);
    const double amp =
        (0.3 + 0.7 * rng.unit()) * std::exp(-(t - start) / (spread * 0.6)) * (toe ? 0.7 : 1.0);
    mix(raw, grain(rng.range(0.0015, 0.006), rng), at(t), static_cast<float>(amp));
  }
  // Both bands are normalised before they are mixed, so 0.45 is the true share of the body however
  // much level each filter removed. The final highpass shifts the peak again, which is why callers
  // normalise the result.
  Signal bright = normalized(filtered(raw, Biquad::bandpass(R, centre, 0.9)));
  Signal body = filtered(raw, Biquad::lowpass(R, 1300));
  body = normalized(filtered(body, Biquad::highpass(R, 300)));
  mix(bright, body, 0, 0.45f);
  return filtered(bright, Biquad::highpass(R, 450));
}

// Blades brushing a shoe: noise shaped by a heel and a toe swell, fluttering as blades catch.
Signal grass_swish(double seconds, double centre, double toe_at, double decay, Rng& rng) {
  // Noise held under 35 Hz moves slowly enough to act as a gain rather than a sound. With values
  // in -1 to 1, the factor 0.55 + 0.45 * flutter runs from 0.10 to 1.00, so it dips without
  // turning the wave over.
  Signal flutter = normalized(filtered(white(seconds, rng), Biquad::lowpass(R, 35)));
  Signal s = white(seconds, rng);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    // Heel and toe are two copies of one swell, the second at 0.6 of the level and a little
    // shorter. Until toe_at its time argument is negative, so the heel sounding alone depends on
    // how attack_decay treats times below zero.
    const double env =
        attack_decay(t, 0.018, decay) + 0.6 * attack_decay(t - toe_at, 0.015, decay * 0.85);
    s[i] *= static_cast<float>(env * (0.55 + 0.45 * flutter[i]));
  }
  filter(s, Biquad::bandpass(R, centre, 0.6));
  filter(s, Biquad::lowpass(R, 4200));
  return normalized(std::move(s));
}

// Normalising comes after the lowpass because a lower cutoff leaves less of the burst. This way a
// 150 Hz thud and a 260 Hz one reach their callers at the same level, and the mix gain alone
// decides how heavy the step is.
Signal low_thud(double seconds, double lowpass, double decay, Rng& rng) {
  return normalized(filtered(burst(seconds, 0.002, decay, rng), Biquad::lowpass(R, lowpass)));
}

PcmData footstep_gravel(int v) {
  // `v` indexes these tables unchecked, so it must be 0 to 3. A new variant needs an entry in each
  // of the three tables.
  static constexpr double kLength[] = {0.30, 0.33, 0.28, 0.31};
  static constexpr double kCentre[] = {2600, 3300, 2200, 2900};
  static constexpr double kToe[] = {0.075, 0.085, 0.065, 0.080};
  // The seed is fixed per variant, so a variant draws the same random numbers each time it is
  // built. The layers below share this generator in turn: adding a draw to the thud would also
  // change the crunch that follows it.
  Rng rng(0x67A7E100u + static_cast<unsigned>(v));
  Signal out = silence(kLength[v]);
  mix(out, low_thud(0.15, 220, 0.022, rng), 0, 0.5f);
  mix(out, thump(0.15, 120, 60, 0.02, 0.03), 0, 0.3f);
  mix(out, normalized(gravel_crunch(kLength[v], 70 + 8 * v, 0.14, kToe[v], kCentre[v], rng)), 0,
      0.9f);
  return finish(std::move(out));
}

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
  // The variants get 10, 12, 14 and 16 snaps. They start within the first 70 percent of the step,
  // before 0.252 s in the 0.36 s variant, so the end is left to the fading swish.
  for (int k = 0; k < 10 + 2 * v; ++k) {
    mix(crackle, grain(rng.range(0.001, 0.003), rng), at(rng.range(0.0, length * 0.7)),
        static_cast<float>(rng.range(0.4, 1.0)));
  }
  mix(out, normalized(filtered(crackle, Biquad::highpass(R, 2500))), 0, 0.25f);
  return finish(std::move(out));
}

PcmData landing(bool grass) {
  Rng rng(grass ? 0x1A2D0002u : 0x1A2D0001u);
  const double length = 0.65;
  Signal out = silence(length);
  mix(out, thump(0.55, 95, 42, 0.04, 0.11), 0, 1.0f);
  // Grass gets the lower cutoff and so a duller impact, while gravel keeps more of the knock.
  mix(out, low_thud(0.3, grass ? 180 : 260, 0.06, rng), 0, 0.7f);
  if (grass) {
    mix(out, grass_swish(length, 1600, 0.06, 0.12, rng), 0, 0.5f);
  } else {
    // The crunch is built at 0.45 s, shorter than the landing. Its last grain can start at 0.05 +
    // 0.22 = 0.27 s, so the thump and thud have the rest to die away in.
    mix(out, normalized(gravel_crunch(0.45, 150, 0.22, 0.05, 2500, rng)), 0, 0.55f);
  }
  return finish(std::move(out), 0.001, 0.03);
}

// ---- weapon ---------------------------------------------------------------------------------

PcmData gunshot() {
  Rng rng(0x6D5407u);
  const double length = 1.3;
  Signal out = silence(length);
  // The shot is stacked by decay time: a crack gone in about 10 ms, a blast of 45 ms, a thump with
  // the weight and a dull tail of 0.28 s. Each is normalised first, so the gains compare directly.
  mix(out, normalized(filtered(burst(0.1, 0.0003, 0.010, rng), Biquad::highpass(R, 1200))), 0,
      1.0f);
  mix(out, normalized(filtered(burst(0.4, 0.0005, 0.045, rng), Biquad::lowpass(R, 3000))), 0, 0.9f);
  mix(out, normalized(thump(0.6, 170, 48, 0.025, 0.12)), 0, 0.8f);
  Signal tail = burst(1.2, 0.01, 0.28, rng);
  mix(out, normalized(filtered(tail, Biquad::lowpass(R, 700))), at(0.01), 0.22f);
  // Saturation depends on level, so the peak is set to 1 first; otherwise a change to a layer's
  // gain would also change how hard the shot is driven.
  normalize(out, 1.0f);
  synth::saturate(out, 1.8f);  // rounds the first peak so the body reads louder
  // The echoes come after the saturation, so they repeat the finished shot instead of being
  // squashed together with it. The second call works on the result of the first, which adds a
  // faint repeat at 0.21 + 0.37 = 0.58 s.
  add_echo(out, 0.21, 0.22f, 1500);
  add_echo(out, 0.37, 0.12f, 1000);
  add_reverb(out, 1.1, 0.5, 0.18f, false);
  return finish(std::move(out), 0.0003, 0.05, 30);
}

PcmData dry_click() {
  Rng rng(0xC11C4u);
  Signal out = silence(0.14);
  mix(out, ping(0.06, 3300, 0.006), at(0.002), 1.0f);
  mix(out, normalized(filtered(grain(0.0008, rng), Biquad::highpass(R, 2000))), at(0.002), 0.7f);
  // The mechanism strikes twice, at 2 ms and at 22 ms. The three layers of the second strike share
  // one start time so that they fuse into a single lower, duller click.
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
  Signal out = silence(1.5);
  // Each row holds start time, frequency and gain. The last 1.2 s chime starts at 0.21 s and ends
  // at 1.41 s, inside the 1.5 s buffer; a later note would need a longer one.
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
  // Each turn places one pulse and then steps by the period at that moment. The wobble stays
  // within 0.7 to 1.3, so the rate is at least 70 * 0.7 * 0.9 = 44 Hz; being above zero, it keeps
  // the step finite and the loop moving.
  for (double t = 0.05; t < 1.05;) {
    const double u = (t - 0.05) / 1.0;
    const double wobble =
        1.0 + 0.2 * std::sin(kTwoPi * 2.3 * t) + 0.1 * std::sin(kTwoPi * 5.1 * t + 1);
    // The bound t < 1.05 keeps u within 0 to 1, where the sine is not negative. Outside that range
    // a fractional power of a negative number would give NaN and spoil the whole creak.
    const double rate =
        (70.0 + 150.0 * std::pow(std::sin(kPi * u), 1.2)) * wobble * rng.range(0.9, 1.1);
    const double amp = (0.6 + 0.4 * rng.unit()) * std::pow(std::sin(kPi * u), 0.7);
    pulses[static_cast<std::size_t>(at(t))] += static_cast<float>(amp);
    t += 1.0 / rate;
  }
  // All three resonances are driven by the same pulses, so they ring in step and are heard as one
  // piece of wood rather than three separate sounds.
  Signal creak = normalized(filtered(pulses, Biquad::bandpass(R, 620, 10)));
  mix(creak, normalized(filtered(pulses, Biquad::bandpass(R, 1350, 9))), 0, 0.7f);
  mix(creak, normalized(filtered(pulses, Biquad::bandpass(R, 2500, 8))), 0, 0.35f);
  Signal out = silence(length);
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
  // The creak's last pulse comes before 1.05 s, which leaves a short gap before the door shuts at
  // 1.18 s. The 0.5 s clunk then ends at 1.68 s, just inside the 1.7 s buffer.
  mix(out, normalized(clunk), at(1.18), 1.0f);
  add_reverb(out, 0.7, 0.6, 0.15f, false);
  return finish(std::move(out), 0.005, 0.06, 30);
}

PcmData web() {
  Rng rng(0x3EB5u);
  const double length = 0.8;
  auto envelope = [length](double t) {
    // The envelope rises over 50 ms and falls to zero at `length`; halfway, at 0.4 s, it is 0.5 to
    // the power 1.5, about 0.35. The max stops the base going negative, where this power has no
    // real value.
    return ramp(t, 0.05) * std::pow(std::max(0.0, 1.0 - t / length), 1.5);
  };
  Signal flutter = normalized(filtered(white(length, rng), Biquad::lowpass(R, 20)));
  Signal rustle = white(length, rng);
  for (std::size_t i = 0; i < rustle.size(); ++i) {
    const float f = flutter[i];
    // Squaring the flutter keeps the gain from going negative and deepens the gaps: a flutter of
    // 0.5 passes only a quarter, so the rustle breaks into separate bursts.
    rustle[i] *= static_cast<float>(envelope(time_of(i))) * f * f;
  }
  rustle = normalized(filtered(rustle, Biquad::bandpass(R, 3200, 0.8)));
  // Sticky threads parting: pops where the rustle is, a third of them ringing like taut silk.
  Signal pops = silence(length);
  for (int k = 0; k < 45; ++k) {
    double t = 0.0;
    // Draws a time until one passes a test against the envelope, so pops gather where the rustle
    // is loud. At 0.4 s the chance is 0.35 / 0.6, about 59 percent; where the envelope is above
    // 0.6 a draw is kept at once. Each retry uses up two random numbers, so a change to the
    // envelope also alters the pops and the fibre noise after it.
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
  mix(out, ping(0.07, 1750, 0.008), 0, 1.0f);
  mix(out, ping(0.07, 3500, 0.004), 0, 0.35f);
  mix(out, normalized(filtered(grain(0.0005, rng), Biquad::highpass(R, 3000))), 0, 0.3f);
  return finish(std::move(out), 0.0002, 0.01, 80);
}

// A soft-cornered tone with a little of its second and third harmonics.
Signal beep(double seconds, double freq) {
  Signal s = silence(seconds);
  const double release = 0.03;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    // The second ramp is measured back from the end, so the tone closes softly whatever its
    // length: a 0.11 s beep starts to fade at 0.08 s. Without the ramps both ends would click.
    const double env = ramp(t, 0.005) * ramp(seconds - t, release);
    const double x = kTwoPi * freq * t;
    s[i] =
        static_cast<float>(env * (std::sin(x) + 0.22 * std::sin(2 * x) + 0.08 * std::sin(3 * x)));
  }
  return s;
}

PcmData lock_accept() {
  Signal out = silence(0.55);
  mix(out, beep(0.11, 880.0), 0, 1.0f);
  // The first beep ends at 0.11 s, so a 20 ms gap separates the two notes. The second ends at 0.37
  // s and leaves 0.18 s of the buffer for the reverb.
  mix(out, beep(0.24, 1318.5), at(0.13), 1.0f);
  add_reverb(out, 0.6, 0.4, 0.12f, false);
  return finish(std::move(out), 0.001, 0.05, 60);
}

PcmData hint() {
  Signal out = silence(1.2);
  mix(out, partials(1.1, 523.25, {{1.0, 1.0, 0.35}, {2.0, 0.15, 0.2}}, 0.03), 0, 1.0f);
  // The second tone is a fifth above the first (784 / 523.25 is about 1.5). It enters 50 ms later
  // and ends at 1.15 s, inside the 1.2 s buffer.
  mix(out, partials(1.1, 784.0, {{1.0, 1.0, 0.35}, {2.0, 0.1, 0.2}}, 0.03), at(0.05), 0.55f);
  filter(out, Biquad::lowpass(R, 2500));
  add_reverb(out, 1.3, 0.5, 0.3f, false);
  return finish(std::move(out), 0.001, 0.2, 40);
}

// ---- trains ---------------------------------------------------------------------------------

// A sodium lamp's mains hum: 100 Hz and its harmonics, a faint crackle, whole cycles per loop.
PcmData lamp_hum() {
  // The length must hold whole cycles of everything periodic below: 2 s gives 200 cycles of 100 Hz
  // and 3 of the 1.5 Hz flutter. At 2.5 s the flutter would stop at 3.75 cycles and the level
  // would jump at the seam.
  constexpr double kSeconds = 2.0;
  const std::int64_t n = static_cast<std::int64_t>(kSeconds * R);
  Rng rng(0x1A4Bu);
  Signal s = silence(kSeconds);
  static constexpr double kHarmonic[] = {1.0, 0.5, 0.3, 0.18, 0.1};
  for (std::int64_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / R;
    double v = 0;
    for (int h = 0; h < 5; ++h) v += kHarmonic[h] * std::sin(kTwoPi * 100.0 * (h + 1) * t);
    const double flutter = 1.0 + 0.08 * std::sin(kTwoPi * 1.5 * t);
    // About one sample in 1250 gets a crackle. Each is a single sample with no tail, so one
    // falling at the end of the loop is not cut off.
    s[static_cast<std::size_t>(i)] =
        static_cast<float>(v * flutter * 0.3 + (rng.unit() < 0.0008 ? rng.bipolar() * 0.4 : 0.0));
  }
  return finish_loop(normalized(std::move(s), 0.6f));
}

PcmData train_rumble() {
  // This must agree with the 8.0 s given to silence below, since the loops index those buffers up
  // to n. Changing the length means changing both, and the rail joints' four bars of two seconds
  // too.
  constexpr std::int64_t n = 8 * R;
  Rng rng(0x7A1Au);
  Signal noise = silence(8.0);
  for (float& x : noise) x = rng.bipolar();
  // Rumble: brown noise (leaky integral of white) under a low lowpass, swelling twice a loop.
  Signal rumble = noise;
  {
    // The integral keeps 0.995 of itself per sample, so an old value fades to about 37 percent
    // after 200 samples. Without that leak the sum of random values would drift ever further from
    // zero.
    float acc = 0.0f;
    Biquad lp = Biquad::lowpass(R, 140, 0.7);
    // The integrator and the filter live outside the lambda so that their state carries from
    // sample to sample. Running them round the loop lets the start follow on from the end; a
    // single straight pass would begin from silence and leave a step at the seam.
    synth::filter_circular(rumble, 3, [&acc, &lp](float x) {
      acc = 0.995f * acc + 0.1f * x;
      return lp.process(acc);
    });
  }
  for (std::int64_t i = 0; i < n; ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(n);
    // Two and five whole swells fit the loop, so the gain meets itself at the seam even with the
    // 1.3 offset. It stays between 0.72 and 1.28.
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
      // Pitch is given as cycles per loop: 332 in 8 s is 41.5 Hz, and the sixth harmonic is 1992
      // cycles, or 249 Hz. Whole counts keep every harmonic continuous across the seam.
      v += kHarmonic[h] * std::sin(kTwoPi * synth::loop_phase(i, 332 * (h + 1), n));
    }
    hum[static_cast<std::size_t>(i)] =
        static_cast<float>(v * (0.85 + 0.15 * std::sin(kTwoPi * 4 * u)));
  }
  hum = normalized(std::move(hum));
  // Wheels over rail joints: two axles of a bogie, then the next bogie, every two seconds.
  Signal clacks = silence(8.0);
  static constexpr double kHits[] = {0.30, 0.43, 0.88, 1.01};
  for (int bar = 0; bar < 4; ++bar) {
    for (double hit : kHits) {
      // Each clack is built afresh inside the loop, so its noise and its level differ from the
      // others and the rhythm does not sound stamped out. The last starts at 7.01 s and ends at
      // 7.26 s.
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
    // The rattle filters the same noise as the rumble, but in a band around 750 Hz, far above the
    // rumble's 140 Hz cutoff.
    Biquad bp = Biquad::bandpass(R, 750, 3);
    synth::filter_circular(rattle, 2, [&bp](float x) { return bp.process(x); });
  }
  rattle = normalized(std::move(rattle));
  Signal out = silence(8.0);
  mix(out, rumble, 0, 1.0f);
  mix(out, hum, 0, 0.3f);
  mix(out, clacks, 0, 0.55f);
  mix(out, rattle, 0, 0.12f);
  return finish_loop(std::move(out), 28);
}

// One blast of the horn: a reed-like tone with the formants of a horn's bell, scooping up to
// pitch at the start.
Signal horn_tone(double seconds, double freq, Rng& rng) {
  Signal s = silence(seconds);
  const double attack = 0.06;
  const double release = 0.12;
  // Two bumps over a floor of 0.25, measured in octaves from 650 and 1800 Hz so that they are
  // equally wide to the ear. At 650 Hz the first bump gives 1 and the second almost nothing, for a
  // gain of about 1.25.
  auto formant = [](double f) {
    const double a = std::log2(f / 650.0);
    const double b = std::log2(f / 1800.0);
    return 0.25 + std::exp(-a * a / (2 * 0.45 * 0.45)) +
           0.55 * std::exp(-b * b / (2 * 0.35 * 0.35));
  };
  std::vector<double> gains;
  // Harmonics stop below 8 kHz: 21 of them for 370 Hz, 27 for 293.7 Hz. The gains are worked out
  // once from the nominal pitch, because the scoop and vibrato shift it too little to matter.
  for (int k = 1; k * freq < 8000.0; ++k) gains.push_back(formant(k * freq) / std::pow(k, 0.8));
  double phase = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = time_of(i);
    // The pitch starts 2.5 percent flat, about 361 Hz for a 370 Hz blast, and closes most of that
    // gap in the first 60 ms. The vibrato then moves it by a quarter of a percent either way.
    const double f =
        freq * (1.0 - 0.025 * std::exp(-t / 0.06)) * (1.0 + 0.0025 * std::sin(kTwoPi * 5.2 * t));
    double v = 0.0;
    for (std::size_t k = 0; k < gains.size(); ++k) {
      v += gains[k] * std::sin(kTwoPi * static_cast<double>(k + 1) * phase);
    }
    s[i] = static_cast<float>(v * ramp(t, attack) * ramp(seconds - t, release));
    // The phase is summed step by step because the pitch keeps changing; sin of f * t would jump
    // as f moved. Dropping whole cycles is inaudible since each harmonic is a whole multiple of
    // the phase.
    phase += f / R;
    phase -= std::floor(phase);
  }
  s = normalized(std::move(s));
  Signal breath = white(seconds, rng);
  for (std::size_t i = 0; i < breath.size(); ++i) {
    const double t = time_of(i);
    // The breath gets the same ramps as the tone, so no noise is heard before the reed speaks or
    // after it stops.
    breath[i] *= static_cast<float>(ramp(t, attack) * ramp(seconds - t, release));
  }
  mix(s, normalized(filtered(breath, Biquad::bandpass(R, 1200, 1))), 0, 0.04f);
  return s;
}

PcmData train_horn() {
  Rng rng(0x4044u);
  Signal out = silence(2.9);
  // This blast ends at 0.82 s and the next starts at 0.78 s, so the second rises under the release
  // of the first. Both are over by 1.93 s, which leaves nearly a second for echoes and reverb.
  mix(out, horn_tone(0.80, 370.0, rng), at(0.02), 1.0f);  // F#4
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
    // The pitch wavers nine times a second and gets a new random offset of 0 to 25 Hz on each
    // sample, so it stays between 52 and 113 Hz. Summing it into the phase turns those jumps into
    // roughness rather than clicks.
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
    // The cry falls in a straight line from 2300 to 800 Hz, passing 1550 Hz halfway, while a 31 Hz
    // wobble of 140 Hz either way makes it tremble.
    const double f = 2300.0 - 1500.0 * t / length + 140.0 * std::sin(kTwoPi * 31.0 * t);
    out[i] =
        static_cast<float>((std::sin(kTwoPi * phase) + 0.35 * std::sin(kTwoPi * 2.01 * phase)) *
                           attack_decay(t, 0.01, 0.22));
    phase += f / R;
    phase -= std::floor(phase);
  }
  mix(out, normalized(filtered(burst(length, 0.005, 0.12, rng), Biquad::bandpass(R, 2600, 1.2))), 0,
      0.45f);
  // The rasp has changed the peak, so the level is set again before the saturation to keep its
  // drive the same.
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
    // Steps are 75 ms apart and each may shift by 11 ms either way, which is uneven enough to
    // sound alive but too little for two feet to swap order.
    const double t = (double(k) + rng.range(-0.15, 0.15)) * length / 8.0 + 0.01;
    mix(out, ping(0.025, rng.range(1700, 2600), 0.004), at(t),
        static_cast<float>(rng.range(0.35, 0.6)));
    // The scrape follows its tick by 4 ms, so a foot is heard to touch and then drag. The last
    // tick starts by about 0.546 s and lasts 25 ms, so its sound ends before the 0.6 s loop does.
    mix(out, grain(rng.range(0.004, 0.009), rng), at(t + 0.004),
        static_cast<float>(rng.range(0.3, 0.55)));
  }
  filter(out, Biquad::lowpass(R, 5000));
  normalize(out, 0.8f);
  return finish_loop(std::move(out));
}

}  // namespace ny::game_sound
