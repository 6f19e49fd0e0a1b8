#include "settings.h"

#include "files.h"

#include "text.h"

#include <cctype>
#include <filesystem>
#include <utility>

namespace {

std::string FromHex(const std::string& hex, bool* ok) {
    static const std::string digits = "0123456789abcdef";
    std::string bytes;
    *ok = hex.size() % 2 == 0;
    for (size_t i = 0; *ok && i < hex.size(); i += 2) {
        const auto hi = digits.find(static_cast<char>(std::tolower(static_cast<unsigned char>(hex[i]))));
        const auto lo = digits.find(static_cast<char>(std::tolower(static_cast<unsigned char>(hex[i + 1]))));
        *ok = hi != std::string::npos && lo != std::string::npos;
        bytes += static_cast<char>(hi * 16 + lo);
    }
    return bytes;
}

const std::pair<const char*, std::string TSecrets::*> kFields[] = {
    {"DatabaseUser", &TSecrets::DatabaseUser},
    {"DatabasePassword", &TSecrets::DatabasePassword},
    {"QuestionKey", &TSecrets::QuestionKey},
    {"RecordsKey", &TSecrets::RecordsKey},
    {"StartupPassphrase", &TSecrets::StartupPassphrase},
    {"AccountServerKey", &TSecrets::AccountServerKey},
    {"RoomServerKey", &TSecrets::RoomServerKey},
    {"IndexPassphraseSuffix", &TSecrets::IndexPassphraseSuffix},
    {"MirrorUser", &TSecrets::MirrorUser},
    {"MirrorPassword", &TSecrets::MirrorPassword},
};

TSecrets& Current() {
    static TSecrets secrets = DefaultSecrets();
    return secrets;
}

}  // namespace

TSecrets DefaultSecrets() {
    bool ok;
    TSecrets s;
    s.DatabaseUser = "SYSDBA";
    s.DatabasePassword = "plumtoads";
    s.QuestionKey = FromHex("9e2b71c4058fd36a1be04f7c93d8265a0f71e8b4c23d966fa85e17c0349bd2e1", &ok);
    s.RecordsKey = FromHex("1107" "1a03" "1e0c" "1502" "1908" "1d04" "130e" "0117" "0b1c" "0610" "09", &ok);
    s.StartupPassphrase = "zfmg";
    s.AccountServerKey = FromHex("c3581ef0277d9a4be6130cb52f8841d97a6ef20dbb34915c0e6f", &ok);
    s.RoomServerKey = FromHex("5bd10e8c3fa27649e0c215db7384fe1a9c605de2417bb80f93ac", &ok);
    s.IndexPassphraseSuffix = "Wr4ith K1t";
    s.MirrorUser = "mossgate";
    s.MirrorPassword = "vorth";
    return s;
}

const TSecrets& Secrets() { return Current(); }

bool LoadSecrets(const std::string& fileName, std::string* error) {
    std::error_code missing;
    if (!std::filesystem::exists(fileName, missing) && !missing) return true;
    std::string content;
    if (!ReadFileText(fileName, &content, error)) return false;
    TSecrets loaded = Current();
    const std::vector<std::string> lines = SplitLines(content);
    for (int number = 1; number <= static_cast<int>(lines.size()); ++number) {
        std::string line = TrimBlanks(lines[static_cast<size_t>(number - 1)]);
        if (line.empty() || line[0] == '#') continue;
        std::string name = TrimBlanks(CutToken(line, '='));
        line = TrimBlanks(line);
        bool known = false, ok = true;
        for (const auto& [field, member] : kFields) {
            if (name != field) continue;
            known = true;
            loaded.*member = line.rfind("hex:", 0) == 0 ? FromHex(line.substr(4), &ok) : line;
        }
        if (!known || !ok) {
            if (error)
                *error = fileName + ":" + std::to_string(number) +
                         (known ? ": the value is not valid hex" : ": unknown setting \"" + name + "\"");
            return false;
        }
    }
    Current() = loaded;
    return true;
}
