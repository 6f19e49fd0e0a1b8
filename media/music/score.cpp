/*
 * Turns the compact score notation into Note lists on tracks and mixes a Song into one finished
 * stereo buffer. Track::seq, grid, note and chordAt append Notes, each taking the track's gate as
 * it stands at the call; Song::seconds maps beats to seconds through the tempo list, walked in
 * stored order. render plays every note through renderVoice into a per-track buffer, pans it into
 * a dry sum and a reverb send, DC-blocks the mix, then folds a looped piece onto itself or trims
 * and fades a one-shot piece, and finally normalises. writeWav stores the result as interleaved
 * 32-bit float stereo at kRate.
 */
#include "score.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace music {
namespace {

// Semitones of an uppercase natural letter above C; any other character, lowercase included,
// throws.
int pitchClass(char letter) {
    switch (letter) {
    case 'C':
        return 0;
    case 'D':
        return 2;
    case 'E':
        return 4;
    case 'F':
        return 5;
    case 'G':
        return 7;
    case 'A':
        return 9;
    case 'B':
        return 11;
    }
    throw std::runtime_error(std::string("bad note letter: ") + letter);
}

// Reads a letter and its accidentals from the front of `s`.
int readRoot(std::string_view& s) {
    if (s.empty()) throw std::runtime_error("empty pitch");
    int pc = pitchClass(s[0]);
    s.remove_prefix(1);
    while (!s.empty() && (s[0] == '#' || s[0] == 'b')) {
        pc += s[0] == '#' ? 1 : -1;
        s.remove_prefix(1);
    }
    return pc;
}

// A letter code sets the base and its suffixes compound: "q." is 1.5 beats, "q.." is 2.25, "e3" is
// 1/3. Anything else is read as a number or a fraction, "3/2" giving 1.5, and takes no suffixes.
double readLength(std::string_view s, std::string_view token) {
    if (s.empty()) throw std::runtime_error("missing length in " + std::string(token));
    double len = 0.0;
    switch (s[0]) {
    case 'w':
        len = 4.0;
        break;
    case 'h':
        len = 2.0;
        break;
    case 'q':
        len = 1.0;
        break;
    case 'e':
        len = 0.5;
        break;
    case 's':
        len = 0.25;
        break;
    case 't':
        len = 0.125;
        break;
    default: {
        const auto slash = s.find('/');
        if (slash != std::string_view::npos) {
            return std::stod(std::string(s.substr(0, slash))) / std::stod(std::string(s.substr(slash + 1)));
        }
        return std::stod(std::string(s));
    }
    }
    for (char c : s.substr(1)) {
        if (c == '.')
            len *= 1.5;
        else if (c == '3')
            len *= 2.0 / 3.0;
        else
            throw std::runtime_error("bad length in " + std::string(token));
    }
    return len;
}

// Deterministic hash of track and note index, so every render of a song is identical; a zero
// result is replaced by 1, so the seed handed on is never zero.
std::uint32_t mixSeed(std::uint32_t a, std::uint32_t b) {
    std::uint32_t h = a * 0x9e3779b1u ^ (b + 0x7f4a7c15u + (a << 6) + (a >> 2));
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    return h ? h : 1u;
}

// Equal temperament with MIDI 69 at 440 Hz: 60 gives about 261.63 Hz, 81 gives 880 Hz.
double midiToFreq(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

} // namespace

// MIDI number is 12 × (octave + 1) + pitch class: "C#4" is 12 × 5 + 1 = 61; the octave may be
// negative, as in "C-1".
int pitch(std::string_view name) {
    std::string_view s = name;
    const int pc = readRoot(s);
    if (s.empty()) throw std::runtime_error("pitch without octave: " + std::string(name));
    const int octave = std::stoi(std::string(s));
    return 12 * (octave + 1) + pc;
}

// The root is wrapped into 0..11 ("Cb" gives 11), and everything after the root must match a
// quality exactly; an empty rest means a major triad. std::less<> lets the map be searched with
// the string_view without building a string.
std::pair<int, std::vector<int>> parseChord(std::string_view symbol) {
    static const std::map<std::string, std::vector<int>, std::less<>> kQualities = {
        {"", {0, 4, 7}},
        {"m", {0, 3, 7}},
        {"7", {0, 4, 7, 10}},
        {"maj7", {0, 4, 7, 11}},
        {"m7", {0, 3, 7, 10}},
        {"dim", {0, 3, 6}},
        {"dim7", {0, 3, 6, 9}},
        {"aug", {0, 4, 8}},
        {"sus4", {0, 5, 7}},
        {"sus2", {0, 2, 7}},
        {"7sus4", {0, 5, 7, 10}},
        {"add9", {0, 4, 7, 14}},
        {"m9", {0, 3, 7, 10, 14}},
        {"6", {0, 4, 7, 9}},
        {"m6", {0, 3, 7, 9}},
        {"7b9", {0, 4, 7, 10, 13}},
        {"maj9", {0, 4, 7, 11, 14}},
        {"9", {0, 4, 7, 10, 14}},
        {"m7b5", {0, 3, 6, 10}},
        {"madd9", {0, 3, 7, 14}},
        {"mmaj7", {0, 3, 7, 11}},
    };
    std::string_view s = symbol;
    const int root = ((readRoot(s) % 12) + 12) % 12;
    const auto it = kQualities.find(s);
    if (it == kQualities.end()) throw std::runtime_error("unknown chord: " + std::string(symbol));
    return {root, it->second};
}

std::vector<int> Track::chord(std::string_view symbol) const {
    const auto [root, intervals] = parseChord(symbol);
    std::vector<int> out;
    for (int iv : intervals) {
        // Each chord tone goes to the octave nearest the centre: neighbouring chords then share or
        // move by step, as an arranger would voice them.
        const int pc = (root + iv) % 12;
        // Puts the tone in the window center-6 .. center+5. With center 62 the window is 56..67,
        // and Dm7 (pitch classes 2, 5, 9, 0) becomes 62, 65, 57, 60, sorted to 57 60 62 65.
        int m = center - 6 + (((pc - (center - 6)) % 12) + 12) % 12;
        // An interval equal to an earlier one modulo 12 would land on the same key; it is moved up
        // one octave.
        if (std::find(out.begin(), out.end(), m) != out.end()) m += 12;
        out.push_back(m);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Only here and in seq's pitch tokens and grid is the track's transpose added; chord tones from
// chord() are never transposed.
Track& Track::note(double beat, double len, int midi, double vel) {
    notes.push_back({beat, len, midi + transpose, vel, gate});
    return *this;
}

// Chord tones go straight from the voicing, so transpose does not move them and vel is used
// without seq's 1.2 cap.
Track& Track::chordAt(double beat, double len, std::string_view symbol, double vel) {
    for (int m : chord(symbol))
        notes.push_back({beat, len, m, vel, gate});
    return *this;
}

// The current length starts at one beat on each call and carries from token to token; "|" neither
// advances the beat nor changes the length.
double Track::seq(double beat, std::string_view text, double vel) {
    double len = 1.0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (pos >= text.size()) break;
        std::size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view token = text.substr(pos, end - pos);
        pos = end;
        if (token == "|") continue;

        std::string_view body = token;
        double v = vel;
        double g = gate;
        // Modifiers are stripped from the end, so they follow the length, and repeat: "C5:q>>"
        // multiplies velocity by 1.25 twice, before the cap below.
        while (!body.empty() && std::string_view(">_~'").find(body.back()) != std::string_view::npos) {
            switch (body.back()) {
            case '>':
                v *= 1.25;
                break;
            case '_':
                v *= 0.6;
                break;
            case '~':
                g = 1.0;
                break;
            case '\'':
                g = 0.4;
                break;
            }
            body.remove_suffix(1);
        }
        const auto colon = body.find(':');
        if (colon != std::string_view::npos) {
            // The length given after the colon applies to this token and every later one without
            // its own length.
            len = readLength(body.substr(colon + 1), token);
            body = body.substr(0, colon);
        }
        // Capped after the modifiers; render later allows up to 1.25 once its velocity variation
        // is applied.
        v = std::min(v, 1.2);
        // A rest only advances the beat, but a length written on it ("r:e") still becomes the
        // current length.
        if (body == "r") {
            beat += len;
            continue;
        }
        // Chord tokens use the token's velocity and gate but, like chordAt, no transpose.
        if (body.front() == '[') {
            if (body.back() != ']') throw std::runtime_error("bad chord token: " + std::string(token));
            for (int m : chord(body.substr(1, body.size() - 2)))
                notes.push_back({beat, len, m, v, g});
        } else {
            std::size_t start = 0;
            // Runs once more after the last '+', so "D4+F4+A4" gives three notes at the same beat;
            // an empty part, as after a trailing '+', makes pitch throw.
            while (start <= body.size()) {
                std::size_t plus = body.find('+', start);
                if (plus == std::string_view::npos) plus = body.size();
                notes.push_back({beat, len, pitch(body.substr(start, plus - start)) + transpose, v, g});
                start = plus + 1;
            }
        }
        beat += len;
    }
    return beat;
}

// Every character except '|' and space is one step, so '.', '-' and any unknown character are
// silent steps. Hits use gate 1.0, sounding the whole step whatever the track's gate.
Track& Track::grid(double beat, double step, std::string_view pattern, int midi, double vel) {
    for (char c : pattern) {
        if (c == '|' || c == ' ') continue;
        double v = 0.0;
        if (c == 'X')
            v = vel * 1.2;
        else if (c == 'x')
            v = vel;
        else if (c == 'o')
            v = vel * 0.5;
        if (v > 0.0) notes.push_back({beat, step, midi + transpose, v, 1.0});
        beat += step;
    }
    return *this;
}

// Decibels become a linear factor: -6 dB gives about 0.501. The reference stays valid as more
// tracks are added because emplace_back on a std::deque keeps references to existing elements.
Track& Song::add(std::string trackName, Voice voice, double gainDb, double pan, double send) {
    Track& t = tracks.emplace_back();
    t.name = std::move(trackName);
    t.voice = voice;
    t.gain = std::pow(10.0, gainDb / 20.0);
    t.pan = pan;
    t.send = send;
    return t;
}

// Each tempo entry runs until the next entry's beat, the last one indefinitely. With
// {(0,120),(8,60)}, beat 10 is 8 × 0.5 s + 2 × 1 s = 6 s; beats before the first entry count
// nothing, and an empty tempo list gives 0 for every beat.
double Song::seconds(double beat) const {
    double t = 0.0;
    for (std::size_t i = 0; i < tempo.size(); ++i) {
        const double from = tempo[i].first;
        const double to = i + 1 < tempo.size() ? tempo[i + 1].first : 1e12;
        if (beat <= from) break;
        t += (std::min(beat, to) - from) * 60.0 / tempo[i].second;
    }
    return t;
}

Stereo render(const Song& song, bool normalise) {
    const double length = song.seconds(song.lengthBeats);
    // At least 7 seconds of extra buffer after the last beat for notes and reverb to decay into.
    const double ring = std::max(7.0, song.tail + 1.0); // long enough for the room to die away
    const std::size_t total = static_cast<std::size_t>(std::ceil((length + ring) * kRate));
    const std::size_t loopLen = static_cast<std::size_t>(std::llround(length * kRate));

    Stereo dry, send, wet;
    dry.resize(total);
    send.resize(total);
    Stereo trackBuf, noteBuf;
    std::uint32_t trackIndex = 0;
    for (const Track& track : song.tracks) {
        ++trackIndex;
        trackBuf.resize(total);
        // Equal-power pan.
        const double angle = (track.pan + 1.0) * 0.25 * 3.14159265358979323846;
        const float gl = static_cast<float>(track.gain * std::cos(angle) * std::sqrt(2.0));
        const float gr = static_cast<float>(track.gain * std::sin(angle) * std::sqrt(2.0));
        std::uint32_t noteIndex = 0;
        for (const Note& n : track.notes) {
            // Both indexes start at 1; adding a note shifts the seeds of later notes in the same
            // track only.
            const std::uint32_t seed = mixSeed(trackIndex, ++noteIndex);
            // A touch of life in the dynamics; never in the timing, which must stay on the grid.
            const double humanVel = n.vel * (1.0 + 0.06 * ((seed >> 8) % 1000 / 500.0 - 1.0));
            const double start = song.seconds(n.beat);
            NoteEvent ev;
            // The sounding part of the written length, converted through the tempo map so tempo
            // changes inside a note count, and at least 5 ms.
            ev.dur = std::max(0.005, song.seconds(n.beat + n.len * n.gate) - start);
            ev.freq = midiToFreq(n.midi);
            ev.vel = std::clamp(humanVel, 0.0, 1.25);
            ev.seed = seed;
            renderVoice(track.voice, ev, noteBuf);
            // The whole rendered note, including anything past dur, is added from its start
            // sample; samples beyond the buffer end are dropped.
            const std::size_t at = static_cast<std::size_t>(std::llround(start * kRate));
            for (std::size_t i = 0; i < noteBuf.size() && at + i < total; ++i) {
                trackBuf.l[at + i] += noteBuf.l[i];
                trackBuf.r[at + i] += noteBuf.r[i];
            }
        }
        if (track.chorus) chorus(trackBuf, song.loop ? length : total / double(kRate), 0.55);
        for (std::size_t i = 0; i < total; ++i) {
            const float l = trackBuf.l[i] * gl, r = trackBuf.r[i] * gr;
            dry.l[i] += l;
            dry.r[i] += r;
            send.l[i] += l * static_cast<float>(track.send);
            send.r[i] += r * static_cast<float>(track.send);
        }
    }
    // Only the summed send feeds the reverb; its output is scaled by song.wet when mixed below.
    reverb(send, wet, song.room, song.damp, 1.0);

    Stereo mix;
    mix.resize(total);
    // One-pole DC blocker on the sum.
    double pl = 0, pr = 0, ol = 0, orr = 0;
    // First-order high-pass with a corner near 15 Hz: y = x - x_prev + pole · y_prev removes any
    // constant offset from the sum.
    const double pole = 1.0 - 2.0 * 3.14159265358979323846 * 15.0 / kRate;
    for (std::size_t i = 0; i < total; ++i) {
        const double l = dry.l[i] + song.wet * wet.l[i];
        const double r = dry.r[i] + song.wet * wet.r[i];
        ol = l - pl + pole * ol;
        orr = r - pr + pole * orr;
        pl = l;
        pr = r;
        mix.l[i] = static_cast<float>(ol);
        mix.r[i] = static_cast<float>(orr);
    }

    Stereo out;
    if (song.loop) {
        // Fold everything that rings past the end back onto the start: played in a loop, the file
        // then sounds exactly like the piece repeated without a break.
        Stereo folded;
        folded.resize(loopLen);
        for (std::size_t i = 0; i < total; ++i) {
            // Sample i lands on i modulo the loop length, wrapping as many times as the ringing
            // buffer is long.
            folded.l[i % loopLen] += mix.l[i];
            folded.r[i % loopLen] += mix.r[i];
        }
        // Start the file a few milliseconds before the downbeat, where both channels are closest to
        // zero, so that the very first play does not begin with a step either.
        std::size_t best = 0;
        double bestValue = 1e30;
        // Searches the last twentieth of a second before the loop point for the quietest sample;
        // the rotation below makes it sample 0, and being a circular shift it keeps the loop
        // seamless.
        for (std::size_t k = 1; k < kRate / 20; ++k) {
            const std::size_t i = loopLen - k;
            const double v = std::max(std::fabs(folded.l[i]), std::fabs(folded.r[i]));
            if (v < bestValue) {
                bestValue = v;
                best = k;
            }
        }
        out.resize(loopLen);
        for (std::size_t i = 0; i < loopLen; ++i) {
            const std::size_t from = (i + loopLen - best) % loopLen;
            out.l[i] = folded.l[from];
            out.r[i] = folded.r[from];
        }
    } else {
        // Let the last chord ring for the song's tail, then fade what is left of it to true silence
        // (sooner when it has already died away below -70 dB).
        float peak = 0.0f;
        for (std::size_t i = 0; i < total; ++i)
            peak = std::max({peak, std::fabs(mix.l[i]), std::fabs(mix.r[i])});
        std::size_t end = std::min(total, static_cast<std::size_t>(std::ceil((length + song.tail) * kRate)));
        // About -70 dB below the mix peak; trailing samples quieter than this on both channels are
        // cut.
        const float floor = peak * 3.2e-4f;
        while (end > 0 && std::fabs(mix.l[end - 1]) < floor && std::fabs(mix.r[end - 1]) < floor)
            --end;
        // The fade covers the last 45% of the tail, capped at the whole output; with zero tail it
        // is empty and no division happens.
        const std::size_t fade =
            std::min<std::size_t>(end, static_cast<std::size_t>(0.45 * song.tail * kRate));
        out.resize(end);
        for (std::size_t i = 0; i < end; ++i) {
            double g = 1.0;
            if (i >= end - fade) {
                // x falls from nearly 1 at the start of the fade to 0 on the last sample, and
                // squaring gives a quadratic fade.
                const double x = static_cast<double>(end - 1 - i) / fade;
                g = x * x;
            }
            out.l[i] = static_cast<float>(mix.l[i] * g);
            out.r[i] = static_cast<float>(mix.r[i] * g);
        }
    }

    float peak = 0.0f;
    for (std::size_t i = 0; i < out.size(); ++i)
        peak = std::max({peak, std::fabs(out.l[i]), std::fabs(out.r[i])});
    // Scales the peak to -1 dBFS, a factor of about 0.891 / peak; silent output is left unscaled.
    if (normalise && peak > 0.0f) {
        const float scale = static_cast<float>(std::pow(10.0, -1.0 / 20.0)) / peak;
        for (std::size_t i = 0; i < out.size(); ++i) {
            out.l[i] *= scale;
            out.r[i] *= scale;
        }
    }
    return out;
}

bool writeWav(const std::string& path, const Stereo& audio) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // Writes little-endian whatever the host, as RIFF requires.
    auto u32 = [&](std::uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](std::uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    // 32-bit float: the encoder gets the mix without any rounding of ours.
    const std::uint32_t frames = static_cast<std::uint32_t>(audio.size());
    const std::uint32_t dataBytes = frames * 2 * 4;
    std::fwrite("RIFF", 1, 4, f);
    // RIFF size counts everything after this field: "WAVE", the fmt chunk with its 8-byte header,
    // and the data chunk with its header.
    u32(4 + (8 + 16) + (8 + dataBytes));
    std::fwrite("WAVE", 1, 4, f);
    std::fwrite("fmt ", 1, 4, f);
    u32(16);
    u16(3); // IEEE float
    u16(2);
    u32(kRate);
    // Byte rate and block align for two channels of four bytes each.
    u32(kRate * 2 * 4);
    u16(2 * 4);
    u16(32);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    std::vector<float> interleaved(static_cast<std::size_t>(frames) * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = audio.l[i];
        interleaved[2 * i + 1] = audio.r[i];
    }
    // Little-endian host assumed (x86-64 / arm64 Debian).
    std::fwrite(interleaved.data(), sizeof(float), interleaved.size(), f);
    // Only fopen and fclose failures are reported as false.
    return std::fclose(f) == 0;
}

} // namespace music
