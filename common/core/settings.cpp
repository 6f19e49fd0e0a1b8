/*
 * Holds the secrets in force as one static copy of the defaults, built on first use, and lets a
 * settings file override single fields. LoadSecrets reads "name=value" lines and finds each name
 * in the field table. It decodes "hex:" values, checks their length against that field's bounds
 * and writes them into a working copy. The copy replaces the current secrets only when every line
 * passes.
 */
#include "settings.h"

#include "files.h"
#include "text.h"

#include <cctype>
#include <filesystem>
#include <sys/stat.h>
#include <utility>

namespace {

// Turns pairs of hex digits of either case into bytes, so "0aFF" becomes 0x0A 0xFF; an odd length
// or a pair with a non-hex digit sets `ok` false and ends the loop.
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

// Each setting with the lengths its value may have: the keys have the size the files and
// peers were made with; a name or password at most what the protocols carry.
struct TField {
    const char* name;
    std::string TSecrets::*member;
    size_t least, most;
};
// Both "RootPublicKey" and "ReleasePublicKey" write the same member, so when a file gives both,
// the later line wins.
const TField kFields[] = {
    {"DatabaseUser", &TSecrets::DatabaseUser, 1, 31},
    {"DatabasePassword", &TSecrets::DatabasePassword, 1, 255},
    {"QuestionKey", &TSecrets::QuestionKey, 32, 32},
    {"RecordsKey", &TSecrets::RecordsKey, 21, 21},
    {"StartupPassphrase", &TSecrets::StartupPassphrase, 4, 4},
    {"AccountServerKey", &TSecrets::AccountServerKey, 26, 26},
    {"RoomServerKey", &TSecrets::RoomServerKey, 26, 26},
    {"IndexPassphraseSuffix", &TSecrets::IndexPassphraseSuffix, 1, 255},
    {"MirrorUser", &TSecrets::MirrorUser, 1, 255},
    {"MirrorPassword", &TSecrets::MirrorPassword, 1, 255},
    {"UpdateBase", &TSecrets::UpdateBase, 1, 1024},
    {"NewsAddress", &TSecrets::NewsAddress, 1, 1024},
    {"RootPublicKey", &TSecrets::RootPublicKey, 32, 32},
    {"ReleasePublicKey", &TSecrets::RootPublicKey, 32, 32},
};

// Wording for length errors: "32 bytes" when both bounds agree, otherwise a range such as "1 to
// 255 bytes".
std::string Lengths(const TField& f) {
    return f.least == f.most ? std::to_string(f.least) + " bytes"
                             : std::to_string(f.least) + " to " + std::to_string(f.most) + " bytes";
}

// Built from the defaults on first use; LoadSecrets replaces it as a whole.
TSecrets& Current() {
    static TSecrets secrets = DefaultSecrets();
    return secrets;
}

} // namespace

TSecrets DefaultSecrets() {
    bool ok;
    TSecrets s;
    s.DatabaseUser = "SYSDBA";
    s.DatabasePassword = "plumtoads";
    s.QuestionKey = FromHex("9e2b71c4058fd36a1be04f7c93d8265a0f71e8b4c23d966fa85e17c0349bd2e1", &ok);
    s.RecordsKey = FromHex("1107"
                           "1a03"
                           "1e0c"
                           "1502"
                           "1908"
                           "1d04"
                           "130e"
                           "0117"
                           "0b1c"
                           "0610"
                           "09",
                           &ok);
    s.StartupPassphrase = "zfmg";
    s.AccountServerKey = FromHex("c3581ef0277d9a4be6130cb52f8841d97a6ef20dbb34915c0e6f", &ok);
    s.RoomServerKey = FromHex("5bd10e8c3fa27649e0c215db7384fe1a9c605de2417bb80f93ac", &ok);
    s.IndexPassphraseSuffix = "Wr4ith K1t";
    s.MirrorUser = "mossgate";
    s.MirrorPassword = "vorth";
    s.UpdateBase = "http://www.mossgate-studios.com.br/updates";
    s.NewsAddress = "http://www.mossgate-studios.com.br/downloads/news/news_quibo.txt";
    s.RootPublicKey = FromHex("bbaaae272fa361a4c0e93d3f69a2dc41d9e848ddf094b6d8f1a0964693c94ff8", &ok);
    return s;
}

const TSecrets& Secrets() {
    return Current();
}

bool LoadSecrets(const std::string& fileName, std::string* error) {
    std::error_code missing;
    // Only a file that is absent, with no error while checking, is skipped; if the check itself
    // fails, the read is attempted anyway.
    if (!std::filesystem::exists(fileName, missing) && !missing) return true;
    std::string content;
    if (!ReadFileText(fileName, &content, error)) return false;
    // Changes go into a copy, so a rejected line leaves the secrets in force untouched.
    TSecrets loaded = Current();
    const std::vector<std::string> lines = SplitLines(content);
    for (int number = 1; number <= static_cast<int>(lines.size()); ++number) {
        std::string line = TrimBlanks(lines[static_cast<size_t>(number - 1)]);
        if (line.empty() || line[0] == '#') continue;
        // Cuts at the first '=', so the value may hold further '=' signs; a known name without '='
        // has an empty value, which every field's lower bound rejects.
        std::string name = TrimBlanks(CutToken(line, '='));
        line = TrimBlanks(line);
        const TField* field = nullptr;
        for (const TField& f : kFields)
            if (name == f.name) field = &f;
        const std::string where = fileName + ":" + std::to_string(number) + ": ";
        if (!field) {
            if (error) *error = where + "unknown setting \"" + name + "\"";
            return false;
        }
        bool ok = true;
        // A value starting "hex:" is decoded, so "hex:" followed by 64 digits yields the 32 bytes
        // QuestionKey needs; any other value is taken as typed, with blanks trimmed.
        const std::string value = line.rfind("hex:", 0) == 0 ? FromHex(line.substr(4), &ok) : line;
        if (!ok) {
            if (error) *error = where + "the value is not valid hex";
            return false;
        }
        if (value.size() < field->least || value.size() > field->most) {
            if (error)
                *error =
                    where + name + " must be " + Lengths(*field) + ", not " + std::to_string(value.size());
            return false;
        }
        // The pointer to member picks the TSecrets field named by the table row.
        loaded.*(field->member) = value;
    }
    Current() = loaded;
    return true;
}

bool SecretsOpenToOthers(const std::string& fileName) {
    struct stat info {};
    // True when any read, write or execute bit is set for group or others; a file that cannot be
    // stat'ed gives false.
    return stat(fileName.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}
