#include "run.h"

#include "extract.h"
#include "files.h"
#include "language.h"
#include "mirrors.h"
#include "packlist.h"
#include "platform.h"
#include "settings.h"
#include "signature.h"
#include "text.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr int kProbeRounds = 4;
constexpr int kProbePauseMs = 250;
const char* const kIndexArchive = "quibo.ufx";
const char* const kIndexMember = "quibo.ufp";
const char* const kProbeFile = "test.sfp";
const char* const kPackageMember = "package.zqp";
// The most each kind of download may hold: a signature is 64 bytes; the index, the news,
// the probe file and the update package (its list) are small.
// How long the window says the game starts off line before it does.
constexpr int kOfflineNoticeMs = 3000;
constexpr long long kSignatureCap = 64, kIndexCap = 1 << 20, kNewsCap = 256 << 10, kProbeCap = 64 << 10,
                    kPackageListCap = 16 << 20;

void Remove(const std::string& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

std::vector<std::string> ReadLines(const std::string& file) {
    std::string text;
    return ReadFileText(file, &text) ? SplitLines(text) : std::vector<std::string>{};
}

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A name that stays a plain file name in the download folder.
bool PlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

} // namespace

std::string VersionBytes(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

int32_t VersionOfBytes(const std::string& bytes) {
    if (bytes.size() < 4) return 0;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return static_cast<int32_t>(value);
}

int32_t ReadInstalledVersion(const std::string& programFolder) {
    std::ifstream in(ResolveIn(programFolder, "version.bin"), std::ios::binary);
    std::string bytes(4, '\0');
    return in.read(bytes.data(), 4) ? VersionOfBytes(bytes) : 0;
}

bool WriteInstalledVersion(const std::string& programFolder, int32_t value) {
    return WriteFileAtomically(ResolveIn(programFolder, "version.bin"), VersionBytes(value));
}

std::string FileDigest(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in || fs::is_directory(fileName)) return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return {};
    // Large blocks: the digest, not the reads, should be what takes the time.
    std::vector<char> block(1 << 16);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        EVP_DigestUpdate(context.get(), block.data(), static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_DigestFinal_ex(context.get(), digest, &size);
    return HexText(std::string(reinterpret_cast<const char*>(digest), size));
}

std::string LocalNetworkAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string found;
    for (int family : {AF_INET, AF_INET6}) {
        for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != family || !(a->ifa_flags & IFF_UP) ||
                (a->ifa_flags & IFF_LOOPBACK))
                continue;
            char text[INET6_ADDRSTRLEN] = {};
            const void* address =
                family == AF_INET
                    ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr)
                    : &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr;
            if (inet_ntop(family, address, text, sizeof text)) found = text;
        }
    }
    freeifaddrs(list);
    return found;
}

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
    http_.Progress = [this](long long received, long long total) {
        view_.SetFileProgress(received, total);
        view_.ShowStatus({}, Text("TXT_RECEIVED") + std::to_string(received / 1024) + Text("TXT_OF") +
                                 std::to_string(total / 1024) + " KBytes");
    };
}

std::string TUpdateRun::Text(const std::string& key) const {
    return LangText(language_, key);
}

void TUpdateRun::Status(const std::string& statusKey, const std::string& detailKey, const std::string& tail) {
    view_.ShowStatus(statusKey.empty() ? std::string() : Text(statusKey),
                     detailKey.empty() ? std::string() : Text(detailKey) + tail);
}

void TUpdateRun::StopWithStatus(const std::string& statusKey, const std::string& detailKey) {
    view_.SetBusy(false);
    Status(statusKey, detailKey);
    view_.ArmActionTimer();
}

std::string TUpdateRun::InFolder(const std::string& name) const {
    return ResolveIn(folder_, name);
}

TDownload TUpdateRun::Download(const std::string& address, const std::string& localName, long long maxBytes) {
    const TDownload result = http_.DownloadFile(address, Updates() + localName, maxBytes);
    if (result != TDownload::Done)
        std::fprintf(stderr, "quibo.exe: %s: %s\n", address.c_str(), http_.LastError.c_str());
    return result;
}

TDownload TUpdateRun::FetchArchive(const std::string& address, const std::string& localName,
                                   long long maxBytes) {
    const TDownload result = Download(address, localName, maxBytes);
    if (result != TDownload::Done) return result;
    // A missing signature is found when the archive is opened; only a stop ends it here.
    const TDownload signature =
        Download(address + kSignatureSuffix, localName + kSignatureSuffix, kSignatureCap);
    return signature == TDownload::Cancelled ? signature : result;
}

bool TUpdateRun::OpenArchive(const std::string& localName, const std::string& folder, const std::string& mask,
                             bool quiet) {
    const std::string archive = Updates() + localName, signature = archive + kSignatureSuffix;
    const bool signedByUs = VerifyFileSignature(archive, signature, Secrets().ReleasePublicKey);
    Remove(signature);
    auto errorBox = [this, quiet](const char* text) {
        if (!quiet) view_.ErrorBox(text);
    };
    if (!signedByUs) {
        std::fprintf(stderr, "quibo.exe: %s: the signature does not match the release key\n",
                     localName.c_str());
        errorBox(ExtractErrorText(TExtractResult::Failed));
        Remove(archive);
        return false;
    }
    auto progress = [this](int percent) {
        view_.SetFileProgress(percent, 100);
        view_.KeepResponsive();
    };
    return ExtractFromArchive(archive, folder, mask, progress, errorBox) == TExtractResult::Extracted;
}

void TUpdateRun::CheckForUpdates() {
    view_.SetBusy(false);
    const int32_t stored = ReadInstalledVersion(folder_);
    if (stored == 0) {
        StopWithStatus("MSG_INSTALATIONERROR", "MSG_CORRUPTFILE");
        return;
    }
    InstalledVersion = std::to_string(ForceUpdate ? stored - 1 : stored).substr(0, 3);
    const std::string address = LocalAddress();
    if (address.empty() || address == "127.0.0.1") {
        view_.StartProgram(kClientFile, {});
        StopWithStatus({}, "MSG_PLEASECONNECT");
        return;
    }
    http_.Proxy = Proxy;
    view_.SetBusy(true);
    if (PackageMode) {
        RunPackageMode();
        return;
    }
    if (!FetchNews()) {
        // The update base cannot be reached: the player reads why before the game starts.
        view_.SetBusy(false);
        Status("MSG_UPDATEFAIL", "MSG_STARTOFFLINE");
        view_.Wait(kOfflineNoticeMs);
        view_.StartProgram(kClientFile, {});
        view_.CloseNow();
        return;
    }
    if (!FetchIndex()) return;
    if (Index.ServerVersion == InstalledVersion) {
        VerifyInstallation();
        return;
    }
    Hosts = Index.Hosts;
    for (std::string& host : Hosts)
        host = NormalizeHost(host);
    if (!ChooseServerAndFetch()) {
        view_.ArmActionTimer();
        return;
    }
    if (InstallPackList()) VerifyInstallation();
}

bool TUpdateRun::FetchNews() {
    // Fetched beside the news the player has; it replaces it only when its signature checks.
    const std::string news = InFolder("web_news.txt"), fresh = Updates() + "web_news.txt";
    const std::string signature = fresh + kSignatureSuffix;
    const bool fetched = http_.FetchOnce(Secrets().NewsAddress, fresh, kNewsCap);
    if (!fetched) {
        std::fprintf(stderr, "quibo.exe: news: %s\n", http_.LastError.c_str());
        return false;
    }
    if (http_.FetchOnce(Secrets().NewsAddress + kSignatureSuffix, signature, kSignatureCap) &&
        VerifyFileSignature(fresh, signature, Secrets().ReleasePublicKey)) {
        std::error_code error;
        fs::rename(fresh, news, error);
    } else {
        std::fprintf(stderr, "quibo.exe: news: the signature does not match the release key\n");
    }
    Remove(fresh);
    Remove(signature);
    return true;
}

// The highest release this installation has accepted, kept in the program folder: an
// older index (a mirror replaying an old release) is refused, and so is one past its
// expiry (a mirror frozen at an old release).
static const char* const kReleaseFile = "release.dat";

bool TUpdateRun::AcceptRelease() {
    std::string kept;
    ReadFileText(InFolder(kReleaseFile), &kept);
    const int highest = std::atoi(kept.c_str());
    if (Index.Release < highest) {
        std::fprintf(stderr, "quibo.exe: the index holds release %d, older than %d\n", Index.Release,
                     highest);
        StopWithStatus("MSG_WARNERROR", "MSG_INDEXROLLBACK");
        return false;
    }
    const std::string today = Today ? Today() : UtcDate(std::time(nullptr));
    if (!Index.Expires.empty() && today > Index.Expires) {
        std::fprintf(stderr, "quibo.exe: the index expired on %s\n", Index.Expires.c_str());
        StopWithStatus("MSG_WARNERROR", "MSG_INDEXEXPIRED");
        return false;
    }
    if (Index.Release > highest) WriteFileAtomically(InFolder(kReleaseFile), std::to_string(Index.Release));
    return true;
}

bool TUpdateRun::FetchIndex() {
    if (FetchArchive(UpdateBase + "/" + kIndexArchive, kIndexArchive, kIndexCap) != TDownload::Done) {
        Remove(Updates() + kIndexArchive);
        StopWithStatus("MSG_WARNERROR", "MSG_INDEXNOTFOUND");
        return false;
    }
    Status({}, "MSG_ANALYZEINDEX");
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
    Remove(member);
    const auto lines = OpenIndex(fileLines, IndexPassphrase("quibo"));
    Index = {};
    const TIndexProblem problem = lines ? ParseIndex(*lines, Index) : TIndexProblem::Corrupt;
    if (problem == TIndexProblem::None && !AcceptRelease()) return false;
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
    ServerVersion = Index.ServerVersion;
    PackageName = "upquibo" + InstalledVersion + "_" + ServerVersion + ".vpx";
    return true;
}

std::string TUpdateRun::ProbeServer(const std::string& address) {
    long long sum = 0;
    for (int round = 0; round < kProbeRounds; ++round) {
        const long long start = NowMs();
        if (Download(address + "/" + kProbeFile, kProbeFile, kProbeCap) != TDownload::Done) return "0";
        sum += NowMs() - start;
        view_.Wait(kProbePauseMs);
    }
    Remove(Updates() + kProbeFile);
    return ProbeTimeText(static_cast<double>(sum) / kProbeRounds);
}

bool TUpdateRun::ChooseServerAndFetch() {
    CancelRequested = false;
    view_.SetBusy(true);
    Replies.clear();
    Status("MSG_CONNECTSERVERS", {});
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
            const std::string address = ProbeAddress(Hosts[k]);
            Hosts[k] = ProbeEntry(ProbeServer(address), address);
        }
        if (CancelRequested) { // the stop ended the last probe
            CancelUpdate();
            return false;
        }
        Replies = OrderMirrors(Hosts);
    }
    if (Replies.empty()) {
        view_.SetBusy(false);
        Status({}, "MSG_NOSERVERAVAILABLE");
        return false;
    }
    Status("MSG_REQUESTUPDATES", {});
    const size_t m = Replies.size();
    for (size_t k = 0; k < m; ++k) {
        TDownload result = FetchArchive(Replies[k] + PackageName, PackageName, kPackageListCap);
        const std::string package = Updates() + PackageName;
        if (result == TDownload::Done &&
            !VerifyFileSignature(package, package + kSignatureSuffix, Secrets().ReleasePublicKey)) {
            // Not ours: this mirror is passed over for the next one.
            std::fprintf(stderr, "quibo.exe: %s from %s: the signature does not match the release key\n",
                         PackageName.c_str(), Replies[k].c_str());
            Status({}, "MSG_MIRRORDROPPED");
            Remove(package);
            Remove(package + kSignatureSuffix);
            result = TDownload::Refused;
        }
        if (result == TDownload::Done) {
            Status({}, "MSG_DOWNLOADDONE");
            ChosenServer = Replies[k];
            return true;
        }
        if (result == TDownload::LocalError)
            Status({}, "MSG_NOTFOUND", std::to_string(k + 1) + "/" + std::to_string(m));
        if (CancelRequested) {
            Remove(Updates() + PackageName);
            CancelUpdate();
            return false;
        }
    }
    view_.SetBusy(false);
    Status("MSG_UPDATEFAIL", "MSG_FILESERVERNOTEXISTS");
    return false;
}

bool TUpdateRun::SelfCheck(std::vector<TPackEntry>& entries, bool* selfReplace) {
    *selfReplace = false;
    auto self = std::find_if(entries.begin(), entries.end(), [](const TPackEntry& e) {
        return e.FileName.find(kUpdaterFile) != std::string::npos;
    });
    if (self == entries.end()) return true;
    const std::string copy = folder_ + "quibo.tmp";
    std::error_code error;
    fs::copy_file(InFolder(kUpdaterFile), copy, fs::copy_options::overwrite_existing, error);
    if (error) {
        StopWithStatus("MSG_UPDATEERROR", "MSG_CHECKPERMISSION");
        return false;
    }
    if (self->Value.substr(0, 32) != FileDigest(copy)) {
        entries = {*self};
        *selfReplace = true;
    } else {
        entries.erase(self);
    }
    Remove(copy);
    return true;
}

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
    SortIgnoringCase(lines);
    // Every entry is checked before any is applied: a list that names a place outside the
    // program folder is not ours, and nothing of it is installed.
    std::vector<TPackEntry> entries;
    for (const std::string& line : lines) {
        if (TrimBlanks(line).empty()) continue;
        const auto entry = ParsePackEntry(line);
        if (!entry) {
            std::fprintf(stderr, "quibo.exe: refused package list line: %s\n", line.c_str());
            StopWithStatus("MSG_INVALIDFILE", "MSG_INVALIDUPDATE");
            return false;
        }
        entries.push_back(*entry);
    }
    bool selfReplace = false;
    if (!SelfCheck(entries, &selfReplace)) return false;
    // The installed version is written last, once every other file is in place: a run that
    // ends early leaves the old version, so the next run does the whole update again.
    std::stable_partition(entries.begin(), entries.end(), [](const TPackEntry& e) {
        return !(e.Folder.empty() && e.FileName == "version.bin");
    });

    const int count = static_cast<int>(entries.size());
    view_.SetOverall(0, count);
    for (int done = 1; const TPackEntry& entry : entries) {
        const bool ours = LanguageAllows(entry, language_);
        if (ours && entry.Operation == TPackOperation::Install) {
            // The folder as the installation spells it, whatever the list's case.
            std::string folder = entry.Folder.empty() ? folder_ : InFolder(entry.Folder);
            if (folder.empty()) folder = folder_ + entry.Folder;
            std::replace(folder.begin(), folder.end(), '\\', '/');
            if (folder.back() != '/') folder += '/';
            std::error_code error;
            fs::create_directories(folder, error);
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
            }
        } else if (ours && entry.Operation == TPackOperation::Delete) {
            const std::string file = InFolder(entry.Name);
            std::error_code error;
            if (!file.empty() && !fs::is_directory(file, error)) {
                fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                                error);
                Remove(file);
            }
        }
        view_.SetOverall(done++, count);
        if (CancelRequested) {
            CancelUpdate();
            return false;
        }
    }
    view_.SetBusy(false);
    Status("MSG_DONE", "MSG_UPDATEDONE");
    if (selfReplace) {
        view_.StartProgram(kHelperFile, {});
        view_.CloseNow();
        return false;
    }
    return true;
}

// A file that replaces a program may run as the old one did, whatever the archive says
// (a ZIP from another archiver carries no Unix modes); the three programs always run.
static void KeepRunPermission(const fs::path& incoming, const std::string& installed) {
    const std::string name = fs::path(installed).filename().string();
    std::error_code error;
    const bool program = name == kUpdaterFile || name == kClientFile || name == kHelperFile;
    const bool ran = !installed.empty() && fs::exists(installed, error) &&
                     (fs::status(installed, error).permissions() & fs::perms::owner_exec) != fs::perms::none;
    if (program || ran)
        fs::permissions(incoming, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, error);
}

TUpdateRun::TFileResult TUpdateRun::InstallFile(const TPackEntry& entry, const std::string& folder) {
    const std::string local = "_" + entry.FileName, staging = Updates() + "staging/";
    const std::string digest = AsciiUpper(entry.Value.substr(0, 32));
    // The chosen mirror first, then the others in their order.
    std::vector<std::string> mirrors = {ChosenServer};
    for (const std::string& other : Replies)
        if (other != ChosenServer) mirrors.push_back(other);
    TFileResult result = TFileResult::Missing;
    for (const std::string& mirror : mirrors) {
        const long long cap =
            entry.ArchiveBytes > 0 ? std::min(entry.ArchiveBytes, MaxFileBytes) : MaxFileBytes;
        const TDownload fetched = FetchArchive(FileArchiveAddress(mirror, entry), local, cap);
        if (fetched == TDownload::Cancelled) return TFileResult::Cancelled;
        if (fetched == TDownload::Refused) { // more than the signed list gives for it
            result = TFileResult::Invalid;
            Status({}, "MSG_MIRRORDROPPED");
        }
        if (fetched != TDownload::Done) continue;
        Status({}, "MSG_UPDATING");
        std::error_code error;
        fs::remove_all(staging, error);
        result = TFileResult::Invalid;
        if (!OpenArchive(local, staging, entry.FileName, true)) {
            Status({}, "MSG_MIRRORDROPPED");
            continue;
        }
        // The one file the archive held, as it names it.
        std::string staged;
        for (const auto& item : fs::directory_iterator(staging, error))
            if (item.is_regular_file(error)) staged = item.path().string();
        if (staged.empty() || FileDigest(staged) != digest) {
            std::fprintf(stderr, "quibo.exe: %s from %s is not the file the package list names\n",
                         entry.Name.c_str(), mirror.c_str());
            Status({}, "MSG_MIRRORDROPPED");
            continue;
        }
        fs::create_directories(folder, error);
        // Over the file as the folder spells it, so a name in another case replaces it
        // instead of standing beside it.
        const std::string installed = InFolder(entry.Name);
        const bool replaces = !installed.empty() && fs::is_regular_file(installed, error) &&
                              fs::path(installed).parent_path() == fs::path(folder).parent_path();
        const fs::path target =
            replaces ? fs::path(installed) : fs::path(folder) / fs::path(staged).filename();
        KeepRunPermission(staged, installed);
        fs::rename(staged, target, error);
        if (error) {
            std::fprintf(stderr, "quibo.exe: %s: %s\n", target.string().c_str(), error.message().c_str());
            continue;
        }
        fs::remove_all(staging, error);
        return TFileResult::Installed;
    }
    std::error_code error;
    fs::remove_all(staging, error);
    return result;
}

void TUpdateRun::VerifyInstallation() {
    view_.SetBusy(false);
    Status("MSG_CHECKVERSION", "MSG_ANALYZEVERSION");
    const size_t n = Index.Switch(5) ? Index.FilesMd5.size() : std::min<size_t>(1, Index.FilesMd5.size());
    view_.SetOverall(0, static_cast<int>(n));
    ClientArgument = Index.Servers.empty() ? std::string() : Index.Servers[0];
    for (size_t i = 0; i < n; ++i) {
        std::string value = Index.FilesMd5[i];
        const std::string name = CutToken(value, '=');
        const std::string file = InFolder(name);
        std::error_code error;
        if (file.empty() || !fs::is_regular_file(file, error)) {
            StopWithStatus("MSG_VIOLATEDINSTALATION", "MSG_VIOLATEDFILES");
            return;
        }
        if (i == 0 && Index.Switch(4)) ClientArgument += "|" + value;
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
    view_.SetFileProgress(100, 100);
    ShowNews();
    Status("MSG_LOADING", "MSG_PREPAREFORFUN");
    LaunchPending = true;
    view_.ArmActionTimer();
}

void TUpdateRun::ShowNews() {
    const std::string file = InFolder("news.txt");
    std::vector<std::string> lines = ReadLines(file);
    const std::string marker = std::string("[") + kProductAddress + "]";
    if (lines.empty() || AsciiLower(lines.back()) == marker) return;
    const std::string text = JoinLines(lines);
    lines.push_back("");
    lines.push_back(marker);
    WriteFileAtomically(file, JoinLines(lines));
    view_.ShowNews(" quibo v" + ServerVersion + " - " + Text("TXT_NEWS") + "   (" + Text("TXT_VISIT") +
                       kProductAddress + ")",
                   text);
}

void TUpdateRun::RunPackageMode() {
    Status("MSG_REQUESTUPDATES", {});
    const std::string name = AsciiLower(PackageFile);
    auto stop = [this](const char* detail) {
        view_.SetBusy(false);
        Status("MSG_WARNERROR", detail);
        view_.CloseNow();
    };
    if (!PlainFileName(name)) {
        std::fprintf(stderr, "quibo.exe: refused package name: %s\n", PackageFile.c_str());
        stop("MSG_INVALIDFILE");
        return;
    }
    if (FetchArchive(UpdateBase + "/" + name, name, MaxFileBytes) != TDownload::Done) {
        stop("MSG_INVALIDFILE");
        return;
    }
    if (!fs::exists(Updates() + name)) {
        stop("MSG_FILENOTFOUND");
        return;
    }
    if (!OpenArchive(name, Updates(), kPackageMember)) {
        stop("MSG_INVALIDFILE");
        return;
    }
    view_.Wait(1500);
    view_.StartProgram(kUpdaterFile, {});
    view_.CloseNow();
}

void TUpdateRun::CancelUpdate() {
    view_.SetBusy(false);
    http_.Disconnect();
    Status("MSG_DOWNLOADCANCELED", "MSG_VERSIONNOTUPDATE");
    WriteInstalledVersion(folder_, std::atoi(InstalledVersion.c_str()));
    view_.Wait(4000, true);
    view_.CloseNow();
}
