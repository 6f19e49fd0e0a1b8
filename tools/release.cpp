#include "release.h"

#include "cipher.h"
#include "codepage.h"
#include "extract.h"
#include "files.h"
#include "index.h"
#include "run.h"
#include "signature.h"
#include "text.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace fs = std::filesystem;

namespace {

// A file as the package list and the index name it.
struct TFile {
    std::string name;                // relative, "\" separators, in the folder's own case
    std::string source;              // on disk, unless `data` holds the bytes
    std::optional<std::string> data; // made by the publisher (the version file, the news)
    std::string digest;              // MD5 as 32 upper-case hex digits
};
// Keyed by the lower-cased name, because the player's program folder ignores case.
using TFiles = std::map<std::string, TFile>;

constexpr const char* kTarget = "quibo.vll";
constexpr const char* kNews = "news.txt";
constexpr const char* kVersionFile = "version.bin";
constexpr const char* kDatabase = "database\\qzd.fdb";
constexpr size_t kProbeSize = 16 * 1024;
const std::string kNoDigest(32, '0');

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Files that belong to one installation, not to a release: settings, secrets, records,
// logs and whatever the updater is in the middle of.
bool IsInstallationState(const std::string& key) {
    static const std::set<std::string> files = {"lang.bin",    "secrets.cfg",  "quibo.set",
                                                "updater.prx", "web_news.txt", "release.dat",
                                                "zfmg.dat",    "nosound.plz",  "quibo.tmp"};
    return files.count(key) > 0 || key.ends_with(".log");
}

bool IsStateFolder(const std::string& key) {
    return key == "updates" || key == "patch" || key == "pacotes";
}

// Names travel in "name=digest+" lines, in the index and in the per-file archive's address,
// which the updater only escapes for spaces.
std::string NameProblem(const std::string& part) {
    for (const unsigned char c : part) {
        if (c < 0x20 || c >= 0x7F) return "holds a character outside printable ASCII";
        if (std::strchr("=\\#%?", c)) return std::string("holds \"") + static_cast<char>(c) + "\"";
    }
    return {};
}

// What an installation's version file says; "0" when it cannot say.
std::string StoredVersion(const std::string& file) {
    std::string bytes;
    ReadFileText(file, &bytes);
    return std::to_string(VersionOfBytes(bytes));
}

bool ScanFolder(const std::string& folder, const std::string& what, TFiles* files, std::string* error) {
    std::error_code problem;
    if (!fs::is_directory(folder, problem)) return Fail(error, what + " " + folder + " is not a folder");
    fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, problem);
    for (const fs::recursive_directory_iterator end; !problem && it != end; it.increment(problem)) {
        std::string name, part;
        for (const fs::path& piece : it->path().lexically_relative(folder)) {
            part = piece.string();
            if (const std::string why = NameProblem(part); !why.empty())
                return Fail(error, it->path().string() + ": the name " + why +
                                       ", which a package list or an address cannot carry");
            name += (name.empty() ? "" : "\\") + part;
        }
        const std::string key = AsciiLower(name);
        std::error_code unknown; // a broken link is neither a folder nor a file
        if (it->is_directory(unknown)) {
            if (IsStateFolder(key)) it.disable_recursion_pending();
            continue;
        }
        if (IsInstallationState(key)) continue;
        if (!it->is_regular_file(unknown))
            return Fail(error, it->path().string() + " is neither a file nor a folder");
        if (name[0] == '[')
            return Fail(error, it->path().string() + ": a name starting with \"[\" ends an index section");
        std::string content;
        if (!ReadFileText(it->path().string(), &content, error)) return false;
        const auto [at, added] =
            files->emplace(key, TFile{name, it->path().string(), std::nullopt, MD5Hex(content)});
        if (!added)
            return Fail(error, what + " holds both " + at->second.name + " and " + name +
                                   ", which a player's folder, ignoring case, cannot tell apart");
    }
    if (problem) return Fail(error, "cannot read " + what + " " + folder + ": " + problem.message());
    return true;
}

TFile Made(const std::string& name, const std::string& data) {
    return TFile{name, {}, data, MD5Hex(data)};
}

// Operators write news in UTF-8; players' programs read Windows-1252. A text that is not
// UTF-8 is taken to be Windows-1252 already.
std::string NewsText(const std::string& text) {
    bool exact = false;
    const std::string converted = Utf8ToCp1252(text, &exact);
    return exact ? converted : text;
}

std::string Entry(const TFile& file) {
    return file.name + "=" + file.digest;
}

// A package list line: the file's key and whether it is fetched ("+") or deleted ("-").
struct TListed {
    std::string key;
    bool fetch;
};

// The package list of one installed version: what to fetch and what to delete.
std::vector<TListed> PackageList(const TFiles& installed, const TFiles& delivered, bool newsGiven,
                                 std::set<std::string>* fetched, TPublished::TPackage* counts) {
    std::vector<TListed> lines;
    std::set<std::string> keys;
    for (const auto& files : {&installed, &delivered})
        for (const auto& [key, file] : *files)
            keys.insert(key);
    for (const std::string& key : keys) {
        const auto before = installed.find(key), after = delivered.find(key);
        // An installed news text carries the updater's marker, so it never equals the new one.
        const bool fresh = after != delivered.end() &&
                           (before == installed.end() || before->second.digest != after->second.digest ||
                            (key == kNews && newsGiven));
        if (fresh) {
            lines.push_back({key, true});
            fetched->insert(key);
            ++counts->fetched;
        } else if (after == delivered.end() && key != kNews) {
            lines.push_back({key, false});
            ++counts->deleted;
        }
    }
    return lines;
}

// A file of one language's folder: an installation has only its own language's up to date,
// so no digest of the index could hold for every installation.
bool InLanguageFolder(const std::string& key) {
    const std::string name = AsciiLower(key);
    for (const char* code : {"lang\\pt-br\\", "lang\\en-us\\", "lang\\ge-de\\"})
        if (name.find(code) != std::string::npos) return true;
    return false;
}

std::string ExpiryDate(int days) {
    return UtcDate(std::time(nullptr) + static_cast<std::time_t>(days) * 24 * 60 * 60);
}

std::string IndexText(const TRelease& release, const TFiles& delivered) {
    std::vector<std::string> lines = {"[VERSION]", release.version, "[SWITCH]", release.switches, "[LINKS]"};
    lines.insert(lines.end(), release.links.begin(), release.links.end());
    lines.push_back("[TARGET]");
    lines.push_back(std::string(kTarget) + "=" + delivered.at(kTarget).digest);
    lines.push_back("[FILES]");
    // The news gets the updater's marker and the database the players' imported packages,
    // so neither can keep the digest it was shipped with.
    for (const auto& [key, file] : delivered)
        if (key != kTarget && key != kNews && key != kDatabase && !InLanguageFolder(key))
            lines.push_back(Entry(file));
    lines.push_back("[SERVERS]");
    lines.insert(lines.end(), release.servers.begin(), release.servers.end());
    // Which release this is and until when it is good: the updater refuses an older one
    // and an expired one.
    for (const std::string& line :
         ReleaseSection(std::stoi(release.version), ExpiryDate(release.expiresDays)))
        lines.push_back(line);
    return JoinLines(lines);
}

// Where the updater fetches a file's archive: "quibo/" + its folder + "/_" + its name, the
// name lower-cased, with the member inside named like the file in lower case.
fs::path FileArchive(const fs::path& root, const TFile& file, std::string* member) {
    const size_t cut = file.name.rfind('\\');
    *member = AsciiLower(cut == std::string::npos ? file.name : file.name.substr(cut + 1));
    fs::path at = root / kBaseName;
    if (cut != std::string::npos) {
        std::string folder = file.name.substr(0, cut);
        for (char& c : folder)
            if (c == '\\') c = '/';
        at /= folder;
    }
    return at / ("_" + *member);
}

bool Inside(const fs::path& path, const fs::path& folder) {
    std::error_code problem;
    const fs::path a = fs::weakly_canonical(path, problem), b = fs::weakly_canonical(folder, problem);
    const auto [mismatch, unused] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return mismatch == b.end();
}

// The tree under construction: removed again unless it is moved into place.
class TTempTree {
  public:
    bool Make(const fs::path& target, std::string* error) {
        std::error_code problem;
        fs::create_directories(target.parent_path().empty() ? "." : target.parent_path(), problem);
        std::string pattern = target.string() + ".part-XXXXXX";
        if (!mkdtemp(pattern.data())) return Fail(error, "cannot make a folder beside " + target.string());
        path_ = pattern;
        const mode_t mask = umask(0);
        umask(mask);
        chmod(path_.c_str(), 0777 & ~mask); // served to everyone, like the folder it replaces
        return true;
    }
    const fs::path& Path() const { return path_; }
    bool MoveTo(const fs::path& target, std::string* error) {
        std::error_code problem;
        fs::rename(path_, target, problem);
        if (problem)
            return Fail(error, "cannot move the tree to " + target.string() + ": " + problem.message());
        path_.clear();
        return true;
    }
    ~TTempTree() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }

  private:
    fs::path path_;
};

bool WriteFile(const fs::path& file, const std::string& data, std::string* error) {
    return WriteFileAtomically(file.string(), data, error);
}

} // namespace

bool IsReleaseVersion(const std::string& text) {
    return text.size() == 3 && text[0] != '0' && text.find_first_not_of("0123456789") == std::string::npos;
}

bool WriteSignedArchive(const std::string& file, const std::vector<TZipMember>& members,
                        const std::string& signingKey, std::string* error) {
    std::string archive;
    if (!ZipToMemory(members, &archive, error)) return false;
    const std::string signature = SignBytes(signingKey, archive, error);
    if (signature.empty()) return false;
    if (!WriteFileAtomically(file, archive, error)) return false;
    if (WriteFileAtomically(file + kSignatureSuffix, signature, error)) return true;
    std::error_code ignored;
    fs::remove(file, ignored);
    return false;
}

bool WriteSigningKeyPair(const std::string& file, std::string* error) {
    const std::string publicFile = file + ".pub";
    for (const std::string& name : {file, publicFile}) {
        std::error_code problem;
        if (fs::exists(fs::symlink_status(name, problem)))
            return Fail(error, name + " already exists; a signing key is never replaced");
    }
    std::string privatePem, publicKey;
    if (!GenerateSigningKey(&privatePem, &publicKey)) return Fail(error, "cannot make an Ed25519 key");
    if (!WriteFileAtomically(file, privatePem, error, 0600)) return false;
    std::error_code problem;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, problem);
    if (!problem && WriteFileAtomically(publicFile, HexText(publicKey, false) + "\n", error)) return true;
    if (problem) Fail(error, "cannot make " + file + " owner-only: " + problem.message());
    fs::remove(file, problem);
    return false;
}

bool PublishRelease(const TRelease& release, TPublished* published, std::string* error) {
    for (const TInstalledRelease& installed : release.installed)
        if (!IsReleaseVersion(installed.version) || installed.version == release.version)
            return Fail(error, "cannot update version " + installed.version + " to " + release.version);
    if (!IsReleaseVersion(release.version))
        return Fail(error, release.version + " is not a version from 100 to 999");
    fs::path target = fs::path(release.out).lexically_normal();
    if (!target.has_filename()) target = target.parent_path();
    std::error_code problem;
    if (fs::exists(fs::symlink_status(target, problem)) &&
        (!fs::is_directory(target, problem) || !fs::is_empty(target, problem)))
        return Fail(error, target.string() + " already exists and is not an empty folder");
    std::vector<std::string> folders = {release.folder};
    for (const TInstalledRelease& installed : release.installed)
        folders.push_back(installed.folder);
    for (const std::string& folder : folders)
        if (Inside(target, folder)) return Fail(error, target.string() + " lies inside " + folder);

    TFiles delivered;
    if (!ScanFolder(release.folder, "the new program folder", &delivered, error)) return false;
    if (!delivered.count(kTarget))
        return Fail(error, "the new program folder has no " + std::string(kTarget));
    // The package list delivers the version file: that is how an installation learns it
    // was updated.
    if (const auto it = delivered.find(kVersionFile); it != delivered.end()) {
        if (StoredVersion(it->second.source) != release.version)
            return Fail(error, "the new program folder's " + it->second.name + " does not hold version " +
                                   release.version);
    } else {
        delivered.emplace(kVersionFile, Made(kVersionFile, VersionBytes(std::stoi(release.version))));
    }
    std::string news;
    if (!release.news.empty()) {
        if (!ReadFileText(release.news, &news, error)) return false;
        news = NewsText(news);
        delivered.insert_or_assign(kNews, Made(kNews, news));
    } else if (const auto it = delivered.find(kNews); it != delivered.end()) {
        ReadFileText(it->second.source, &news);
    }

    std::vector<TFiles> installed(release.installed.size());
    for (size_t i = 0; i < installed.size(); ++i) {
        const TInstalledRelease& old = release.installed[i];
        const std::string what = "the program folder of version " + old.version;
        if (!ScanFolder(old.folder, what, &installed[i], error)) return false;
        if (const auto it = installed[i].find(kVersionFile);
            it != installed[i].end() && StoredVersion(it->second.source) != old.version)
            return Fail(error, what + ": its " + it->second.name + " does not hold version " + old.version);
    }

    TTempTree tree;
    if (!tree.Make(target, error)) return false;
    const fs::path& root = tree.Path();
    const auto signedArchive = [&](const fs::path& file, const TZipMember& member) {
        ++published->signatures;
        return WriteSignedArchive(file.string(), {member}, release.signingKey, error);
    };
    const std::string passphrase = IndexPassphrase(kBaseName);
    if (!signedArchive(root / (std::string(kBaseName) + ".ufx"),
                       {std::string(kBaseName) + ".ufp",
                        {},
                        SealIndex(IndexText(release, delivered), passphrase) + "\r\n"}))
        return false;

    std::set<std::string> fetched;
    std::vector<std::vector<TListed>> lists;
    for (size_t i = 0; i < installed.size(); ++i) {
        published->packages.push_back(
            {"up" + std::string(kBaseName) + release.installed[i].version + "_" + release.version + ".vpx"});
        lists.push_back(PackageList(installed[i], delivered, !release.news.empty(), &fetched,
                                    &published->packages.back()));
    }
    // The archives first: each list line gives its archive's size.
    std::map<std::string, uintmax_t> archiveBytes;
    for (const std::string& key : fetched) {
        const TFile& file = delivered.at(key);
        std::string member;
        const fs::path archive = FileArchive(root, file, &member);
        fs::create_directories(archive.parent_path(), problem);
        if (problem)
            return Fail(error, "cannot make " + archive.parent_path().string() + ": " + problem.message());
        if (!signedArchive(archive, {member, file.source, file.data})) return false;
        archiveBytes[key] = fs::file_size(archive);
        ++published->fileArchives;
    }
    for (size_t i = 0; i < installed.size(); ++i) {
        std::vector<std::string> lines;
        for (const TListed& line : lists[i])
            lines.push_back(line.fetch ? Entry(delivered.at(line.key)) + " " +
                                             std::to_string(archiveBytes.at(line.key)) + "+"
                                       : installed[i].at(line.key).name + "=" + kNoDigest + "-");
        if (!signedArchive(root / published->packages[i].name,
                           {"packlist." + release.version, {}, JoinLines(lines)}))
            return false;
    }

    std::string probe(kProbeSize, '\0');
    std::mt19937 random(kProbeSize);
    for (char& byte : probe)
        byte = static_cast<char>(random());
    // The news is shown to players: it is signed like every archive.
    const std::string newsName = "news_" + std::string(kBaseName) + ".txt";
    const std::string newsSignature = SignBytes(release.signingKey, news, error);
    if (newsSignature.empty() || !WriteFile(root / "test.sfp", probe, error) ||
        !WriteFile(root / newsName, news, error) ||
        !WriteFile(root / (newsName + ".sig"), newsSignature, error))
        return false;
    ++published->signatures;
    return tree.MoveTo(target, error);
}

bool ResignIndex(const std::string& mirror, const std::string& signingKey, int expiresDays,
                 std::string* error) {
    const std::string archive = (fs::path(mirror) / (std::string(kBaseName) + ".ufx")).string();
    const std::string member = std::string(kBaseName) + ".ufp";
    std::string beside = mirror;
    while (beside.size() > 1 && beside.back() == '/')
        beside.pop_back();
    TTempTree work; // beside the tree, never served
    if (!work.Make(beside + ".resign", error)) return false;
    TMGCompress compress;
    if (compress.Extract(archive, work.Path().string(), member) != TExtractResult::Extracted)
        return Fail(error, archive + ": " + (compress.Why.empty() ? "not an index archive" : compress.Why));
    const std::string passphrase = IndexPassphrase(kBaseName);
    std::string sealed;
    ReadFileText((work.Path() / member).string(), &sealed);
    const auto lines = OpenIndex(SplitLines(sealed), passphrase);
    TUpdateIndex index;
    if (!lines || ParseIndex(*lines, index) != TIndexProblem::None)
        return Fail(error, archive + ": the index does not open with this product's pass phrase");
    // Everything but the old release section, then the new one.
    std::vector<std::string> renewed;
    bool inRelease = false;
    for (const std::string& line : *lines) {
        if (!line.empty() && line[0] == '[') inRelease = line == "[RELEASE]";
        if (!inRelease) renewed.push_back(line);
    }
    while (!renewed.empty() && renewed.back().empty())
        renewed.pop_back();
    const int release = index.Release > 0 ? index.Release : std::atoi(index.ServerVersion.c_str());
    for (const std::string& line : ReleaseSection(release, ExpiryDate(expiresDays)))
        renewed.push_back(line);
    return WriteSignedArchive(archive, {{member, {}, SealIndex(JoinLines(renewed), passphrase) + "\r\n"}},
                              signingKey, error);
}
