// The questions a server hands out: every package file of its packages folder read at
// start, by package number and level. The catalogue of the room login lists them.
#pragma once

#include "package.h"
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

// A served package as its file gave it, to be written anew: its package line, the groups
// served (none keyed to an installation) with the categories they name, and the questions
// of those groups in file order.
struct TPackageSource {
    struct TQuestion {
        int64_t group = 0;
        char level = 0;
        TQuestionRecord record;
    };
    TPackageLine package;
    std::vector<TPackageLine> categories;
    std::vector<TPackageLine> groups;
    std::vector<TQuestion> questions;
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

    // The package as its file gave it; nothing for a package that is not served.
    std::optional<TPackageSource> Source(int64_t package) const;

    // For tests and tools: a pool of the given questions, all in one package.
    void Add(int64_t package, const std::string& name, char level, const TQuestionRecord& record,
             int64_t group = 0);

  private:
    struct TEntry {
        int64_t package;
        int64_t group;
        char level;
        TQuestionRecord record;
    };
    // What a package's file says besides its questions.
    struct THeads {
        TPackageLine package;
        std::vector<TPackageLine> categories, groups;
    };
    std::vector<TServedPackage> packages_;
    std::vector<TEntry> questions_;
    std::map<int64_t, std::map<char, std::vector<size_t>>> byPackage_;
    std::map<int64_t, THeads> heads_;
};
