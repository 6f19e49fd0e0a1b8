// Renders the jingles, stings and clicks of the effects set from the note sequences in stings.txt.
//
//   sfxsynth SCORE OUTDIR      writes OUTDIR/<sting>.wav for every sting of SCORE
//
// Output is dry (the build script adds the room), 44100 Hz mono 16-bit PCM, peak at -3 dBFS.
// Every noise source is seeded from the sting's name, so a build always gives the same bytes.
#include "files.h"
#include "text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every duration in this file becomes a sample count by multiplying seconds by Rate, so a note
// starting at 1.5 s begins at sample 66150.
constexpr int Rate = 44100;
constexpr double Pi = 3.14159265358979323846;

// Xorshift generator. A zero state would stay zero forever, so a zero seed is replaced by a fixed
// nonzero constant. The same seed always yields the same sequence.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    double uni() { return next() / 4294967296.0; } // [0, 1)
    double bi() { return uni() * 2.0 - 1.0; }      // [-1, 1)
};

// Sine of a phase in cycles by table lookup; the additive voices call it millions of times.
double sinCycle(double phase) {
    constexpr int Size = 8192;
    static const std::vector<double> table = [] {
        // One entry beyond Size, so that table[i + 1] exists when i is Size - 1 and interpolation
        // never needs a wrap.
        std::vector<double> t(Size + 1);
        for (int i = 0; i <= Size; ++i)
            t[i] = std::sin(2 * Pi * i / Size);
        return t;
    }();
    // The fractional part of the phase is scaled to the table, and the result is interpolated
    // linearly between neighbours. For example, phase 1.25 gives x = 2048, i = 2048 and
    // table[2048] = sin(pi/2) = 1.
    double x = (phase - std::floor(phase)) * Size;
    int i = int(x);
    return table[i] + (table[i + 1] - table[i]) * (x - i);
}

// Xor-then-multiply hash over the name's bytes; render seeds the Rng with it, so a given sting
// name always gets the same noise.
uint32_t hashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

// Chamberlin state-variable filter: enough to shape noise into claps, shakers, cymbals and whooshes.
struct Svf {
    // Filter memory carried from one sample to the next. Each sound source needs its own Svf,
    // because sharing one would mix the histories of two signals.
    double low = 0, band = 0;
    double f = 0.1, q = 1.0;
    void set(double hz, double res) {
        // The cutoff is capped at Rate/6 = 7350 Hz, so any request at or above that gives the same
        // coefficient. res 0.7 gives damping q of about 1.43; a higher res means less damping and
        // a sharper peak.
        f = 2.0 * std::sin(Pi * std::min(hz, Rate / 6.0) / Rate);
        q = 1.0 / res;
    }
    // The comma operator runs tick for its side effect and then returns the stored low or band
    // state. Each call advances the filter by one sample, so call exactly one of lp, bp or hp per
    // sample.
    double lp(double x) { return tick(x), low; }
    double bp(double x) { return tick(x), band; }
    double hp(double x) { return tick(x); }
    double tick(double x) {
        // Low is updated from the previous band before high is computed, and band is then updated
        // from the new high; changing this order changes the filter's response.
        low += f * band;
        double high = x - low - q * band;
        band += f * high;
        return high;
    }
};

struct Buffer {
    std::vector<double> s;
    // Writing past the end grows the vector to one second of zeros beyond the index, so sequential
    // writes rarely reallocate. Values are summed, which is how overlapping notes and instruments
    // mix.
    void add(size_t i, double v) {
        if (i >= s.size()) s.resize(i + Rate, 0.0);
        s[i] += v;
    }
};

struct Note {
    double start; // seconds
    double dur;   // seconds
    // Pitched instruments divide by freq: additive, pluck, timp and buzzer all use it.
    double freq;  // Hz, 0 for unpitched
    // Already scaled by the chord share computed in main.
    double vel;
};

// Attack / decay / sustain / release, linear attack and exponential tails.
double adsr(double t, double dur, double a, double d, double sus, double r) {
    // With a = 0.03, d = 0.15 and sus = 0.8, at t = 0.105 the decay is halfway, so e = 1 - 0.2 *
    // 0.5 = 0.9.
    double e;
    if (t < a)
        e = t / a;
    else if (t < a + d)
        e = 1.0 - (1.0 - sus) * (t - a) / d;
    else
        e = sus;
    // The release factor multiplies whatever stage t is in, not a level frozen at dur. A note
    // shorter than its attack therefore keeps rising while it fades.
    if (t > dur) e *= std::exp(-(t - dur) / r);
    return e;
}

// A band-limited sawtooth-like tone whose brightness follows `bright`; the basis of brass and strings.
void additive(Buffer& out, const Note& n, Rng& rng, int voices, double detuneCents, double vibDepth,
              double vibRate, double vibDelay, const std::function<double(double)>& env,
              const std::function<double(double)>& bright, double tail) {
    size_t i0 = size_t(n.start * Rate);
    size_t len = size_t((n.dur + tail) * Rate);
    // Only partials below 500 Hz under Nyquist are kept, at most 24 and at least 1. At 440 Hz,
    // (22050 - 500) / 440 = 48.9, which is capped to 24; at 2000 Hz it gives 10. The count is
    // fixed per note, so vibrato does not change it.
    int harmonics = std::max(1, std::min(24, int((Rate / 2.0 - 500) / n.freq)));
    for (int v = 0; v < voices; ++v) {
        // Spreads the voices evenly from -detuneCents to +detuneCents; three voices at 9 cents sit
        // at -9, 0 and +9.
        double det = voices == 1 ? 0.0 : detuneCents * (2.0 * v / (voices - 1) - 1.0);
        double f0 = n.freq * std::pow(2.0, det / 1200.0);
        // Starting phases come from the shared generator, so voices do not begin in phase and
        // cancel or pile up.
        double phase = rng.uni();
        double vibPhase = rng.uni() * 2 * Pi;
        for (size_t k = 0; k < len; ++k) {
            double t = double(k) / Rate;
            // Vibrato is silent until vibDelay and then ramps to full depth over 0.25 s. vibDepth
            // is a fractional deviation, so 0.004 means ±0.4 %.
            double vd = vibDepth * std::clamp((t - vibDelay) / 0.25, 0.0, 1.0);
            double f = f0 * (1.0 + vd * std::sin(vibPhase + 2 * Pi * vibRate * t));
            phase += f / Rate;
            phase -= std::floor(phase);
            // Harmonic h gets weight fall^(h-1)/h, so a larger bright value gives a faster fall
            // and a duller tone. For example, 0.55 gives fall ≈ 0.577.
            double fall = std::exp(-bright(t)), roll = 1.0;
            double sum = 0, norm = 0;
            for (int h = 1; h <= harmonics; ++h, roll *= fall) {
                double a = roll / h;
                sum += a * sinCycle(h * phase);
                norm += a;
            }
            // Dividing by the weight sum keeps the level independent of the harmonic count.
            // Dividing by voices keeps stacked voices from adding up in loudness.
            out.add(i0 + k, n.vel * env(t) * sum / std::max(norm, 1.0) / voices);
        }
    }
}

void brass(Buffer& out, const Note& n, Rng& rng) {
    auto env = [&](double t) { return adsr(t, n.dur, 0.03, 0.15, 0.8, 0.09); };
    // At onset this gives 0.95, which settles toward 0.45 within about 0.1 s and reaches 0.55 by
    // 0.6 s. The tone therefore opens quickly after the start.
    auto bright = [](double t) { return 0.45 + 0.5 * std::exp(-t / 0.04) + 0.1 * std::min(t / 0.6, 1.0); };
    // Two voices at ±6 cents, 0.4 % vibrato at 5.5 Hz starting after 0.18 s, and a 0.6 s tail past
    // the note end.
    additive(out, n, rng, 2, 6, 0.004, 5.5, 0.18, env, bright, 0.6);
}

// Muted trombone: each note opens like a wah, the basis of the sad fall.
void wahbrass(Buffer& out, const Note& n, Rng& rng) {
    auto env = [&](double t) { return adsr(t, n.dur, 0.04, 0.1, 0.85, 0.12); };
    auto bright = [&](double t) {
        // 1.4 at the note start, 0.4 halfway and 1.4 again at the end, so the tone opens and
        // closes once per note. Notes shorter than 0.2 s use 0.2 s, so their sweep is only partly
        // completed.
        return 1.4 - 1.0 * std::sin(Pi * std::min(t / std::max(n.dur, 0.2), 1.0));
    };
    // Notes longer than 0.6 s get 1.5 % vibrato instead of 0.4 %.
    additive(out, n, rng, 2, 5, n.dur > 0.6 ? 0.015 : 0.004, 6.0, 0.25, env, bright, 0.6);
}

void strings(Buffer& out, const Note& n, Rng& rng) {
    auto env = [&](double t) { return adsr(t, n.dur, 0.12, 0.2, 0.9, 0.35); };
    auto bright = [](double) { return 0.55; };
    // Three voices at ±9 cents with a fixed rolloff, and a 1.6 s tail for the slow 0.35 s release.
    additive(out, n, rng, 3, 9, 0.003, 5.0, 0.1, env, bright, 1.6);
}

// Tuned metal bar: inharmonic partials, each dying away at its own pace.
void bell(Buffer& out, const Note& n, Rng&) {
    static const double ratio[] = {1.0, 2.76, 5.40, 8.93};
    static const double amp[] = {1.0, 0.45, 0.22, 0.10};
    static const double decay[] = {1.1, 0.45, 0.22, 0.12};
    size_t i0 = size_t(n.start * Rate);
    // A 2.5 s ring past the note end, whatever the note length.
    size_t len = size_t((n.dur + 2.5) * Rate);
    for (size_t k = 0; k < len; ++k) {
        double t = double(k) / Rate;
        // A 2 ms ramp so that the sum of sines does not start with a step.
        double att = std::min(t / 0.002, 1.0);
        double s = 0;
        for (int p = 0; p < 4; ++p)
            if (n.freq * ratio[p] < Rate / 2.0 - 500)
                s += amp[p] * std::exp(-t / decay[p]) * std::sin(2 * Pi * n.freq * ratio[p] * t);
        out.add(i0 + k, n.vel * 0.6 * att * s);
    }
}

// Plucked string (harp) by Karplus-Strong.
void pluck(Buffer& out, const Note& n, Rng& rng) {
    // The delay line length sets the pitch, rounded to whole samples and at least 2. For 440 Hz,
    // 100.2 rounds to 100, which sounds at 441 Hz; high notes drift further.
    size_t period = std::max<size_t>(2, size_t(Rate / n.freq + 0.5));
    std::vector<double> line(period);
    Svf soft;
    soft.set(3000, 0.7);
    // The line is filled with noise low-passed at 3 kHz, which softens the first cycles of the
    // pluck.
    for (auto& x : line)
        x = soft.lp(rng.bi());
    size_t i0 = size_t(n.start * Rate);
    size_t len = size_t((n.dur + 2.0) * Rate);
    double damp = 0.996;
    size_t pos = 0;
    for (size_t k = 0; k < len; ++k) {
        double t = double(k) / Rate;
        double y = line[pos];
        size_t nxt = (pos + 1) % period;
        // Averaging neighbouring samples removes more treble on each pass, and damp takes 0.4 %
        // per pass, so higher notes (more passes per second) die faster.
        line[pos] = damp * 0.5 * (line[pos] + line[nxt]);
        pos = nxt;
        // From dur + 1.5 s the output fades with a 0.1 s time constant, leaving about e^-5 of the
        // level when the loop stops at dur + 2 s.
        double rel = t > n.dur + 1.5 ? std::exp(-(t - n.dur - 1.5) / 0.1) : 1.0;
        out.add(i0 + k, n.vel * 0.8 * y * rel);
    }
}

void timp(Buffer& out, const Note& n, Rng& rng) {
    size_t i0 = size_t(n.start * Rate);
    size_t len = size_t((n.dur + 1.8) * Rate);
    double ph1 = 0, ph2 = 0, ph3 = 0;
    Svf thud;
    thud.set(400, 0.8);
    for (size_t k = 0; k < len; ++k) {
        double t = double(k) / Rate;
        // The pitch starts 6 % sharp and settles with a 40 ms time constant. The three partials at
        // 1, 1.5 and 1.99 times the pitch decay faster the higher they sit.
        double f = n.freq * (1.0 + 0.06 * std::exp(-t / 0.04));
        ph1 += f / Rate;
        ph2 += 1.5 * f / Rate;
        ph3 += 1.99 * f / Rate;
        double s = std::sin(2 * Pi * ph1) * std::exp(-t / 0.9) +
                   0.35 * std::sin(2 * Pi * ph2) * std::exp(-t / 0.4) +
                   0.2 * std::sin(2 * Pi * ph3) * std::exp(-t / 0.25);
        // A 400 Hz band-passed noise thud adds the stick impact and is gone within a few tens of
        // milliseconds.
        s += 0.6 * thud.bp(rng.bi()) * std::exp(-t / 0.03);
        out.add(i0 + k, n.vel * 0.8 * s * std::min(t / 0.003, 1.0));
    }
}

void boom(Buffer& out, const Note& n, Rng& rng) {
    size_t i0 = size_t(n.start * Rate);
    // Pitch and length are ignored: every boom lasts 1.6 s, and its tone falls from 112 Hz toward
    // 42 Hz.
    size_t len = size_t(1.6 * Rate);
    double ph = 0;
    Svf body;
    body.set(180, 0.9);
    for (size_t k = 0; k < len; ++k) {
        double t = double(k) / Rate;
        double f = 42 + 70 * std::exp(-t / 0.06);
        ph += f / Rate;
        double s =
            std::sin(2 * Pi * ph) * std::exp(-t / 0.55) + 0.8 * body.lp(rng.bi()) * std::exp(-t / 0.15);
        out.add(i0 + k, n.vel * s * std::min(t / 0.002, 1.0));
    }
}

void snareHit(Buffer& out, double start, double vel, Rng& rng) {
    // Negative starts are clamped to zero, because roll's timing jitter can put a hit at start 0
    // slightly before zero.
    size_t i0 = size_t(std::max(start, 0.0) * Rate);
    size_t len = size_t(0.35 * Rate);
    Svf rattle;
    rattle.set(2200, 0.9);
    for (size_t k = 0; k < len; ++k) {
        double t = double(k) / Rate;
        double s = 0.9 * rattle.bp(rng.bi()) * std::exp(-t / 0.08) +
                   0.5 * std::sin(2 * Pi * 185 * t) * std::exp(-t / 0.045);
        out.add(i0 + k, vel * s * std::min(t / 0.001, 1.0));
    }
}

void snare(Buffer& out, const Note& n, Rng& rng) {
    snareHit(out, n.start, n.vel, rng);
}

// Snare roll rising from soft to full over the note.
void roll(Buffer& out, const Note& n, Rng& rng) {
    // 28 hits per second; a 1 s roll makes about 28 hits, and a zero-length note makes none.
    double step = 1.0 / 28.0;
    for (double t = 0; t < n.dur; t += step) {
        double level = 0.25 + 0.75 * t / n.dur;
        // Each hit is jittered by ±3 ms and by up to 15 % in level. Level climbs from 0.25 to 1.0
        // of the velocity, scaled by 0.55 overall.
        snareHit(out, n.start + t + 0.003 * rng.bi(), n.vel * level * (0.85 + 0.15 * rng.uni()) * 0.55, rng);
    }
}

// Crash cymbal: bright noise plus a cluster of square partials for the metallic ring.
void cymbal(Buffer& out, const Note& n, Rng& rng) {
    static const double partial[] = {587, 845, 1180, 1523, 2090, 3311};
    size_t i0 = size_t(n.start * Rate);
    double decay = std::max(n.dur, 0.3);
    size_t len = size_t(decay * 4.5 * Rate);
    Svf hiss, metal, air;
    hiss.set(7000, 0.7);
    metal.set(6000, 0.8);
    air.set(7350, 0.7);
    for (size_t k = 0; k < len; ++k) {
        double t = double(k) / Rate;
        double sq = 0;
        for (double p : partial)
            sq += std::sin(2 * Pi * p * 3.7 * t) > 0 ? 1.0 : -1.0;
        double s = 0.8 * hiss.hp(rng.bi()) + 0.15 * metal.hp(sq / 6.0);
        s = 0.5 * s + 0.5 * air.lp(s); // takes the edge off the very top
        // The main decay uses the note length, at least 0.3 s, plus an extra 40 % burst that fades
        // in 80 ms. len spans 4.5 time constants, where the envelope is near 1 %.
        double e = std::exp(-t / decay) * (0.6 + 0.4 * std::exp(-t / 0.08));
        out.add(i0 + k, n.vel * 0.25 * s * e * std::min(t / 0.002, 1.0));
    }
}

// Clock escapement: a click and a short ring at the given pitch.
void tick(Buffer& out, const Note& n, Rng& rng) {
    size_t i0 = size_t(n.start * Rate);
    size_t len = size_t(0.08 * Rate);
    // Unpitched ticks ring at 2800 Hz. The click filter then sits at 3640 Hz; anything above about
    // 5654 Hz hits the Svf cap.
    double f = n.freq > 0 ? n.freq : 2800;
    Svf click;
    click.set(f * 1.3, 2.0);
    for (size_t k = 0; k < len; ++k) {
        double t = double(k) / Rate;
        double s = 1.2 * click.bp(rng.bi()) * std::exp(-t / 0.003) +
                   0.5 * std::sin(2 * Pi * f * t) * std::exp(-t / 0.01) +
                   0.25 * std::sin(2 * Pi * f * 2.3 * t) * std::exp(-t / 0.004) +
                   0.15 * std::sin(2 * Pi * f * 0.25 * t) * std::exp(-t / 0.012);
        out.add(i0 + k, n.vel * s);
    }
}

// Game-show buzzer: two detuned hard-edged tones.
void buzzer(Buffer& out, const Note& n, Rng&) {
    size_t i0 = size_t(n.start * Rate);
    size_t len = size_t((n.dur + 0.1) * Rate);
    for (size_t k = 0; k < len; ++k) {
        double t = double(k) / Rate;
        double s = 0;
        // Two tones 1.2 % apart beat against each other. Odd harmonics at 1/h give a square-like
        // edge, limited by Nyquist and by h < 40.
        for (double d : {1.0, 1.012}) {
            double f = n.freq * d;
            for (int h = 1; h * f < Rate / 2.0 - 500 && h < 40; h += 2)
                s += std::sin(2 * Pi * h * f * t) / h;
        }
        // 4 ms attack, then a 20 ms release after the note ends, inside the 0.1 s tail.
        double e = std::min(t / 0.004, 1.0) * (t > n.dur ? std::exp(-(t - n.dur) / 0.02) : 1.0);
        out.add(i0 + k, n.vel * 0.5 * s * e);
    }
}

// Soft electronic blip (sine with a touch of second harmonic).
void blip(Buffer& out, const Note& n, Rng&) {
    size_t i0 = size_t(n.start * Rate);
    size_t len = size_t((n.dur + 0.15) * Rate);
    for (size_t k = 0; k < len; ++k) {
        double t = double(k) / Rate;
        // 4 * Pi * freq is the second harmonic.
        double s = std::sin(2 * Pi * n.freq * t) + 0.3 * std::sin(4 * Pi * n.freq * t);
        out.add(i0 + k, n.vel * 0.7 * s * adsr(t, n.dur, 0.005, 0.05, 0.7, 0.04));
    }
}

// Air rushing past: band-passed noise sweeping up in pitch and swelling over the note.
void whoosh(Buffer& out, const Note& n, Rng& rng) {
    size_t i0 = size_t(n.start * Rate);
    // No tail: the sound lasts exactly the note. x runs from 0 to 1, so the band centre sweeps
    // from 250 Hz to 6000 Hz (250 × 24).
    size_t len = size_t(n.dur * Rate);
    Svf f;
    for (size_t k = 0; k < len; ++k) {
        double x = double(k) / len;
        f.set(250 * std::pow(24.0, x), 1.6);
        // sin² is zero at both ends and peaks where x^0.7 = 0.5, at x ≈ 0.37, so the swell crests
        // early in the note.
        double e = std::pow(std::sin(Pi * std::pow(x, 0.7)), 2.0);
        out.add(i0 + k, n.vel * 1.6 * f.bp(rng.bi()) * e);
    }
}

// A crowd clapping: many short band-passed noise claps over a soft bed, rising and fading.
void applause(Buffer& out, const Note& n, Rng& rng) {
    size_t i0 = size_t(n.start * Rate);
    size_t len = size_t(n.dur * Rate);
    auto shape = [&](double t) {
        double a = std::min(t / 0.25, 1.0);
        // Rises over 0.25 s and falls quadratically across the last 45 % of the note. For dur = 2
        // at t = 1.5, r = 0.5 / 0.9 ≈ 0.56, giving about 0.31.
        double r = std::clamp((n.dur - t) / (0.45 * n.dur), 0.0, 1.0);
        return a * r * r;
    };
    Svf bed;
    bed.set(1500, 0.6);
    for (size_t k = 0; k < len; ++k)
        out.add(i0 + k, n.vel * 0.12 * bed.bp(rng.bi()) * shape(double(k) / Rate));
    // 70 claps per second at random times. Each lasts 50 ms with its own band between 900 and 2700
    // Hz, so late claps can run up to 50 ms past the note.
    int claps = int(n.dur * 70);
    for (int c = 0; c < claps; ++c) {
        double t0 = rng.uni() * n.dur;
        double amp = (0.35 + 0.65 * rng.uni()) * shape(t0);
        Svf f;
        f.set(900 + 1800 * rng.uni(), 1.2 + rng.uni());
        size_t cl = size_t(0.05 * Rate);
        size_t base = i0 + size_t(t0 * Rate);
        for (size_t k = 0; k < cl; ++k) {
            double t = double(k) / Rate;
            out.add(base + k,
                    n.vel * 0.7 * amp * f.bp(rng.bi()) * std::exp(-t / 0.011) * std::min(t / 0.0008, 1.0));
        }
    }
}

double noteFreq(const std::string& name) {
    static const std::map<char, int> base = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                             {'G', 7}, {'A', 9}, {'B', 11}};
    // The letter is case-insensitive, and an unknown letter or an empty name gives 0, which main
    // reports as a bad note.
    if (name.empty() || !base.count(char(std::toupper(name[0])))) return 0;
    int semi = base.at(char(std::toupper(name[0])));
    size_t i = 1;
    // Any number of sharps or flats may follow; "Cb4" lands on B3.
    while (i < name.size() && (name[i] == '#' || name[i] == 'b'))
        semi += name[i++] == '#' ? 1 : -1;
    // std::stoi throws when no digits follow, as in "C". The exception is not caught here or in
    // main, so the program terminates.
    int octave = std::stoi(name.substr(i));
    int midi = 12 * (octave + 1) + semi;
    // MIDI number 69 is A4 at 440 Hz. "C4" gives midi 60 ≈ 261.63 Hz; "Bb3" gives 58 ≈ 233.08 Hz.
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

using Instrument = void (*)(Buffer&, const Note&, Rng&);

const std::map<std::string, Instrument>& instruments() {
    // These keys are the only instrument words main accepts on a score line.
    static const std::map<std::string, Instrument> m = {
        {"brass", brass}, {"wahbrass", wahbrass}, {"strings", strings},  {"bell", bell},
        {"pluck", pluck}, {"timp", timp},         {"boom", boom},        {"snare", snare},
        {"roll", roll},   {"cymbal", cymbal},     {"tick", tick},        {"buzzer", buzzer},
        {"blip", blip},   {"whoosh", whoosh},     {"applause", applause}};
    return m;
}

bool writeWav(const std::string& path, const std::vector<double>& s) {
    // The floor of 1e-9 avoids a division by zero when the sting is silent.
    double peak = 1e-9;
    for (double v : s)
        peak = std::max(peak, std::fabs(v));
    // Gain that puts the loudest sample at 10^(-3/20) ≈ 0.708 of full scale.
    double g = std::pow(10.0, -3.0 / 20.0) / peak;
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); }; // little-endian host
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t bytes = uint32_t(s.size() * 2);
    f.write("RIFF", 4);
    // The canonical 44-byte PCM header. The RIFF size counts everything after this field: 36
    // header bytes plus the data.
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    // Format 1 (integer PCM), then 1 channel.
    u16(1);
    u16(1);
    u32(Rate);
    // Byte rate and block align for 2-byte mono frames.
    u32(Rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    for (double v : s)
        u16(uint16_t(int16_t(std::lround(std::clamp(v * g, -1.0, 1.0) * 32767.0))));
    // False if the file could not be opened or any write failed.
    return bool(f);
}

struct Sting {
    std::string name;
    double tempo = 120;
    // Instrument name and note, in score order. The order matters because render feeds every event
    // from one shared generator.
    std::vector<std::pair<std::string, Note>> events;
};

void render(const Sting& st, const std::string& outDir) {
    Buffer out;
    // One generator per sting, consumed by its events in order. Reordering or inserting events
    // changes the noise of every later event.
    Rng rng(hashName(st.name));
    double end = 0;
    for (const auto& [inst, n] : st.events) {
        instruments().at(inst)(out, n, rng);
        // end ignores release tails and covers only the notes' nominal lengths.
        end = std::max(end, n.start + n.dur);
    }
    // Cut the ringing tails once they have died below -60 dB of the peak.
    double peak = 1e-9;
    for (double v : out.s)
        peak = std::max(peak, std::fabs(v));
    size_t last = out.s.size();
    // Drops trailing samples below 0.001 of the peak (-60 dB), but never cuts into the time of the
    // last note.
    while (last > size_t(end * Rate) && std::fabs(out.s[last - 1]) < peak * 0.001)
        --last;
    out.s.resize(last);
    // A 220-sample (5 ms) linear fade: the final sample becomes 0 and the one 219 places earlier
    // keeps 219/220 of its level.
    for (size_t k = 0; k < std::min<size_t>(last, 220); ++k)
        out.s[last - 1 - k] *= k / 220.0;
    if (!writeWav(outDir + "/" + st.name + ".wav", out.s)) {
        std::fprintf(stderr, "sfxsynth: cannot write %s\n", st.name.c_str());
        // Exits from inside the loop, so stings rendered earlier keep their files and later ones
        // are not written.
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sfxsynth SCORE OUTDIR\n");
        return 2;
    }
    std::string score, error;
    if (!ReadFileText(argv[1], &score, &error)) {
        std::fprintf(stderr, "sfxsynth: %s\n", error.c_str());
        return 1;
    }
    std::vector<Sting> stings;
    int lineNo = 0;
    // Taken by value because comment stripping truncates the line.
    for (std::string line : SplitLines(score)) {
        ++lineNo;
        // '#' starts a comment only at the start of a word, so sharps like F#5 stay notes.
        for (size_t c = 0; c < line.size(); ++c)
            if (line[c] == '#' && (c == 0 || std::isspace(static_cast<unsigned char>(line[c - 1])))) {
                line.resize(c);
                break;
            }
        std::istringstream ls(line);
        std::string word;
        // Blank and comment-only lines are skipped.
        if (!(ls >> word)) continue;
        // Any error stops the program before any rendering, so a faulty score writes no files.
        auto fail = [&](const char* why) {
            std::fprintf(stderr, "%s:%d: %s\n", argv[1], lineNo, why);
            std::exit(1);
        };
        if (word == "sting") {
            // Later lines belong to the last sting opened. Two stings with the same name both
            // render to the same file, and the later one wins.
            stings.emplace_back();
            if (!(ls >> stings.back().name)) fail("sting without a name");
            continue;
        }
        if (stings.empty()) fail("event before the first sting");
        Sting& st = stings.back();
        if (word == "tempo") {
            // The tempo applies only to event lines after it within this sting, because beat is
            // computed per line. Starts are counted from the sting's start, so beat 4 is 2 s at
            // 120 but 4 s after a change to 60.
            if (!(ls >> st.tempo) || st.tempo <= 0) fail("bad tempo");
            continue;
        }
        if (!instruments().count(word)) fail("unknown instrument");
        // INSTRUMENT START LENGTH NOTES [VELOCITY], times in beats, notes joined by '+', '-' for none
        double start, length, vel = 0.8;
        std::string notes;
        if (!(ls >> start >> length >> notes)) fail("expected: instrument start length notes [velocity]");
        // When the line ends after the notes, vel keeps its 0.8.
        ls >> vel;
        double beat = 60.0 / st.tempo;
        std::vector<double> freqs;
        std::istringstream ns(notes);
        std::string one;
        // Each '+'-separated part becomes its own event with the same start. A leading or doubled
        // '+' yields an empty part, which fails as a bad note name.
        while (std::getline(ns, one, '+')) {
            double f = one == "-" ? 0.0 : noteFreq(one);
            if (one != "-" && f <= 0) fail("bad note name");
            freqs.push_back(f);
        }
        // freqs holds at least one entry here. Each note of a three-note chord gets vel × 0.577,
        // so the chord grows in loudness with the square root of its size.
        double share = 1.0 / std::sqrt(double(freqs.size()));
        for (double f : freqs)
            st.events.push_back({word, Note{start * beat, length * beat, f, vel * share}});
    }
    // Rendering starts only after the whole score has parsed.
    for (const auto& st : stings)
        render(st, argv[2]);
    return 0;
}
