#include "bank.h"

#include "codepage.h"
#include "files.h"
#include "lint.h"
#include "text.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

TQuestionRecord RecordOf(const TBankQuestion& q) {
    return {q.question, q.answers, q.correct};
}

namespace {

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string rest = line;
    do
        fields.push_back(TrimBlanks(CutToken(rest, '|')));
    while (!rest.empty());
    return fields;
}

// The text in Windows-1252; false when it holds a character that code page cannot carry.
bool ToStored(const std::string& utf8, std::string* out) {
    bool exact = false;
    *out = Utf8ToCp1252(utf8, &exact);
    return exact;
}

// A TAB would shift the stored record's fields (and with them the right answer); no
// control character belongs in a text on screen.
bool HasControl(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// Questions count as the same whatever their case and spacing.
std::string Key(const std::string& question) {
    std::string key;
    bool blank = false;
    for (unsigned char c : TrimBlanks(question)) {
        if (c <= ' ' || c == 0xA0) {
            blank = true;
            continue;
        }
        if (blank) key += ' ';
        blank = false;
        key += std::to_string(static_cast<uint32_t>(FoldedCp1252Char(c))) + '.';
    }
    return key;
}

} // namespace

std::vector<TBankCategory> LoadBank(const std::string& folder, std::vector<std::string>* errors) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
    if (ec) errors->push_back(folder + ": " + ec.message());
    std::sort(files.begin(), files.end());
    if (files.empty() && !ec) errors->push_back(folder + ": no question files (*.txt)");

    std::vector<TBankCategory> bank;
    std::map<std::string, std::string> seen; // question -> where it first stands
    std::map<int, std::string> numbers;
    for (const auto& path : files) {
        const std::string file = path.filename().string();
        TBankCategory category;
        category.file = file;
        std::string content, error;
        if (!ReadFileText(path.string(), &content, &error)) {
            errors->push_back(error);
            continue;
        }
        const std::vector<std::string> lines = SplitLines(content);
        std::vector<std::string> waived; // for the next question
        for (int number = 1; number <= static_cast<int>(lines.size()); ++number) {
            const std::string& raw = lines[static_cast<size_t>(number - 1)];
            const std::string where = file + ":" + std::to_string(number) + ": ";
            const std::string line = TrimBlanks(raw);
            if (line.rfind("#", 0) == 0 && TrimBlanks(line.substr(1)).rfind("lint:", 0) == 0) {
                std::string rest = TrimBlanks(line.substr(1)).substr(5);
                while (!rest.empty()) {
                    const std::string check = TrimBlanks(CutToken(rest, ','));
                    if (std::find(kLintChecks.begin(), kLintChecks.end(), check) == kLintChecks.end())
                        errors->push_back(where + "unknown check '" + check +
                                          "' to waive (distinct, answer-in-question, duplicate, fits)");
                    else
                        waived.push_back(check);
                }
                continue;
            }
            if (line.empty() || line[0] == '#') continue;
            if (line.rfind("categoria:", 0) == 0) {
                std::string rest = line.substr(10);
                const std::string id = TrimBlanks(CutToken(rest, '|'));
                std::string idText = id;
                try {
                    category.number = CutTokenInt(idText, '\0');
                } catch (const EConvertError&) {
                    category.number = 0;
                }
                if (category.number <= 0)
                    errors->push_back(where + "category number '" + id + "' is not a positive number");
                if (!ToStored(TrimBlanks(rest), &category.name) || category.name.empty() ||
                    category.name.size() > 50 || HasControl(category.name))
                    errors->push_back(where + "category name must be 1 to 50 Windows-1252 characters, no TAB "
                                              "or other control character");
                if (numbers.count(category.number))
                    errors->push_back(where + "category number " + id + " is already used by " +
                                      numbers[category.number]);
                numbers[category.number] = file;
                continue;
            }
            if (!category.number && category.name.empty()) {
                errors->push_back(where + "the file must begin with a 'categoria: <number> | <name>' line");
                break;
            }
            const auto fields = SplitFields(line);
            if (fields.size() != 7) {
                errors->push_back(where +
                                  "expected 7 fields separated by '|' (level, question, four answers, right "
                                  "answer), found " +
                                  std::to_string(fields.size()));
                continue;
            }
            TBankQuestion q;
            q.file = file;
            q.line = number;
            q.waived = std::move(waived);
            waived.clear();
            if (fields[0].size() != 1 || fields[0][0] < 'A' || fields[0][0] > 'D') {
                errors->push_back(where + "unknown level '" + fields[0] + "' (A, B, C or D)");
                continue;
            }
            q.level = fields[0][0];
            bool ok = ToStored(fields[1], &q.question);
            for (int i = 0; i < 4; ++i)
                ok = ToStored(fields[2 + i], &q.answers[i]) && ok;
            if (!ok) {
                errors->push_back(where + "a character that Windows-1252 cannot hold");
                continue;
            }
            bool control = HasControl(q.question);
            for (const auto& answer : q.answers)
                control = control || HasControl(answer);
            if (control) {
                errors->push_back(where + "a TAB or another control character in the question or an answer");
                continue;
            }
            if (q.question.empty()) errors->push_back(where + "the question is empty");
            for (int i = 0; i < 4; ++i)
                if (q.answers[i].empty())
                    errors->push_back(where + "answer " + std::to_string(i + 1) + " is missing");
            if (fields[6].size() != 1 || fields[6][0] < '1' || fields[6][0] > '4') {
                errors->push_back(where + "right answer '" + fields[6] + "' must be 1, 2, 3 or 4");
                continue;
            }
            q.correct = fields[6][0] - '0';
            const size_t size = PlainRecord(RecordOf(q)).size();
            if (size > kMaxRecordBytes)
                errors->push_back(where + "record of " + std::to_string(size) + " bytes, longer than " +
                                  std::to_string(kMaxRecordBytes));
            const std::string key = Key(q.question);
            if (seen.count(key))
                errors->push_back(where + "duplicate question (first at " + seen[key] + ")");
            else
                seen[key] = file + ":" + std::to_string(number);
            category.questions.push_back(std::move(q));
        }
        if (category.number || !category.name.empty()) bank.push_back(std::move(category));
    }
    return bank;
}
