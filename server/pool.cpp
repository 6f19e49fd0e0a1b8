/*
 * Loads every .zqp file of the given folders into one pool and answers queries on it. Read parses
 * and checks each file. For each newly declared package it records the package line, the unkeyed
 * groups and the categories those groups name, and it decodes each question with the question key
 * before passing it to Add. Add appends to a flat question list and indexes it by package and
 * level. Draw picks among those indices, and Source gathers a package's heads and questions back
 * for publishing.
 */
#include "pool.h"

#include "files.h"
#include "package.h"
#include "serverlog.h"

#include <algorithm>
#include <filesystem>

namespace {

void Say(const std::string& line) {
    ServerLog(line);
}

} // namespace

TQuestionPool TQuestionPool::Read(const std::vector<std::string>& folders, const std::string& questionKey) {
    using TKind = TPackageLine::TKind;
    TQuestionPool pool;
    std::vector<std::filesystem::path> files;
    for (const auto& folder : folders) {
        std::error_code ec;
        // The error-code form skips a folder that cannot be read instead of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.is_regular_file() && entry.path().extension() == ".zqp") files.push_back(entry.path());
    }
    // Sorted by path so files are read in a fixed order; for a package number declared twice, the
    // first file in that order keeps it.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        std::string content, error;
        if (!ReadFileText(path.string(), &content, &error)) {
            Say(path.string() + " left out: " + error);
            continue;
        }
        const TPackageFile file = ReadPackageFile(content);
        if (!CheckPackageFile(file, &error)) {
            Say(path.string() + " left out: " + error);
            continue;
        }
        int64_t package = 0;
        std::string name;
        std::set<int64_t> keyedGroups; // served only to the installation they are keyed to
        std::map<int64_t, TPackageLine> categories;
        std::vector<int64_t> declared; // the packages this file serves
        size_t undecodable = 0;
        for (const auto& line : file.lines) {
            if (line.kind == TKind::Package) {
                package = line.number;
                name = line.name;
                // Serves counts only packages that already hold a question. A package already
                // served sets package to 0, so that file's groups and questions after the line are
                // ignored.
                if (pool.Serves(package)) {
                    Say(path.string() + ": package " + std::to_string(package) + " is served already");
                    package = 0;
                } else {
                    pool.heads_[package] = {line, {}, {}};
                    declared.push_back(package);
                }
            } else if (line.kind == TKind::Category) {
                categories.emplace(line.number, line);
            } else if (line.kind == TKind::Group && line.serverOnly == "T") {
                keyedGroups.insert(line.number);
            } else if (line.kind == TKind::Group && package > 0) {
                pool.heads_[package].groups.push_back(line);
            } else if (line.kind == TKind::Question && package > 0 && !keyedGroups.count(line.number)) {
                const auto record = DecodeQuestionRecord(line.stored, questionKey);
                // Only a question that decodes and has a single level letter from A to D is added;
                // any other is counted for the one log line below.
                if (record && line.level.size() == 1 && line.level[0] >= 'A' && line.level[0] <= 'D')
                    pool.Add(package, name, line.level[0], *record, line.number);
                else
                    ++undecodable;
            }
        }
        // Each package of this file gets those of the file's categories that at least one of its
        // kept groups names, in category-number order.
        for (int64_t number : declared) {
            THeads& heads = pool.heads_[number];
            for (const auto& [category, line] : categories)
                if (std::any_of(heads.groups.begin(), heads.groups.end(),
                                [wanted = category](const TPackageLine& g) { return g.category == wanted; }))
                    heads.categories.push_back(line);
        }
        if (undecodable > 0)
            Say(path.string() + ": " + std::to_string(undecodable) +
                " questions do not open with the question key");
    }
    return pool;
}

void TQuestionPool::Add(int64_t package, const std::string& name, char level, const TQuestionRecord& record,
                        int64_t group) {
    // packages_ stays sorted by number, so DefaultPackage returns the lowest.
    if (!Serves(package)) {
        packages_.push_back({package, name});
        std::sort(packages_.begin(), packages_.end(),
                  [](const auto& a, const auto& b) { return a.number < b.number; });
    }
    // The index is taken before the push, so it is the new entry's position: the first question
    // gets 0.
    byPackage_[package][level].push_back(questions_.size());
    questions_.push_back({package, group, level, record});
}

std::optional<TPackageSource> TQuestionPool::Source(int64_t package) const {
    const auto heads = heads_.find(package);
    // A package made only through Add has no heads and gets nothing here.
    if (!Serves(package) || heads == heads_.end()) return std::nullopt;
    TPackageSource source{heads->second.package, heads->second.categories, heads->second.groups, {}};
    for (const TEntry& q : questions_)
        if (q.package == package) source.questions.push_back({q.group, q.level, q.record});
    return source;
}

std::optional<TPoolQuestion> TQuestionPool::Draw(const std::vector<int64_t>& packages, char level,
                                                 const std::set<size_t>& used, std::mt19937& rng) const {
    std::vector<size_t> candidates;
    for (int64_t package : packages) {
        // A package the pool does not serve, or one with no question of the level, adds no
        // candidates.
        const auto found = byPackage_.find(package);
        if (found == byPackage_.end()) continue;
        const auto atLevel = found->second.find(level);
        if (atLevel == found->second.end()) continue;
        for (size_t index : atLevel->second)
            if (!used.count(index)) candidates.push_back(index);
    }
    if (candidates.empty()) return std::nullopt;
    // Example: with three candidates the distribution yields 0, 1 or 2 with equal chance. The
    // returned index is the one a caller puts into used so the question is not drawn again.
    const size_t pick = candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(rng)];
    return TPoolQuestion{pick, questions_[pick].record};
}
