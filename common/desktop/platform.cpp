/*
 * Process-level helpers: the program folder, files resolved inside it with case-insensitive
 * matching, and a private per-user runtime folder. Also a wait that keeps Qt events flowing, a
 * check for pending termination signals, and launching other programs. RunProgram forks, detaches
 * through a second fork when not waiting, and learns of a failed exec through a close-on-exec
 * pipe.
 */
#include "platform.h"

#include <csignal>

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

static std::string& AppPathStore() {
    static std::string path = "./";
    return path;
}

const std::string& AppPath() {
    return AppPathStore();
}

void SetAppPath(const std::string& folder) {
    // "" becomes "./" and "/opt/app" becomes "/opt/app/", so names can be appended directly.
    std::string path = folder.empty() ? "." : folder;
    if (path.back() != '/') path += '/';
    AppPathStore() = path;
}

std::string PrivateRuntimeFolder(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && *runtime ? std::string(runtime) + "/" + name
                                                   : "/tmp/" + name + "-" + std::to_string(getuid());
    // Whether mkdir worked or not, lstat decides: only a real directory, not a link, owned by this
    // user with no group or other permissions is returned.
    mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077))
        return {};
    return folder;
}

static bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

std::string ResolveIn(const std::string& folder, const std::string& name) {
    // Absolute names give an empty result, as does any ".." part below; empty parts and "." are
    // skipped, so "a//./b" is read as "a/b".
    if (name.empty() || name[0] == '/' || name[0] == '\\') return {};
    fs::path at = folder;
    std::string rest = name;
    while (!rest.empty()) {
        const auto cut = rest.find_first_of("/\\");
        const std::string part = rest.substr(0, cut);
        rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") return {};
        fs::path next = at / part;
        std::error_code ec;
        // When the exact name is missing, the first directory entry that matches
        // case-insensitively is used; with no match the exact name stays, so the result may not
        // exist.
        if (!fs::exists(next, ec)) {
            for (const auto& entry : fs::directory_iterator(at, ec)) {
                if (SameNameIgnoringCase(entry.path().filename().string(), part)) {
                    next = entry.path();
                    break;
                }
            }
        }
        at = next;
    }
    return at.string();
}

std::string AppFile(const std::string& name) {
    return ResolveIn(AppPath(), name);
}

void WaitMilliseconds(int ms) {
    if (ms < 0) ms = 0;
    // Without an application object it just sleeps; otherwise a nested event loop keeps handling
    // events until the timer quits it.
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool TerminationPending() {
    sigset_t pending;
    // sigpending reports only signals that are blocked and waiting, so this sees a termination
    // request only while those signals are blocked.
    if (sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1 ||
           sigismember(&pending, SIGHUP) == 1;
}

bool RunProgram(const std::vector<std::string>& argv, bool hidden, bool wait, const std::string& workDir) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const bool searchPath = argv[0].find('/') == std::string::npos;

    // The child reports a failed exec through this pipe; a clean exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        if (!wait) {
            // Detach: the grandchild is adopted by init, so nobody has to reap it.
            const pid_t grandchild = fork();
            // The middle process exits at once; the grandchild runs the program in a new session.
            if (grandchild != 0) _exit(grandchild < 0 ? 127 : 0);
            setsid();
        }
        if (hidden) {
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
        }
        int error = 0;
        // A failed chdir is reported through the pipe like a failed exec.
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) error = errno;
        if (!error) {
            // Marks every descriptor from 3 up close-on-exec instead of closing it, so the report
            // pipe is still writable if exec fails.
            close_range(3, ~0U, CLOSE_RANGE_CLOEXEC); // no inherited handles
            if (searchPath)
                execvp(args[0], args.data());
            else
                execv(args[0], args.data());
            error = errno;
        }
        [[maybe_unused]] auto n = write(report[1], &error, sizeof error);
        _exit(127);
    }
    // With the parent's write end closed, the read gets 0 bytes once the child's copy closes,
    // which a successful exec does.
    close(report[1]);
    int error = 0;
    ssize_t got;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    // Detached: reaps the short-lived middle process. Waited: blocks until the program ends.
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Zero bytes means the exec succeeded; when detached, the read waits for the grandchild's exec
    // and waitpid only for the middle process.
    return got == 0;
}

bool Exists(const std::string& name) {
    // Names that AppFile rejects resolve to an empty path, which does not exist.
    std::error_code ec;
    return std::filesystem::exists(AppFile(name), ec);
}
