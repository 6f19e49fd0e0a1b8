// The synthesiser behind the game's music: a handful of instrument voices built from plain
// oscillators, filters and envelopes, plus the room effects. Everything is deterministic: the
// noise comes from seeded generators of our own, so the same score always gives the same samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace music {

constexpr int kRate = 44100;

struct Stereo {
    std::vector<float> l, r;
    void resize(std::size_t n) {
        l.assign(n, 0.0f);
        r.assign(n, 0.0f);
    }
    std::size_t size() const { return l.size(); }
};

// xorshift32: tiny, seedable and identical on every machine.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : s_(seed ? seed : 0x9e3779b9u) {}
    float next() { // uniform in [-1, 1)
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<float>(s_ >> 8) / 8388608.0f - 1.0f;
    }
    double unit() { return (next() + 1.0) * 0.5; } // [0, 1)

  private:
    std::uint32_t s_;
};

enum class Voice {
    Brass,   // bright trumpets: detuned saws, filter "blat" on the attack, a scoop into the note
    Horn,    // darker, slower brass for pads and chorales
    Strings, // ensemble of detuned saws, slow attack
    Tremolo, // the same ensemble bowed in fast tremolo
    Bass,    // plucky subtractive bass with a sine sub
    Pulse,   // short filtered pulse for sequenced ostinati
    EPiano,  // two-operator FM electric piano with a tine
    Bell,    // inharmonic FM bell
    Glock,   // glockenspiel partials
    Pluck,   // Karplus-Strong harp / plucked string
    Timpani, // tuned drum
    Kick,
    Snare,
    HatClosed,
    HatOpen,
    Crash,
    Tom,
    Wood,  // woodblock "tick" of the clock, tuned by the note
    Swell, // rising filtered noise (reversed-cymbal feel) that ends on the next downbeat
};

struct NoteEvent {
    double dur = 0.5;  // gate length, seconds
    double freq = 440; // Hz
    double vel = 0.8;  // 0..1
    std::uint32_t seed = 1;
};

// Renders one note from sample 0; the buffer is sized to hold the note and its release.
void renderVoice(Voice voice, const NoteEvent& note, Stereo& out);

// Freeverb-style room. `room` 0..1 sets the decay, `damp` 0..1 the darkening of the tail.
void reverb(const Stereo& in, Stereo& out, double room, double damp, double width);

// Two modulated delay lines, one per side. `seconds` is the length of the piece: the LFO makes
// whole cycles over it, so that a looped piece finds the chorus in the same phase at its seam.
void chorus(Stereo& buf, double seconds, double mix);

} // namespace music
