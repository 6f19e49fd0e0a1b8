/*
 * Renders single notes into stereo float buffers at kRate and applies the two room effects. Each
 * voice renderer sizes its buffer with samplesFor, then runs one loop per sample that combines Osc
 * phase accumulators, Svf filters, Noise seeded from the note where needed, and an envelope, and
 * writes both channels. renderVoice is the only way into the voices and picks a renderer and its
 * fixed parameters from the Voice value. reverb reads one buffer and writes a separate, wet-only
 * buffer of the same length, while chorus changes its buffer in place. All state is local to each
 * call, so renders share nothing.
 */
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace music {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// Sample period in seconds; every renderer computes time as i * kDt, so sample 44100 is t = 1.0.
constexpr double kDt = 1.0 / kRate;

// Converts an interval in cents to a frequency ratio: cents(1200) is 2.0, cents(-30) is about
// 0.983 and cents(0) is 1.
double cents(double c) {
    return std::pow(2.0, c / 1200.0);
}

// Attack, decay to sustain, release to silence. The release ends exactly at zero with zero slope,
// so a note never stops with a click.
struct Adsr {
    // a, d and r are durations in seconds and must be above zero because each is a divisor; s is
    // the sustain level relative to the attack peak of 1.
    double a, d, s, r;
    // While the gate is open, the level ramps linearly from 0 to 1 over a, then falls
    // exponentially toward s, and its distance to s shrinks by e^-3 (to about 5%) every d seconds.
    // Both pieces equal 1 at t == a, so there is no jump. Example with a 0.022, d 0.35, s 0.78: at
    // t 0.372 the level is 0.78 + 0.22 * 0.05 ≈ 0.79.
    double held(double t) const {
        if (t < a) return t / a;
        return s + (1.0 - s) * std::exp(-(t - a) * 3.0 / d);
    }
    // The cubic fade starts from whatever held() reached at the gate, so a gate shorter than the
    // attack releases from a partial level. The slope of k*k*k is zero at k = 0, and x >= 1
    // returns exactly 0.
    double level(double t, double gate) const {
        if (t < gate) return held(t);
        const double x = (t - gate) / r;
        if (x >= 1.0) return 0.0;
        const double k = 1.0 - x;
        return held(gate) * k * k * k;
    }
    // Total sounding time; renderers pass it to samplesFor so the buffer covers the whole release.
    double length(double gate) const { return gate + r; }
};

// Band-limited oscillators (polyBLEP) with a running phase.
double polyBlep(double t, double dt) {
    // t is the oscillator phase in [0, 1) and dt the phase step per sample. A correction is
    // returned only within one step after the wrap (t < dt) or one step before it (t > 1 - dt). At
    // t = 0 it is -1 and as t nears 1 it nears +1, so saw() subtracting it turns the naive jump
    // from +1 to -1 into values that meet near 0 from both sides.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// phase stays in [0, 1). Each waveform method returns the value at the current phase and then
// advances by freq / kRate, so the first sample always uses the starting phase. Renderers that set
// phase from Noise::unit get a start that differs per seed but repeats for the same seed.
struct Osc {
    double phase = 0.0;
    double saw(double freq) {
        const double dt = freq * kDt;
        const double v = 2.0 * phase - 1.0 - polyBlep(phase, dt);
        advance(dt);
        return v;
    }
    // width is the fraction of each cycle spent at +1. The rising edge at phase 0 takes the first
    // polyBlep. The falling edge at phase == width is moved to 0 by shifting the phase by 1 -
    // width, so the same correction can be subtracted there. With width 0.3, phase 0.3 gives
    // fmod(1.0, 1.0) = 0.
    double square(double freq, double width) {
        const double dt = freq * kDt;
        double v = phase < width ? 1.0 : -1.0;
        v += polyBlep(phase, dt);
        v -= polyBlep(std::fmod(phase + 1.0 - width, 1.0), dt);
        advance(dt);
        return v;
    }
    double sine(double freq) {
        const double v = std::sin(kTwoPi * phase);
        advance(freq * kDt);
        return v;
    }
    // Subtracting floor keeps phase in [0, 1) for any step, even one over a full cycle. The FM
    // voices call this directly on carriers whose phase they read themselves.
    void advance(double dt) {
        phase += dt;
        phase -= std::floor(phase);
    }
};

// Zero-delay-feedback state-variable filter.
struct Svf {
    // ic1 and ic2 are the integrator states carried between run() calls. tune() leaves them alone,
    // so renderers can retune every few samples while the filter keeps ringing without a reset.
    // low, band and high hold the outputs of the last run().
    double ic1 = 0.0, ic2 = 0.0;
    double g = 0.0, k = 1.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double low = 0.0, band = 0.0, high = 0.0;
    // Call this before run(): with the default coefficients, run() leaves low and band at 0 and
    // high equal to the input. cutoff is clamped to 20 Hz .. 0.45 * kRate (19845 Hz) so tan()
    // stays finite. g is the pre-warped integrator gain and k = 1 / q the damping; q 0.7 gives k ≈
    // 1.43, and a larger q gives a sharper resonance.
    void tune(double cutoff, double q) {
        cutoff = std::clamp(cutoff, 20.0, kRate * 0.45);
        g = std::tan(kPi * cutoff / kRate);
        k = 1.0 / q;
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void run(double x) {
        // Solves both trapezoidal integrators together for this one sample, so the outputs depend
        // on the current input with no one-sample delay. high is derived from the other two as x -
        // k * band - low.
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        low = v2;
        band = v1;
        high = x - k * v1 - v2;
    }
};

// The count includes the sample at t == seconds, where envelopes reach zero: 0.5 s gives 22050 + 1
// = 22051 samples. Negative durations count as 0, so at least one sample is always returned.
std::size_t samplesFor(double seconds) {
    return static_cast<std::size_t>(std::ceil(std::max(seconds, 0.0) * kRate)) + 1;
}

// Slow vibrato that only comes in once a note has been held for a moment, as players do.
double vibrato(double t, double depthCents, double rate, double delay) {
    // Returns a frequency multiplier, exactly 1 before delay. After the delay the depth grows
    // linearly to full over 0.35 s; at 9 cents the multiplier swings between about 0.9948 and
    // 1.0052.
    if (t < delay) return 1.0;
    const double fadeIn = std::min(1.0, (t - delay) / 0.35);
    return cents(depthCents * fadeIn * std::sin(kTwoPi * rate * (t - delay)));
}

void brass(const NoteEvent& n, Stereo& out, bool bright) {
    // bright picks the quicker, shorter envelope along with a wider filter opening and more drive;
    // otherwise the slower horn shape is used.
    const Adsr amp = bright ? Adsr{0.022, 0.35, 0.78, 0.16} : Adsr{0.07, 0.5, 0.85, 0.3};
    const std::size_t len = samplesFor(amp.length(n.dur));
    out.resize(len);
    // Start phases come from the note's seed, so the four detuned saws do not line up at t = 0,
    // yet the same seed always renders the same samples.
    Noise rnd(n.seed);
    std::array<Osc, 4> osc;
    for (auto& o : osc)
        o.phase = rnd.unit();
    const std::array<double, 4> detune = {cents(-8), cents(-2.5), cents(3), cents(8.5)};
    Svf fl, fr;
    // Velocity sets how far the filter opens above the note: bright at velocity 0.8 gives 2.5 +
    // 3.6 = 6.1.
    const double openness = bright ? (2.5 + 4.5 * n.vel) : (1.2 + 2.2 * n.vel);
    const double drive = bright ? 1.8 : 1.2;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // The lip "scoop": the note starts a little flat and settles.
        const double pitch = n.freq * cents(-30.0 * std::exp(-t / 0.03)) * vibrato(t, 9, 5.3, 0.3);
        const double env = amp.level(t, n.dur);
        // Filter envelope: rises linearly from 0 to 1 over the first 50 ms, then decays toward
        // 0.55 with a 0.35 s time constant, whatever the gate length.
        const double fenv = t < 0.05 ? t / 0.05 : 0.55 + 0.45 * std::exp(-(t - 0.05) / 0.35);
        // Retunes only on every eighth sample, starting at sample 0, so tan() runs an eighth as
        // often. Example for bright 440 Hz at velocity 0.8 and t = 0.05: fenv is 1, env is about
        // 0.95 so the min() term is 1, and cutoff = 440 * 7.1 + 250 ≈ 3374 Hz, with the right
        // filter 3% higher.
        if ((i & 7) == 0) {
            const double cutoff = n.freq * (1.0 + openness * fenv * std::min(1.0, env * 1.3)) + 250.0;
            fl.tune(cutoff, 0.9);
            fr.tune(cutoff * 1.03, 0.9);
        }
        const double s0 = osc[0].saw(pitch * detune[0]), s1 = osc[1].saw(pitch * detune[1]);
        const double s2 = osc[2].saw(pitch * detune[2]), s3 = osc[3].saw(pitch * detune[3]);
        // The left filter gets mostly the two flattest saws and the right one mostly the two
        // sharpest, which spreads the detuned stack across the channels.
        fl.run(0.5 * s0 + 0.35 * s1 + 0.15 * s2);
        fr.run(0.15 * s1 + 0.35 * s2 + 0.5 * s3);
        // Soft clipping divided by tanh(drive), so a filter output of 1 still maps to 1 before
        // envelope and velocity.
        const double norm = std::tanh(drive);
        out.l[i] = static_cast<float>(std::tanh(drive * fl.low) / norm * env * n.vel);
        out.r[i] = static_cast<float>(std::tanh(drive * fr.low) / norm * env * n.vel);
    }
}

void strings(const NoteEvent& n, Stereo& out, bool tremolo) {
    // tremolo picks a quicker attack and a shorter release than the slow ensemble shape.
    const Adsr amp = tremolo ? Adsr{0.08, 0.4, 0.9, 0.35} : Adsr{0.28, 0.6, 0.92, 0.55};
    const std::size_t len = samplesFor(amp.length(n.dur));
    out.resize(len);
    Noise rnd(n.seed);
    constexpr int kVoices = 6;
    std::array<Osc, kVoices> osc;
    std::array<double, kVoices> det{};
    const std::array<double, kVoices> spread = {-12, -6.5, -2, 2.5, 7, 11.5};
    // Each voice gets a seeded start phase and a fixed offset from spread plus up to ±1.5 cents of
    // seeded jitter (Noise::next is in [-1, 1)), so chord notes do not beat identically, yet
    // renders repeat.
    for (int v = 0; v < kVoices; ++v) {
        osc[v].phase = rnd.unit();
        det[v] = cents(spread[v] + 1.5 * rnd.next());
    }
    Svf fl, fr, hl, hr;
    // Tuned once per note, since nothing here sweeps: at 440 Hz the lowpass sits at 3680 Hz
    // (capped at 6500 Hz) and the highpass at 200 Hz (0.7 times the note, capped at 200 Hz).
    const double cutoff = std::min(n.freq * 7.0 + 600.0, 6500.0);
    fl.tune(cutoff, 0.7);
    fr.tune(cutoff, 0.7);
    hl.tune(std::min(n.freq * 0.7, 200.0), 0.7);
    hr.tune(std::min(n.freq * 0.7, 200.0), 0.7);
    // Tremolo rate, drawn once per note from 11 to 13 Hz.
    const double trem = 11.0 + 2.0 * rnd.unit();
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        const double pitch = n.freq * vibrato(t, 7, 5.6, 0.25);
        double l = 0.0, r = 0.0;
        // Even voices sum into the left channel and odd voices into the right, three each, hence
        // the division by 3 below.
        for (int v = 0; v < kVoices; ++v) {
            const double s = osc[v].saw(pitch * det[v]);
            (v % 2 ? r : l) += s;
        }
        fl.run(l / 3.0);
        fr.run(r / 3.0);
        // The highpass takes the lowpass output, so the pair forms a band around the ensemble, and
        // only hl.high and hr.high reach the buffer.
        hl.run(fl.low);
        hr.run(fr.low);
        double env = amp.level(t, n.dur) * n.vel;
        if (tremolo) {
            // wave * wave lies in 0..1, so the gain swings between 0.45 and 1.0 at the tremolo
            // rate.
            const double wave = 0.5 + 0.5 * std::sin(kTwoPi * trem * t);
            env *= 0.45 + 0.55 * wave * wave;
        }
        out.l[i] = static_cast<float>(hl.high * env);
        out.r[i] = static_cast<float>(hr.high * env);
    }
}

void bass(const NoteEvent& n, Stereo& out) {
    // Both oscillators start at phase 0 and no Noise is used, so identical notes render identical
    // samples whatever their seed.
    const Adsr amp{0.004, 0.3, 0.65, 0.07};
    const std::size_t len = samplesFor(amp.length(n.dur));
    out.resize(len);
    Osc saw, sub;
    Svf f;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // Sweeps down from freq * (2 + 9 * vel) + 90 Hz toward freq * 2 + 90 Hz with a 0.1 s time
        // constant: a 55 Hz note at velocity 1 starts at 695 Hz and settles near 200 Hz.
        if ((i & 7) == 0) f.tune(n.freq * (2.0 + 9.0 * n.vel * std::exp(-t / 0.1)) + 90.0, 1.3);
        f.run(saw.saw(n.freq));
        // A filtered saw plus an unfiltered sine sub at the same frequency, both shaped by the
        // envelope and velocity.
        const double v = (0.75 * f.low + 0.55 * sub.sine(n.freq)) * amp.level(t, n.dur) * n.vel;
        // tanh(1.4 * v) / tanh(1.4) maps 1 to 1 and softly limits anything larger; both channels
        // get the same value.
        out.l[i] = out.r[i] = static_cast<float>(std::tanh(1.4 * v) / std::tanh(1.4));
    }
}

void pulse(const NoteEvent& n, Stereo& out) {
    const Adsr amp{0.002, 0.14, 0.35, 0.05};
    const std::size_t len = samplesFor(amp.length(n.dur));
    out.resize(len);
    Osc a, b;
    b.phase = 0.37;
    Svf f;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        if ((i & 7) == 0) f.tune(n.freq * (1.6 + 7.0 * n.vel * std::exp(-t / 0.07)) + 200.0, 2.2);
        // A square of width 0.3 plus a saw 6 cents sharp, started 0.37 cycle ahead, through a
        // resonant (q 2.2) lowpass that falls toward freq * 1.6 + 200 Hz with a 70 ms time
        // constant.
        f.run(0.6 * a.square(n.freq, 0.3) + 0.4 * b.saw(n.freq * cents(6)));
        const double v = f.low * amp.level(t, n.dur) * n.vel;
        out.l[i] = out.r[i] = static_cast<float>(v);
    }
}

void epiano(const NoteEvent& n, Stereo& out) {
    // 440 Hz gives a time constant of about 1.49 s and 110 Hz about 3.26 s.
    const double decay = 0.9 + 260.0 / n.freq; // low notes ring longer
    const double release = 0.25;
    // The buffer covers the gate plus the quadratic release below, which reaches exactly 0 at t =
    // dur + release.
    const std::size_t len = samplesFor(n.dur + release);
    out.resize(len);
    Osc car, mod, car2, mod2;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // Modulation index of the main pair: it starts at 1.2 + 1.6 * vel and decays toward 0.2
        // with a 0.5 s time constant, so the tone starts bright and mellows.
        const double index = (1.0 + 1.6 * n.vel) * std::exp(-t / 0.5) + 0.2;
        const double m = mod.sine(n.freq);
        // The carrier phase is read and advanced by hand, not through car.sine(), because the
        // modulator output has to be added inside the sine.
        const double c1 = std::sin(kTwoPi * car.phase + index * m);
        car.advance(n.freq * kDt);
        // Second pair: a modulator at 14 times the note whose index fades in 35 ms, and whose
        // output layer fades again in 80 ms below.
        const double tine = 1.2 * std::exp(-t / 0.035);
        const double m2 = mod2.sine(n.freq * 14.0);
        const double c2 = std::sin(kTwoPi * car2.phase + tine * m2);
        car2.advance(n.freq * kDt);
        // A 2 ms linear attack times the pitch-dependent exponential decay, which runs whether or
        // not the gate is still open.
        double env = std::min(1.0, t / 0.002) * std::exp(-t / decay);
        if (t > n.dur) {
            const double x = std::min(1.0, (t - n.dur) / release);
            env *= (1.0 - x) * (1.0 - x);
        }
        const double v = (0.8 * c1 + 0.25 * c2 * std::exp(-t / 0.08)) * env * n.vel;
        const double pan = 0.18 * std::sin(kTwoPi * 4.2 * t); // the classic stereo tremolo
        // pan is at most ±0.18, so the two channels move in opposite directions between 0.82 and
        // 1.18 times the mono signal.
        out.l[i] = static_cast<float>(v * (1.0 - pan));
        out.r[i] = static_cast<float>(v * (1.0 + pan));
    }
}

// Sum of decaying sine partials: glockenspiel, timpani and friends.
struct Partial {
    // ratio multiplies the note frequency, gain scales the partial and decay is its exponential
    // time constant in seconds.
    double ratio, gain, decay;
};

// Length is fixed by the caller and ignores n.dur. glide bends every partial sharp by that
// fraction at t = 0 and lets it fall back with a 60 ms time constant, so Timpani's 0.035 starts
// 3.5% high.
template <std::size_t N>
void partials(const NoteEvent& n, Stereo& out, const std::array<Partial, N>& ps, double attack, double length,
              double glide) {
    const std::size_t len = samplesFor(length);
    out.resize(len);
    Noise rnd(n.seed);
    std::array<Osc, N> osc;
    for (auto& o : osc)
        o.phase = rnd.unit();
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        const double bend = 1.0 + glide * std::exp(-t / 0.06);
        double v = 0.0;
        for (std::size_t p = 0; p < N; ++p) {
            v += ps[p].gain * std::exp(-t / ps[p].decay) * osc[p].sine(n.freq * ps[p].ratio * bend);
        }
        // The last 15% of the length fades linearly: for Glock's 2.2 s, from 1.87 s to exactly 0
        // at 2.2 s.
        const double x = t / length;
        const double tail = x > 0.85 ? (1.0 - x) / 0.15 : 1.0; // reach silence exactly at the end
        // Linear attack over `attack` seconds, which must be above zero.
        v *= std::min(1.0, t / attack) * tail * n.vel;
        out.l[i] = out.r[i] = static_cast<float>(v);
    }
}

void bell(const NoteEvent& n, Stereo& out) {
    const double length = 2.6;
    const std::size_t len = samplesFor(length);
    out.resize(len);
    Osc car, mod, car2;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // The modulator at 3.5 times the note puts sidebands at non-integer multiples (2.5, 4.5,
        // ...), and the index falls from 2.45 toward 0.25 with a 0.6 s time constant. A plain sine
        // at twice the note adds a body that dies in 0.4 s.
        const double index = 2.2 * std::exp(-t / 0.6) + 0.25;
        const double m = mod.sine(n.freq * 3.5);
        const double c = std::sin(kTwoPi * car.phase + index * m);
        car.advance(n.freq * kDt);
        const double body = car2.sine(n.freq * 2.0) * std::exp(-t / 0.4);
        const double x = t / length;
        // Same final-15% linear fade as partials(), on a fixed 2.6 s that ignores the gate.
        const double tail = x > 0.85 ? (1.0 - x) / 0.15 : 1.0;
        const double v =
            (0.75 * c + 0.2 * body) * std::exp(-t / 0.9) * std::min(1.0, t / 0.001) * tail * n.vel;
        out.l[i] = out.r[i] = static_cast<float>(v);
    }
}

void pluck(const NoteEvent& n, Stereo& out) {
    // Rings up to 1.8 s past the gate but never longer than 3 s in total.
    const double length = std::min(n.dur + 1.8, 3.0);
    const std::size_t len = samplesFor(length);
    out.resize(len);
    Noise rnd(n.seed);
    // At 220 Hz the period is 200.45 - 0.5 = 199.95 samples, so whole is 199 and frac 0.95.
    const double period = kRate / n.freq - 0.5; // the averaging filter adds half a sample
    const int whole = static_cast<int>(period);
    const double frac = period - whole;
    // Two slots beyond whole mean that r1, whole + 1 samples behind the write index, never lands
    // on the slot being written.
    std::vector<double> line(static_cast<std::size_t>(whole) + 2, 0.0);
    // Excite with a soft, lowpassed noise burst: a finger, not a pick.
    double lp = 0.0;
    for (auto& s : line) {
        // Each step moves lp halfway toward a fresh noise value, a one-pole lowpass that fills the
        // whole line once.
        lp += 0.5 * (rnd.next() - lp);
        s = lp;
    }
    const std::size_t size = line.size();
    std::size_t w = 0;
    double prev = 0.0;
    // loss is applied once per trip round the loop, about freq times a second, and loss^(1.2 *
    // freq + 200) = 0.001. So the string falls 60 dB in about 1.2 + 200 / freq seconds: 2.1 s at
    // 220 Hz.
    const double loss = std::pow(0.001, 1.0 / (n.freq * (1.2 + 200.0 / n.freq)));
    Svf body;
    body.tune(std::min(n.freq * 8.0, 9000.0), 0.7);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // r0 is whole samples behind the write index and r1 one older; blending them by frac gives
        // a delay of whole + frac, and the two-point average adds the half sample taken off the
        // period.
        const std::size_t r0 = (w + size - static_cast<std::size_t>(whole)) % size;
        const std::size_t r1 = (r0 + size - 1) % size;
        const double delayed = line[r0] * (1.0 - frac) + line[r1] * frac;
        // Averaging with the previous sample is the string's damping: high partials lose more on
        // each pass than the fundamental.
        const double y = 0.5 * (delayed + prev) * loss;
        prev = delayed;
        line[w] = y;
        w = (w + 1) % size;
        body.run(y);
        double env = std::min(1.0, t / 0.002);
        const double x = t / length;
        // Linear fade over the last 20% of the length, so the buffer ends at 0 even if the string
        // is still ringing.
        if (x > 0.8) env *= (1.0 - x) / 0.2;
        const double v = body.low * env * n.vel * 1.6;
        out.l[i] = out.r[i] = static_cast<float>(v);
    }
}

void kick(const NoteEvent& n, Stereo& out) {
    const double length = 0.55;
    const std::size_t len = samplesFor(length);
    out.resize(len);
    Noise rnd(n.seed);
    Osc o;
    Svf click;
    click.tune(3000, 0.7);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // Pitch drops from 166 Hz toward 46 Hz with a 30 ms time constant.
        const double f = 46.0 + 120.0 * std::exp(-t / 0.03);
        const double x = t / length;
        // A 1 ms attack, a 0.22 s decay, and 1 - x*x, which is exactly 0 on the final sample.
        const double env = std::min(1.0, t / 0.001) * std::exp(-t / 0.22) * (1.0 - x * x);
        // Noise bandpassed at 3 kHz is the beater click; below it is scaled by 0.25 and dies in
        // about 4 ms.
        click.run(rnd.next());
        const double v = (o.sine(f) * env + 0.25 * click.band * std::exp(-t / 0.004)) * n.vel;
        // Same normalised soft clip as bass, here with a factor of 1.6.
        out.l[i] = out.r[i] = static_cast<float>(std::tanh(1.6 * v) / std::tanh(1.6));
    }
}

void snare(const NoteEvent& n, Stereo& out) {
    const double length = 0.45;
    const std::size_t len = samplesFor(length);
    out.resize(len);
    // Different seeds give the two channels unrelated noise; the seed formula wraps modulo 2^32,
    // as unsigned arithmetic does.
    Noise rl(n.seed), rr(n.seed * 7919u + 13u);
    Osc tone;
    Svf bl, br;
    bl.tune(3200, 0.6);
    br.tune(3400, 0.6);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        const double x = t / length;
        const double fade = (1.0 - x) * (1.0 - x);
        // A tone sweeping from 235 Hz down toward 175 Hz in about 12 ms and decaying with a 60 ms
        // time constant.
        const double body = tone.sine(175.0 + 60.0 * std::exp(-t / 0.012)) * std::exp(-t / 0.06);
        const double att = std::min(1.0, t / 0.0008);
        bl.run(rl.next());
        br.run(rr.next());
        // The wires are band plus a little high output of noise filters at 3200 and 3400 Hz, and
        // the (1 - x)^2 fade reaches 0 at the end.
        const double wires = std::exp(-t / 0.13);
        out.l[i] =
            static_cast<float>(att * fade * n.vel * (1.2 * body + 1.8 * wires * (bl.band + 0.3 * bl.high)));
        out.r[i] =
            static_cast<float>(att * fade * n.vel * (1.2 * body + 1.8 * wires * (br.band + 0.3 * br.high)));
    }
}

// Metallic noise for hats and cymbals: square waves at inharmonic ratios plus white noise.
void metal(const NoteEvent& n, Stereo& out, double decay, double length, double hp) {
    // decay is the exponential time constant, length the fixed duration in seconds and hp the
    // highpass cutoff in Hz.
    const std::size_t len = samplesFor(length);
    out.resize(len);
    Noise rl(n.seed), rr(n.seed ^ 0x5bd1e995u);
    const std::array<double, 6> freqs = {263.0, 400.0, 421.0, 531.0, 588.0, 822.0};
    std::array<Osc, 6> osc;
    // The start phases take the first six values of rl, so the left-channel noise below continues
    // from the seventh.
    for (std::size_t k = 0; k < osc.size(); ++k)
        osc[k].phase = rl.unit();
    Svf hl, hr, bl;
    hl.tune(hp, 0.7);
    hr.tune(hp * 1.05, 0.7);
    bl.tune(9000, 0.9);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        double m = 0.0;
        for (std::size_t k = 0; k < osc.size(); ++k)
            m += osc[k].square(freqs[k] * 2.7, 0.5);
        bl.run(m / 6.0);
        const double metallic = bl.band;
        // Each side highpasses its own mix of metallic tone and noise, with the right cutoff 5%
        // higher than the left.
        hl.run(0.6 * metallic + 0.7 * rl.next());
        hr.run(0.6 * metallic + 0.7 * rr.next());
        const double x = t / length;
        // A 1.5 ms attack, exponential decay at `decay`, and a linear 1 - x, so the level is 0 at
        // `length`.
        const double env = 2.5 * std::min(1.0, t / 0.0015) * std::exp(-t / decay) * (1.0 - x) * n.vel;
        out.l[i] = static_cast<float>(hl.high * env);
        out.r[i] = static_cast<float>(hr.high * env);
    }
}

void tom(const NoteEvent& n, Stereo& out) {
    const double length = 0.7;
    const std::size_t len = samplesFor(length);
    out.resize(len);
    Noise rnd(n.seed);
    Osc o;
    Svf f;
    // Noise lowpassed at six times the note, fixed for the whole hit.
    f.tune(n.freq * 6, 0.8);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        const double x = t / length;
        const double env = std::min(1.0, t / 0.001) * std::exp(-t / 0.22) * (1.0 - x);
        f.run(rnd.next());
        // The sine starts 45% above the note and settles with a 50 ms time constant, while the
        // noise thump dies with a 20 ms one.
        const double v =
            (o.sine(n.freq * (1.0 + 0.45 * std::exp(-t / 0.05))) + 0.35 * f.low * std::exp(-t / 0.02)) * env *
            n.vel;
        out.l[i] = out.r[i] = static_cast<float>(v);
    }
}

void wood(const NoteEvent& n, Stereo& out) {
    const double length = 0.09;
    const std::size_t len = samplesFor(length);
    out.resize(len);
    Noise rnd(n.seed);
    Osc a, b;
    Svf f;
    // A resonant (q 5) bandpass at 1.5 times the note gives the noise burst a pitch.
    f.tune(n.freq * 1.5, 5.0);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        const double x = t / length;
        f.run(rnd.next());
        // Three layers with 14 ms, 6 ms and 4 ms time constants: a sine at the note, a sine at
        // 2.71 times it and the ringing noise band. All sit under a 0.4 ms attack and a linear
        // fade to 0 at 90 ms.
        const double v =
            (0.8 * a.sine(n.freq) * std::exp(-t / 0.014) +
             0.3 * b.sine(n.freq * 2.71) * std::exp(-t / 0.006) + 0.5 * f.band * std::exp(-t / 0.004)) *
            std::min(1.0, t / 0.0004) * (1.0 - x) * n.vel;
        out.l[i] = out.r[i] = static_cast<float>(v);
    }
}

void swell(const NoteEvent& n, Stereo& out) {
    // Grows over the gate and stops with a short fade right on its end.
    const double stop = 0.02;
    const std::size_t len = samplesFor(n.dur + stop);
    out.resize(len);
    // Seeds differ by 101 so the two sides hear unrelated noise.
    Noise rl(n.seed), rr(n.seed + 101u);
    Svf fl, fr;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = i * kDt;
        // Progress through the gate, held at 1 after it; n.dur must be above zero.
        const double x = std::min(1.0, t / n.dur);
        // Every 16 samples the cutoff moves quadratically from 400 Hz to 9400 Hz on the left (420
        // to 9420 Hz on the right) across the gate.
        if ((i & 15) == 0) {
            fl.tune(400.0 + 9000.0 * x * x, 1.2);
            fr.tune(420.0 + 9000.0 * x * x, 1.2);
        }
        fl.run(rl.next());
        fr.run(rr.next());
        // x cubed is only 0.125 at half the gate; after the gate a linear 20 ms fade reaches 0 on
        // the last sample.
        double env = x * x * x;
        if (t > n.dur) env *= 1.0 - std::min(1.0, (t - n.dur) / stop);
        out.l[i] = static_cast<float>(fl.band * env * n.vel);
        out.r[i] = static_cast<float>(fr.band * env * n.vel);
    }
}

} // namespace

void renderVoice(Voice voice, const NoteEvent& n, Stereo& out) {
    // Each case forwards to one renderer; cases that share a renderer differ only in the flag or
    // parameters passed.
    switch (voice) {
    case Voice::Brass:
        return brass(n, out, true);
    case Voice::Horn:
        return brass(n, out, false);
    case Voice::Strings:
        return strings(n, out, false);
    case Voice::Tremolo:
        return strings(n, out, true);
    case Voice::Bass:
        return bass(n, out);
    case Voice::Pulse:
        return pulse(n, out);
    case Voice::EPiano:
        return epiano(n, out);
    case Voice::Bell:
        return bell(n, out);
    case Voice::Glock:
        // Four partials, 0.8 ms attack, 2.2 s length, no glide.
        return partials<4>(n, out,
                           {{{1.0, 1.0, 0.9}, {2.76, 0.35, 0.35}, {5.4, 0.12, 0.15}, {8.93, 0.06, 0.07}}},
                           0.0008, 2.2, 0.0);
    case Voice::Pluck:
        return pluck(n, out);
    case Voice::Timpani:
        // Five partials, 3 ms attack, 2.4 s length, starting 3.5% sharp.
        return partials<5>(
            n, out,
            {{{1.0, 0.5, 1.1}, {1.5, 0.22, 0.7}, {1.98, 0.15, 0.5}, {2.44, 0.09, 0.35}, {2.9, 0.05, 0.25}}},
            0.003, 2.4, 0.035);
    case Voice::Kick:
        return kick(n, out);
    case Voice::Snare:
        return snare(n, out);
    case Voice::HatClosed:
        // Arguments are decay time constant, length and highpass cutoff; the crash below rings
        // longest with the lowest cutoff.
        return metal(n, out, 0.035, 0.16, 7000);
    case Voice::HatOpen:
        return metal(n, out, 0.22, 0.6, 6500);
    case Voice::Crash:
        return metal(n, out, 1.1, 3.2, 3800);
    case Voice::Tom:
        return tom(n, out);
    case Voice::Wood:
        return wood(n, out);
    case Voice::Swell:
        return swell(n, out);
    }
}

namespace {

// A delay line of buf.size() samples with a one-pole lowpass in its feedback path. store follows
// each delayed output, weighted by damp toward its old value, and goes back into the line scaled
// by feedback. process() returns what was written buf.size() calls earlier, and buf must be
// non-empty before the first call.
struct Comb {
    std::vector<float> buf;
    std::size_t idx = 0;
    float store = 0.0f;
    float process(float in, float feedback, float damp) {
        const float out = buf[idx];
        store = out * (1.0f - damp) + store * damp;
        buf[idx] = in + store * feedback;
        if (++idx >= buf.size()) idx = 0;
        return out;
    }
};

// Writes the input plus half the delayed value and returns the delayed value minus the input; buf
// must be non-empty.
struct Allpass {
    std::vector<float> buf;
    std::size_t idx = 0;
    float process(float in) {
        const float b = buf[idx];
        buf[idx] = in + b * 0.5f;
        if (++idx >= buf.size()) idx = 0;
        return b - in;
    }
};

} // namespace

void reverb(const Stereo& in, Stereo& out, double room, double damp, double width) {
    // Line lengths in samples; each right-channel line is kSpread samples longer than its left
    // partner, so the two tails differ.
    constexpr std::array<int, 8> kCombs = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    constexpr std::array<int, 4> kAllpasses = {556, 441, 341, 225};
    constexpr int kSpread = 23;
    // 18 ms before the room responds: 793 samples at 44100 Hz.
    const std::size_t preDelay = static_cast<std::size_t>(0.018 * kRate);
    std::array<Comb, 8> cl, cr;
    std::array<Allpass, 4> al, ar;
    for (int i = 0; i < 8; ++i) {
        cl[i].buf.assign(kCombs[i], 0.0f);
        cr[i].buf.assign(kCombs[i] + kSpread, 0.0f);
    }
    for (int i = 0; i < 4; ++i) {
        al[i].buf.assign(kAllpasses[i], 0.0f);
        ar[i].buf.assign(kAllpasses[i] + kSpread, 0.0f);
    }
    // room 0..1 maps to comb feedback 0.70..0.98 (0.78 gives about 0.918), and damp 0..1 to
    // 0..0.4.
    const float feedback = static_cast<float>(room * 0.28 + 0.7);
    const float damping = static_cast<float>(damp * 0.4);
    // width 1 gives wet1 1 and wet2 0, so each side hears only its own bank; width 0 gives 0.5 and
    // 0.5, a mono wet signal.
    const float wet1 = static_cast<float>(width / 2 + 0.5), wet2 = static_cast<float>((1 - width) / 2);
    // out matches in's length and holds only the wet signal, so no tail is rendered past the last
    // input sample.
    const std::size_t n = in.size();
    out.resize(n);
    Svf lowCut; // keep the bass out of the room: it only muddies
    lowCut.tune(180, 0.7);
    for (std::size_t i = 0; i < n; ++i) {
        float x = 0.0f;
        // Both channels are summed into one low-level input (0.015 each); the first preDelay
        // samples feed silence.
        if (i >= preDelay) x = (in.l[i - preDelay] + in.r[i - preDelay]) * 0.015f;
        lowCut.run(x);
        const float input = static_cast<float>(lowCut.high);
        float sl = 0.0f, sr = 0.0f;
        // Eight combs run in parallel per side and are summed, then four allpasses run in series.
        for (int c = 0; c < 8; ++c) {
            sl += cl[c].process(input, feedback, damping);
            sr += cr[c].process(input, feedback, damping);
        }
        for (int a = 0; a < 4; ++a) {
            sl = al[a].process(sl);
            sr = ar[a].process(sr);
        }
        out.l[i] = sl * wet1 + sr * wet2;
        out.r[i] = sr * wet1 + sl * wet2;
    }
}

void chorus(Stereo& buf, double seconds, double mix) {
    const std::size_t n = buf.size();
    // Base delay of 17 ms (about 749.7 samples) with ±3.5 ms (about 154.4 samples) of sweep. The
    // longest tap is about 904 samples, and size, 908, holds it plus the interpolation partner.
    const double base = 0.017 * kRate, depth = 0.0035 * kRate;
    const std::size_t size = static_cast<std::size_t>(base + depth) + 4;
    std::vector<float> dl(size, 0.0f), dr(size, 0.0f);
    // Whole LFO cycles over the piece: a loop meets its own start in the same phase.
    const double rate = std::max(1.0, std::round(0.33 * seconds)) / seconds;
    // Example rates: 60 s gives round(19.8) = 20 cycles, or 0.333 Hz; a 2 s piece still gets one
    // cycle, 0.5 Hz. seconds must be above zero.
    std::size_t w = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The current input is written before the taps read, and w advances only at the end of the
        // iteration.
        dl[w] = buf.l[i];
        dr[w] = buf.r[i];
        const double t = i * kDt;
        const double dL = base + depth * std::sin(kTwoPi * rate * t);
        // The right LFO runs a quarter cycle ahead of the left.
        const double dR = base + depth * std::sin(kTwoPi * rate * t + kPi * 0.5);
        auto tap = [&](const std::vector<float>& line, double d) {
            // Position d samples behind w, kept positive by adding size; the result interpolates
            // linearly between slot i0 and the next slot by the fractional part f.
            const double pos = static_cast<double>(w) + size - d;
            const std::size_t i0 = static_cast<std::size_t>(pos) % size;
            const double f = pos - std::floor(pos);
            return line[i0] * (1.0 - f) + line[(i0 + 1) % size] * f;
        };
        const double wl = tap(dl, dL), wr = tap(dr, dR);
        // Dry is scaled by 1 - 0.5 * mix and wet by mix, so mix 1 gives half the dry signal plus
        // the full delayed one.
        buf.l[i] = static_cast<float>(buf.l[i] * (1.0 - 0.5 * mix) + wl * mix);
        buf.r[i] = static_cast<float>(buf.r[i] * (1.0 - 0.5 * mix) + wr * mix);
        w = (w + 1) % size;
    }
}

} // namespace music
