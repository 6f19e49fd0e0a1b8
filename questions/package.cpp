#include "package.h"

#include <map>

using TKind = TPackageLine::TKind;

TPackageLine ReadPackageLine(const std::string& text) {
    TPackageLine line;
    if (text.size() <= 3) return line;
    const std::string tag = text.substr(0, 3);
    std::string fields = text.substr(3);
    if (tag == "P#:" || tag == "C#:") {
        line.kind = tag == "P#:" ? TKind::Package : TKind::Category;
        line.number = CutTokenInt(fields, '\t');
        line.name = CutToken(fields, '\t');
    } else if (tag == "G#:") {
        line.kind = TKind::Group;
        line.number = CutTokenInt(fields, '\t');
        line.date = ReadDayMonthYear(CutToken(fields, '\t'));
        line.time = CutToken(fields, '\t');
        line.total = CutTokenInt(fields, '\t');
        line.serverOnly = CutToken(fields, '\t');
        line.category = CutTokenInt(fields, '\t');
    } else if (tag == "Q#:") {
        line.kind = TKind::Question;
        line.number = CutTokenInt(fields, '\t');
        line.level = CutToken(fields, '\t');
        line.stored = CutToken(fields, '\t');
    }
    return line;
}

std::string WritePackageLine(const TPackageLine& line) {
    const std::string number = std::to_string(line.number);
    switch (line.kind) {
    case TKind::Package:
        return "P#:" + number + "\t" + line.name + "\r\n";
    case TKind::Category:
        return "C#:" + number + "\t" + line.name + "\r\n";
    case TKind::Group:
        return "G#:" + number + "\t" + (line.date ? FormatDayMonthYear(*line.date) : "") + "\t" + line.time +
               "\t" + std::to_string(line.total) + "\t" + line.serverOnly + "\t" +
               std::to_string(line.category) + "\r\n";
    case TKind::Question:
        return "Q#:" + number + "\t" + line.level + "\t" + line.stored + "\r\n";
    case TKind::None:
        break;
    }
    return {};
}

TPackageFile ReadPackageFile(const std::string& text) {
    TPackageFile file;
    const std::vector<std::string> lines = SplitLines(text);
    file.lines.resize(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        try {
            file.lines[i] = ReadPackageLine(lines[i]);
        } catch (const EConvertError& e) {
            file.unreadable.push_back({i, e.what()});
        }
    }
    return file;
}

namespace {

// Base64 as the envelope writes it: whole groups of four.
bool WholeRecord(const std::string& stored) {
    if (stored.empty() || stored.size() % 4 != 0) return false;
    for (size_t i = 0; i < stored.size(); ++i) {
        const char c = stored[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '+' || c == '/';
        if (!letter && !(c == '=' && i + 2 >= stored.size())) return false;
    }
    return true;
}

struct TDeclared {
    size_t line = 0;
    int64_t number = 0;
    std::map<int64_t, int64_t> groups{}; // group -> questions it says it holds
    std::map<int64_t, int64_t> found{};  // group -> questions present
    int64_t questions = 0;
};

bool CheckDeclared(const TDeclared& p, std::string* why) {
    const std::string package =
        "package " + std::to_string(p.number) + " (line " + std::to_string(p.line + 1) + ")";
    if (p.questions == 0) {
        *why = package + " holds no questions";
        return false;
    }
    for (const auto& [group, total] : p.groups) {
        const auto it = p.found.find(group);
        const int64_t found = it == p.found.end() ? 0 : it->second;
        if (found != total) {
            *why = package + ": group " + std::to_string(group) + " says " + std::to_string(total) +
                   " questions, the file holds " + std::to_string(found);
            return false;
        }
    }
    return true;
}

} // namespace

bool CheckPackageFile(const TPackageFile& file, std::string* why) {
    using TKind = TPackageLine::TKind;
    std::optional<TDeclared> current;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const TPackageLine& line = file.lines[i];
        if (line.kind == TKind::Package) {
            if (current && !CheckDeclared(*current, why)) return false;
            current = TDeclared{.line = i, .number = line.number};
        } else if (line.kind == TKind::Group && current) {
            current->groups[line.number] = line.total;
        } else if (line.kind == TKind::Question) {
            if (!WholeRecord(line.stored)) {
                *why = "line " + std::to_string(i + 1) + ": the question is not a whole encrypted record";
                return false;
            }
            if (current) {
                ++current->found[line.number];
                ++current->questions;
            }
        }
    }
    return !current || CheckDeclared(*current, why);
}
