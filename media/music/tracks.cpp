// The game's music, written out as scores: the theme, four question-screen loops of rising
// tension, the three endings of a player's game and the credits loop.
#include "tracks.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace music {
namespace {

// Converts a 1-based bar number to its first beat at four beats per bar: bar(1) is 0 and bar(17)
// is 64.
constexpr double bar(int b) {
    return (b - 1) * 4.0;
}

// A stretch of harmony: from `beat`, for `len` beats, the chord `name`.
struct Seg {
    // beat and len are in beats; name is a chord name for parseChord and the Track chord helpers.
    double beat, len;
    const char* name;
};

// The chord's root at or just above `low`.
int rootAbove(const char* name, int low) {
    // pc is the root's pitch class. The double modulo keeps the offset in 0..11 even when pc - low
    // is negative, because C++'s % can return a negative remainder. With low 45 and pitch class 7,
    // (7 - 45) % 12 is -2, which becomes 10, giving 55. A root already in low's pitch class
    // returns low itself.
    const int pc = parseChord(name).first;
    return low + ((pc - low) % 12 + 12) % 12;
}

// One chordAt per segment, so each chord is held for exactly its segment.
void sustain(Track& t, const std::vector<Seg>& segs, double vel) {
    for (const Seg& s : segs)
        t.chordAt(s.beat, s.len, s.name, vel);
}

// Eighth-note bass rocking between the root and its octave.
void octaveEighths(Track& t, const std::vector<Seg>& segs, int low, double vel) {
    for (const Seg& s : segs) {
        const int root = rootAbove(s.name, low);
        // The 1e-9 margin keeps rounding from adding a note at the segment's end: a 4-beat segment
        // gives 8 eighths and a 3-beat one gives 6. Odd eighths go up an octave at 80% velocity.
        for (int i = 0; i * 0.5 < s.len - 1e-9; ++i) {
            t.note(s.beat + i * 0.5, 0.5, root + (i % 2 ? 12 : 0), i % 2 ? vel * 0.8 : vel);
        }
    }
}

// Repeated notes on the root, every `step` beats, accent on each beat.
void pulseRoot(Track& t, const std::vector<Seg>& segs, int low, double step, double vel) {
    for (const Seg& s : segs) {
        const int root = rootAbove(s.name, low);
        // The note count is len / step rounded up; step 0.5 over 4 beats gives 8.
        for (int i = 0; i * step < s.len - 1e-9; ++i) {
            const double at = s.beat + i * step;
            // A note starting on a whole beat gets full velocity and any other gets 70%.
            const bool onBeat = std::abs(at - std::round(at)) < 1e-9;
            t.note(at, step, root, onBeat ? vel : vel * 0.7);
        }
    }
}

// Broken chord: the chord tones (voiced at the track's centre, plus the octave above) in the
// order given by `order`, one every `step` beats.
void arpeggio(Track& t, const std::vector<Seg>& segs, const std::vector<int>& order, double step,
              double vel) {
    for (const Seg& s : segs) {
        // Tones are doubled an octave up, so a triad gives six indices, with index 3 being the
        // first tone an octave higher. Indices past the end wrap modulo the size.
        std::vector<int> tones = t.chord(s.name);
        const std::size_t n = tones.size();
        for (std::size_t i = 0; i < n; ++i)
            tones.push_back(tones[i] + 12);
        for (int i = 0; i * step < s.len - 1e-9; ++i) {
            // order repeats through the segment and starts again from its first entry in each new
            // segment.
            const int idx = order[i % order.size()];
            const int m = tones[static_cast<std::size_t>(idx) % tones.size()];
            const double at = s.beat + i * step;
            const bool onBeat = std::abs(at - std::round(at)) < 1e-9;
            // Appends to the note list directly rather than calling note(), with off-beat notes at
            // 75% velocity and the track's gate attached.
            t.notes.push_back({at, step, m, onBeat ? vel : vel * 0.75, t.gate});
        }
    }
}

void roll(Track& t, double from, double to, double step, int midi, double v0, double v1) {
    // The stroke count is rounded to the nearest whole: 0 to 4 at 0.125 gives 32. Velocity goes
    // linearly from v0 on the first stroke to v1 on the last; a single stroke takes v1, and a
    // range under half a step gives none.
    const int n = static_cast<int>((to - from) / step + 0.5);
    for (int i = 0; i < n; ++i) {
        const double x = n > 1 ? static_cast<double>(i) / (n - 1) : 1.0;
        t.note(from + i * step, step, midi, v0 + (v1 - v0) * x);
    }
}

// The same drum bar over and over.
void repeatBars(Track& t, int first, int last, std::string_view pattern, int midi, double vel) {
    // Both bar numbers are inclusive; a 16-character pattern at 0.25-beat steps spans one
    // four-beat bar.
    for (int b = first; b <= last; ++b)
        t.grid(bar(b), 0.25, pattern, midi, vel);
}

// The clock: "tick" on the beat, "tock" between, from `from` to `to`.
void clock(Track& t, double from, double to, double step, double vel) {
    int i = 0;
    // Even ticks play B6 at full velocity and odd ones E6 at 65%, so with step 0.5 and a start on
    // a beat, B6 falls on every beat. Stopping 1e-9 short of `to` keeps accumulated float error
    // from adding a tick at the end.
    for (double b = from; b < to - 1e-9; b += step, ++i) {
        t.note(b, step, i % 2 ? pitch("E6") : pitch("B6"), i % 2 ? vel * 0.65 : vel);
    }
}

const int kKick = 36, kSnare = 38, kHat = 42, kCrash = 49;

// ---------------------------------------------------------------------------------------------
// "tema": the show's fanfare. D major, a timpani roll and three rising stabs (Bb, C, D) open
// it; the trumpets state the motif twice, the strings take a middle section in B minor, and the
// stabs come back to land on a long D major chord.
Song tema() {
    // lengthBeats 68 is the end of bar 17. The later tempo entries at 60, 62 and 64 line up with
    // bar(16), its middle, and bar(17), across the returning stabs and the last chord.
    Song s;
    s.name = "tema";
    s.tempo = {{0, 128}, {60, 120}, {62, 108}, {64, 96}};
    s.lengthBeats = 68;
    s.tail = 2.2;
    Track& tpt = s.add("trumpet", Voice::Brass, 0, 0.12, 0.22);
    Track& tpt2 = s.add("trumpet 2", Voice::Brass, -3.5, -0.2, 0.22);
    Track& horn = s.add("horns", Voice::Horn, -7, -0.35, 0.35);
    horn.center = 60;
    horn.gate = 1.0;
    Track& str = s.add("strings", Voice::Strings, -6, 0.35, 0.35);
    str.center = 66;
    str.gate = 1.0;
    str.chorus = true;
    Track& vln = s.add("violins", Voice::Strings, -2, 0.25, 0.4);
    vln.gate = 1.0;
    Track& cello = s.add("cellos", Voice::Strings, -6, -0.25, 0.35);
    cello.gate = 1.0;
    cello.transpose = -12;
    Track& bass = s.add("bass", Voice::Bass, -5, 0, 0.03);
    Track& timp = s.add("timpani", Voice::Timpani, -2, -0.15, 0.3);
    Track& kick = s.add("kick", Voice::Kick, -4, 0, 0.05);
    Track& snare = s.add("snare", Voice::Snare, -9, 0.05, 0.18);
    Track& hat = s.add("hats", Voice::HatClosed, -17, 0.3, 0.05);
    Track& crash = s.add("crash", Voice::Crash, -13, -0.2, 0.2);
    Track& toms = s.add("toms", Voice::Tom, -8, 0.1, 0.15);
    Track& glock = s.add("glockenspiel", Voice::Glock, -15, 0.4, 0.35);
    glock.transpose = 12;
    Track& swell = s.add("swell", Voice::Swell, -16, 0, 0.3);

    // Bar 1: timpani roll and strings swelling from below.
    roll(timp, 0, 4, 0.125, pitch("D2"), 0.15, 0.8);
    // Four beats from 0, so the swell ends on bar(2), where the first stab lands.
    swell.note(0, 4, 60, 0.9);
    str.seq(0, "D3+A3+D4:w", 0.45);
    horn.seq(0, "D3+A3:w", 0.4);
    bass.seq(0, "D2:w", 0.4);

    // Bar 2: the three stabs.
    auto stabs = [&](double at) {
        tpt.seq(at, "F5:q.> G5:q.> A5:q>", 0.9);
        tpt2.seq(at, "D5:q. E5:q. F#5:q", 0.85);
        horn.seq(at, "[Bb]:q. [C]:q. [D]:q", 0.8);
        str.seq(at, "[Bb]:q. [C]:q. [D]:q", 0.7);
        bass.seq(at, "Bb1+Bb2:q. C2+C3:q. D2+D3:q", 0.9);
        timp.seq(at, "Bb2:q. C3:q. D3:q", 0.9);
        kick.seq(at, "C2:q. C2:q. C2:q", 0.9);
        crash.note(at, 1, kCrash, 0.9);
        snare.grid(at + 3.5, 0.25, "xX", kSnare, 0.6);
    };
    stabs(bar(2));

    // Bars 3-10: the motif, twice.
    const char* motif = "D5:q. A4:e D5:e F#5:e A5:q";
    const char* motif2 = "A4:q. F#4:e A4:e D5:e F#5:q";
    // seq's return value starts the next phrase, so the eight trumpet phrases run back to back
    // from bar(3); the second trumpet chains its harmony part the same way.
    double b = tpt.seq(bar(3), motif, 0.85);
    b = tpt.seq(b, "G5:q F#5:e E5:e F#5:h", 0.85);
    b = tpt.seq(b, "B4:q. D5:e G5:e B5:e A5:q", 0.85);
    b = tpt.seq(b, "E5:q F#5:e G5:e A5:h", 0.85);
    b = tpt.seq(b, motif, 0.9);
    b = tpt.seq(b, "G5:q F#5:e E5:e F#5:h", 0.9);
    b = tpt.seq(b, "F5:q. D5:e E5:e G5:e C6:q>", 0.9);
    tpt.seq(b, "D6:h.> r:q", 0.95);
    b = tpt2.seq(bar(3), motif2, 0.8);
    b = tpt2.seq(b, "D5:q D5:e C#5:e D5:h", 0.8);
    b = tpt2.seq(b, "G4:q. B4:e D5:e G5:e E5:q", 0.8);
    b = tpt2.seq(b, "C#5:q D5:e E5:e C#5:h", 0.8);
    b = tpt2.seq(b, motif2, 0.85);
    b = tpt2.seq(b, "D5:q D5:e C#5:e D5:h", 0.85);
    b = tpt2.seq(b, "D5:q. Bb4:e C5:e E5:e G5:q", 0.85);
    tpt2.seq(b, "A5:h. r:q", 0.9);
    // The glockenspiel doubles the trumpet's second statement from bar(7).
    b = glock.seq(bar(7), motif, 0.7);
    b = glock.seq(b, "G5:q F#5:e E5:e F#5:h", 0.7);
    b = glock.seq(b, "F5:q. D5:e E5:e G5:e C6:q", 0.7);
    glock.seq(b, "D6:h. r:q", 0.7);

    // Harmony for bars 3-10, shared by the strings, horns, cellos and bass.
    const std::vector<Seg> a = {
        {bar(3), 4, "D"},     {bar(4), 2, "G"},  {bar(4) + 2, 2, "D"}, {bar(5), 3, "G"},
        {bar(5) + 3, 1, "A"}, {bar(6), 4, "A"},  {bar(7), 4, "D"},     {bar(8), 2, "G"},
        {bar(8) + 2, 2, "D"}, {bar(9), 2, "Bb"}, {bar(9) + 2, 2, "C"}, {bar(10), 4, "D"},
    };
    sustain(str, a, 0.6);
    sustain(horn, a, 0.55);
    // Cello roots taken at or above D3.
    for (const Seg& seg : a)
        cello.note(seg.beat, seg.len, rootAbove(seg.name, pitch("D3")), 0.55);
    // The bass rocks in octaves through every segment but the last; bar 10 gets its own held
    // octave and rest.
    octaveEighths(bass, std::vector<Seg>(a.begin(), a.end() - 1), pitch("A1"), 0.85);
    bass.seq(bar(10), "D2+D3:h. r:q", 0.9);
    // Groove for bars 3-9 only; bar 10 gets its own hits below.
    repeatBars(kick, 3, 9, "X.....x.X.......", kKick, 0.85);
    repeatBars(snare, 3, 9, "....X.......X...", kSnare, 0.8);
    repeatBars(hat, 3, 9, "X.x.X.x.X.x.X.x.", kHat, 0.7);
    crash.note(bar(3), 1, kCrash, 0.8).note(bar(7), 1, kCrash, 0.8).note(bar(10), 1, kCrash, 0.9);
    timp.seq(bar(3), "D2:w", 0.8);
    timp.seq(bar(7), "D2:w", 0.8);
    timp.seq(bar(9), "Bb2:h C3:h", 0.8);
    timp.seq(bar(10), "D2:h. r:q", 0.95);
    kick.note(bar(10), 1, kKick, 1.0);
    snare.note(bar(10) + 2, 1, kSnare, 0.8);
    toms.seq(bar(10) + 3, "G3:s E3:s C3:s A2:s", 0.85);

    // Bars 11-14: the strings sing, the band eases to half time, then builds on A.
    const std::vector<Seg> mid = {
        {bar(11), 4, "Bm"},    {bar(12), 4, "G"},     {bar(13), 4, "Em7"},
        {bar(14), 2, "Asus4"}, {bar(14) + 2, 2, "A"},
    };
    b = vln.seq(bar(11), "F#5:h E5:q D5:q D5:h. B4:q E5:q F#5:q G5:q A5:q", 0.8);
    vln.seq(b, "B5:h> A5:h>", 0.9);
    Track& vln2 = s.add("violins low", Voice::Strings, -8, -0.1, 0.4);
    vln2.gate = 1.0;
    vln2.transpose = -12;
    vln2.seq(bar(11), "F#5:h E5:q D5:q D5:h. B4:q E5:q F#5:q G5:q A5:q B5:h A5:h", 0.7);
    tpt.seq(bar(14), "B5:h> A5:h>", 0.85);
    tpt2.seq(bar(14), "E5:h C#5:h", 0.8);
    sustain(str, mid, 0.55);
    sustain(horn, mid, 0.5);
    for (const Seg& seg : mid)
        cello.note(seg.beat, seg.len, rootAbove(seg.name, pitch("D3")), 0.5);
    octaveEighths(bass, mid, pitch("A1"), 0.7);
    repeatBars(kick, 11, 13, "X.......x.......", kKick, 0.75);
    repeatBars(snare, 11, 13, "........X.......", kSnare, 0.7);
    repeatBars(hat, 11, 14, "x.x.x.x.x.x.x.x.", kHat, 0.6);
    kick.grid(bar(14), 0.25, "X.......", kKick, 0.8);
    // 16 snare strokes over the last two beats of bar 14, rising from 0.2 to 0.85, against a
    // 32-stroke timpani roll on A across the whole bar.
    roll(snare, bar(14) + 2, bar(15), 0.125, kSnare, 0.2, 0.85);
    roll(timp, bar(14), bar(15), 0.125, pitch("A2"), 0.15, 0.75);
    // Four beats again, so this swell ends on bar(15).
    swell.note(bar(14), 4, 60, 0.9);

    // Bar 15: the motif once more; bar 16: the stabs; bar 17: the last chord.
    tpt.seq(bar(15), motif, 0.95);
    tpt2.seq(bar(15), motif2, 0.9);
    glock.seq(bar(15), motif, 0.7);
    const std::vector<Seg> last = {{bar(15), 4, "D"}};
    sustain(str, last, 0.65);
    sustain(horn, last, 0.6);
    cello.note(bar(15), 4, pitch("D3"), 0.6);
    octaveEighths(bass, last, pitch("A1"), 0.9);
    repeatBars(kick, 15, 15, "X.....x.X.......", kKick, 0.9);
    repeatBars(snare, 15, 15, "....X.......X.x.", kSnare, 0.85);
    repeatBars(hat, 15, 15, "X.x.X.x.X.x.X.x.", kHat, 0.7);
    crash.note(bar(15), 1, kCrash, 1.0);
    timp.seq(bar(15), "D2:w", 0.9);
    // The stabs return at bar(16), where the tempo starts to slow.
    stabs(bar(16));

    tpt.seq(bar(17), "D6:w~", 1.0);
    tpt2.seq(bar(17), "A5:w~", 0.95);
    horn.seq(bar(17), "D4+F#4+A4:w~", 0.8);
    str.seq(bar(17), "D3+A3+D4+F#4+A4+D5:w~", 0.7);
    vln.seq(bar(17), "F#5:w~", 0.7);
    cello.seq(bar(17), "D3:w~", 0.7);
    bass.seq(bar(17), "D1+D2:w~", 1.0);
    kick.note(bar(17), 1, kKick, 1.1);
    crash.note(bar(17), 1, kCrash, 1.1);
    timp.note(bar(17), 1, pitch("D2"), 1.0);
    // Fading roll from beat 1 to 3.5 of the last bar: 20 strokes from 0.5 down to 0.2.
    roll(timp, bar(17) + 1, bar(17) + 3.5, 0.125, pitch("D2"), 0.5, 0.2);
    glock.seq(bar(17), "D5:e3 F#5:e3 A5:e3 D6:h.", 0.8);
    return s;
}

// ---------------------------------------------------------------------------------------------
// The question-screen loops. All four share the clock that ticks through them and end on the
// dominant, which runs back into the tonic at the top. Each level is faster, higher and busier.

// Level 1, A minor, 90 bpm: pad, clock, heartbeat, a quiet pulse and a high held note.
// The frame of the question-screen loops: a looped song at one tempo.
Song loopSong(const char* name, double bpm, double beats) {
    // Sets only the name, the loop flag, a single tempo entry and the length; each caller adds its
    // own tracks.
    Song s;
    s.name = name;
    s.loop = true;
    s.tempo = {{0, bpm}};
    s.lengthBeats = beats;
    return s;
}

// The sustained, chorused string pad that follows the harmony under the suspense loops.
void stringPad(Song& s, const std::vector<Seg>& h, double gain, int center) {
    // gain is passed as add()'s third argument, and each segment becomes one held chord at
    // velocity 0.6.
    Track& pad = s.add("pad", Voice::Strings, gain, -0.1, 0.4);
    pad.gate = 1.0;
    pad.center = center;
    pad.chorus = true;
    sustain(pad, h, 0.6);
}

Song suspense01() {
    Song s = loopSong("suspense01", 90, 32);
    Track& pad = s.add("pad", Voice::Strings, -6, -0.1, 0.4);
    pad.gate = 1.0;
    pad.chorus = true;
    // Four 8-beat chords fill the 32-beat loop.
    pad.seq(0, "A2+E3+A3+C4:8 F2+C3+A3+C4:8 D3+F3+A3+D4:8 E2+B2+G#3+B3:8", 0.6);
    Track& high = s.add("high strings", Voice::Strings, -13, 0.3, 0.5);
    high.gate = 1.0;
    high.seq(0, "A5:16 F5:8 G#5:8", 0.6);
    Track& tick = s.add("clock", Voice::Wood, -8, 0.25, 0.12);
    clock(tick, 0, 32, 0.5, 0.7);
    Track& heart = s.add("heartbeat", Voice::Kick, -7, 0, 0.05);
    // The heartbeat pattern covers bars 1-8, the whole loop.
    repeatBars(heart, 1, 8, "Xo......Xo......", kKick, 0.8);
    Track& bass = s.add("bass", Voice::Bass, -8, 0, 0.03);
    bass.gate = 0.5;
    // Roots at or above two semitones over D1, one note per beat (step 1.0), so every note is on
    // the beat at full velocity.
    pulseRoot(bass, {{0, 8, "Am"}, {8, 8, "F"}, {16, 8, "Dm"}, {24, 8, "E"}}, pitch("D1") + 2, 1.0, 0.6);
    Track& harp = s.add("harp", Voice::Pluck, -5, -0.35, 0.45);
    // A harp arpeggio enters four beats into each chord.
    harp.seq(4, "A3:e C4:e E4:e A4:e", 0.55);
    harp.seq(12, "F3:e A3:e C4:e F4:e", 0.55);
    harp.seq(20, "D4:e F4:e A4:e D5:e", 0.55);
    harp.seq(28, "E4:e G#4:e B4:e E5:e", 0.6);
    return s;
}

// Level 2, B minor, 100 bpm: the bass pulses in eighths, a bell turns a figure, the kick marks
// the half bar, and low horns swell on every dominant.
Song suspense02() {
    Song s = loopSong("suspense02", 100, 32);
    const std::vector<Seg> h = {
        {0, 4, "Bm"},  {4, 4, "G"},  {8, 4, "Em"},  {12, 4, "F#"},
        {16, 4, "Bm"}, {20, 4, "G"}, {24, 4, "Em"}, {28, 4, "F#7"},
    };
    stringPad(s, h, -7, 59);
    Track& high = s.add("high strings", Voice::Strings, -12, 0.3, 0.5);
    high.gate = 1.0;
    high.seq(0, "F#5:32", 0.6);
    Track& tick = s.add("clock", Voice::Wood, -7, 0.25, 0.12);
    clock(tick, 0, 32, 0.5, 0.75);
    Track& bass = s.add("bass", Voice::Bass, -5, 0, 0.03);
    bass.gate = 0.45;
    // Step 0.5 gives eight notes per 4-beat chord, on-beats at 0.75 and off-beats at 70% of that.
    pulseRoot(bass, h, pitch("F#1"), 0.5, 0.75);
    Track& kick = s.add("kick", Voice::Kick, -5, 0, 0.05);
    repeatBars(kick, 1, 8, "X.......x.......", kKick, 0.8);
    Track& bell = s.add("bell", Voice::Bell, -14, 0.35, 0.45);
    bell.center = 71;
    // The eight-entry order at half-beat steps repeats once per 4-beat chord; entries 0-3 pick
    // from the chord tones and their upper octaves.
    arpeggio(bell, h, {0, 2, 1, 2, 3, 2, 1, 2}, 0.5, 0.55);
    Track& horn = s.add("horns", Voice::Horn, -8, -0.3, 0.4);
    horn.gate = 1.0;
    // The horns swell only on the F# chords at beats 12 and 28.
    horn.seq(12, "F#2+C#3+F#3:w", 0.55);
    horn.seq(28, "F#2+C#3+A#3:w", 0.6);
    return s;
}

// Level 3, C minor, 108 bpm: a sixteenth-note sequence, four on the floor, the strings
// trembling on a high G, and a timpani roll into the top of the loop.
Song suspense03() {
    Song s = loopSong("suspense03", 108, 32);
    const std::vector<Seg> h = {
        {0, 4, "Cm"},  {4, 4, "Ab"},  {8, 4, "Fm"},  {12, 4, "G"},
        {16, 4, "Cm"}, {20, 4, "Ab"}, {24, 4, "Db"}, {28, 4, "G7b9"},
    };
    stringPad(s, h, -8, 60);
    Track& trem = s.add("tremolo", Voice::Tremolo, -9, 0.3, 0.45);
    trem.gate = 1.0;
    trem.seq(0, "G5:32", 0.6);
    Track& seqr = s.add("sequence", Voice::Pulse, -9, 0.2, 0.3);
    seqr.center = 67;
    seqr.gate = 0.6;
    // Step 0.25 gives 16 notes per chord, with the four-entry order cycling four times.
    arpeggio(seqr, h, {0, 1, 2, 1}, 0.25, 0.7);
    Track& bass = s.add("bass", Voice::Bass, -4, 0, 0.03);
    bass.gate = 0.5;
    // Eight eighths per 4-beat chord: the fourth and eighth jump an octave, and off-beats are
    // softer (0.6 against 0.8).
    for (const Seg& seg : h) {
        const int r = rootAbove(seg.name, pitch("F1"));
        for (int i = 0; i < 8; ++i)
            bass.note(seg.beat + i * 0.5, 0.5, r + ((i == 3 || i == 7) ? 12 : 0), i % 2 ? 0.6 : 0.8);
    }
    Track& kick = s.add("kick", Voice::Kick, -5, 0, 0.05);
    repeatBars(kick, 1, 8, "X...x...X...x...", kKick, 0.75);
    Track& snare = s.add("rim", Voice::Snare, -16, 0.1, 0.15);
    repeatBars(snare, 1, 8, "....x.......x...", kSnare, 0.6);
    Track& hat = s.add("hats", Voice::HatClosed, -19, 0.35, 0.05);
    repeatBars(hat, 1, 8, "xoxoxoxoxoxoxoxo", kHat, 0.7);
    Track& tick = s.add("clock", Voice::Wood, -8, -0.3, 0.12);
    // One tick per beat here (step 1.0), so B6 and E6 alternate on successive beats.
    clock(tick, 0, 32, 1.0, 0.75);
    Track& horn = s.add("horns", Voice::Horn, -8, -0.3, 0.4);
    horn.gate = 1.0;
    horn.seq(12, "G2+D3+G3:w", 0.6);
    horn.seq(28, "G2+D3+B3:w", 0.65);
    Track& timp = s.add("timpani", Voice::Timpani, -5, -0.15, 0.3);
    timp.note(0, 1, pitch("C2"), 0.9).note(16, 1, pitch("C2"), 0.8);
    // A 32-stroke roll over the last bar leads back to the top of the loop.
    roll(timp, 28, 32, 0.125, pitch("G2"), 0.15, 0.8);
    return s;
}

// Level 4, D minor, 120 bpm: everything at once. The bass climbs Bb, C, C# into the tonic,
// brass stabs on the off-beats, a semitone sighing high in the strings, a swell into the top.
Song suspense04() {
    Song s = loopSong("suspense04", 120, 48);
    const std::vector<Seg> h = {
        {0, 4, "Dm"},  {4, 4, "Bb"}, {8, 4, "Gm"},  {12, 4, "A"}, {16, 4, "Dm"},     {20, 4, "Bb"},
        {24, 4, "Gm"}, {28, 4, "A"}, {32, 4, "Bb"}, {36, 4, "C"}, {40, 4, "C#dim7"}, {44, 4, "A7b9"},
    };
    stringPad(s, h, -9, 62);
    Track& trem = s.add("tremolo", Voice::Tremolo, -10, 0.3, 0.45);
    trem.gate = 1.0;
    // One held note for each of the twelve chords.
    trem.seq(0, "A5:w Bb5:w Bb5:w A5:w A5:w Bb5:w Bb5:w A5:w D6:w E6:w E6:w C#6:w", 0.6);
    Track& seqr = s.add("sequence", Voice::Pulse, -9, 0.25, 0.3);
    seqr.center = 69;
    seqr.gate = 0.6;
    arpeggio(seqr, h, {0, 1, 2, 3, 2, 1, 2, 3}, 0.25, 0.7);
    Track& seq2 = s.add("sequence low", Voice::Pulse, -13, -0.25, 0.25);
    seq2.center = 57;
    seq2.gate = 0.5;
    // A second, lower arpeggio layer at half-beat steps over the same harmony.
    arpeggio(seq2, h, {0, 2, 1, 2}, 0.5, 0.7);
    Track& bass = s.add("bass", Voice::Bass, -4, 0, 0.03);
    bass.gate = 0.5;
    for (const Seg& seg : h) {
        int r = rootAbove(seg.name, pitch("F1"));
        // Exact comparison works because every beat in h is a whole number stored in a double.
        if (seg.beat == 44) r = pitch("C#2"); // A7 over C#: the climb Bb, C, C#, D
        // i % 4 == 3 puts the fourth and eighth eighth-notes an octave up.
        for (int i = 0; i < 8; ++i)
            bass.note(seg.beat + i * 0.5, 0.5, r + (i % 4 == 3 ? 12 : 0), i % 2 ? 0.65 : 0.85);
    }
    Track& stab = s.add("brass stabs", Voice::Brass, -10, -0.2, 0.3);
    stab.center = 55;
    for (const Seg& seg : h) {
        std::string name = seg.name;
        // Each chord gets a rest, the chord off the beat, a rest and the chord again, with its
        // name spliced into the brackets.
        stab.seq(seg.beat, "r:q. [" + name + "]:e' r:q [" + name + "]:e'", 0.8);
    }
    Track& kick = s.add("kick", Voice::Kick, -4, 0, 0.05);
    repeatBars(kick, 1, 8, "X.....x.X.x.....", kKick, 0.8);
    // A syncopated kick for bars 1-8, then one on every beat for bars 9-12.
    repeatBars(kick, 9, 12, "X...X...X...X...", kKick, 0.8);
    Track& snare = s.add("snare", Voice::Snare, -10, 0.1, 0.15);
    // The snare pattern stops after bar 11, and a 16-stroke roll fills the last bar, beats 44 to
    // 48.
    repeatBars(snare, 1, 11, "....X.......X...", kSnare, 0.75);
    roll(snare, 44, 48, 0.25, kSnare, 0.25, 0.9);
    Track& hat = s.add("hats", Voice::HatClosed, -18, 0.35, 0.05);
    repeatBars(hat, 1, 12, "xoxoXoxoxoxoXoxo", kHat, 0.7);
    Track& tick = s.add("clock", Voice::Wood, -8, -0.3, 0.12);
    clock(tick, 0, 48, 0.5, 0.75);
    Track& crash = s.add("crash", Voice::Crash, -15, -0.2, 0.2);
    crash.note(0, 1, kCrash, 0.8).note(16, 1, kCrash, 0.7).note(32, 1, kCrash, 0.75);
    Track& timp = s.add("timpani", Voice::Timpani, -5, -0.15, 0.3);
    timp.seq(0, "D2:q r:h. Bb2:q r:h. G2:q r:h. A2:q A2:q A2:q A2:q", 0.8);
    timp.seq(16, "D2:q r:h. Bb2:q r:h. G2:q r:h. A2:q A2:q A2:q A2:q", 0.8);
    timp.seq(32, "Bb2:q r:h. C3:q r:h. C#3:q r:h.", 0.85);
    roll(timp, 44, 48, 0.125, pitch("A2"), 0.2, 0.85);
    Track& swell = s.add("swell", Voice::Swell, -16, 0, 0.3);
    // The 8-beat swell from beat 40 ends at 48, the loop point.
    swell.note(40, 8, 60, 0.9);
    return s;
}

// ---------------------------------------------------------------------------------------------
// "perdeu": a wrong answer. C minor, slow, a horn falling Eb, D, C, B, C over a lament bass,
// a harp falling with it, slowing to a stop.
Song perdeu() {
    Song s;
    s.name = "perdeu";
    // The tempo slows at beats 3 and 4, and the last chord starts on beat 4 of the 7.
    s.tempo = {{0, 66}, {3, 56}, {4, 46}};
    s.lengthBeats = 7;
    s.tail = 2.0;
    Track& horn = s.add("horn", Voice::Horn, 0, 0.1, 0.4);
    horn.seq(0, "Eb5:q D5:q C5:q B4:q C5:3~", 0.85);
    Track& str = s.add("strings", Voice::Strings, -5, -0.2, 0.45);
    str.gate = 1.0;
    str.chorus = true;
    str.seq(0, "Ab3+C4+Eb4+Ab4:q F3+Ab3+D4+Ab4:q G3+C4+Eb4+G4:q G3+B3+D4+F4:q C3+G3+C4+Eb4:3", 0.7);
    Track& cello = s.add("cellos", Voice::Strings, -6, -0.3, 0.4);
    cello.gate = 1.0;
    cello.seq(0, "Ab2:q F2:q G2:q G2:q C2:3", 0.7);
    Track& bass = s.add("bass", Voice::Bass, -7, 0, 0.05);
    bass.gate = 1.0;
    bass.seq(0, "Ab1:q F1:q G1:q G1:q C1+C2:3", 0.7);
    Track& harp = s.add("harp", Voice::Pluck, -6, 0.35, 0.5);
    harp.seq(0, "Eb6:s C6:s Ab5:s Eb5:s D5:s C5:s Ab4:s F4:s", 0.7);
    Track& timp = s.add("timpani", Voice::Timpani, -3, -0.1, 0.35);
    timp.note(0, 1, pitch("Ab2"), 0.8);
    // An 8-stroke roll on G through beat 3, into the C on beat 4.
    roll(timp, 3, 4, 0.125, pitch("G2"), 0.25, 0.55);
    timp.note(4, 1, pitch("C2"), 0.85);
    Track& crash = s.add("cymbal", Voice::Crash, -20, -0.3, 0.4);
    crash.note(4, 1, kCrash, 0.5);
    return s;
}

// "parou": a player stops and keeps the prize. F major, warm and settled: a short trumpet
// phrase over IV, ii, V to a long tonic chord, the harp running up into it.
Song parou() {
    Song s;
    s.name = "parou";
    s.tempo = {{0, 96}, {6, 88}, {7, 78}};
    s.lengthBeats = 11;
    s.tail = 2.0;
    Track& tpt = s.add("trumpet", Voice::Brass, 0, 0.12, 0.3);
    tpt.seq(0, "C5:e3 D5:e3 E5:e3 F5:q. E5:e D5:q G5:q. F5:e E5:q F5:4~", 0.8);
    Track& tpt2 = s.add("trumpet 2", Voice::Brass, -4, -0.18, 0.3);
    tpt2.seq(0, "r:q C5:q. C5:e Bb4:q D5:q. D5:e Bb4:q A4:4~", 0.75);
    // Harmony from beat 1, after the pickup, up to beat 7; the tonic chord at 7 is written out
    // below.
    const std::vector<Seg> h = {{1, 2, "F"}, {3, 1, "Bb"}, {4, 2, "Gm7"}, {6, 1, "C7"}};
    Track& horn = s.add("horns", Voice::Horn, -6, -0.35, 0.4);
    horn.center = 57;
    horn.gate = 1.0;
    sustain(horn, h, 0.65);
    horn.seq(7, "F3+A3+C4:4", 0.65);
    Track& str = s.add("strings", Voice::Strings, -8, 0.35, 0.45);
    str.center = 65;
    str.gate = 1.0;
    str.chorus = true;
    sustain(str, h, 0.6);
    str.seq(7, "F3+C4+F4+A4+C5:4", 0.65);
    Track& bass = s.add("bass", Voice::Bass, -6, 0, 0.04);
    bass.gate = 1.0;
    bass.seq(0, "r:q F2:h Bb1:q G1:h C2:q F1+F2:4", 0.8);
    Track& timp = s.add("timpani", Voice::Timpani, -5, -0.15, 0.3);
    timp.note(1, 1, pitch("F2"), 0.75).note(6, 1, pitch("C2"), 0.7).note(7, 1, pitch("F2"), 0.85);
    Track& snare = s.add("snare", Voice::Snare, -16, 0.05, 0.2);
    // An 8-stroke pickup roll over the first beat.
    roll(snare, 0, 1, 0.125, kSnare, 0.15, 0.5);
    Track& crash = s.add("cymbal", Voice::Crash, -16, -0.25, 0.3);
    crash.note(1, 1, kCrash, 0.55).note(7, 1, kCrash, 0.75);
    Track& harp = s.add("harp", Voice::Pluck, -7, 0.4, 0.5);
    // A nine-note run up the F major chord, starting on the final chord.
    harp.seq(7, "F3:1/6 A3:1/6 C4:1/6 F4:1/6 A4:1/6 C5:1/6 F5:1/6 A5:1/6 C6:1/6", 0.7);
    Track& glock = s.add("glockenspiel", Voice::Glock, -15, 0.3, 0.4);
    glock.seq(7.5, "A5:e3 C6:e3 F6:h", 0.75);
    return s;
}

// "ganhou02": the win. D major, a snare roll, the theme's motif on the trumpets, bVI and bVII
// stabs and a long chord with the harp sweeping up and the timpani rolling.
Song ganhou02() {
    Song s;
    s.name = "ganhou02";
    s.tempo = {{0, 136}, {12, 128}, {14, 116}, {16, 104}};
    s.lengthBeats = 19;
    s.tail = 2.0;
    Track& tpt = s.add("trumpet", Voice::Brass, 0, 0.12, 0.25);
    tpt.seq(
        3, "A4:e3 A4:e3 A4:e3 D5:q.> A4:e D5:e F#5:e A5:q> B5:q.> G5:e A5:q.> C#6:e D6:h> Bb5:q> C6:q> D6:3~",
        0.9);
    Track& tpt2 = s.add("trumpet 2", Voice::Brass, -3.5, -0.2, 0.25);
    tpt2.seq(3, "E4:e3 E4:e3 E4:e3 A4:q. F#4:e A4:e D5:e F#5:q G5:q. D5:e E5:q. A5:e A5:h F5:q G5:q A5:3~",
             0.85);
    // h starts with the A pickup at beat 3, under the opening triplets.
    const std::vector<Seg> h = {
        {3, 1, "A"}, {4, 4, "D"}, {8, 2, "G"}, {10, 2, "A"}, {12, 2, "D"}, {14, 1, "Bb"}, {15, 1, "C"},
    };
    Track& horn = s.add("horns", Voice::Horn, -6, -0.35, 0.35);
    horn.center = 60;
    horn.gate = 1.0;
    sustain(horn, h, 0.65);
    horn.seq(16, "D4+F#4+A4:3", 0.75);
    Track& str = s.add("strings", Voice::Strings, -8, 0.35, 0.4);
    str.center = 67;
    str.gate = 1.0;
    str.chorus = true;
    sustain(str, h, 0.6);
    str.seq(16, "D3+A3+D4+F#4+A4+D5+F#5:3", 0.7);
    Track& bass = s.add("bass", Voice::Bass, -5, 0, 0.03);
    // The bass skips the pickup segment (the slice starts at h.begin() + 1) and holds a D octave
    // from beat 16.
    octaveEighths(bass, std::vector<Seg>(h.begin() + 1, h.end()), pitch("A1"), 0.85);
    bass.gate = 1.0;
    bass.seq(16, "D1+D2:3", 1.0);
    Track& kick = s.add("kick", Voice::Kick, -4, 0, 0.05);
    repeatBars(kick, 2, 3, "X.....x.X.......", kKick, 0.85);
    kick.grid(12, 0.25, "X.......X...X...", kKick, 0.9);
    kick.note(16, 1, kKick, 1.1);
    Track& snare = s.add("snare", Voice::Snare, -9, 0.05, 0.2);
    // A 24-stroke snare roll over beats 0-3, under a matching timpani roll on A.
    roll(snare, 0, 3, 0.125, kSnare, 0.2, 0.85);
    repeatBars(snare, 2, 3, "....X.......X...", kSnare, 0.8);
    snare.grid(12, 0.25, "....X...X...", kSnare, 0.85);
    Track& hat = s.add("hats", Voice::HatClosed, -17, 0.3, 0.05);
    repeatBars(hat, 2, 3, "X.x.X.x.X.x.X.x.", kHat, 0.7);
    Track& toms = s.add("toms", Voice::Tom, -8, 0.1, 0.15);
    toms.seq(15, "G3:s E3:s C3:s A2:s", 0.85);
    Track& crash = s.add("crash", Voice::Crash, -13, -0.2, 0.25);
    crash.note(4, 1, kCrash, 0.9).note(12, 1, kCrash, 0.8).note(16, 1, kCrash, 1.1);
    Track& timp = s.add("timpani", Voice::Timpani, -3, -0.15, 0.3);
    roll(timp, 0, 3, 0.125, pitch("A2"), 0.15, 0.7);
    timp.seq(4, "D2:h. r:q G2:h A2:h D2:h Bb2:q C3:q", 0.85);
    timp.note(16, 1, pitch("D2"), 1.0);
    // 16 strokes from 16.5 to 18.5, fading from 0.55 to 0.2.
    roll(timp, 16.5, 18.5, 0.125, pitch("D2"), 0.55, 0.2);
    Track& swell = s.add("swell", Voice::Swell, -16, 0, 0.3);
    swell.note(0, 4, 60, 0.9);
    Track& glock = s.add("glockenspiel", Voice::Glock, -15, 0.4, 0.35);
    glock.transpose = 12;
    glock.seq(4, "D5:q. A4:e D5:e F#5:e A5:q", 0.7);
    glock.seq(16, "D5:e3 F#5:e3 A5:e3 D6:h", 0.8);
    Track& harp = s.add("harp", Voice::Pluck, -7, -0.4, 0.5);
    harp.seq(16, "D4:t E4:t F#4:t G4:t A4:t B4:t C#5:t D5:t E5:t F#5:t G5:t A5:t B5:t C#6:t D6:t", 0.7);
    return s;
}

// ---------------------------------------------------------------------------------------------
// "creditos": G major, 112 bpm, a relaxed groove under the names. Trumpet tune over electric
// piano, then the strings take a bridge; the last bar's D7 turns back to the first.
Song creditos() {
    Song s;
    s.name = "creditos";
    s.loop = true;
    s.tempo = {{0, 112}};
    s.lengthBeats = 64;
    s.room = 0.78;
    const std::vector<Seg> h = {
        {bar(1), 4, "Gmaj7"},   {bar(2), 4, "Em7"},    {bar(3), 4, "Cmaj7"},   {bar(4), 2, "D7sus4"},
        {bar(4) + 2, 2, "D7"},  {bar(5), 4, "Gmaj7"},  {bar(6), 4, "Em7"},     {bar(7), 4, "Cmaj7"},
        {bar(8), 2, "D7sus4"},  {bar(8) + 2, 2, "D7"}, {bar(9), 4, "Cmaj7"},   {bar(10), 4, "Bm7"},
        {bar(11), 4, "Am7"},    {bar(12), 4, "D7"},    {bar(13), 4, "Cmaj7"},  {bar(14), 2, "Bm7"},
        {bar(14) + 2, 2, "E7"}, {bar(15), 4, "Am7"},   {bar(16), 2, "D7sus4"}, {bar(16) + 2, 2, "D7"},
    };
    Track& tpt = s.add("trumpet", Voice::Brass, -1, 0.1, 0.3);
    double b = tpt.seq(bar(1), "D5:e E5:e F#5:q A5:e F#5:q. G5:q. F#5:e E5:q D5:q", 0.72);
    b = tpt.seq(b, "E5:e G5:e B5:q A5:e G5:e E5:q D5:h. r:q", 0.72);
    b = tpt.seq(b, "D5:e E5:e F#5:q A5:e F#5:q. G5:q. A5:e B5:q G5:q", 0.75);
    tpt.seq(b, "C6:q. B5:e A5:q G5:q A5:h. r:q", 0.75);
    Track& vln = s.add("violins", Voice::Strings, -4, 0.25, 0.4);
    vln.gate = 1.0;
    b = vln.seq(bar(9), "E5:h G5:h F#5:h D5:h C5:h E5:q G5:q F#5:w", 0.72);
    vln.seq(b, "G5:h B5:h A5:h G#5:h A5:q G5:q E5:q C5:q A4:h C5:q r:q", 0.75);
    Track& vln2 = s.add("violas", Voice::Strings, -10, -0.2, 0.4);
    vln2.gate = 1.0;
    vln2.transpose = -12;
    vln2.seq(
        bar(9),
        "E5:h G5:h F#5:h D5:h C5:h E5:q G5:q F#5:w G5:h B5:h A5:h G#5:h A5:q G5:q E5:q C5:q A4:h C5:q r:q",
        0.65);
    Track& ep = s.add("electric piano", Voice::EPiano, -9, -0.15, 0.3);
    ep.center = 62;
    ep.chorus = true;
    for (const Seg& seg : h) {
        // Hits on the 16th steps 0, 3, 6, 10 and 12 of each bar that fall inside the chord.
        const int steps[] = {0, 3, 6, 10, 12, 16};
        for (int i = 0; i < 5; ++i) {
            // Each hit is placed from the start of the chord's bar, floor(seg.beat / 4) * 4, and
            // bar(1) is 0. For the D7 at beat 14, the bar starts at 12: steps 0, 3 and 6 land at
            // 12, 12.75 and 13.5 and are skipped, step 10 lands at 14.5 and step 12 at 15.
            const double at = bar(1) + std::floor(seg.beat / 4) * 4 + steps[i] * 0.25;
            if (at < seg.beat - 1e-9 || at >= seg.beat + seg.len - 1e-9) continue;
            // A hit lasts until the next step or the chord's end, whichever is sooner, shortened
            // to 90%. At 14.5 that is min(0.5, 1.5) * 0.9 = 0.45, and at 15 it is min(1, 1) * 0.9
            // = 0.9. The sixth entry, 16, only serves as the end for step 12.
            const double len = std::min((steps[i + 1] - steps[i]) * 0.25, seg.beat + seg.len - at) * 0.9;
            // A hit on the bar's first step is louder than the rest.
            ep.chordAt(at, len, seg.name, i == 0 ? 0.7 : 0.55);
        }
    }
    Track& pad = s.add("pad", Voice::Strings, -13, 0.3, 0.4);
    pad.center = 67;
    pad.gate = 1.0;
    pad.chorus = true;
    sustain(pad, h, 0.55);
    Track& bass = s.add("bass", Voice::Bass, -3, 0, 0.03);
    // Walking bass: each segment leads into the next chord's root, wrapping so the last D7 leads
    // back into the first Gmaj7.
    for (std::size_t i = 0; i < h.size(); ++i) {
        const Seg& seg = h[i];
        const int root = rootAbove(seg.name, pitch("E1"));
        const int fifth = root + 7;
        const int next = rootAbove(h[(i + 1) % h.size()].name, pitch("E1"));
        // The approach note is a semitone on the near side of the next root. Going from Gmaj7 to
        // Em7, G lies three semitones above E1 and E sits on E1 itself, so next < root and the
        // approach is F. If next equals root, the approach is a semitone above.
        const int approach = next > root ? next - 1 : next + 1;
        // Four-beat chords get a seven-note figure; two-beat chords get three notes.
        if (seg.len >= 4) {
            bass.note(seg.beat, 0.75, root, 0.9).note(seg.beat + 0.75, 0.25, root, 0.55);
            bass.note(seg.beat + 1.5, 0.5, fifth, 0.7).note(seg.beat + 2, 0.5, root + 12, 0.75);
            bass.note(seg.beat + 2.5, 0.5, root, 0.7).note(seg.beat + 3, 0.5, fifth, 0.7);
            bass.note(seg.beat + 3.5, 0.5, approach, 0.65);
        } else {
            bass.note(seg.beat, 0.75, root, 0.85).note(seg.beat + 1, 0.5, root + 12, 0.65);
            // A two-beat chord that ends on a bar line (the D7 at beat 14 ends at 16) plays the
            // approach note; one that ends mid-bar (D7sus4 at 12 ends at 14) plays the fifth
            // instead.
            const bool endsBar = std::fmod(seg.beat + seg.len, 4.0) < 1e-9;
            bass.note(seg.beat + 1.5, 0.5, endsBar ? approach : fifth, 0.65);
        }
    }
    Track& kick = s.add("kick", Voice::Kick, -5, 0, 0.05);
    repeatBars(kick, 1, 16, "X.....x...X.....", kKick, 0.8);
    Track& snare = s.add("snare", Voice::Snare, -11, 0.05, 0.18);
    repeatBars(snare, 1, 15, "....X.......X...", kSnare, 0.75);
    snare.grid(bar(16), 0.25, "....X.......X.xX", kSnare, 0.75);
    Track& hat = s.add("hats", Voice::HatClosed, -19, 0.3, 0.05);
    // Odd bars play the full pattern; even bars leave the last two sixteenths empty, the slot at
    // bar + 3.5 where the open hat below sounds.
    for (int bb = 1; bb <= 16; ++bb) {
        hat.grid(bar(bb), 0.25, bb % 2 ? "xoxoXoxoxoxoXoxo" : "xoxoXoxoxoxoXo..", kHat, 0.7);
    }
    Track& ohat = s.add("open hat", Voice::HatOpen, -21, 0.3, 0.1);
    // Open hat on even bars only, matching the gap in the closed-hat pattern.
    for (int bb = 2; bb <= 16; bb += 2)
        ohat.note(bar(bb) + 3.5, 0.5, kHat, 0.7);
    Track& crash = s.add("crash", Voice::Crash, -17, -0.25, 0.2);
    crash.note(bar(1), 1, kCrash, 0.75).note(bar(9), 1, kCrash, 0.7);
    Track& toms = s.add("toms", Voice::Tom, -10, 0.15, 0.15);
    toms.seq(bar(8) + 3, "G3:s E3:s C3:s A2:s", 0.7);
    Track& glock = s.add("glockenspiel", Voice::Glock, -16, 0.4, 0.4);
    glock.transpose = 12;
    b = glock.seq(bar(5), "D5:e E5:e F#5:q A5:e F#5:q. G5:q. A5:e B5:q G5:q", 0.65);
    glock.seq(b, "C6:q. B5:e A5:q G5:q A5:h. r:q", 0.65);
    glock.seq(bar(12), "A4:e3 D5:e3 F#5:e3 A5:h.", 0.6);
    glock.seq(bar(16), "A4:e3 C5:e3 D5:e3 F#5:h.", 0.6);
    return s;
}

} // namespace

// The nine names compose() accepts, in the same order as its checks.
std::vector<std::string> trackNames() {
    return {"tema",   "suspense01", "suspense02", "suspense03", "suspense04",
            "perdeu", "parou",      "ganhou02",   "creditos"};
}

// Builds the song anew on every call; any other name throws std::runtime_error carrying that name.
Song compose(const std::string& name) {
    if (name == "tema") return tema();
    if (name == "suspense01") return suspense01();
    if (name == "suspense02") return suspense02();
    if (name == "suspense03") return suspense03();
    if (name == "suspense04") return suspense04();
    if (name == "perdeu") return perdeu();
    if (name == "parou") return parou();
    if (name == "ganhou02") return ganhou02();
    if (name == "creditos") return creditos();
    throw std::runtime_error("no such piece: " + name);
}

} // namespace music
