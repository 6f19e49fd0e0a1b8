// The bank's checks of style and fairness, beyond what a source must be to load: four
// distinct answers, the right answer not written in its question, no fact asked twice in the
// whole bank, texts that fit the question screen's boxes, and per level the right answer's
// position spread evenly and not too often the longest option.
//
// An author waives a check for one question with a comment on the line above it:
//   # lint: duplicate, fits
#pragma once

#include "bank.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

// The checks that can be waived, by name.
inline constexpr std::array<const char*, 4> kLintChecks = {"distinct", "answer-in-question", "duplicate",
                                                           "fits"};

struct TLevelFigures {
    int questions = 0;
    std::array<int, 4> rightAt{}; // how often the right answer is option 1..4
    int rightLongest = 0;         // the right answer strictly the longest option
};

struct TLintReport {
    std::vector<std::string> problems;   // "file:line: what", or "level X: what"
    std::array<TLevelFigures, 4> levels; // A to D
};

// Whether a Windows-1252 text fits its box on the question screen.
enum class TTextBox { Question, Answer };
using TTextFits = std::function<bool(TTextBox box, const std::string& text)>;

// The spread a level must keep once it has `kBalancedFrom` questions: each position right
// within these shares, the right answer the longest at most this often.
constexpr int kBalancedFrom = 40;
constexpr double kLeastShare = 0.18, kMostShare = 0.32, kMostLongest = 0.35;

TLintReport LintBank(const std::vector<TBankCategory>& bank, const TTextFits& fits);

// The words of a Windows-1252 text as the checks compare them: lower case, no punctuation,
// and no accents unless kept.
std::vector<std::string> LintWords(const std::string& text, bool keepAccents = false);
