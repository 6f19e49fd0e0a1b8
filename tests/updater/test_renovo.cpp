// quibo.vau as the updater starts it, on a real desktop: it puts the new updater from
// "patch" in place once the updater's process has ended, and only the bytes the updater
// named, and starts it; without a new one it starts the old; and while the updater runs on
// it waits, and after the tenth look it says so and still starts the updater.
#include "client/xdesktop.h"
#include "filebytes.h"
#include "instance.h"
#include "statement.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A stand-in updater: it says which one it is in "started.txt".
void Updater(const fs::path& file, const std::string& which) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\necho " << which << " >> \"$(dirname \"$0\")/started.txt\"\n";
    fs::permissions(file, fs::perms::owner_all);
}

class Renovo : public testing::Test {
  protected:
    void SetUp() override {
        if (!desktop.StartServer() || !desktop.StartWindowManager()) GTEST_SKIP() << desktop.Why;
        folder = fs::path(testing::TempDir()) / ("renovo-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        fs::copy_file(QUIBO_RENOVO, folder / "quibo.vau");
        std::ofstream(folder / "lang.bin") << "ge-de";
    }
    void TearDown() override {
        WithdrawWindowTitles();
        fs::remove_all(folder);
    }
    // Starts the helper as the updater does, naming the new updater's SHA-256 and the
    // updater's process, and waits for its end; its exit status.
    int RunHelper(const std::string& expect, pid_t after, const std::function<void()>& meanwhile = {}) {
        const std::string afterText = std::to_string(after);
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            chdir(folder.c_str());
            execl((folder / "quibo.vau").c_str(), "quibo.vau", "--expect", expect.c_str(), "--after",
                  afterText.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (meanwhile) meanwhile();
        int status = 0;
        Within(60, [&] { return waitpid(pid, &status, WNOHANG) == pid; });
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    TDesktop desktop;
    fs::path folder;
};

// A process that has ended: the updater the helper waits for is gone.
pid_t Ended() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_F(Renovo, TheNewUpdaterTakesThePlaceOfTheOld) {
    Updater(folder / "quibo.exe", "old");
    Updater(folder / "patch" / "quibo.exe", "new");
    const std::string named = Sha256Hex(ReadAll(folder / "patch" / "quibo.exe"));
    // Another copy in its place, not the one the updater named: it does not go in.
    Updater(folder / "patch" / "quibo.exe", "tampered");
    EXPECT_EQ(RunHelper(named, Ended()), 0);
    EXPECT_FALSE(fs::exists(folder / "patch" / "quibo.exe"));
    EXPECT_NE(ReadAll(folder / "quibo.exe").find("old"), std::string::npos);
    EXPECT_TRUE(Within(10, [&] { return ReadAll(folder / "started.txt") == "old\n"; }));

    fs::remove(folder / "started.txt");
    Updater(folder / "patch" / "quibo.exe", "new");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(
        RunHelper(named, Ended(),
                  [] { EXPECT_TRUE(Within(5, [] { return TopWindow() == "Form Main"; })) << TopWindow(); }),
        0);
    EXPECT_GE(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(2900)); // one look, 3 s on
    EXPECT_FALSE(fs::exists(folder / "patch" / "quibo.exe"));
    EXPECT_NE(ReadAll(folder / "quibo.exe").find("new"), std::string::npos);
    EXPECT_TRUE(Within(10, [&] { return ReadAll(folder / "started.txt") == "new\n"; }))
        << ReadAll(folder / "started.txt");

    // Nothing waiting: the updater there is started as it is.
    fs::remove(folder / "started.txt");
    EXPECT_EQ(RunHelper(named, Ended()), 0);
    EXPECT_TRUE(Within(10, [&] { return ReadAll(folder / "started.txt") == "new\n"; }));

    // A waiting copy that cannot be copied: the updater there stays whole and is started.
    fs::remove(folder / "started.txt");
    fs::create_directories(folder / "patch" / "quibo.exe");
    EXPECT_EQ(RunHelper(named, Ended()), 0);
    EXPECT_FALSE(fs::exists(folder / "patch" / "quibo.exe"));
    EXPECT_NE(ReadAll(folder / "quibo.exe").find("new"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "quibo.exe.part"));
    EXPECT_TRUE(Within(10, [&] { return ReadAll(folder / "started.txt") == "new\n"; }));
}

TEST_F(Renovo, ItWaitsForTheUpdaterAndSaysSoAfterTheTenthLook) {
    Updater(folder / "quibo.exe", "old");
    Updater(folder / "patch" / "quibo.exe", "new");
    // An updater that does not end.
    const pid_t stuck = fork();
    if (stuck == 0) {
        execl("/bin/sleep", "sleep", "120", static_cast<char*>(nullptr));
        _exit(127);
    }
    EXPECT_EQ(RunHelper(Sha256Hex(ReadAll(folder / "patch" / "quibo.exe")), stuck,
                        [] {
                            EXPECT_TRUE(Within(40, [] { return TopWindow() == "quibo"; })) << TopWindow();
                            // The box takes the keyboard as soon as the window manager has put it up.
                            EXPECT_TRUE(Within(5, [] { return ActiveWindow() == "quibo"; }))
                                << ActiveWindow();
                            EXPECT_TRUE(PressUntil("Return", [] { return TopWindow() != "quibo"; }));
                        }),
              0);
    EXPECT_NE(ReadAll(folder / "quibo.exe").find("old"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "patch" / "quibo.exe"));
    EXPECT_TRUE(Within(10, [&] { return ReadAll(folder / "started.txt") == "old\n"; }));
    kill(stuck, SIGKILL);
    waitpid(stuck, nullptr, 0);
}

} // namespace
