#include "lint.h"

#include "codepage.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// A folded Latin-1 letter without its accent.
char32_t Unaccented(char32_t c) {
    static const std::u32string from = U"àáâãäåçèéêëìíîïñòóôõöùúûüýÿ";
    static const std::u32string to = U"aaaaaaceeeeiiiinooooouuuuyy";
    const auto at = from.find(c);
    return at == std::u32string::npos ? c : to[at];
}

// Words that say nothing of the fact asked.
const std::set<std::string>& Stopwords() {
    static const std::set<std::string> words = {
        "a",       "o",       "as",        "os",        "um",      "uma",     "uns",    "umas",   "de",
        "da",      "do",      "das",       "dos",       "em",      "na",      "no",     "nas",    "nos",
        "por",     "pelo",    "pela",      "pelos",     "pelas",   "para",    "com",    "sem",    "sob",
        "sobre",   "entre",   "ate",       "e",         "ou",      "que",     "qual",   "quais",  "quem",
        "como",    "onde",    "quando",    "quanto",    "quantos", "quantas", "se",     "ao",     "aos",
        "foi",     "era",     "sao",       "ser",       "esta",    "este",    "estes",  "estas",  "esse",
        "essa",    "esses",   "essas",     "isso",      "isto",    "seu",     "sua",    "seus",   "suas",
        "ele",     "ela",     "eles",      "elas",      "lhe",     "mais",    "tem",    "ter",    "nome",
        "chamado", "chamada", "conhecido", "conhecida", "deste",   "desta",   "destes", "destas", "desse",
        "dessa",   "desses",  "dessas"};
    return words;
}

// The words that carry the fact, plurals taken as their singular.
std::vector<std::string> ContentWords(const std::string& text) {
    std::vector<std::string> words;
    for (std::string w : LintWords(text)) {
        if (Stopwords().count(w)) continue;
        if (w.size() > 3 && w.back() == 's') w.pop_back();
        words.push_back(w);
    }
    return words;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

double Jaccard(const std::set<std::string>& a, const std::set<std::string>& b) {
    if (a.empty() || b.empty()) return 0;
    size_t both = 0;
    for (const auto& w : a)
        both += b.count(w);
    return static_cast<double>(both) / static_cast<double>(a.size() + b.size() - both);
}

bool Waived(const TBankQuestion& q, const char* check) {
    return std::find(q.waived.begin(), q.waived.end(), check) != q.waived.end();
}

std::string Where(const TBankQuestion& q) {
    return q.file + ":" + std::to_string(q.line);
}

std::string Percent(double share) {
    return std::to_string(static_cast<int>(share * 100 + 0.5)) + "%";
}

// The right answer's words, in order, inside the question's: it is written there.
bool WrittenIn(const std::vector<std::string>& answer, const std::vector<std::string>& question) {
    if (answer.empty()) return false;
    const bool telling = std::any_of(answer.begin(), answer.end(), [](const std::string& w) {
        return !Stopwords().count(w) && (w.size() >= 3 || std::isdigit(static_cast<unsigned char>(w[0])));
    });
    return telling &&
           std::search(question.begin(), question.end(), answer.begin(), answer.end()) != question.end();
}

struct TIndexed {
    const TBankQuestion* q;
    std::set<std::string> words, right, fact; // the question's content words, the right answer's, both
};

bool Within(const std::set<std::string>& part, const std::set<std::string>& whole) {
    return !part.empty() && std::includes(whole.begin(), whole.end(), part.begin(), part.end());
}

// The same fact asked twice: the same right answer (or one named within the other) to much
// the same words, much the same words in question and answer together (the fact reworded, or
// asked the other way round), or nearly the same question whatever the answer.
bool SameFact(const TIndexed& a, const TIndexed& b) {
    const double alike = Jaccard(a.words, b.words);
    if ((Within(a.right, b.right) || Within(b.right, a.right)) && alike >= 0.5) return true;
    if (Jaccard(a.fact, b.fact) >= 0.6) return true;
    return alike >= 0.8 && std::min(a.words.size(), b.words.size()) >= 3;
}

void FindDuplicates(const std::vector<TBankCategory>& bank, std::vector<std::string>* problems) {
    std::vector<TIndexed> all;
    for (const auto& c : bank)
        for (const auto& q : c.questions) {
            const auto words = ContentWords(q.question);
            const auto right = ContentWords(q.answers[q.correct - 1]);
            TIndexed indexed{&q, {words.begin(), words.end()}, {right.begin(), right.end()}, {}};
            indexed.fact = indexed.words;
            indexed.fact.insert(indexed.right.begin(), indexed.right.end());
            all.push_back(std::move(indexed));
        }
    for (size_t j = 1; j < all.size(); ++j) {
        if (Waived(*all[j].q, "duplicate")) continue;
        for (size_t i = 0; i < j; ++i) {
            if (Waived(*all[i].q, "duplicate") || !SameFact(all[i], all[j])) continue;
            problems->push_back(Where(*all[j].q) + ": asks what " + Where(*all[i].q) + " asks");
            break;
        }
    }
}

} // namespace

std::vector<std::string> LintWords(const std::string& text, bool keepAccents) {
    std::vector<std::string> words;
    std::string word;
    const auto flush = [&] {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (unsigned char byte : text) {
        const char32_t folded = FoldedCp1252Char(byte);
        const char32_t c = keepAccents ? folded : Unaccented(folded);
        if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9'))
            word += static_cast<char>(c);
        else if ((c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || c == 0x153)
            word += Cp1252ToUtf8(std::string(1, static_cast<char>(byte))); // æ, ø, œ, or kept accents
        else
            flush();
    }
    flush();
    return words;
}

TLintReport LintBank(const std::vector<TBankCategory>& bank, const TTextFits& fits) {
    TLintReport report;
    auto& problems = report.problems;
    for (const auto& c : bank)
        for (const auto& q : c.questions) {
            const std::string where = Where(q);
            if (!Waived(q, "distinct")) {
                for (int i = 0; i < 4; ++i)
                    for (int j = i + 1; j < 4; ++j)
                        if (LintWords(q.answers[i], true) == LintWords(q.answers[j], true))
                            problems.push_back(where + ": answers " + std::to_string(i + 1) + " and " +
                                               std::to_string(j + 1) + " are the same");
            }
            const std::string& right = q.answers[q.correct - 1];
            if (!Waived(q, "answer-in-question") && WrittenIn(LintWords(right), LintWords(q.question)))
                problems.push_back(where + ": the right answer \"" + Cp1252ToUtf8(right) +
                                   "\" is written in the question");
            if (fits && !Waived(q, "fits")) {
                if (!fits(TTextBox::Question, q.question))
                    problems.push_back(where + ": the question does not fit its box on the screen");
                for (int i = 0; i < 4; ++i)
                    if (!fits(TTextBox::Answer, q.answers[i]))
                        problems.push_back(where + ": answer " + std::to_string(i + 1) +
                                           " does not fit its box on the screen");
            }
            TLevelFigures& level = report.levels[static_cast<size_t>(q.level - 'A')];
            ++level.questions;
            ++level.rightAt[static_cast<size_t>(q.correct - 1)];
            bool longest = true;
            for (int i = 0; i < 4; ++i)
                if (i != q.correct - 1 && q.answers[i].size() >= right.size()) longest = false;
            level.rightLongest += longest;
        }
    FindDuplicates(bank, &problems);
    for (size_t l = 0; l < 4; ++l) {
        const TLevelFigures& level = report.levels[l];
        if (level.questions < kBalancedFrom) continue;
        const std::string name = std::string("level ") + static_cast<char>('A' + l) + ": ";
        const double total = level.questions;
        for (size_t p = 0; p < 4; ++p) {
            const double share = level.rightAt[p] / total;
            if (share < kLeastShare || share > kMostShare)
                problems.push_back(name + "the right answer is option " + std::to_string(p + 1) + " in " +
                                   Percent(share) + " of its questions (" + Percent(kLeastShare) + " to " +
                                   Percent(kMostShare) + " keeps it from being guessed)");
        }
        if (level.rightLongest / total > kMostLongest)
            problems.push_back(name + "the right answer is the longest option in " +
                               Percent(level.rightLongest / total) + " of its questions (at most " +
                               Percent(kMostLongest) + ")");
    }
    return report;
}
