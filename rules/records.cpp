#include "records.h"

#include "cipher.h"
#include "codepage.h"
#include "files.h"
#include "settings.h"
#include "text.h"

#include <algorithm>
#include <filesystem>

std::string RecordLine(int32_t prize, int questions, const std::string& name) {
    return PadText(std::to_string(prize), 10, ' ', 1) + "|" + PadText(std::to_string(questions), 2, '0', 1) +
           "|" + name;
}

void SortRecords(std::vector<std::string>& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return CompareIgnoringCase(a, b) < 0;
    });
}

namespace {

// "      1000|03|Ana": ten characters of prize, two or more digits of questions, a name of
// printable characters. Lines garbled around a damaged byte do not pass.
bool RecordShape(const std::string& line) {
    const size_t bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
    if (bar1 != 10 || bar2 == std::string::npos || bar2 - bar1 < 3 || line.size() == bar2 + 1) return false;
    const std::string prize = TrimBlanks(line.substr(0, 10));
    if (prize.empty() || line.substr(0, 10 - prize.size()) != std::string(10 - prize.size(), ' '))
        return false;
    for (char c : prize + line.substr(bar1 + 1, bar2 - bar1 - 1))
        if (c < '0' || c > '9') return false;
    const std::string name = line.substr(bar2 + 1);
    if (name.size() > 20) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

// The file's Base64 with every character outside the alphabet put back as a valid one:
// the cipher then garbles only the bytes around the damaged ones.
std::string Repaired(const std::string& text) {
    std::string base64;
    for (char c : text) {
        if (c == '\r' || c == '\n') continue;
        const bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/' || c == '=';
        base64 += valid ? c : 'A';
    }
    while (!base64.empty() && base64.back() == '=')
        base64.pop_back();
    for (char& c : base64)
        if (c == '=') c = 'A';
    while (base64.size() % 4)
        base64 += '=';
    return base64;
}

} // namespace

TRecordsFile ReadRecordsFile(const std::string& fileName) {
    TRecordsFile found;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(fileName, ec))) return found;
    std::string content;
    if (!ReadFileText(fileName, &content, &found.why)) {
        found.state = TRecordsFile::TState::Unreadable;
        return found;
    }
    TPakAES cipher;
    cipher.SetKey(Secrets().RecordsKey);
    std::string plain;
    bool whole = true;
    try {
        std::string joined;
        for (const auto& line : SplitLines(content))
            joined += line;
        plain = cipher.DecryptText(joined);
    } catch (const std::exception&) {
        whole = false;
        try {
            plain = cipher.DecryptText(Repaired(content));
        } catch (const std::exception&) {
        }
    }
    for (const auto& line : SplitLines(plain)) {
        if (RecordShape(line))
            found.lines.push_back(line);
        else
            whole = false;
    }
    if (content.empty() || found.lines.size() > 10) whole = false;
    if (found.lines.size() > 10) found.lines.resize(10);
    found.state = whole ? TRecordsFile::TState::Whole : TRecordsFile::TState::Damaged;
    if (!whole) found.why = "damaged, " + std::to_string(found.lines.size()) + " records still read";
    return found;
}

std::vector<std::string> ReadRecords(const std::string& fileName) {
    return ReadRecordsFile(fileName).lines;
}

bool WriteRecords(const std::string& fileName, const std::vector<std::string>& lines, std::string* error) {
    std::string plain;
    for (const auto& line : lines)
        plain += line + "\r\n";
    TPakAES cipher;
    cipher.SetKey(Secrets().RecordsKey);
    return WriteFileAtomically(fileName, cipher.EncryptText(plain) + "\r\n", error);
}
