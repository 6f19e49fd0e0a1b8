// The package list of an update: one "name=DIGEST..." line per file, its last character
// saying what to do with the file. Between the two our publisher writes the size of the
// file's archive, which no mirror may exceed, and the file's SHA-256 and exact size
// ("name=DIGEST 1234 SHA256 5678+"): what lands must be those bytes.
#pragma once
#include <optional>
#include <string>
#include <vector>

enum class TPackOperation { Install, Delete, Keep };

struct TPackEntry {
    std::string Line;           // as the list writes it
    std::string Name;           // relative to the program folder, "\" between folders
    std::string Folder;         // the name's folders with a trailing "\", empty for the program folder
    std::string FileName;       // lower case, without its folders
    std::string Value;          // what follows the "=": the new file's digest first
    long long ArchiveBytes = 0; // the size of the file's archive; 0 when the line gives none
    std::string Sha256;         // the file's SHA-256 in lower-case hex; empty when the line gives none
    long long FileBytes = -1;   // the file's size; -1 when the line gives none
    TPackOperation Operation = TPackOperation::Keep;
};

// The line as an entry; nothing for a line without a name and "=", or whose name could
// reach outside the program folder (absolute, a drive, a ".." or empty folder part).
std::optional<TPackEntry> ParsePackEntry(const std::string& line);
// The member of the update package that holds its list: "packlist." and the last three
// characters of the package's name without ".vpx".
std::string PackListName(const std::string& packageName);
// False for an entry in another language's folder ("lang\en-us\" when 1 "pt-br" is chosen).
bool LanguageAllows(const TPackEntry& entry, int languageIndex);
// Where a mirror keeps the file's archive: server + "quibo/" + folders + "_" + file name.
std::string FileArchiveAddress(const std::string& server, const TPackEntry& entry);
// That path without the server: the name the archive's signed statement gives.
std::string FileArchivePath(const TPackEntry& entry);
// The list line of a file to fetch, as the publisher writes it.
std::string InstallLine(const std::string& name, const std::string& md5, long long archiveBytes,
                        const std::string& sha256, long long fileBytes);
