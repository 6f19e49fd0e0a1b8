/*
 * Publishes an update tree and manages the signing keys that vouch for it. PublishRelease scans
 * the new program folder and each installed version's folder into case-insensitive file maps. It
 * diffs each installed map against the new one into a fetch/delete package list, and writes a
 * signed archive for each fetched file and each list. It then writes a sealed, signed index naming
 * those lists by SHA-256 and size, plus a probe file, the signed news and copies of the key lists.
 * Everything is built in a temporary folder beside the target and renamed into place only at the
 * end. InitKeys, RotateKey and RevokeKeys write successive root-signed key lists, and ResignIndex
 * renews only the release section of an already published index.
 */
#include "release.h"

#include "cipher.h"
#include "codepage.h"
#include "extract.h"
#include "files.h"
#include "index.h"
#include "packlist.h"
#include "run.h"
#include "signature.h"
#include "statement.h"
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
    TBytesId id;                     // SHA-256 and size
};
// Keyed by the lower-cased name, because the player's program folder ignores case.
using TFiles = std::map<std::string, TFile>;

// Must exist in the new folder; the index gives it its own [TARGET] section and leaves it out of
// [FILES].
constexpr const char* kTarget = "quibo.vll";
constexpr const char* kNews = "news.txt";
constexpr const char* kVersionFile = "version.bin";
// Compared with lower-cased keys, so these constants are written lower-case, with the key's "\"
// separator.
constexpr const char* kDatabase = "database\\qzd.fdb";
// Also seeds the generator for the probe file, so every release gets the same probe bytes.
constexpr size_t kProbeSize = 16 * 1024;
// The digest written on package list lines that delete a file.
const std::string kNoDigest(32, '0');

// Stores the reason only when the caller passed somewhere to keep it, and returns false so callers
// can write `return Fail(...)`.
bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Files that belong to one installation, not to a release: settings, secrets, records,
// logs and whatever the updater is in the middle of.
bool IsInstallationState(const std::string& key) {
    // Matched against the whole lower-cased relative key, so these names are skipped only at the
    // top of the folder; ".log" is skipped at any depth.
    static const std::set<std::string> files = {"lang.bin",     "secrets.cfg", "quibo.set",   "updater.prx",
                                                "web_news.txt", "release.dat", "keylist.dat", "offers.dat",
                                                "zfmg.dat",     "nosound.plz", "quibo.tmp"};
    return files.count(key) > 0 || key.ends_with(".log");
}

bool IsStateFolder(const std::string& key) {
    // Checked against the whole key, so only top-level folders of these names are skipped, along
    // with everything beneath them.
    return key == "updates" || key == "patch" || key == "pacotes";
}

// Names travel in "name=digest+" lines, in the index and in the per-file archive's address,
// which the updater only escapes for spaces.
std::string NameProblem(const std::string& part) {
    // Called on each path component; an empty result means the part is acceptable. Example:
    // "a=b.txt" is refused as holding "=".
    for (const unsigned char c : part) {
        if (c < 0x20 || c >= 0x7F) return "holds a character outside printable ASCII";
        if (std::strchr("=\\#%?", c)) return std::string("holds \"") + static_cast<char>(c) + "\"";
    }
    return {};
}

// What an installation's version file says; "0" when it cannot say.
std::string StoredVersion(const std::string& file) {
    std::string bytes;
    // A failed read is ignored here; the bytes then yield no version that matches the caller's
    // expected one.
    ReadFileText(file, &bytes);
    return std::to_string(VersionOfBytes(bytes));
}

bool ScanFolder(const std::string& folder, const std::string& what, TFiles* files, std::string* error) {
    std::error_code problem;
    if (!fs::is_directory(folder, problem)) return Fail(error, what + " " + folder + " is not a folder");
    // Follows folder links. Iteration errors land in `problem`, which stops the loop and is
    // reported after it.
    fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, problem);
    for (const fs::recursive_directory_iterator end; !problem && it != end; it.increment(problem)) {
        std::string name, part;
        // Builds the name from the relative path's components. Example:
        // folder/Lang/pt-BR/Intro.TXT gives name "Lang\pt-BR\Intro.TXT" and key
        // "lang\pt-br\intro.txt".
        for (const fs::path& piece : it->path().lexically_relative(folder)) {
            part = piece.string();
            if (const std::string why = NameProblem(part); !why.empty())
                return Fail(error, it->path().string() + ": the name " + why +
                                       ", which a package list or an address cannot carry");
            name += (name.empty() ? "" : "\\") + part;
        }
        const std::string key = AsciiLower(name);
        // The error is dropped deliberately: a broken link answers false to both tests and reaches
        // the "neither" failure below.
        std::error_code unknown; // a broken link is neither a folder nor a file
        if (it->is_directory(unknown)) {
            // The folder's own name was already checked above. Names beneath a state folder are
            // never checked, because recursion stops here.
            if (IsStateFolder(key)) it.disable_recursion_pending();
            continue;
        }
        // Skipped before the regular-file test, so a state entry of any kind is passed over.
        if (IsInstallationState(key)) continue;
        if (!it->is_regular_file(unknown))
            return Fail(error, it->path().string() + " is neither a file nor a folder");
        // The name is never empty, since the relative path has at least one component. Only the
        // first character of the full name matters here.
        if (name[0] == '[')
            return Fail(error, it->path().string() + ": a name starting with \"[\" ends an index section");
        std::string content;
        // The whole file is read into memory to compute both digests.
        if (!ReadFileText(it->path().string(), &content, error)) return false;
        // Two names differing only in case share a key, so the second one fails instead of
        // overwriting the first.
        const auto [at, added] = files->emplace(
            key, TFile{name, it->path().string(), std::nullopt, MD5Hex(content), BytesIdOf(content)});
        if (!added)
            return Fail(error, what + " holds both " + at->second.name + " and " + name +
                                   ", which a player's folder, ignoring case, cannot tell apart");
    }
    if (problem) return Fail(error, "cannot read " + what + " " + folder + ": " + problem.message());
    return true;
}

TFile Made(const std::string& name, const std::string& data) {
    // No source path: `data` holds the bytes, and both digests are computed from them.
    return TFile{name, {}, data, MD5Hex(data), BytesIdOf(data)};
}

// Operators write news in UTF-8; players' programs read Windows-1252. A text that is not
// UTF-8 is taken to be Windows-1252 already.
std::string NewsText(const std::string& text) {
    bool exact = false;
    // When the conversion reports itself inexact, the original bytes are kept unchanged.
    const std::string converted = Utf8ToCp1252(text, &exact);
    return exact ? converted : text;
}

std::string Entry(const TFile& file) {
    // A [FILES] line, keeping the name in the folder's own case.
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
    // Walks the sorted union of both maps' keys, so lines come out ordered by lower-cased key.
    // `fetched` accumulates across calls for every installed version. Example: installed {a:X,
    // b:Y} and delivered {a:X, c:Z} give "b" deleted and "c" fetched; "a" is unchanged and gets no
    // line.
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
    // Matches the language folders at any depth, since the code is searched anywhere in the key.
    const std::string name = AsciiLower(key);
    for (const char* code : {"lang\\pt-br\\", "lang\\en-us\\", "lang\\ge-de\\"})
        if (name.find(code) != std::string::npos) return true;
    return false;
}

std::string ExpiryDate(int days) {
    // Days are widened to time_t before multiplying, so large counts do not overflow int. Example:
    // 30 days is 2,592,000 seconds from now.
    return UtcDate(std::time(nullptr) + static_cast<std::time_t>(days) * 24 * 60 * 60);
}

std::string IndexText(const TRelease& release, const TFiles& delivered,
                      const std::vector<std::string>& packages) {
    // The section order is fixed here: version, switches, links, target, files, servers, packages,
    // then the release section.
    std::vector<std::string> lines = {"[VERSION]", release.version, "[SWITCH]", release.switches, "[LINKS]"};
    lines.insert(lines.end(), release.links.begin(), release.links.end());
    lines.push_back("[TARGET]");
    // Cannot throw when called from PublishRelease, which refuses a new folder without the target
    // before building any index.
    lines.push_back(std::string(kTarget) + "=" + delivered.at(kTarget).digest);
    lines.push_back("[FILES]");
    // The news gets the updater's marker and the database the players' imported packages,
    // so neither can keep the digest it was shipped with.
    for (const auto& [key, file] : delivered)
        if (key != kTarget && key != kNews && key != kDatabase && !InLanguageFolder(key))
            lines.push_back(Entry(file));
    lines.push_back("[SERVERS]");
    lines.insert(lines.end(), release.servers.begin(), release.servers.end());
    // The package lists it vouches for, each bound to its bytes.
    lines.push_back("[PACKAGES]");
    lines.insert(lines.end(), packages.begin(), packages.end());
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
    // Example: "Lang\pt-BR\Intro.TXT" gives member "intro.txt" and path
    // root/<kBaseName>/Lang/pt-BR/_intro.txt. The folder part keeps its case and only the file
    // name is lowered. A name without "\" lands directly under root/<kBaseName>.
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
    // Both sides are made canonical first, so "." segments, ".." segments and links do not hide
    // nesting.
    const fs::path a = fs::weakly_canonical(path, problem), b = fs::weakly_canonical(folder, problem);
    const auto [mismatch, unused] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    // True when every component of the folder begins the path, so a path equal to the folder also
    // counts as inside.
    return mismatch == b.end();
}

// The tree under construction: removed again unless it is moved into place.
class TTempTree {
  public:
    bool Make(const fs::path& target, std::string* error) {
        std::error_code problem;
        // The parent is created first; any failure here surfaces through mkdtemp below.
        fs::create_directories(target.parent_path().empty() ? "." : target.parent_path(), problem);
        // Placed beside the target so the final rename stays within the one file system, where a
        // rename can work.
        std::string pattern = target.string() + ".part-XXXXXX";
        if (!mkdtemp(pattern.data())) return Fail(error, "cannot make a folder beside " + target.string());
        path_ = pattern;
        // umask can only be read by setting it, so the old mask is restored at once.
        const mode_t mask = umask(0);
        umask(mask);
        // mkdtemp creates the folder 0700; this widens it to what the umask allows. Example: mask
        // 022 gives 0755.
        chmod(path_.c_str(), 0777 & ~mask); // served to everyone, like the folder it replaces
        return true;
    }
    const fs::path& Path() const { return path_; }
    bool MoveTo(const fs::path& target, std::string* error) {
        std::error_code problem;
        // The target may already exist only as an empty folder, which PublishRelease checks
        // beforehand.
        fs::rename(path_, target, problem);
        if (problem)
            return Fail(error, "cannot move the tree to " + target.string() + ": " + problem.message());
        // Clearing the path keeps the destructor from removing the moved tree.
        path_.clear();
        return true;
    }
    ~TTempTree() {
        std::error_code ignored;
        // Any early return before MoveTo discards the partial tree here.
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
    // Exactly three digits with no leading zero, so 100 to 999. "099", "1000" and "12a" are
    // refused.
    return text.size() == 3 && text[0] != '0' && text.find_first_not_of("0123456789") == std::string::npos;
}

bool WriteSignedArchive(const std::string& file, const std::vector<TZipMember>& members,
                        const TStatement& statement, const std::string& signingKey, std::string* error) {
    std::string archive;
    // The archive and its signature are both made in memory first, so a signing failure leaves
    // nothing on disk.
    if (!ZipToMemory(members, &archive, error)) return false;
    const std::string signature = SignStatement(StatementOf(statement, archive), {signingKey}, error);
    if (signature.empty()) return false;
    if (!WriteFileAtomically(file, archive, error)) return false;
    // The signature goes into its own file beside the archive, named with kSignatureSuffix.
    if (WriteFileAtomically(file + kSignatureSuffix, signature, error)) return true;
    std::error_code ignored;
    // An archive whose signature could not be written is removed again.
    fs::remove(file, ignored);
    return false;
}

bool WritePrivateKey(const std::string& file, std::string* publicKey, std::string* error) {
    std::error_code problem;
    // symlink_status also catches a dangling link at that path.
    if (fs::exists(fs::symlink_status(file, problem)))
        return Fail(error, file + " already exists; a signing key is never replaced");
    std::string pem;
    if (!GenerateSigningKey(&pem, publicKey)) return Fail(error, "cannot make an Ed25519 key");
    // Written with owner-only mode, then the permissions are set again explicitly. A key that
    // cannot be restricted is removed.
    if (!WriteFileAtomically(file, pem, error, 0600)) return false;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, problem);
    if (!problem) return true;
    fs::remove(file, problem);
    return Fail(error, "cannot make " + file + " owner-only");
}

bool KeyServesRole(const TKeyList& list, const std::string& pem, TRole role, std::string* error) {
    // An empty result means the PEM does not hold an Ed25519 private key.
    const std::string key = PublicKeyOfPem(pem);
    if (key.empty()) return Fail(error, "not an Ed25519 private key in PEM");
    const auto has = list.RoleOf(key);
    // The root key is refused whatever role was asked for.
    if (has == TRole::Root)
        return Fail(error, "that is the root key: keep it offline and sign with the " +
                               std::string(RoleName(role)) + " key");
    // Only keys listed for this role and still good on today's UTC date count.
    const auto good = list.KeysOf(role, UtcDate(std::time(nullptr)));
    if (std::find(good.begin(), good.end(), key) != good.end()) return true;
    const auto article = [](TRole r) { return r == TRole::Index || r == TRole::Offers ? "an " : "a "; };
    // `has` is empty when the key is unknown to the list, which picks the second message.
    return Fail(error, has ? std::string("that is ") + article(*has) + RoleName(*has) + " key, not " +
                                 article(role) + RoleName(role) + " key"
                           : "key list " + std::to_string(list.Version) + " has no good " + RoleName(role) +
                                 " key of that name (revoked, expired or never listed)");
}

namespace {

bool ReadPem(const std::string& file, std::string* pem, std::string* error) {
    if (!ReadFileText(file, pem, error)) return false;
    // Succeeds only when the file reads and yields a public key.
    return !PublicKeyOfPem(*pem).empty() || Fail(error, file + " is not an Ed25519 private key in PEM");
}

// Key list `list` signed by the PEM keys, into the folder as the next version.
bool WriteKeyListFile(const std::string& folder, const TKeyList& list, const std::vector<std::string>& pems,
                      std::string* error) {
    const std::string text = WriteKeyList(list);
    const std::string signature = SignStatement(
        StatementOf({.Kind = TKind::Keys, .Name = KeyListName(list.Version), .Release = list.Version}, text),
        pems, error);
    // Only the file-name part of the list's name is used, placed in the given folder.
    const fs::path file = fs::path(folder) / fs::path(KeyListName(list.Version)).filename();
    std::error_code problem;
    fs::create_directories(folder, problem);
    // An existing version is never overwritten; the signature was already made, but nothing is
    // written.
    if (fs::exists(file, problem)) return Fail(error, file.string() + " already exists");
    // Short-circuits: an empty signature writes nothing. The signature file is written before the
    // list itself.
    return !signature.empty() && WriteFileAtomically(file.string() + kSignatureSuffix, signature, error) &&
           WriteFileAtomically(file.string(), text, error);
}

// The root of the newest list, and that list.
bool OpenLists(const std::string& rootFile, const std::string& lists, TKeyList* list, std::string* rootPem,
               std::string* error) {
    const auto newest = NewestKeyList(lists, error);
    // `list` is filled before the root check, but callers stop on a false return.
    if (!newest || !ReadPem(rootFile, rootPem, error)) return false;
    *list = *newest;
    if (newest->RoleOf(PublicKeyOfPem(*rootPem)) != TRole::Root)
        return Fail(error, rootFile + " is not a root key of key list " + std::to_string(newest->Version));
    return true;
}

} // namespace

bool InitKeys(const std::string& rootFile, const std::string& out, int days, std::string* error) {
    const fs::path rootFolder = fs::absolute(rootFile).parent_path();
    std::error_code problem;
    // The root key never lives where the online keys or a mirror tree do.
    if (fs::equivalent(rootFolder, fs::absolute(out), problem) || Inside(rootFolder, out) ||
        fs::exists(rootFolder / "quibo.ufx", problem) || fs::exists(rootFolder / "keys", problem))
        return Fail(error, "keep the root key " + rootFile + " away from the other keys and any mirror tree");
    if (fs::exists(fs::path(out) / "keys", problem))
        return Fail(error, (fs::path(out) / "keys").string() + " already exists");
    TKeyList list;
    list.Version = 1;
    std::string rootKey;
    // The root key is written first. Each role key below is refused if its file already exists.
    if (!WritePrivateKey(rootFile, &rootKey, error)) return false;
    list.Roots = {rootKey};
    const std::string expires = DaysAfter(UtcDate(std::time(nullptr)), days);
    fs::create_directories(out, problem);
    // The list carries one key for each of these four roles, all expiring `days` after today.
    for (TRole role : {TRole::Index, TRole::Files, TRole::News, TRole::Offers}) {
        std::string key;
        if (!WritePrivateKey((fs::path(out) / (std::string(RoleName(role)) + ".pem")).string(), &key, error))
            return false;
        list.Keys.push_back({role, key, expires});
    }
    std::string rootPem;
    // Version 1 of the list is signed by the root alone and written to out/keys.
    return ReadPem(rootFile, &rootPem, error) &&
           WriteKeyListFile((fs::path(out) / "keys").string(), list, {rootPem}, error);
}

bool RotateKey(const std::string& rootFile, const std::string& lists, TRole role, const std::string& newKey,
               int days, std::string* error) {
    TKeyList list;
    std::string rootPem, key;
    // The new key file is made before the list, and an existing file there is never replaced.
    if (!OpenLists(rootFile, lists, &list, &rootPem, error) || !WritePrivateKey(newKey, &key, error))
        return false;
    // Each rotation publishes the next version; WriteKeyListFile refuses a version that already
    // exists.
    ++list.Version;
    std::vector<std::string> signers = {rootPem};
    if (role == TRole::Root) {
        // Signed by the old root and the new, so installations that trust either take it.
        list.Roots = {key};
        std::string newPem;
        if (!ReadPem(newKey, &newPem, error)) return false;
        signers.push_back(newPem);
    } else {
        // Every key of the role is dropped, so only the new one stays good for it.
        std::erase_if(list.Keys, [role](const TRoleKey& k) { return k.Role == role; });
        list.Keys.push_back({role, key, DaysAfter(UtcDate(std::time(nullptr)), days)});
    }
    return WriteKeyListFile(lists, list, signers, error);
}

bool RevokeKeys(const std::string& rootFile, const std::string& lists, TRole role, std::string* error) {
    // Root keys are only replaced through RotateKey.
    if (role == TRole::Root) return Fail(error, "a root key is replaced with rotate, never revoked");
    TKeyList list;
    std::string rootPem;
    if (!OpenLists(rootFile, lists, &list, &rootPem, error)) return false;
    ++list.Version;
    // Unlike rotation, nothing replaces the removed keys, so the role has no good key in this
    // version.
    std::erase_if(list.Keys, [role](const TRoleKey& k) { return k.Role == role; });
    return WriteKeyListFile(lists, list, {rootPem}, error);
}

bool PublishRelease(const TRelease& release, TPublished* published, std::string* error) {
    for (const TInstalledRelease& installed : release.installed)
        if (!IsReleaseVersion(installed.version) || installed.version == release.version)
            return Fail(error, "cannot update version " + installed.version + " to " + release.version);
    if (!IsReleaseVersion(release.version))
        return Fail(error, release.version + " is not a version from 100 to 999");
    fs::path target = fs::path(release.out).lexically_normal();
    // Drops a trailing separator: "out/" normalizes to a path with no file name, and its parent is
    // "out".
    if (!target.has_filename()) target = target.parent_path();
    std::error_code problem;
    // The target may be missing or an empty folder; anything else, including a dangling link, is
    // refused.
    if (fs::exists(fs::symlink_status(target, problem)) &&
        (!fs::is_directory(target, problem) || !fs::is_empty(target, problem)))
        return Fail(error, target.string() + " already exists and is not an empty folder");
    std::vector<std::string> folders = {release.folder};
    for (const TInstalledRelease& installed : release.installed)
        folders.push_back(installed.folder);
    for (const std::string& folder : folders)
        if (Inside(target, folder)) return Fail(error, target.string() + " lies inside " + folder);
    // Every key must be one the key list names for its role, or no installation takes it.
    const auto keys = NewestKeyList(release.keyLists, error);
    // The offers key plays no part in a release, so only these three roles are checked.
    if (!keys || !KeyServesRole(*keys, release.indexKey, TRole::Index, error) ||
        !KeyServesRole(*keys, release.filesKey, TRole::Files, error) ||
        !KeyServesRole(*keys, release.newsKey, TRole::News, error))
        return false;
    if (release.expiresDays > keys->IndexDays)
        return Fail(error, "the key list lets an index be good for " + std::to_string(keys->IndexDays) +
                               " days at most, not " + std::to_string(release.expiresDays));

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
    // A given news file replaces any news in the new folder. Otherwise the folder's own news, if
    // any, is the text published and signed. With neither, an empty news text is signed.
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
        // An installed folder may lack a version file; only one that is present is checked.
        if (const auto it = installed[i].find(kVersionFile);
            it != installed[i].end() && StoredVersion(it->second.source) != old.version)
            return Fail(error, what + ": its " + it->second.name + " does not hold version " + old.version);
    }

    TTempTree tree;
    // Made only after every check passed, so bad input leaves no folder behind.
    if (!tree.Make(target, error)) return false;
    const fs::path& root = tree.Path();
    const long long number = std::stoll(release.version);
    // Names each statement by its path relative to the tree, with "/" separators, and binds it to
    // this release number.
    const auto signedArchive = [&](const fs::path& file, const TZipMember& member, TStatement statement,
                                   const std::string& key) {
        ++published->signatures;
        statement.Name = fs::relative(file, root).generic_string();
        statement.Release = number;
        return WriteSignedArchive(file.string(), {member}, statement, key, error);
    };

    std::set<std::string> fetched;
    std::vector<std::vector<TListed>> lists;
    for (size_t i = 0; i < installed.size(); ++i) {
        // Example: installed 120 and new 125 give "up" + kBaseName + "120_125.vpx".
        published->packages.push_back(
            {"up" + std::string(kBaseName) + release.installed[i].version + "_" + release.version + ".vpx"});
        lists.push_back(PackageList(installed[i], delivered, !release.news.empty(), &fetched,
                                    &published->packages.back()));
    }
    // The archives first: each list line gives its archive's size.
    std::map<std::string, uintmax_t> archiveBytes;
    // Iterates the union of fetched keys, so a file fetched by several lists gets a single
    // archive.
    for (const std::string& key : fetched) {
        const TFile& file = delivered.at(key);
        std::string member;
        const fs::path archive = FileArchive(root, file, &member);
        fs::create_directories(archive.parent_path(), problem);
        if (problem)
            return Fail(error, "cannot make " + archive.parent_path().string() + ": " + problem.message());
        // Publisher-made files have an empty source and supply their bytes from `data`.
        if (!signedArchive(archive, {member, file.source, file.data}, {.Kind = TKind::File},
                           release.filesKey))
            return false;
        archiveBytes[key] = fs::file_size(archive);
        ++published->fileArchives;
    }
    // Then the lists, each for its step from one installed version to the new one; the index
    // names each by its SHA-256 and size.
    std::vector<std::string> packageLines;
    for (size_t i = 0; i < installed.size(); ++i) {
        std::vector<std::string> lines;
        for (const TListed& line : lists[i]) {
            // Fetch lines take the new folder's entry, and delete lines the installed one, so each
            // keeps that folder's case.
            const TFile& file = line.fetch ? delivered.at(line.key) : installed[i].at(line.key);
            lines.push_back(line.fetch ? InstallLine(file.name, file.digest,
                                                     static_cast<long long>(archiveBytes.at(line.key)),
                                                     file.id.Sha256, file.id.Size)
                                       : file.name + "=" + kNoDigest + "-");
        }
        const fs::path list = root / published->packages[i].name;
        // The list is a one-member archive named after the new version; its statement records the
        // version it updates from.
        if (!signedArchive(list, {"packlist." + release.version, {}, JoinLines(lines)},
                           {.Kind = TKind::PackList, .From = release.installed[i].version}, release.filesKey))
            return false;
        std::string bytes;
        // Reread from disk so the index names the exact archive bytes that are served.
        if (!ReadFileText(list.string(), &bytes, error)) return false;
        const TBytesId id = BytesIdOf(bytes);
        packageLines.push_back(PackageRefLine(published->packages[i].name, id.Sha256, id.Size));
    }
    // The index archive sits at the tree's top, and its member holds the sealed index text
    // followed by CRLF.
    if (!signedArchive(
            root / (std::string(kBaseName) + ".ufx"),
            {std::string(kBaseName) + ".ufp",
             {},
             SealIndex(IndexText(release, delivered, packageLines), IndexPassphrase(kBaseName)) + "\r\n"},
            {.Kind = TKind::Index}, release.indexKey))
        return false;

    std::string probe(kProbeSize, '\0');
    std::mt19937 random(kProbeSize);
    // Each byte keeps the low eight bits of one generator output.
    for (char& byte : probe)
        byte = static_cast<char>(random());
    // The news is shown to players: it is signed like every archive, with the news key.
    const std::string newsName = "news_" + std::string(kBaseName) + ".txt";
    // The news is signed as plain text rather than as an archive, under its published name and
    // this release number.
    const std::string newsSignature =
        SignStatement(StatementOf({.Kind = TKind::News, .Name = newsName, .Release = number}, news),
                      {release.newsKey}, error);
    // The probe is written without a signature.
    if (newsSignature.empty() || !WriteFile(root / "test.sfp", probe, error) ||
        !WriteFile(root / newsName, news, error) ||
        !WriteFile(root / (newsName + ".sig"), newsSignature, error))
        return false;
    // Counts the news signature, which goes through SignStatement directly rather than the lambda.
    ++published->signatures;
    // The key lists, for installations to catch up with the keys that signed all this.
    fs::create_directories(root / "keys", problem);
    // Copies only regular files ending in .txt or .txt.sig, without descending into subfolders.
    for (const auto& item : fs::directory_iterator(release.keyLists, problem)) {
        const std::string name = item.path().filename().string();
        if (item.is_regular_file() && (name.ends_with(".txt") || name.ends_with(".txt.sig")))
            fs::copy_file(item.path(), root / "keys" / name, problem);
        if (problem) return Fail(error, "cannot copy " + item.path().string() + ": " + problem.message());
    }
    // The last step: until this rename succeeds, the target is untouched.
    return tree.MoveTo(target, error);
}

bool ResignIndex(const std::string& mirror, const std::string& indexKey, int expiresDays,
                 std::string* error) {
    // The key is checked against the mirror's own key lists, the ones installations fetch.
    const auto keys = NewestKeyList((fs::path(mirror) / "keys").string(), error);
    if (!keys || !KeyServesRole(*keys, indexKey, TRole::Index, error)) return false;
    const std::string archive = (fs::path(mirror) / (std::string(kBaseName) + ".ufx")).string();
    const std::string member = std::string(kBaseName) + ".ufp";
    std::string beside = mirror;
    // Example: "mirror/" becomes "mirror", so the work folder is "mirror.resign.part-XXXXXX"
    // beside it. A lone "/" is kept.
    while (beside.size() > 1 && beside.back() == '/')
        beside.pop_back();
    TTempTree work; // beside the tree, never served
    if (!work.Make(beside + ".resign", error)) return false;
    TMGCompress compress;
    // Only the index member is extracted, into the work folder, which is removed on return.
    if (compress.Extract(archive, work.Path().string(), member) != TExtractResult::Extracted)
        return Fail(error, archive + ": " + (compress.Why.empty() ? "not an index archive" : compress.Why));
    const std::string passphrase = IndexPassphrase(kBaseName);
    std::string sealed;
    ReadFileText((work.Path() / member).string(), &sealed);
    const auto lines = OpenIndex(SplitLines(sealed), passphrase);
    TUpdateIndex index;
    // Parsing confirms the index before anything is rewritten.
    if (!lines || ParseIndex(*lines, index) != TIndexProblem::None)
        return Fail(error, archive + ": the index does not open with this product's pass phrase");
    // Everything but the old release section, then the new one.
    std::vector<std::string> renewed;
    bool inRelease = false;
    for (const std::string& line : *lines) {
        // Every section header switches state, so the [RELEASE] header and all its lines are
        // dropped, wherever the section sits.
        if (!line.empty() && line[0] == '[') inRelease = line == "[RELEASE]";
        if (!inRelease) renewed.push_back(line);
    }
    while (!renewed.empty() && renewed.back().empty())
        renewed.pop_back();
    // An index without a release number falls back to its version. Example: Release 0 and version
    // "125" give 125; atoi gives 0 for text that is not a number.
    const int release = index.Release > 0 ? index.Release : std::atoi(index.ServerVersion.c_str());
    if (expiresDays > keys->IndexDays)
        return Fail(error, "the key list lets an index be good for " + std::to_string(keys->IndexDays) +
                               " days at most, not " + std::to_string(expiresDays));
    for (const std::string& line : ReleaseSection(release, ExpiryDate(expiresDays)))
        renewed.push_back(line);
    // Overwrites the archive and its signature in place. The statement name matches the relative
    // name that PublishRelease gave it.
    return WriteSignedArchive(
        archive, {{member, {}, SealIndex(JoinLines(renewed), passphrase) + "\r\n"}},
        {.Kind = TKind::Index, .Name = std::string(kBaseName) + ".ufx", .Release = release}, indexKey, error);
}
