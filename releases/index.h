// The update index: "quibo.ufp" as the mirrors serve it (one Base64 line of RC4 under the
// SHA-1 of a pass phrase) and the sections of its text.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

struct TUpdateIndex {
    std::string ServerVersion;
    std::string Switches;
    std::vector<std::string> Hosts;    // [LINKS]
    std::vector<std::string> FilesMd5; // [TARGET] and [FILES]: "name=digest", the target first
    std::vector<std::string> Servers;  // [SERVERS]: "host:port"
    // [RELEASE]: the release's number (its version), then the day the index stops being
    // good, "YYYY-MM-DD" (UTC). The updater refuses an index without it.
    int Release = 0;
    std::string Expires;
    // [PACKAGES]: "upquiboOLD_NEW.vpx=SHA256 SIZE", the package lists this index vouches for.
    std::vector<std::string> Packages;

    // Switch n (1-6) is on when its character is "1".
    bool Switch(size_t n) const { return n >= 1 && n <= Switches.size() && Switches[n - 1] == '1'; }
};

enum class TIndexProblem { None, Corrupt, NoUrl, NoFiles };

// What the index says of a package list: its SHA-256 and size; nothing when it names none.
struct TPackageRef {
    std::string Sha256;
    long long Size = 0;
};
std::optional<TPackageRef> PackageRefOf(const TUpdateIndex& index, const std::string& packageName);
// The [PACKAGES] line of a package list, as the publisher writes it.
std::string PackageRefLine(const std::string& packageName, const std::string& sha256, long long size);

// Plain RC4 (no key-stream bytes dropped): the same call encrypts and decrypts.
std::string Rc4(const std::string& key, const std::string& data);

// The index pass phrase of a base name: the name lower-cased and the settings' suffix.
std::string IndexPassphrase(const std::string& baseName);

// The file's lines joined with CR LF, Base64-decoded and decrypted, split into lines;
// nothing when the text is not Base64.
std::optional<std::vector<std::string>> OpenIndex(const std::vector<std::string>& fileLines,
                                                  const std::string& passphrase);
// The publisher's side: the plaintext as the one line of the file.
std::string SealIndex(const std::string& plaintext, const std::string& passphrase);

// The day of `when`, "YYYY-MM-DD" in UTC: how an expiry is written and compared.
std::string UtcDate(std::time_t when);

// The release section's lines, as the publisher writes them.
std::vector<std::string> ReleaseSection(int release, const std::string& expires);

// The sections of the plaintext's lines into `index`; what is wrong with it, if anything.
TIndexProblem ParseIndex(const std::vector<std::string>& lines, TUpdateIndex& index);
