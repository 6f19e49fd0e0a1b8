// Scores: tracks of notes placed in beats, written in a compact text notation, and the mixer that
// turns a song into a finished stereo take (looped pieces are folded so that their end runs into
// their start; one-shot pieces end in silence).
//
// Notation of `Track::seq`, tokens separated by spaces:
//   C5:q        a note and its length: w h q e s t (4, 2, 1, 1/2, 1/4, 1/8 beats), "." dots it,
//               "3" makes it a triplet (q3 = 2/3 beat); a plain number is a length in beats
//   D4+F4+A4:h  notes sounding together
//   [Dm7]:w     a chord by name, voiced close around the track's centre pitch
//   r:e         a rest
//   Modifiers after the length: ">" accent, "_" soft, "~" legato (full length), "'" staccato.
//   A token without a length keeps the previous one.
// `Track::grid` places one sound on a step grid: "X" accent, "x" normal, "o" ghost, "." or "-"
// nothing, "|" is only a bar line for the eye.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "synth.h"

namespace music {

int pitch(std::string_view name); // "C#4" -> 61, middle C is C4

struct Note {
    double beat, len;
    int midi;
    double vel;
    double gate; // share of the written length that sounds
};

struct Track {
    std::string name;
    Voice voice = Voice::Strings;
    double gain = 1.0;
    double pan = 0.0;  // -1 left .. 1 right
    double send = 0.2; // share sent to the room
    bool chorus = false;
    double gate = 0.92;
    int center = 62; // voicing centre of chord names
    int transpose = 0;
    std::vector<Note> notes;

    Track& note(double beat, double len, int midi, double vel = 0.8);
    Track& chordAt(double beat, double len, std::string_view symbol, double vel = 0.8);
    double seq(double beat, std::string_view text, double vel = 0.8); // returns the end beat
    Track& grid(double beat, double step, std::string_view pattern, int midi, double vel = 0.8);
    std::vector<int> chord(std::string_view symbol) const;
};

struct Song {
    std::string name;
    bool loop = false;
    double lengthBeats = 0.0;
    std::vector<std::pair<double, double>> tempo; // (from beat, beats per minute)
    double room = 0.82, damp = 0.35, wet = 1.0;
    double tail = 2.0; // one-shot pieces: seconds kept after the last beat, faded to silence
    std::deque<Track> tracks;

    Track& add(std::string trackName, Voice voice, double gainDb, double pan, double send);
    double seconds(double beat) const;
};

// Root pitch class (0..11) and intervals of a chord name such as "F#m7", "Bb", "C7b9".
std::pair<int, std::vector<int>> parseChord(std::string_view symbol);

// Mixes, folds or trims, and normalises to a peak of -1 dBFS (or leaves the gain alone).
Stereo render(const Song& song, bool normalise = true);

bool writeWav(const std::string& path, const Stereo& audio);

} // namespace music
