// One run of the updater, from the installed version to the start of the game client: the
// index, the choice of mirror, the package list, the verification, the news and the
// question-package fetch. The window shows what it says and gives it the user's stop.
#pragma once
#include "http.h"
#include "index.h"
#include "keylist.h"
#include "statement.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

// What the run needs of the updater's window.
class TUpdaterView {
  public:
    virtual ~TUpdaterView() = default;
    // A non-empty status replaces the status line; a non-empty detail replaces the detail
    // line, shown after "...".
    virtual void ShowStatus(const std::string& status, const std::string& detail) = 0;
    // The stop button, the blinking "on-line" and the timer; off also empties both bars.
    virtual void SetBusy(bool on) = 0;
    virtual void SetOverall(int position, int maximum) = 0;
    virtual void SetFileProgress(long long position, long long maximum) = 0;
    virtual void ErrorBox(const std::string& text) = 0;
    // Shown modally; the run goes on when the user closes it.
    virtual void ShowNews(const std::string& caption, const std::string& text) = 0;
    virtual void KeepResponsive() = 0;
    // Waits keeping the window responsive, or (`frozen`) without it.
    virtual void Wait(int ms, bool frozen = false) = 0;
    // Starts a program of the program folder by its name, not waiting for it.
    virtual bool StartProgram(const std::string& name, const std::vector<std::string>& arguments) = 0;
    // The window closes 5 s later; the game client is started then when `LaunchPending`.
    virtual void ArmActionTimer() = 0;
    virtual void CloseNow() = 0;
};

// The client, the helper and the updater as the program folder names them.
inline constexpr const char* kUpdaterFile = "quibo.exe";
inline constexpr const char* kClientFile = "quibo.vll";
inline constexpr const char* kHelperFile = "quibo.vau";

class TUpdateRun {
  public:
    // Makes the download folder "updates" in the program folder when it is missing.
    TUpdateRun(TUpdaterView& view, std::string programFolder, int languageIndex);

    // Set from the command line and the proxy panel before the run.
    std::string UpdateBase;
    std::string PackageFile; // "/pkg": the question package to fetch
    bool ForceUpdate = false;
    bool PackageMode = false;
    TProxy Proxy;
    // Where the computer's network address comes from (a test gives its own).
    std::function<std::string()> LocalAddress;
    // Today, "YYYY-MM-DD" (UTC), against which an index's expiry is read (a test gives its own).
    std::function<std::string()> Today;
    // The most a file's archive (or a question package) may hold.
    long long MaxFileBytes = kAnyFileCap;
    // How long a transfer may stay under the speed floor before it is dropped, and the
    // fixed part of every transfer's deadline.
    void SetStallSeconds(long seconds) { http_.StallSeconds = seconds; }
    void SetDeadlineSeconds(long seconds) { http_.DeadlineSeconds = seconds; }

    // Set by the stop button, read between the steps and while a download runs.
    bool CancelRequested = false;
    bool LaunchPending = false;
    std::string InstalledVersion, ServerVersion, ChosenServer, ClientArgument, PackageName;
    TUpdateIndex Index;
    std::vector<std::string> Hosts;   // the mirrors, then the probe table
    std::vector<std::string> Replies; // the answering mirrors, fastest first
    // The key list in force: the one last accepted ("keylist.dat"), or the shipped root's.
    TKeyList Keys;

    // The whole run; it always ends with the window closing, sooner or later.
    void CheckForUpdates();

    bool FetchNews();
    // The news fetched is kept for the game only when its signature checks.
    void AcceptNews();
    // Takes every newer key list the update base has, each signed by the roots of the one
    // before; false when one cannot be had or does not check.
    bool UpdateKeyList(const std::string& base);
    bool FetchIndex();
    std::string ProbeServer(const std::string& address);
    bool ChooseServerAndFetch();
    bool InstallPackList();
    void VerifyInstallation();
    void ShowNews();
    void RunPackageMode();
    void CancelUpdate();

  private:
    std::string Text(const std::string& key) const;
    void Status(const std::string& statusKey, const std::string& detailKey, const std::string& tail = {});
    void StopWithStatus(const std::string& statusKey, const std::string& detailKey);
    std::string Updates() const { return folder_ + "updates/"; }
    std::string InFolder(const std::string& name) const;
    TDownload Download(const std::string& address, const std::string& localName, long long maxBytes,
                       long long expectedBytes = 0);
    // A file of at most `maxBytes` and its signature beside it; Done only when the
    // signature's statement says what `expected` says about these bytes and a key of the
    // key list signed it (`statement` then holds it). What does not check is deleted.
    // Refused: the mirror sent more than the file may be, or sent the client elsewhere;
    // Untrusted: the file came but no good signature vouches for it.
    enum class TFetched { Done, NotFound, Failed, Refused, Untrusted, LocalError, Cancelled };
    TFetched FetchSigned(const std::string& address, const std::string& localName, const TExpected& expected,
                         long long maxBytes, long long expectedBytes = 0, TStatement* statement = nullptr);
    // Takes the members out of an archive already checked; deletes it afterwards. `quiet`:
    // a failure shows no error box (another mirror is tried).
    bool OpenArchive(const std::string& localName, const std::string& folder, const std::string& mask,
                     bool quiet = false);
    // One file of the package list into `folder`: its archive from the chosen mirror, or
    // failing that from the next ones; what it holds goes into place only when it is the
    // file the signed list names (its digests and size).
    enum class TFileResult { Installed, Missing, Invalid, LocalError, Cancelled };
    TFileResult InstallFile(const struct TPackEntry& entry, const std::string& folder);
    bool SelfCheck(std::vector<struct TPackEntry>& entries, bool* selfReplace, std::string* selfSha256);
    // The index's release section: not older than what this installation has, not past
    // its expiry nor further ahead than the key list allows. The detail key of the refusal,
    // or empty.
    std::string ReleaseRefusal(const TStatement& statement);
    // Refuses the update with the detail and starts the game as it is, on line with the
    // servers of the last index accepted.
    void StartAsItIs(const std::string& detailKey);
    // A mirror that failed once is not asked again in this run.
    void Drop(const std::string& mirror);
    std::vector<std::string> MirrorsFor(const std::string& first) const;
    std::string TodayText() const;
    void CleanLeftovers();
    void LoadKeys();
    bool AcceptOffer(const TStatement& statement);

    std::set<std::string> dropped_;

    TUpdaterView& view_;
    std::string folder_;
    int language_;
    THttpClient http_;
};

// A version file's four bytes (little-endian), and the version they hold (0 when there are
// fewer than four; only the first four count).
std::string VersionBytes(int32_t value);
int32_t VersionOfBytes(const std::string& bytes);
// The installed version in "version.bin": 0 when missing, unreadable or too short.
int32_t ReadInstalledVersion(const std::string& programFolder);
// Replaces "version.bin" with the value; false when it cannot be written.
bool WriteInstalledVersion(const std::string& programFolder, int32_t value);
// The MD5 of the whole file as 32 upper-case hex digits; empty when it cannot be read.
std::string FileDigest(const std::string& fileName);
// Puts a file checked in the download folder in place of `target` without following a link
// there, flushed to the disk with its folder, so that a power cut leaves the old file or the
// new one. False, with the reason, when it cannot be written.
bool PlaceFile(const std::string& staged, const std::string& target, std::string* why);

// This computer's network address: the first of an interface that is up, not the loopback;
// empty when there is none.
std::string LocalNetworkAddress();
