/*
 * Parses package-list lines into entries, works out where each file's archive sits on a mirror,
 * and decides which language folders to skip. ParsePackEntry splits a line at its first "=",
 * refuses names that could leave the program folder, reads the optional archive size, SHA-256 and
 * file size, and takes the operation from the last character. InstallLine writes that same form,
 * ending in "+".
 */
#include "packlist.h"

#include "text.h"

#include <algorithm>

namespace {

const char* const kLanguageCodes[] = {"pt-br", "en-us", "ge-de"};

bool SafeName(const std::string& name) {
    if (name.empty() || name.size() > 1024) return false;
    // A ":" as the second character marks a drive. After splitting at either slash, an empty part
    // refuses a leading, trailing or doubled separator.
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find_first_of("\\/", start);
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

} // namespace

std::optional<TPackEntry> ParsePackEntry(const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return std::nullopt;
    TPackEntry entry;
    entry.Line = line;
    entry.Name = line.substr(0, equals);
    entry.Value = line.substr(equals + 1);
    if (!SafeName(entry.Name)) return std::nullopt;
    for (const char c : entry.Name)
        if (static_cast<unsigned char>(c) < 32) return std::nullopt;
    const size_t slash = entry.Name.find_last_of("\\/");
    // Folder keeps its trailing separator and uses backslashes, so "data/maps/a.bin" gives Folder
    // "data\maps\" and FileName "a.bin".
    entry.Folder = slash == std::string::npos ? "" : entry.Name.substr(0, slash + 1);
    std::replace(entry.Folder.begin(), entry.Folder.end(), '/', '\\');
    entry.FileName = AsciiLower(entry.Name.substr(slash == std::string::npos ? 0 : slash + 1));
    // "DIGEST 1234 SHA256 5678" before the operation: the archive's size, the file's
    // SHA-256 and its size.
    if (entry.Value.size() > 34 && entry.Value[32] == ' ') {
        // The final character is left off as the operation mark: "<32 chars> 1234 <64 hex> 5678+"
        // leaves "1234 <64 hex> 5678". That gives ArchiveBytes 1234, and Sha256 and FileBytes 5678
        // only when both parse; a bad archive size gives 0.
        std::string rest = entry.Value.substr(33, entry.Value.size() - 34);
        const auto count = [](const std::string& digits) -> long long {
            return !digits.empty() && digits.size() <= 15 &&
                           std::all_of(digits.begin(), digits.end(),
                                       [](char c) { return c >= '0' && c <= '9'; })
                       ? std::stoll(digits)
                       : -1;
        };
        entry.ArchiveBytes = std::max(0LL, count(CutToken(rest, ' ')));
        const std::string sha256 = CutToken(rest, ' ');
        if (sha256.size() == 64 && sha256.find_first_not_of("0123456789abcdef") == std::string::npos &&
            count(rest) >= 0) {
            entry.Sha256 = sha256;
            entry.FileBytes = count(rest);
        }
    }
    // The line cannot be empty here since it holds "="; "#" installs like "+", and any other
    // character keeps the file.
    switch (line.back()) {
    case '+':
    case '#':
        entry.Operation = TPackOperation::Install;
        break;
    case '-':
        entry.Operation = TPackOperation::Delete;
        break;
    default:
        entry.Operation = TPackOperation::Keep;
    }
    return entry;
}

std::string PackListName(const std::string& packageName) {
    std::string stem = packageName;
    // Example: "up5_101.VPX" drops its extension regardless of case and gives "packlist.101"; a
    // stem of three characters or fewer is used whole.
    if (stem.size() >= 4 && AsciiLower(stem.substr(stem.size() - 4)) == ".vpx") stem.resize(stem.size() - 4);
    return "packlist." + (stem.size() > 3 ? stem.substr(stem.size() - 3) : stem);
}

bool LanguageAllows(const TPackEntry& entry, int languageIndex) {
    const std::string folder = AsciiLower(entry.Folder);
    // languageIndex counts kLanguageCodes from 1. A folder under one of those codes is refused
    // unless it is the chosen code; a folder under an unlisted code passes.
    if (folder.find("lang\\") == std::string::npos) return true;
    for (int i = 0; i < 3; ++i)
        if (folder.find(std::string("lang\\") + kLanguageCodes[i] + "\\") != std::string::npos &&
            i + 1 != languageIndex)
            return false;
    return true;
}

std::string FileArchivePath(const TPackEntry& entry) {
    std::string folder = entry.Folder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // Example: Folder "data\maps\" and FileName "a.bin" give the fixed prefix plus
    // "data/maps/_a.bin".
    return "quibo/" + folder + "_" + entry.FileName;
}

std::string FileArchiveAddress(const std::string& server, const TPackEntry& entry) {
    return server + FileArchivePath(entry);
}

std::string InstallLine(const std::string& name, const std::string& md5, long long archiveBytes,
                        const std::string& sha256, long long fileBytes) {
    return name + "=" + md5 + " " + std::to_string(archiveBytes) + " " + sha256 + " " +
           std::to_string(fileBytes) + "+";
}
