/*
 * Builds question databases and package texts from bank categories, and checks existing ones by
 * decrypting every question they hold. BuildDatabase and PackageText derive group numbers through
 * GroupNumber, so a database and a package made from the same categories agree. Questions are
 * encrypted with the package's local key when one is given, which also marks their groups
 * server-only; otherwise the QuestionKey from Secrets is used. CheckDatabase and CheckPackage feed
 * a Checker all groups first, then all questions, then call Finish for the report and Clean for
 * the verdict.
 */
#include "builder.h"

#include "codepage.h"
#include "files.h"
#include "firebird.h"
#include "package.h"
#include "record.h"
#include "schema.h"
#include "settings.h"
#include "text.h"

#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

// Package 1 keeps the category number as its group; other packages prefix it, e.g. package 3,
// category 7 gives 307, while package 1, category 7 gives 7.
int GroupNumber(int package, int category) {
    return package == 1 ? category : package * 100 + category;
}

// An empty category list takes the whole bank in bank order; otherwise the listed order is kept,
// duplicates included. When the bank holds a number twice, the later entry wins. On a missing
// number, chosen keeps the categories found before it.
bool SelectCategories(const std::vector<TBankCategory>& bank, const TPackageInfo& info,
                      std::vector<const TBankCategory*>* chosen, std::string* error) {
    chosen->clear();
    if (info.categories.empty()) {
        for (const auto& c : bank)
            chosen->push_back(&c);
        return true;
    }
    for (int number : info.categories) {
        const TBankCategory* found = nullptr;
        for (const auto& c : bank)
            if (c.number == number) found = &c;
        if (!found) {
            *error = "the bank has no category " + std::to_string(number);
            return false;
        }
        chosen->push_back(found);
    }
    return true;
}

// Encoding and checking must agree on this choice: the local key when set, else the shared
// QuestionKey.
static std::string KeyFor(const TPackageInfo& info) {
    return info.localKey.empty() ? Secrets().QuestionKey : info.localKey;
}

bool BuildDatabase(const std::vector<TBankCategory>& bank, const TPackageInfo& info,
                   const std::string& outFile, std::string* error) {
    std::vector<const TBankCategory*> categories;
    if (!SelectCategories(bank, info, &categories, error)) return false;
    // The database is built under a ".part" name and renamed only after commit, so a failed build
    // never leaves a half-written outFile; a leftover part from an earlier run is removed first.
    const std::string temp = outFile + ".part";
    std::error_code ec;
    fs::remove(temp, ec);
    fs::create_directories(fs::absolute(outFile).parent_path(), ec);

    fb::Connection db;
    // Every failure returns through here, so the connection is closed and the part file removed
    // before the error, suffixed with the database's own message, is returned.
    const auto failed = [&](const std::string& what) {
        *error = what + ": " + db.LastError();
        db.Close();
        fs::remove(temp, ec);
        return false;
    };
    if (!db.Create(QuestionDatabase(fs::absolute(temp).string()))) return failed("cannot create " + temp);
    for (const auto& statement : SchemaStatements())
        if (!db.Execute(statement)) return failed("schema");

    if (!db.Begin()) return failed("transaction");
    // "T" marks groups as server-only, which is how the checker later knows to decrypt them with
    // the local key.
    const std::string flag = info.localKey.empty() ? "F" : "T";
    if (!db.Execute("INSERT INTO PACOTE (IDPACOTE, DESCRICAO) VALUES (?, ?)",
                    {int64_t{info.number}, info.name}))
        return failed("package");
    for (const TBankCategory* c : categories) {
        // Each category becomes a CATEGORIA row, a GRUPOS row carrying its question count, then
        // one PERGUNTAS row per question, all in one transaction.
        const int64_t group = GroupNumber(info.number, c->number);
        if (!db.Execute("INSERT INTO CATEGORIA (IDCATEGORIA, DESCRICAO) VALUES (?, ?)",
                        {int64_t{c->number}, c->name}) ||
            !db.Execute(
                "INSERT INTO GRUPOS (IDGRUPO, DATA_PACOTE, HORA_PACOTE, TOTAL_PERGUNTAS, SOMENTE_SERVIDOR, "
                "IDCATEGORIA, IDPACOTE) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {group, fb::DateOrNull(info.date), info.time, int64_t(c->questions.size()), flag,
                 int64_t{c->number}, int64_t{info.number}}))
            return failed("category " + std::to_string(c->number));
        for (const auto& q : c->questions)
            if (!db.Execute(
                    "INSERT INTO PERGUNTAS (IDPACOTE, IDGRUPO, NIVEL, LIDA, QUESTAO) VALUES (?, ?, ?, ?, ?)",
                    {int64_t{info.number}, group, std::string(1, q.level), std::string("F"),
                     fb::Blob{EncodeQuestion(RecordOf(q), KeyFor(info))}}))
                return failed(q.file + ":" + std::to_string(q.line));
    }
    if (!db.Commit()) return failed("commit");
    db.Close();
    // If the rename fails, the part file is removed and the error names both paths.
    fs::rename(temp, outFile, ec);
    if (ec) {
        *error = "cannot move " + temp + " to " + outFile + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// The text is laid out as the package line, then every category line, then for each category its
// group line followed by that group's questions. Callers pass categories already chosen, e.g. by
// SelectCategories.
std::string PackageText(const std::vector<const TBankCategory*>& categories, const TPackageInfo& info) {
    using TKind = TPackageLine::TKind;
    std::string text = WritePackageLine({.kind = TKind::Package, .number = info.number, .name = info.name});
    for (const TBankCategory* c : categories)
        text += WritePackageLine({.kind = TKind::Category, .number = c->number, .name = c->name});
    for (const TBankCategory* c : categories) {
        const int group = GroupNumber(info.number, c->number);
        text += WritePackageLine({.kind = TKind::Group,
                                  .number = group,
                                  .date = info.date,
                                  .time = info.time,
                                  .total = static_cast<int64_t>(c->questions.size()),
                                  .serverOnly = info.localKey.empty() ? "F" : "T",
                                  .category = c->number});
        for (const auto& q : c->questions)
            text += WritePackageLine({.kind = TKind::Question,
                                      .number = group,
                                      .level = std::string(1, q.level),
                                      .stored = EncodeQuestion(RecordOf(q), KeyFor(info))});
    }
    return text;
}

namespace {

// Tallies questions by group and level as they are decrypted.
class Checker {
  public:
    // With list set, each decrypted question is also written out as a tab-separated line: group,
    // level, question, answers, right answer.
    Checker(std::string localKey, bool list) : localKey_(std::move(localKey)), list_(list) {}

    // A group number given twice keeps the later name and flag.
    void Group(int64_t group, const std::string& name, bool serverOnly) {
        groups_[group] = {name, serverOnly};
    }

    // A question whose group is unknown is reported but still decoded with the shared key.
    // Server-only questions are skipped as unchecked when no local key was given, before the
    // length and decrypt checks; too-long or undecryptable ones count as damaged and are not
    // tallied.
    void Question(int64_t group, const std::string& level, const std::string& stored,
                  const std::string& where) {
        ++questions_;
        const auto it = groups_.find(group);
        const bool serverOnly = it != groups_.end() && it->second.serverOnly;
        if (it == groups_.end())
            problems_ += where + ": group " + std::to_string(group) + " is not defined\n";
        if (serverOnly && localKey_.empty()) {
            ++unchecked_;
            return;
        }
        if (stored.size() > kMaxStoredBytes) {
            ++damaged_;
            problems_ += where + ": a stored question of " + std::to_string(stored.size()) +
                         " characters, longer than the game reads (" + std::to_string(kMaxStoredBytes) +
                         ")\n";
            return;
        }
        const auto record = DecodeQuestionRecord(stored, serverOnly ? localKey_ : Secrets().QuestionKey);
        if (!record) {
            ++damaged_;
            problems_ += where + ": does not decrypt into a question with a right answer 1-4\n";
            return;
        }
        // An unknown level is reported but still tallied under its own string, which Finish's
        // per-group lines do not show.
        if (level.size() != 1 || level[0] < 'A' || level[0] > 'D')
            problems_ += where + ": unknown level '" + level + "'\n";
        counts_[group][level]++;
        if (list_) {
            listing_ += std::to_string(group) + "\t" + level + "\t" + Utf8(record->question);
            for (const auto& a : record->answers)
                listing_ += "\t" + Utf8(a);
            listing_ += "\t" + std::to_string(record->correct) + "\n";
        }
    }

    // The report gives the listing, then one line per group in ascending number with its A to D
    // counts (0 when absent), then the totals and problem lines; an empty input adds "no
    // questions".
    void Finish(TCheckReport* report) const {
        std::ostringstream out;
        out << listing_;
        for (const auto& [group, info] : groups_) {
            out << "group " << group << " (" << Utf8(TrimBlanks(info.name)) << ")"
                << (info.serverOnly ? " server-only" : "");
            const auto found = counts_.find(group);
            for (const char* level : {"A", "B", "C", "D"})
                out << "  " << level << ": "
                    << (found == counts_.end() || !found->second.count(level) ? 0 : found->second.at(level));
            out << "\n";
        }
        out << questions_ << " questions, " << damaged_ << " damaged";
        if (unchecked_) out << ", " << unchecked_ << " server-only not checked (no --local-key)";
        out << "\n" << problems_;
        if (questions_ == 0) out << "no questions\n";
        report->text = out.str();
        report->questions = questions_;
        report->damaged = damaged_;
    }

    void Problem(const std::string& what) { problems_ += what + "\n"; }
    // Unchecked server-only questions do not spoil the verdict, but any problem line or zero
    // questions does.
    bool Clean() const { return damaged_ == 0 && problems_.empty() && questions_ > 0; }

  private:
    static std::string Utf8(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

    struct GroupInfo {
        std::string name;
        bool serverOnly = false;
    };
    std::string localKey_;
    bool list_;
    std::map<int64_t, GroupInfo> groups_;
    std::map<int64_t, std::map<std::string, int>> counts_;
    std::string listing_, problems_;
    int questions_ = 0, damaged_ = 0, unchecked_ = 0;
};

} // namespace

// Returns false with error set only when the file is missing or cannot be opened or queried;
// otherwise the report is always filled and the return is Checker's verdict. NULL columns fall
// back to group 0, not server-only, and an empty name.
bool CheckDatabase(const std::string& file, const std::string& localKey, bool list, TCheckReport* report,
                   std::string* error) {
    if (!fs::exists(file)) {
        *error = file + ": no such file";
        return false;
    }
    fb::Connection db;
    fb::Result groups, questions;
    if (!db.Open(QuestionDatabase(fs::absolute(file).string())) ||
        !db.Execute("SELECT G.IDGRUPO, G.SOMENTE_SERVIDOR, C.DESCRICAO FROM GRUPOS G "
                    "LEFT JOIN CATEGORIA C ON C.IDCATEGORIA = G.IDCATEGORIA ORDER BY G.IDGRUPO",
                    {}, &groups) ||
        !db.Execute(
            "SELECT IDCONTADOR, IDGRUPO, NIVEL, QUESTAO FROM PERGUNTAS ORDER BY IDGRUPO, NIVEL, IDCONTADOR",
            {}, &questions)) {
        *error = file + ": " + db.LastError();
        return false;
    }
    Checker checker(localKey, list);
    for (const auto& row : groups.rows)
        checker.Group(std::stoll(row[0].value_or("0")), row[2].value_or(""), row[1].value_or("") == "T");
    for (const auto& row : questions.rows)
        checker.Question(std::stoll(row[1].value_or("0")), row[2].value_or(""), row[3].value_or(""),
                         "question " + row[0].value_or("?"));
    checker.Finish(report);
    return checker.Clean();
}

bool CheckPackage(const std::string& file, const std::string& localKey, bool list, TCheckReport* report,
                  std::string* error) {
    std::string content;
    // A file that cannot be read returns false with error set and no report.
    if (!ReadFileText(file, &content, error)) return false;
    using TKind = TPackageLine::TKind;
    Checker checker(localKey, list);
    // The game reads any line end, but packages are written with CR LF: anything else
    // comes from a tool that does not write our format.
    if (content.find('\r') != std::string::npos && content.find("\r\n") == std::string::npos)
        checker.Problem(file + ":1: the lines end in CR alone; packages are written with CR LF");
    const TPackageFile package = ReadPackageFile(content);
    for (const auto& line : package.unreadable)
        checker.Problem(file + ":" + std::to_string(line.index + 1) + ": " + line.why);
    std::string why;
    if (!CheckPackageFile(package, &why)) checker.Problem(file + ": " + why);
    // Category names are taken from lines above each group line; a group naming a category not yet
    // seen gets an empty name.
    std::map<int64_t, std::string> categories;
    for (size_t index = 0; index < package.lines.size(); ++index) {
        const TPackageLine& line = package.lines[index];
        if (line.kind == TKind::Category) categories[line.number] = line.name;
        if (line.kind == TKind::Group)
            checker.Group(line.number, categories[line.category], line.serverOnly == "T");
    }
    // Questions are checked in a second pass, so a question line above its group line still finds
    // its group.
    for (size_t index = 0; index < package.lines.size(); ++index) {
        const TPackageLine& line = package.lines[index];
        if (line.kind == TKind::Question)
            checker.Question(line.number, line.level, line.stored, file + ":" + std::to_string(index + 1));
    }
    checker.Finish(report);
    return checker.Clean();
}
