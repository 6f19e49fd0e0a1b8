// The questions a server hands out: every package file of its packages folder read at
// start, by package number and level. The catalogue of the room login lists them.
#pragma once

#include "record.h"

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

struct TServedPackage {
    int64_t number = 0;
    std::string name; // Windows-1252
};

// A question of the pool: where it comes from (to draw it once in a match) and its record.
struct TPoolQuestion {
    size_t index = 0;
    TQuestionRecord record;
};

class TQuestionPool {
  public:
    // Every "*.zqp" file of the folders, decoded with the question key. A file that is not
    // a whole package, or a question that does not decode, is left out with a line on
    // standard error; questions keyed to one installation are not served.
    static TQuestionPool Read(const std::vector<std::string>& folders, const std::string& questionKey);

    const std::vector<TServedPackage>& Packages() const { return packages_; }
    bool Serves(int64_t package) const { return byPackage_.count(package) > 0; }
    // The package a room plays when it chose none: the lowest number.
    int64_t DefaultPackage() const { return packages_.empty() ? 0 : packages_.front().number; }
    size_t Size() const { return questions_.size(); }

    // A question of the level ('A'..'D') from the packages, none of `used`; nothing when
    // they hold no such question any more.
    std::optional<TPoolQuestion> Draw(const std::vector<int64_t>& packages, char level,
                                      const std::set<size_t>& used, std::mt19937& rng) const;

    // For tests and tools: a pool of the given questions, all in one package.
    void Add(int64_t package, const std::string& name, char level, const TQuestionRecord& record);

  private:
    struct TEntry {
        int64_t package;
        char level;
        TQuestionRecord record;
    };
    std::vector<TServedPackage> packages_;
    std::vector<TEntry> questions_;
    std::map<int64_t, std::map<char, std::vector<size_t>>> byPackage_;
};
