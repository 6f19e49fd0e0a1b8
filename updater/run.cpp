/*
 * Runs one update pass of the game's updater. It checks the installed version and the network,
 * fetches signed news, follows the key list, then fetches and checks the signed index. It times
 * the mirrors, fetches the package list for this version step, installs each file the list names,
 * and checks the installed files against the index before the game starts. Signed downloads go
 * through FetchSigned, and files are moved from the download folder into the program folder with
 * PlaceFile only after their digests match. Mirrors that fail go into dropped_, which MirrorsFor
 * skips for the rest of the run.
 */
#include "run.h"

#include "extract.h"
#include "files.h"
#include "installation.h"
#include "language.h"
#include "mirrors.h"
#include "packlist.h"
#include "platform.h"
#include "settings.h"
#include "signature.h"
#include "text.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Each mirror is timed on this many downloads of the probe file, with a pause after each that is
// not counted in its time.
constexpr int kProbeRounds = 4;
constexpr int kProbePauseMs = 250;
// The index comes as this signed archive, and the member inside it holds the index text.
const char* const kIndexArchive = "quibo.ufx";
const char* const kIndexMember = "quibo.ufp";
const char* const kProbeFile = "test.sfp";
// The member a question package carries; CleanLeftovers leaves it in the download folder and
// package mode extracts it there.
const char* const kPackageMember = "package.zqp";
// Downloaded with its signature into the download folder, then moved under the same name into the
// program folder once it verifies.
const char* const kNewsFile = "web_news.txt";
// The key list last accepted, in the program folder.
const char* const kKeyListFile = "keylist.dat";
// How long the window says the game starts off line, or without its update, before it does.
constexpr int kOfflineNoticeMs = 3000;
// The most each kind of download may hold: the index, the news, the probe file and a key
// list are small; a package list is as large as the index says.
constexpr long long kIndexCap = 1 << 20, kNewsCap = 256 << 10, kProbeCap = 64 << 10, kKeyListCap = 64 << 10;
// The most key lists one run takes in a row.
constexpr int kMostKeyLists = 64;

// Errors are ignored, so removing a file that was never made is harmless.
void Remove(const std::string& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

// An unreadable or missing file yields no lines rather than an error.
std::vector<std::string> ReadLines(const std::string& file) {
    std::string text;
    return ReadFileText(file, &text) ? SplitLines(text) : std::vector<std::string>{};
}

// The steady clock, so a change to the wall clock during a probe cannot make a mirror look faster
// or slower.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A name that stays a plain file name in the download folder.
bool PlainFileName(const std::string& name) {
    // Rejects an empty name, "." and "..", and any name with a slash, backslash or colon, so the
    // name can neither leave the download folder nor name the folder itself.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

} // namespace

// Four bytes, lowest first: 0x01020304 becomes the bytes 04 03 02 01, the layout VersionOfBytes
// reads back.
std::string VersionBytes(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// Fewer than four bytes read as 0, which callers treat as no version, and extra bytes are ignored.
// The loop starts at the highest byte and shifts it up, so 04 03 02 01 gives 0x01020304.
int32_t VersionOfBytes(const std::string& bytes) {
    if (bytes.size() < 4) return 0;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return static_cast<int32_t>(value);
}

// A missing or short version.bin yields 0, which CheckForUpdates reports as a broken installation.
int32_t ReadInstalledVersion(const std::string& programFolder) {
    std::ifstream in(ResolveIn(programFolder, "version.bin"), std::ios::binary);
    std::string bytes(4, '\0');
    return in.read(bytes.data(), 4) ? VersionOfBytes(bytes) : 0;
}

// Written through WriteFileAtomically, in the same four-byte layout that ReadInstalledVersion
// expects.
bool WriteInstalledVersion(const std::string& programFolder, int32_t value) {
    return WriteFileAtomically(ResolveIn(programFolder, "version.bin"), VersionBytes(value));
}

// The MD5 of the file as hex text. It is empty when the file cannot be opened, is a directory, the
// digest cannot start or a read fails. Callers compare it with digests from the index and the
// package list.
std::string FileDigest(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in || fs::is_directory(fileName)) return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return {};
    // Large blocks: the digest, not the reads, should be what takes the time.
    std::vector<char> block(1 << 16);
    // The last read stops short at end of file and sets the fail bit, but gcount still gives the
    // bytes it got, so those bytes are hashed before the loop ends.
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        EVP_DigestUpdate(context.get(), block.data(), static_cast<size_t>(in.gcount()));
    }
    // End of file leaves only the fail and eof bits set; bad means a real read error, and then no
    // partial digest is returned.
    if (in.bad()) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_DigestFinal_ex(context.get(), digest, &size);
    return HexText(std::string(reinterpret_cast<const char*>(digest), size));
}

// The first IPv4 address of an interface that is up and not loopback, or an IPv6 address only when
// no IPv4 address qualifies. It is empty when the list cannot be read or no interface qualifies.
std::string LocalNetworkAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string found;
    for (int family : {AF_INET, AF_INET6}) {
        // The found.empty() test stops both the inner walk and the IPv6 pass once an address is
        // taken.
        for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != family || !(a->ifa_flags & IFF_UP) ||
                (a->ifa_flags & IFF_LOOPBACK))
                continue;
            char text[INET6_ADDRSTRLEN] = {};
            const void* address =
                family == AF_INET
                    ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr)
                    : &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr;
            // A conversion that fails leaves found empty, and the walk goes on to the next
            // interface.
            if (inet_ntop(family, address, text, sizeof text)) found = text;
        }
    }
    freeifaddrs(list);
    return found;
}

// Moves a checked file from the download folder over its target and makes the move durable. On
// failure, why gets the path and the system error text, and false is returned.
bool PlaceFile(const std::string& staged, const std::string& target, std::string* why) {
    const auto fail = [why](const std::string& what) {
        *why = what + ": " + std::strerror(errno);
        return false;
    };
    // Opens and fsyncs a path, with flags that allow a file or a directory; false if either step
    // fails.
    const auto flush = [](const std::string& path, int flags) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
        const bool ok = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        return ok;
    };
    // The staged bytes reach the disk before the rename, so a crash cannot leave the target name
    // on an empty or partial file.
    if (!flush(staged, O_RDONLY | O_NOFOLLOW)) return fail(staged);
    // rename() replaces a link itself, never what it points to.
    std::string moved = staged;
    if (::rename(staged.c_str(), target.c_str()) != 0) {
        // Only a cross-device rename falls back to copying; any other rename error fails at once.
        if (errno != EXDEV) return fail(target);
        // The download folder is on another file system: a copy beside the target first.
        moved = target + ".part";
        std::string bytes, error;
        if (!ReadFileText(staged, &bytes, &error)) return fail(staged);
        // The copy keeps the staged file's permission bits, so execute bits set by
        // KeepRunPermission survive. A stale .part from an earlier run is unlinked first so that
        // O_EXCL can create the file fresh.
        struct stat info {};
        ::stat(staged.c_str(), &info);
        ::unlink(moved.c_str());
        const int fd =
            ::open(moved.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, info.st_mode & 0777);
        bool ok = fd >= 0;
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a zero
        // or negative return ends it as a failure.
        for (size_t done = 0; ok && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            ok = n > 0;
            if (ok) done += static_cast<size_t>(n);
        }
        ok = ok && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        // The copy replaces the target only once it is complete and synced. On any failure the
        // .part is removed, and errno is kept for the message.
        if (!ok || ::rename(moved.c_str(), target.c_str()) != 0) {
            const int saved = errno;
            ::unlink(moved.c_str());
            errno = saved;
            return fail(target);
        }
        ::unlink(staged.c_str());
    }
    // Syncing the target's folder makes the rename itself survive a crash.
    if (!flush(fs::path(target).parent_path().string(), O_RDONLY | O_DIRECTORY)) return fail(target);
    return true;
}

// LocalAddress starts as LocalNetworkAddress and UpdateBase as the secret update base. The
// download folder is created, with errors ignored. The HTTP client is wired to the view so that
// downloads keep the window responsive, can wait, honour CancelRequested and report progress.
TUpdateRun::TUpdateRun(TUpdaterView& view, std::string programFolder, int languageIndex)
    : UpdateBase(Secrets().UpdateBase), LocalAddress(LocalNetworkAddress), view_(view),
      folder_(std::move(programFolder)), language_(languageIndex) {
    std::error_code ignored;
    fs::create_directories(Updates(), ignored);
    http_.User = Secrets().MirrorUser;
    http_.Password = Secrets().MirrorPassword;
    http_.KeepResponsive = [this] { view_.KeepResponsive(); };
    http_.Wait = [this](int ms) { view_.Wait(ms); };
    http_.CancelRequested = [this] { return CancelRequested; };
    // Progress is shown in whole KBytes: 1536000 of 3072000 bytes reads 1500 of 3000 KBytes.
    http_.Progress = [this](long long received, long long total) {
        view_.SetFileProgress(received, total);
        view_.ShowStatus({}, Text("TXT_RECEIVED") + std::to_string(received / 1024) + Text("TXT_OF") +
                                 std::to_string(total / 1024) + " KBytes");
    };
    // Keys must be loaded before any signed download, since FetchSigned and UpdateKeyList verify
    // against them.
    LoadKeys();
}

std::string TUpdateRun::Text(const std::string& key) const {
    return LangText(language_, key);
}

std::string TUpdateRun::TodayText() const {
    // Today supplies the date when it is set; otherwise the current UTC date is used. Signature
    // checks and the index expiry tests use this text.
    return Today ? Today() : UtcDate(std::time(nullptr));
}

// An empty key shows as empty text instead of being looked up, and tail is appended to the detail
// only.
void TUpdateRun::Status(const std::string& statusKey, const std::string& detailKey, const std::string& tail) {
    view_.ShowStatus(statusKey.empty() ? std::string() : Text(statusKey),
                     detailKey.empty() ? std::string() : Text(detailKey) + tail);
}

// Ends a step for good: the window stops looking busy, the message is shown, and the view's action
// timer is armed.
void TUpdateRun::StopWithStatus(const std::string& statusKey, const std::string& detailKey) {
    view_.SetBusy(false);
    Status(statusKey, detailKey);
    view_.ArmActionTimer();
}

std::string TUpdateRun::InFolder(const std::string& name) const {
    return ResolveIn(folder_, name);
}

// A key list saved by an earlier run is used when it parses; otherwise the list shipped with the
// program, built from the root public key, is used.
void TUpdateRun::LoadKeys() {
    std::string text;
    const auto kept = ReadFileText(InFolder(kKeyListFile), &text) ? ReadKeyList(text) : std::nullopt;
    Keys = kept ? *kept : ShippedKeyList(Secrets().RootPublicKey);
}

// What a run that ended early left in the download folder; a waiting question package is
// the game's, and stays.
void TUpdateRun::CleanLeftovers() {
    // Errors are ignored; this runs at the start of every check, so whatever is left is met again
    // next time.
    std::error_code error;
    for (const auto& item : fs::directory_iterator(Updates(), error))
        if (item.path().filename() != kPackageMember) fs::remove_all(item.path(), error);
    // The copy of the running updater that SelfCheck makes and removes.
    Remove(folder_ + "quibo.tmp");
}

TDownload TUpdateRun::Download(const std::string& address, const std::string& localName, long long maxBytes,
                               long long expectedBytes) {
    // A failed download is logged with the address and the client's last error; the result still
    // goes back for the caller to act on.
    const TDownload result = http_.DownloadFile(address, Updates() + localName, maxBytes, expectedBytes);
    if (result != TDownload::Done)
        std::fprintf(stderr, "quibo.exe: %s: %s\n", address.c_str(), http_.LastError.c_str());
    return result;
}

// Downloads a file and its detached signature into the download folder. The file is kept only when
// the signature verifies against Keys for the expected kind, name and fields. On Done the file
// stays as Updates()+localName; on every other result it is removed, and the signature file is
// always removed.
TUpdateRun::TFetched TUpdateRun::FetchSigned(const std::string& address, const std::string& localName,
                                             const TExpected& expected, long long maxBytes,
                                             long long expectedBytes, TStatement* statement) {
    const std::string file = Updates() + localName, signature = file + kSignatureSuffix;
    // Maps the download results one for one; Failed, and any value outside the listed ones,
    // becomes Failed.
    const auto fetched = [](TDownload result) {
        switch (result) {
        case TDownload::Done:
            return TFetched::Done;
        case TDownload::NotFound:
            return TFetched::NotFound;
        case TDownload::Cancelled:
            return TFetched::Cancelled;
        case TDownload::LocalError:
            return TFetched::LocalError;
        case TDownload::Refused:
            return TFetched::Refused;
        case TDownload::Failed:
            break;
        }
        return TFetched::Failed;
    };
    TFetched result = fetched(Download(address, localName, maxBytes, expectedBytes));
    if (result == TFetched::Done) {
        result =
            fetched(Download(address + kSignatureSuffix, localName + kSignatureSuffix, kSignatureFileCap));
        // A mirror that serves a file without its signature serves what nobody vouches for.
        if (result != TFetched::Done && result != TFetched::Cancelled && result != TFetched::LocalError)
            result = TFetched::Untrusted;
    }
    // FileBytesId gives the file's SHA-256 and size, which VerifySigned checks against what the
    // signature states. statement receives what was vouched for, for callers that compare it with
    // the index.
    if (result == TFetched::Done) {
        std::string signed_, why = "cannot be read";
        const auto bytes = FileBytesId(file);
        const auto said = bytes && ReadFileText(signature, &signed_)
                              ? VerifySigned(Keys, TodayText(), expected, *bytes, signed_, &why)
                              : std::nullopt;
        if (!said) {
            std::fprintf(stderr, "quibo.exe: %s: %s\n", address.c_str(), why.c_str());
            result = TFetched::Untrusted;
        } else if (statement) {
            *statement = *said;
        }
    }
    Remove(signature);
    if (result != TFetched::Done) Remove(file);
    return result;
}

// quiet keeps extraction errors out of a message box, for per-file archives where another mirror
// may still be tried. Progress goes to the file bar as a percentage.
bool TUpdateRun::OpenArchive(const std::string& localName, const std::string& folder, const std::string& mask,
                             bool quiet) {
    auto errorBox = [this, quiet](const char* text) {
        if (!quiet) view_.ErrorBox(text);
    };
    auto progress = [this](int percent) {
        view_.SetFileProgress(percent, 100);
        view_.KeepResponsive();
    };
    return ExtractFromArchive(Updates() + localName, folder, mask, progress, errorBox) ==
           TExtractResult::Extracted;
}

// The steps run in this order: leftovers, version, network, news, key list, index, mirror choice,
// install and verification. Each step that fails shows its message and returns.
void TUpdateRun::CheckForUpdates() {
    view_.SetBusy(false);
    CleanLeftovers();
    const int32_t stored = ReadInstalledVersion(folder_);
    if (stored == 0) {
        StopWithStatus("MSG_INSTALATIONERROR", "MSG_CORRUPTFILE");
        return;
    }
    // Only the first three digits of the stored version take part in comparisons and names.
    // ForceUpdate lowers the stored value by one first: 41300 gives "413", and forced, 41299 gives
    // "412".
    InstalledVersion = std::to_string(ForceUpdate ? stored - 1 : stored).substr(0, 3);
    const std::string address = LocalAddress();
    // No address, or only the IPv4 loopback, counts as off line, and the game starts without an
    // update.
    if (address.empty() || address == "127.0.0.1") {
        view_.StartProgram(kClientFile, {});
        StopWithStatus({}, "MSG_PLEASECONNECT");
        return;
    }
    // The proxy is read here, so it must be set before CheckForUpdates.
    http_.Proxy = Proxy;
    view_.SetBusy(true);
    if (PackageMode) {
        RunPackageMode();
        return;
    }
    // News comes first, and reaching it is the test of whether the update base answers at all.
    if (!FetchNews()) {
        // The update base cannot be reached: the player reads why before the game starts.
        view_.SetBusy(false);
        Status("MSG_UPDATEFAIL", "MSG_STARTOFFLINE");
        view_.Wait(kOfflineNoticeMs);
        view_.StartProgram(kClientFile, {});
        view_.CloseNow();
        return;
    }
    // The key list is brought up to date before the fetched news is checked, so news signed with a
    // newer key is accepted. If the chain cannot be followed, the unchecked news is thrown away
    // and the game starts as it is.
    if (!UpdateKeyList(UpdateBase)) {
        Remove(Updates() + kNewsFile);
        Remove(Updates() + kNewsFile + kSignatureSuffix);
        StartAsItIs("MSG_KEYSREFUSED");
        return;
    }
    AcceptNews();
    if (!FetchIndex()) return;
    // Same version: nothing is downloaded, and only the installed files are checked.
    if (Index.ServerVersion == InstalledVersion) {
        VerifyInstallation();
        return;
    }
    // The index's hosts are normalized on a copy; ChooseServerAndFetch later rewrites Hosts with
    // probe times.
    Hosts = Index.Hosts;
    for (std::string& host : Hosts)
        host = NormalizeHost(host);
    if (!ChooseServerAndFetch()) {
        view_.ArmActionTimer();
        return;
    }
    // VerifyInstallation runs only when InstallPackList returns true, and a pending
    // self-replacement returns false.
    if (InstallPackList()) VerifyInstallation();
}

bool TUpdateRun::FetchNews() {
    // Fetched beside the news the player has; it replaces it only once its signature checks
    // against the key list (AcceptNews).
    const std::string fresh = Updates() + kNewsFile, signature = fresh + kSignatureSuffix;
    if (!http_.FetchOnce(Secrets().NewsAddress, fresh, kNewsCap)) {
        std::fprintf(stderr, "quibo.exe: news: %s\n", http_.LastError.c_str());
        return false;
    }
    // A missing signature is not an error here. Its file is removed so that AcceptNews finds none
    // and the news the player has stays.
    if (!http_.FetchOnce(Secrets().NewsAddress + kSignatureSuffix, signature, kSignatureFileCap))
        Remove(signature);
    return true;
}

void TUpdateRun::AcceptNews() {
    const std::string fresh = Updates() + kNewsFile, signature = fresh + kSignatureSuffix;
    std::string signed_, why = "no signature";
    const std::string address = Secrets().NewsAddress;
    // The name the signature must state is the address after its last '/': ".../news/web_news.txt"
    // gives "web_news.txt". An address with no '/' is taken whole, since npos+1 wraps to 0.
    const std::string name = address.substr(address.find_last_of('/') + 1);
    const auto bytes = FileBytesId(fresh);
    if (bytes && ReadFileText(signature, &signed_) &&
        VerifySigned(Keys, TodayText(), {TKind::News, name, {}, {}, {}, {}}, *bytes, signed_, &why)) {
        std::error_code error;
        // The rename replaces the news in the program folder only after the check; its error is
        // ignored.
        fs::rename(fresh, InFolder(kNewsFile), error);
    } else {
        std::fprintf(stderr, "quibo.exe: news: %s\n", why.c_str());
    }
    // Both downloads are removed whether or not they were accepted.
    Remove(fresh);
    Remove(signature);
}

// Follows the chain of key lists from the version after the current one, each verified against the
// list before it, until the next one is not found. It takes at most kMostKeyLists steps, and true
// is returned after the last step as well.
bool TUpdateRun::UpdateKeyList(const std::string& base) {
    const std::string local = "keys.txt";
    for (int step = 0; step < kMostKeyLists; ++step) {
        const std::string name = KeyListName(Keys.Version + 1);
        const TDownload list = Download(base + "/" + name, local, kKeyListCap);
        // No next list means the chain is current, which counts as success.
        if (list == TDownload::NotFound) return true;
        std::string data, signature, why = "cannot be fetched";
        const bool fetched = list == TDownload::Done &&
                             Download(base + "/" + name + kSignatureSuffix, local + kSignatureSuffix,
                                      kSignatureFileCap) == TDownload::Done &&
                             ReadFileText(Updates() + local, &data) &&
                             ReadFileText(Updates() + local + kSignatureSuffix, &signature);
        // The downloads are removed before verifying, since their text is already in memory.
        Remove(Updates() + local);
        Remove(Updates() + local + kSignatureSuffix);
        const auto next = fetched ? VerifyNextKeyList(Keys, data, signature, &why) : std::nullopt;
        // Any other download failure, or a list that does not verify, stops the walk; Keys keep
        // the last accepted list.
        if (!next) {
            std::fprintf(stderr, "quibo.exe: %s: %s\n", name.c_str(), why.c_str());
            return false;
        }
        Keys = *next;
        // Keys advance in memory even if saving fails; the next run then starts again from the
        // last saved list.
        if (!WriteFileAtomically(folder_ + kKeyListFile, data))
            std::fprintf(stderr, "quibo.exe: %s cannot be kept\n", kKeyListFile);
    }
    return true;
}

// The highest release this installation has accepted, and the servers of that index (the
// game's argument), kept in the program folder.
static const char* const kReleaseFile = "release.dat";

// Returns the message key for refusing this index, or empty to accept it. The floor is the larger
// of release.dat's first line and the installed version's first three digits. A kept "412" and a
// version of 41100 give 412, so an index of release 411 is a rollback.
std::string TUpdateRun::ReleaseRefusal(const TStatement& statement) {
    std::string kept;
    ReadFileText(InFolder(kReleaseFile), &kept);
    // What this installation has is the floor, whether it was updated or installed as it is.
    const int installed = std::atoi(std::to_string(ReadInstalledVersion(folder_)).substr(0, 3).c_str());
    const int floor = std::max(std::atoi(kept.c_str()), installed);
    const std::string today = TodayText();
    // The index's release must be positive, equal the release its signature states and equal its
    // server version as text, and its expiry must be a valid date.
    if (Index.Release <= 0 || statement.Release != Index.Release ||
        std::to_string(Index.Release) != Index.ServerVersion || !IsDate(Index.Expires)) {
        std::fprintf(stderr,
                     "quibo.exe: the index's release section is missing or does not match its statement\n");
        return "MSG_INDEXCORRUPT";
    }
    if (Index.Release < floor) {
        std::fprintf(stderr, "quibo.exe: the index holds release %d, older than %d\n", Index.Release, floor);
        return "MSG_INDEXROLLBACK";
    }
    // Dates compare as text, so they must be in a form whose text orders as the dates do.
    if (today > Index.Expires) {
        std::fprintf(stderr, "quibo.exe: the index expired on %s\n", Index.Expires.c_str());
        return "MSG_INDEXEXPIRED";
    }
    // An expiry further ahead than Keys.IndexDays from today is refused as well.
    if (Index.Expires > DaysAfter(today, Keys.IndexDays)) {
        std::fprintf(stderr, "quibo.exe: the index says it is good until %s, beyond the %d days allowed\n",
                     Index.Expires.c_str(), Keys.IndexDays);
        return "MSG_INDEXCORRUPT";
    }
    return {};
}

// Starts the game without updating. It first shows why, then that the game starts as it is, each
// for kOfflineNoticeMs. The argument is release.dat's second line, the one VerifyInstallation last
// wrote, and none is passed when that line is missing.
void TUpdateRun::StartAsItIs(const std::string& detailKey) {
    std::string kept;
    ReadFileText(InFolder(kReleaseFile), &kept);
    const std::vector<std::string> lines = SplitLines(kept);
    const std::string argument = lines.size() >= 2 ? lines[1] : std::string();
    view_.SetBusy(false);
    Status("MSG_WARNERROR", detailKey);
    view_.Wait(kOfflineNoticeMs);
    Status({}, "MSG_STARTASIS");
    view_.Wait(kOfflineNoticeMs);
    view_.StartProgram(kClientFile, argument.empty() ? std::vector<std::string>{} : std::vector{argument});
    view_.CloseNow();
}

// Fetches the signed index archive, extracts and parses the index, applies ReleaseRefusal, records
// a higher release and derives PackageName. It returns false after it has shown why.
bool TUpdateRun::FetchIndex() {
    TStatement statement;
    const TFetched fetched =
        FetchSigned(UpdateBase + "/" + kIndexArchive, kIndexArchive,
                    {TKind::Index, kIndexArchive, {}, {}, {}, {}}, kIndexCap, 0, &statement);
    // Untrusted is the only failure that goes on, so that it is reported below as an archive that
    // cannot be opened.
    if (fetched != TFetched::Done && fetched != TFetched::Untrusted) {
        StopWithStatus("MSG_WARNERROR", "MSG_INDEXNOTFOUND");
        return false;
    }
    Status({}, "MSG_ANALYZEINDEX");
    if (fetched == TFetched::Untrusted) { // as an archive that cannot be opened
        view_.ErrorBox(ExtractErrorText(TExtractResult::Failed));
        StopWithStatus({}, "MSG_INDEXINVALIDFORMAT");
        return false;
    }
    if (!OpenArchive(kIndexArchive, Updates(), kIndexMember)) {
        StopWithStatus({}, "MSG_INDEXINVALIDFORMAT");
        return false;
    }
    const std::string member = Updates() + kIndexMember;
    if (!fs::exists(member)) {
        StopWithStatus({}, "MSG_INDEXNOTEXPORTED");
        return false;
    }
    const std::vector<std::string> fileLines = ReadLines(member);
    // The plain member is deleted as soon as it is read.
    Remove(member);
    const auto lines = OpenIndex(fileLines, IndexPassphrase("quibo"));
    Index = {};
    const TIndexProblem problem = lines ? ParseIndex(*lines, Index) : TIndexProblem::Corrupt;
    switch (problem) {
    case TIndexProblem::Corrupt:
        StopWithStatus({}, "MSG_INDEXCORRUPT");
        return false;
    case TIndexProblem::NoUrl:
        StopWithStatus({}, "MSG_NOURL");
        return false;
    case TIndexProblem::NoFiles:
        StopWithStatus({}, "MSG_INDEXINVALID");
        return false;
    case TIndexProblem::None:
        break;
    }
    // A refused index does not end the run without a game: the game starts with the argument of
    // the last accepted index.
    if (const std::string refusal = ReleaseRefusal(statement); !refusal.empty()) {
        StartAsItIs(refusal);
        return false;
    }
    std::string kept;
    ReadFileText(InFolder(kReleaseFile), &kept);
    std::vector<std::string> lines_ = SplitLines(kept);
    // Only a higher release is written. Any second line of release.dat, the client argument, is
    // kept, and an empty file gets one line.
    if (std::atoi(kept.c_str()) < Index.Release) {
        lines_.resize(std::max<size_t>(lines_.size(), 1));
        lines_[0] = std::to_string(Index.Release);
        WriteFileAtomically(folder_ + kReleaseFile, JoinLines(lines_));
    }
    ServerVersion = Index.ServerVersion;
    // The list for this version step: installed "412" and server "413" give "upquibo412_413.vpx".
    PackageName = "upquibo" + InstalledVersion + "_" + ServerVersion + ".vpx";
    return true;
}

// Times four downloads of the probe file and returns the average as probe text. It returns "0" as
// soon as one download fails, which ProbeEntry shows as a failed mirror. Rounds of 100, 120, 80
// and 100 ms average 100.
std::string TUpdateRun::ProbeServer(const std::string& address) {
    long long sum = 0;
    for (int round = 0; round < kProbeRounds; ++round) {
        const long long start = NowMs();
        if (Download(address + "/" + kProbeFile, kProbeFile, kProbeCap, kProbeCap) != TDownload::Done)
            return "0";
        // The pause below comes after the time is taken, so it is not counted.
        sum += NowMs() - start;
        view_.Wait(kProbePauseMs);
    }
    Remove(Updates() + kProbeFile);
    return ProbeTimeText(static_cast<double>(sum) / kProbeRounds);
}

// Drop shows that a mirror was given up, while inserting into dropped_ directly drops it silently.
void TUpdateRun::Drop(const std::string& mirror) {
    dropped_.insert(mirror);
    Status({}, "MSG_MIRRORDROPPED");
}

// The preferred mirror, then the answering mirrors in probe order, each listed once and none of
// them dropped. An empty first gives the probe order alone.
std::vector<std::string> TUpdateRun::MirrorsFor(const std::string& first) const {
    std::vector<std::string> mirrors;
    if (!first.empty() && !dropped_.count(first)) mirrors.push_back(first);
    for (const std::string& other : Replies)
        if (other != first && !dropped_.count(other)) mirrors.push_back(other);
    return mirrors;
}

// Orders the mirrors and fetches the signed package list for this version step from the first
// mirror that serves the list the index names. It returns true with ChosenServer set and the list
// left in the download folder.
bool TUpdateRun::ChooseServerAndFetch() {
    CancelRequested = false;
    view_.SetBusy(true);
    Replies.clear();
    Status("MSG_CONNECTSERVERS", {});
    // A single host is taken without probing.
    if (Hosts.size() == 1) {
        Replies.push_back(WithSlash(Hosts[0]));
    } else {
        const size_t n = Hosts.size();
        for (size_t k = 0; k < n; ++k) {
            if (CancelRequested) {
                CancelUpdate();
                return false;
            }
            Status({}, "MSG_CHOOSECONNECTION", std::to_string(k + 1) + "/" + std::to_string(n));
            // ProbeAddress takes off an earlier probe key, so entries that were already probed can
            // be probed again; each entry is rewritten in place with its time.
            const std::string address = ProbeAddress(Hosts[k]);
            Hosts[k] = ProbeEntry(ProbeServer(address), address);
        }
        if (CancelRequested) { // the stop ended the last probe
            CancelUpdate();
            return false;
        }
        // OrderMirrors sorts the probe entries by their text and keeps only the mirrors that
        // answered.
        Replies = OrderMirrors(Hosts);
    }
    if (Replies.empty()) {
        view_.SetBusy(false);
        Status({}, "MSG_NOSERVERAVAILABLE");
        return false;
    }
    Status("MSG_REQUESTUPDATES", {});
    // The index says which list it vouches for; a mirror is chosen only once its list is
    // that one, for this step from the installed version to the index's.
    const auto wanted = PackageRefOf(Index, PackageName);
    const TExpected expected{TKind::PackList, PackageName, Index.Release, InstalledVersion, {}, {}};
    const std::vector<std::string> candidates = MirrorsFor({});
    // With no reference for PackageName in the index, wanted is empty, no mirror is tried and the
    // run ends with the no-server message. The list's size is both the cap and the expected
    // length.
    for (size_t k = 0; wanted && k < candidates.size(); ++k) {
        TStatement statement;
        const TFetched result = FetchSigned(candidates[k] + PackageName, PackageName, expected, wanted->Size,
                                            wanted->Size, &statement);
        // A list that verifies but is not the one the index names is deleted, and its mirror is
        // dropped.
        if (result == TFetched::Done &&
            (statement.Sha256 != wanted->Sha256 || statement.Size != wanted->Size)) {
            std::fprintf(stderr, "quibo.exe: %s from %s is not the list the index names\n",
                         PackageName.c_str(), candidates[k].c_str());
            Remove(Updates() + PackageName);
            Drop(candidates[k]);
            continue;
        }
        if (result == TFetched::Done) {
            Status({}, "MSG_DOWNLOADDONE");
            ChosenServer = candidates[k];
            return true;
        }
        if (result == TFetched::Cancelled || CancelRequested) {
            Remove(Updates() + PackageName);
            CancelUpdate();
            return false;
        }
        if (result == TFetched::LocalError) {
            StopWithStatus("MSG_LOCALERROR", "MSG_WRITEERROR");
            return false;
        }
        // A mirror that served something unsigned or refused is dropped with a message; one that
        // simply lacked the file or failed is skipped quietly.
        if (result == TFetched::Untrusted || result == TFetched::Refused)
            Drop(candidates[k]);
        else
            dropped_.insert(candidates[k]);
        Status({}, "MSG_NOTFOUND", std::to_string(k + 1) + "/" + std::to_string(candidates.size()));
    }
    view_.SetBusy(false);
    Status("MSG_UPDATEFAIL", "MSG_FILESERVERNOTEXISTS");
    return false;
}

// Looks for the updater itself in the list. When the list installs a different updater, only that
// entry is kept and a self-replacement is flagged; when the running one already matches, its entry
// is removed. It returns false only when the running updater cannot be copied.
bool TUpdateRun::SelfCheck(std::vector<TPackEntry>& entries, bool* selfReplace, std::string* selfSha256) {
    *selfReplace = false;
    // The updater by its exact name in the program folder, nothing that merely contains it.
    auto self = std::find_if(entries.begin(), entries.end(), [](const TPackEntry& e) {
        return e.Folder.empty() && e.FileName == kUpdaterFile;
    });
    if (self == entries.end() || self->Operation != TPackOperation::Install) return true;
    const std::string copy = folder_ + "quibo.tmp";
    std::error_code error;
    // The digests are taken from a copy of the running updater.
    fs::copy_file(InFolder(kUpdaterFile), copy, fs::copy_options::overwrite_existing, error);
    if (error) {
        StopWithStatus("MSG_UPDATEERROR", "MSG_CHECKPERMISSION");
        return false;
    }
    const auto running = FileBytesId(copy);
    // The running updater counts as current only when both the MD5 in the first 32 characters of
    // the entry's value and the SHA-256 match.
    if (self->Value.substr(0, 32) != FileDigest(copy) || !running || running->Sha256 != self->Sha256) {
        *selfSha256 = self->Sha256;
        entries = {*self};
        *selfReplace = true;
    } else {
        entries.erase(self);
    }
    Remove(copy);
    return true;
}

// The updater, the game and the helper in the program folder, which a list may never delete.
static bool IsProgram(const TPackEntry& entry) {
    return entry.Folder.empty() &&
           (entry.FileName == kUpdaterFile || entry.FileName == kClientFile || entry.FileName == kHelperFile);
}

// Extracts the package list from the package, checks every line, then installs or deletes what
// each entry names, in turn. It returns true when every entry was applied and no self-replacement
// is pending.
bool TUpdateRun::InstallPackList() {
    const std::string listName = PackListName(PackageName), listFile = Updates() + listName;
    if (!OpenArchive(PackageName, Updates(), listName) || !fs::exists(listFile)) {
        StopWithStatus("MSG_LOCALERROR", "MSG_FILENOTFOUND");
        return false;
    }
    CancelRequested = false;
    view_.SetBusy(true);
    Status("MSG_WAIT", "MSG_UPDATING");
    std::vector<std::string> lines = ReadLines(listFile);
    Remove(listFile);
    // Sorted with case ignored, so entries apply in a fixed order whatever order the list file
    // gives.
    SortIgnoringCase(lines);
    // Every entry is checked before any is applied: a list that names a place outside the
    // program folder, or a file without its SHA-256 and size, is not ours, and nothing of it
    // is installed.
    std::vector<TPackEntry> entries;
    for (const std::string& line : lines) {
        if (TrimBlanks(line).empty()) continue;
        const auto entry = ParsePackEntry(line);
        if (!entry || (entry->Operation == TPackOperation::Install && entry->Sha256.empty())) {
            std::fprintf(stderr, "quibo.exe: refused package list line: %s\n", line.c_str());
            StopWithStatus("MSG_INVALIDFILE", "MSG_INVALIDUPDATE");
            return false;
        }
        entries.push_back(*entry);
    }
    bool selfReplace = false;
    std::string selfSha256;
    if (!SelfCheck(entries, &selfReplace, &selfSha256)) return false;
    // The installed version is written last, once every other file is in place: a run that
    // ends early leaves the old version, so the next run does the whole update again.
    std::stable_partition(entries.begin(), entries.end(), [](const TPackEntry& e) {
        // stable_partition keeps the order of every other entry and moves version.bin to the end.
        return !(e.Folder.empty() && e.FileName == "version.bin");
    });

    const int count = static_cast<int>(entries.size());
    view_.SetOverall(0, count);
    // done counts from 1, so after each entry the bar shows how many are finished.
    for (int done = 1; const TPackEntry& entry : entries) {
        // Entries for another language are passed over but still counted.
        const bool ours = LanguageAllows(entry, language_);
        if (ours && entry.Operation == TPackOperation::Install) {
            // The folder as the installation spells it, whatever the list's case.
            std::string folder = entry.Folder.empty() ? folder_ : InFolder(entry.Folder);
            // When InFolder gives nothing, the list's own spelling under the program folder is
            // used.
            if (folder.empty()) folder = folder_ + entry.Folder;
            // Backslashes from the list become slashes, and the folder is made to end in one,
            // since names are appended to it.
            std::replace(folder.begin(), folder.end(), '\\', '/');
            if (folder.back() != '/') folder += '/';
            std::error_code error;
            fs::create_directories(folder, error);
            // A self-replacement places the new updater in a patch folder for the helper instead
            // of over the running file.
            switch (InstallFile(entry, selfReplace ? folder + "patch/" : folder)) {
            case TFileResult::Installed:
                break;
            case TFileResult::Cancelled:
                CancelUpdate();
                return false;
            case TFileResult::Missing:
                StopWithStatus("MSG_CONNECTIONERROR", "MSG_FILENOTFOUND");
                return false;
            case TFileResult::Invalid:
                view_.ErrorBox(ExtractErrorText(TExtractResult::Failed));
                StopWithStatus("MSG_INVALIDFILE", "MSG_INVALIDUPDATE");
                return false;
            case TFileResult::LocalError:
                StopWithStatus("MSG_LOCALERROR", "MSG_WRITEERROR");
                return false;
            }
        } else if (ours && entry.Operation == TPackOperation::Delete && !IsProgram(entry)) {
            // A link goes, never what it points to; a file of ours may be read-only.
            const std::string file = InFolder(entry.Name);
            std::error_code error;
            // An error, an empty path or a directory leaves the entry alone.
            const fs::file_status status = fs::symlink_status(file, error);
            if (!file.empty() && !error && status.type() != fs::file_type::directory) {
                if (status.type() == fs::file_type::regular)
                    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                                    fs::perm_options::add, error);
                Remove(file);
            }
        }
        view_.SetOverall(done++, count);
        // A cancel takes effect between entries, after the one in hand is complete.
        if (CancelRequested) {
            CancelUpdate();
            return false;
        }
    }
    view_.SetBusy(false);
    Status("MSG_DONE", "MSG_UPDATEDONE");
    // The self-replacement ends the run here; returning false keeps CheckForUpdates from verifying
    // files the helper has not yet placed.
    if (selfReplace) {
        // The helper puts in place only this file, once this process has ended.
        view_.StartProgram(kHelperFile, {"--expect", selfSha256, "--after", std::to_string(getpid())});
        view_.CloseNow();
        return false;
    }
    return true;
}

// A file that replaces a program may run as the old one did, whatever the archive says
// (a ZIP from another archiver carries no Unix modes); the three programs always run.
static void KeepRunPermission(const fs::path& incoming, const std::string& installed) {
    // An empty installed path matches no program and no existing file, so no bits are added.
    const std::string name = fs::path(installed).filename().string();
    std::error_code error;
    const bool program = name == kUpdaterFile || name == kClientFile || name == kHelperFile;
    const bool ran = !installed.empty() && fs::exists(installed, error) &&
                     (fs::status(installed, error).permissions() & fs::perms::owner_exec) != fs::perms::none;
    // Execute is added for owner, group and others, and nothing is taken away.
    if (program || ran)
        fs::permissions(incoming, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, error);
}

// Fetches one file's signed archive from the mirrors in turn, extracts it to a staging folder,
// checks it against the list and places it. When no mirror delivers, the result is the last
// failure met.
TUpdateRun::TFileResult TUpdateRun::InstallFile(const TPackEntry& entry, const std::string& folder) {
    const std::string local = "_" + entry.FileName, staging = Updates() + "staging/";
    const std::string digest = AsciiUpper(entry.Value.substr(0, 32));
    // The archive size from the list is both the cap and the expected length, within MaxFileBytes;
    // a size of 0 or less leaves only MaxFileBytes.
    const long long cap = entry.ArchiveBytes > 0 ? std::min(entry.ArchiveBytes, MaxFileBytes) : MaxFileBytes;
    const TExpected expected{TKind::File, FileArchivePath(entry), Index.Release, {}, {}, {}};
    // Missing stays only when every mirror lacked the file or failed. An unsigned, refused,
    // unopenable or mismatched archive turns the result into Invalid.
    TFileResult result = TFileResult::Missing;
    // The chosen mirror first, then the others in their order; none that failed already.
    for (const std::string& mirror : MirrorsFor(ChosenServer)) {
        const TFetched fetched = FetchSigned(FileArchiveAddress(mirror, entry), local, expected, cap, cap);
        // A cancel or a local error ends this file at once, not just this mirror.
        if (fetched == TFetched::Cancelled) return TFileResult::Cancelled;
        if (fetched == TFetched::LocalError) return TFileResult::LocalError;
        if (fetched != TFetched::Done) {
            if (fetched == TFetched::Untrusted || fetched == TFetched::Refused) result = TFileResult::Invalid;
            Drop(mirror);
            continue;
        }
        Status({}, "MSG_UPDATING");
        std::error_code error;
        // The staging folder is emptied before each extraction, so only this archive's file is
        // found in it.
        fs::remove_all(staging, error);
        result = TFileResult::Invalid;
        if (!OpenArchive(local, staging, entry.FileName, true)) {
            Drop(mirror);
            continue;
        }
        // The one file the archive held, as it names it.
        std::string staged;
        for (const auto& item : fs::directory_iterator(staging, error))
            if (item.is_regular_file(error)) staged = item.path().string();
        // Three checks against the list: the SHA-256, the size in bytes and the MD5 hex from the
        // entry's value in upper case.
        const auto bytes = staged.empty() ? std::nullopt : FileBytesId(staged);
        if (!bytes || bytes->Sha256 != entry.Sha256 || bytes->Size != entry.FileBytes ||
            FileDigest(staged) != digest) {
            std::fprintf(stderr, "quibo.exe: %s from %s is not the file the package list names\n",
                         entry.Name.c_str(), mirror.c_str());
            Drop(mirror);
            continue;
        }
        fs::create_directories(folder, error);
        // Over the file as the folder spells it, so a name in another case replaces it
        // instead of standing beside it.
        const std::string installed = InFolder(entry.Name);
        // Only an existing non-directory in the very folder being installed to is replaced. Folder
        // "/g/data/" has the parent path "/g/data", the same as "/g/data/x". For a patch folder
        // the parents differ, so the file goes there under its staged name.
        const bool replaces = !installed.empty() && fs::exists(fs::symlink_status(installed, error)) &&
                              !fs::is_directory(fs::symlink_status(installed, error)) &&
                              fs::path(installed).parent_path() == fs::path(folder).parent_path();
        const fs::path target =
            replaces ? fs::path(installed) : fs::path(folder) / fs::path(staged).filename();
        // The bits go on the staged file before the move, and PlaceFile carries them over.
        KeepRunPermission(staged, installed);
        std::string why;
        // A file that cannot be placed is a local problem, so no other mirror is tried.
        if (!PlaceFile(staged, target.string(), &why)) {
            std::fprintf(stderr, "quibo.exe: %s\n", why.c_str());
            fs::remove_all(staging, error);
            return TFileResult::LocalError;
        }
        fs::remove_all(staging, error);
        return TFileResult::Installed;
    }
    std::error_code error;
    fs::remove_all(staging, error);
    return result;
}

// Checks the installed files against the index's MD5 list. It then records the release and the
// client argument, shows the news once and sets LaunchPending.
void TUpdateRun::VerifyInstallation() {
    view_.SetBusy(false);
    Status("MSG_CHECKVERSION", "MSG_ANALYZEVERSION");
    // Index.Switch(5) has every listed file checked; otherwise only the first is checked, or none
    // when the list is empty.
    const size_t n = Index.Switch(5) ? Index.FilesMd5.size() : std::min<size_t>(1, Index.FilesMd5.size());
    view_.SetOverall(0, static_cast<int>(n));
    ClientArgument = Index.Servers.empty() ? std::string() : Index.Servers[0];
    for (size_t i = 0; i < n; ++i) {
        std::string value = Index.FilesMd5[i];
        // Each entry has the form "name=digest": CutToken returns the name, and value keeps the
        // digest.
        const std::string name = CutToken(value, '=');
        const std::string file = InFolder(name);
        std::error_code error;
        if (file.empty() || !fs::is_regular_file(file, error)) {
            StopWithStatus("MSG_VIOLATEDINSTALATION", "MSG_VIOLATEDFILES");
            return;
        }
        // Index.Switch(4) appends the first file's expected digest to the argument, after a '|'.
        if (i == 0 && Index.Switch(4)) ClientArgument += "|" + value;
        // A mismatch stops the run only under Index.Switch(2) or Index.Switch(3); otherwise it is
        // logged and passed over.
        if (FileDigest(file) != AsciiUpper(value)) {
            std::fprintf(stderr, "quibo.exe: %s differs from the index\n", name.c_str());
            if (Index.Switch(2)) {
                StopWithStatus("MSG_VIOLATEDINSTALATION", "MSG_VIOLATEDFILES");
                return;
            }
            if (Index.Switch(3)) {
                view_.ArmActionTimer();
                return;
            }
        }
        view_.SetOverall(static_cast<int>(i + 1), static_cast<int>(n));
    }
    // What a later run starts the game with when it must refuse its update.
    WriteFileAtomically(folder_ + kReleaseFile, JoinLines({std::to_string(Index.Release), ClientArgument}));
    view_.SetFileProgress(100, 100);
    ShowNews();
    Status("MSG_LOADING", "MSG_PREPAREFORFUN");
    // LaunchPending is set before the timer is armed, for the view to read.
    LaunchPending = true;
    view_.ArmActionTimer();
}

// Shows the program folder's news.txt once. After it is shown, a marker line is appended, and a
// file whose last line matches that marker in lower case is not shown again. An empty or missing
// file shows nothing.
void TUpdateRun::ShowNews() {
    const std::string file = InFolder("news.txt");
    std::vector<std::string> lines = ReadLines(file);
    const std::string marker = std::string("[") + kProductAddress + "]";
    if (lines.empty() || AsciiLower(lines.back()) == marker) return;
    // The text is taken before the marker is added, so the player never sees the marker.
    const std::string text = JoinLines(lines);
    lines.push_back("");
    lines.push_back(marker);
    WriteFileAtomically(file, JoinLines(lines));
    view_.ShowNews(" quibo v" + ServerVersion + " - " + Text("TXT_NEWS") + "   (" + Text("TXT_VISIT") +
                       kProductAddress + ")",
                   text);
}

// The serial of the newest offer of each package this installation took, "N=SERIAL" lines:
// an older one is not taken again in its place.
static const char* const kOffersFile = "offers.dat";

// Accepts an offer unless one with a higher serial for the same package was taken already. With
// "7=120" kept, serial 118 for package 7 is refused; 120 or 125 is taken, and the file then reads
// "7=125" beside the other packages' lines.
bool TUpdateRun::AcceptOffer(const TStatement& statement) {
    std::string kept;
    ReadFileText(InFolder(kOffersFile), &kept);
    std::vector<std::string> lines;
    const std::string number = std::to_string(statement.Package);
    for (const std::string& line : SplitLines(kept)) {
        std::string serial = line;
        if (CutToken(serial, '=') != number) {
            // Other packages' lines are kept, and empty ones are dropped.
            if (!line.empty()) lines.push_back(line);
        } else if (std::atoll(serial.c_str()) > statement.Release) {
            std::fprintf(stderr, "quibo.exe: offer %s is older than the one taken (%s)\n", number.c_str(),
                         serial.c_str());
            return false;
        }
    }
    lines.push_back(number + "=" + std::to_string(statement.Release));
    WriteFileAtomically(folder_ + kOffersFile, JoinLines(lines));
    return true;
}

// Fetches a signed question package that the game named, and checks that it was made for this
// installation and is no older than the last one taken. It then extracts the package member into
// the download folder and restarts the updater.
void TUpdateRun::RunPackageMode() {
    Status("MSG_REQUESTUPDATES", {});
    const std::string name = AsciiLower(PackageFile);
    auto stop = [this](const char* detail) {
        view_.SetBusy(false);
        Status("MSG_WARNERROR", detail);
        view_.CloseNow();
    };
    // "<this installation's key, reversed>_<package number>.zqx", as the game asks for it.
    const std::string localKey = LocalKeyFor(folder_);
    const std::string mine = AsciiLower(std::string(localKey.rbegin(), localKey.rend())) + "_";
    // The number is what lies between the key prefix and ".zqx": with a key "AbC" the prefix is
    // "cba_", and "cba_42.zqx" gives "42". The size test leaves at least one character for the
    // number.
    const std::string number =
        name.size() > mine.size() + 4 && name.compare(0, mine.size(), mine) == 0 && name.ends_with(".zqx")
            ? name.substr(mine.size(), name.size() - mine.size() - 4)
            : std::string();
    // One to nine digits, so the value fits when read with atoll.
    if (!PlainFileName(name) || number.empty() || number.size() > 9 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
        std::fprintf(stderr, "quibo.exe: refused package name: %s\n", PackageFile.c_str());
        stop("MSG_INVALIDFILE");
        return;
    }
    // The key list may have moved on since the last update.
    UpdateKeyList(Secrets().UpdateBase);
    TStatement statement;
    // UpdateKeyList's result is not checked, so the offer is verified against whatever Keys then
    // hold. The signature is checked against this file name, this installation's key and this
    // package number.
    const TFetched fetched = FetchSigned(UpdateBase + "/" + name, name,
                                         {TKind::Offer, name, {}, {}, localKey, std::atoll(number.c_str())},
                                         MaxFileBytes, 0, &statement);
    if (fetched != TFetched::Done || !AcceptOffer(statement)) {
        Remove(Updates() + name);
        stop("MSG_INVALIDFILE");
        return;
    }
    // FetchSigned leaves the file only on Done; this check stands before the extraction that
    // follows.
    if (!fs::exists(Updates() + name)) {
        stop("MSG_FILENOTFOUND");
        return;
    }
    if (!OpenArchive(name, Updates(), kPackageMember)) {
        stop("MSG_INVALIDFILE");
        return;
    }
    // A short pause, then the updater starts again and this process closes.
    view_.Wait(1500);
    view_.StartProgram(kUpdaterFile, {});
    view_.CloseNow();
}

// Ends a cancelled run. The connection is dropped and version.bin is rewritten from
// InstalledVersion, so the next run compares the same version again; the window closes after four
// seconds.
void TUpdateRun::CancelUpdate() {
    view_.SetBusy(false);
    http_.Disconnect();
    Status("MSG_DOWNLOADCANCELED", "MSG_VERSIONNOTUPDATE");
    WriteInstalledVersion(folder_, std::atoi(InstalledVersion.c_str()));
    view_.Wait(4000, true);
    view_.CloseNow();
}
