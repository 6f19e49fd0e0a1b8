// quibo.vau as the updater starts it, on a real desktop: it puts the new updater from
// "patch" in place once no updater window is left and starts it; without a new one it
// starts the old; and while updater windows stay it waits, and after the tenth look it says
// so and still starts the updater.
#include "client/xdesktop.h"
#include "filebytes.h"
#include "instance.h"

#include <gtest/gtest.h>

#include <fcntl.h>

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
    // Starts the helper as the updater does and waits for its end; its exit status.
    int RunHelper(const std::function<void()>& meanwhile = {}) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            chdir(folder.c_str());
            execl((folder / "quibo.vau").c_str(), "quibo.vau", static_cast<char*>(nullptr));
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

TEST_F(Renovo, TheNewUpdaterTakesThePlaceOfTheOld) {
    Updater(folder / "quibo.exe", "old");
    Updater(folder / "patch" / "quibo.exe", "new");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(
        RunHelper([] { EXPECT_TRUE(Within(5, [] { return TopWindow() == "Form Main"; })) << TopWindow(); }),
        0);
    EXPECT_GE(std::chrono::steady_clock::now() - started,
              std::chrono::milliseconds(2900)); // one look, 3 s on
    EXPECT_FALSE(fs::exists(folder / "patch" / "quibo.exe"));
    EXPECT_NE(ReadAll(folder / "quibo.exe").find("new"), std::string::npos);
    EXPECT_TRUE(Within(10, [&] { return ReadAll(folder / "started.txt") == "new\n"; }))
        << ReadAll(folder / "started.txt");

    // Nothing waiting: the updater there is started as it is.
    fs::remove(folder / "started.txt");
    EXPECT_EQ(RunHelper(), 0);
    EXPECT_TRUE(Within(10, [&] { return ReadAll(folder / "started.txt") == "new\n"; }));

    // A waiting copy that cannot be copied: the updater there stays whole and is started.
    fs::remove(folder / "started.txt");
    fs::create_directories(folder / "patch" / "quibo.exe");
    EXPECT_EQ(RunHelper(), 0);
    EXPECT_FALSE(fs::exists(folder / "patch" / "quibo.exe"));
    EXPECT_NE(ReadAll(folder / "quibo.exe").find("new"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "quibo.exe.part"));
    EXPECT_TRUE(Within(10, [&] { return ReadAll(folder / "started.txt") == "new\n"; }));
}

TEST_F(Renovo, ItWaitsForTheUpdaterAndSaysSoAfterTheTenthLook) {
    Updater(folder / "quibo.exe", "old");
    Updater(folder / "patch" / "quibo.exe", "new");
    // Two windows of an updater that does not end.
    ASSERT_TRUE(PublishWindowTitles({"Mossgate Studios - Updater v2.02", "Updater v2.02"}));
    EXPECT_EQ(RunHelper([] {
                  EXPECT_TRUE(Within(40, [] { return TopWindow() == "quibo"; })) << TopWindow();
                  // The box takes the keyboard as soon as the window manager has put it up.
                  EXPECT_TRUE(Within(5, [] { return ActiveWindow() == "quibo"; })) << ActiveWindow();
                  EXPECT_TRUE(PressUntil("Return", [] { return TopWindow() != "quibo"; }));
              }),
              0);
    EXPECT_NE(ReadAll(folder / "quibo.exe").find("old"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "patch" / "quibo.exe"));
    EXPECT_TRUE(Within(10, [&] { return ReadAll(folder / "started.txt") == "old\n"; }));
}

} // namespace
