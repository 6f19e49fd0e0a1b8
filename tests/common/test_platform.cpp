/*
 * Tests the platform helpers: file lookup inside the application folder, waiting with the event
 * loop running, starting programs, parsing comma text, and single-instance detection through
 * published window titles. For the instance tests, this binary is re-run as a peer process that
 * publishes a title until it is killed. A fresh runtime folder per test keeps the title registry
 * empty at the start of each test.
 */
#include "instance.h"
#include "platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

// Set in main from /proc/self/exe, so StartPeer can exec this same binary.
static std::string self; // this test program, which doubles as a peer process

static std::string ReadFile(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

static fs::path FreshFolder(const std::string& name) {
    const fs::path dir = fs::path(testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Polls up to 500 times with 10 ms sleeps, about five seconds, then checks once more so the result
// reflects the final state.
static bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// Names resolve against existing entries whatever their case and whichever slash is used. Any path
// that leaves the folder, through ".." or by being absolute, gives an empty string.
TEST(AppFile, FindsNamesWhateverTheirCaseAndStaysInTheFolder) {
    const fs::path dir = FreshFolder("appfile");
    fs::create_directories(dir / "Images");
    std::ofstream(dir / "Images" / "0001000.png") << "x";
    SetAppPath(dir.string());
    EXPECT_EQ(AppPath(), dir.string() + "/");
    EXPECT_EQ(AppFile("IMAGES\\0001000.PNG"), (dir / "Images" / "0001000.png").string());
    EXPECT_EQ(AppFile("images/./0001000.png"), (dir / "Images" / "0001000.png").string());
    EXPECT_EQ(AppFile("updates\\package.zqp"), (dir / "updates" / "package.zqp").string());
    EXPECT_EQ(AppFile("..\\etc\\passwd"), "");
    EXPECT_EQ(AppFile("images/../../x"), "");
    EXPECT_EQ(AppFile("/etc/passwd"), "");
}

// The 10 ms timer can only fire if WaitMilliseconds runs the event loop while it waits. The 149 ms
// floor leaves room for the timer's rounding.
TEST(WaitMilliseconds, KeepsTheEventLoopRunning) {
    int argc = 1;
    char* argv[] = {const_cast<char*>("test")};
    QCoreApplication app(argc, argv);
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    WaitMilliseconds(150);
    EXPECT_TRUE(fired);
    EXPECT_GE(clock.elapsed(), 149);
}

TEST(RunProgram, WaitsRunsInFolderAndPassesArgumentsVerbatim) {
    const fs::path dir = FreshFolder("run-wait");
    // An open descriptor of ours that a child must not inherit.
    const int leak = open("/dev/null", O_RDONLY);
    ASSERT_GE(leak, 0);
    // The shell looks for our descriptor's number under its own /proc entry. If the child
    // inherited the descriptor, it creates "leaked".
    const std::string inherited = "[ -e /proc/$$/fd/" + std::to_string(leak) + " ] && touch leaked; ";
    // "sh" fills $0, and the next three arguments must arrive literally. printf shows the spaces,
    // the '$', the ';' and the quotes without any splitting or expansion.
    EXPECT_TRUE(RunProgram({"/bin/sh", "-c", inherited + "pwd > out; printf '%s|' \"$@\" >> out", "sh",
                            "two words", "$HOME;rm -rf x", "\"q\""},
                           true, true, dir.string()));
    // Waited for: the output is complete when the call returns.
    EXPECT_EQ(ReadFile(dir / "out"), dir.string() + "\ntwo words|$HOME;rm -rf x|\"q\"|");
    EXPECT_FALSE(fs::exists(dir / "leaked"));
    close(leak);
}

TEST(RunProgram, DetachedReturnsAtOnceAndTheProgramRunsOn) {
    const fs::path dir = FreshFolder("run-detached");
    // The child sleeps 0.3 s before writing, so the file is still absent when RunProgram returns.
    // WaitFor then sees it appear.
    EXPECT_TRUE(RunProgram({"sh", "-c", "sleep 0.3; echo done > out"}, true, false, dir.string()));
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(dir / "out"); }));
}

TEST(RunProgram, ReportsWhatDidNotStart) {
    // Covers an empty argument list, a missing absolute path, a name not found on the search path,
    // and a missing working folder.
    EXPECT_FALSE(RunProgram({}, true, true));
    EXPECT_FALSE(RunProgram({"/no/such/program"}, true, true));
    EXPECT_FALSE(RunProgram({"no-such-program-anywhere"}, true, false));
    EXPECT_FALSE(RunProgram({"/bin/true"}, true, true, "/no/such/folder"));
}

TEST(CommaText, Items) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ParseCommaText("\"ZANFAR 2006\""), V{"ZANFAR 2006"});
    EXPECT_EQ(ParseCommaText("a,b c"), (V{"a", "b", "c"}));
    // Quoted items keep their spaces, a doubled quote becomes one quote, and unquoted items split
    // at commas and blanks. Text that is only blank gives no items.
    EXPECT_EQ(ParseCommaText(" \"x \"\"y\"\"\" , z "), (V{"x \"y\"", "z"}));
    EXPECT_EQ(ParseCommaText("   "), V{});
}

class SingleInstance : public testing::Test {
  protected:
    void SetUp() override {
        setenv("XDG_RUNTIME_DIR", FreshFolder("runtime").c_str(), 1);
        // Registers this process's own titles, which IsAlreadyRunning must then not count as
        // another copy.
        ASSERT_TRUE(PublishWindowTitles({"ZANFAR 2006", "BackGround"}));
    }
    void TearDown() override { WithdrawWindowTitles(); }

    // Another program of ours: this binary, publishing the given titles until killed.
    pid_t StartPeer(const std::string& title) {
        const pid_t pid = fork();
        if (pid == 0) {
            execl(self.c_str(), self.c_str(), "--hold-title", title.c_str(), nullptr);
            _exit(127);
        }
        // Waits for the registry to grow past its earlier size, so the peer's title is visible
        // before any test looks for it.
        const auto before = PublishedWindowTitles().size();
        EXPECT_TRUE(WaitFor([&] { return PublishedWindowTitles().size() > before; }));
        return pid;
    }
    static void Stop(pid_t pid) {
        // SIGKILL gives the peer no chance to withdraw its titles. waitpid reaps it so it leaves
        // no zombie.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

TEST_F(SingleInstance, AnotherCopyIsFoundAndAGoneOneIsForgotten) {
    std::string matched;
    EXPECT_FALSE(IsAlreadyRunning("\"ZANFAR 2006\"", &matched)); // only our own window

    const pid_t peer = StartPeer("ZANFAR 2006");
    EXPECT_TRUE(IsAlreadyRunning("\"ZANFAR 2006\"", &matched));
    EXPECT_EQ(matched, "ZANFAR 2006");
    // Items are tried in the order given, and the first one found in another process's titles is
    // reported.
    EXPECT_TRUE(IsAlreadyRunning("Nothing,BackGround,ZANFAR", &matched));
    EXPECT_EQ(matched, "ZANFAR");                       // the first item that matches twice wins
    EXPECT_FALSE(IsAlreadyRunning("zanfar", &matched)); // case counts
    EXPECT_FALSE(IsAlreadyRunning("  ", &matched));

    Stop(peer); // killed without tidying up: its lock goes with it
    EXPECT_FALSE(IsAlreadyRunning("\"ZANFAR 2006\"", &matched));
    // The dead peer's entry is gone, so only this process's own entry remains in the registry
    // folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(WindowRegistryFolder()), fs::directory_iterator()), 1);
}

TEST_F(SingleInstance, OnlyTheFirst49CharactersOfATitleCount) {
    // 45 dots put the title at characters 46 to 56, past the 49-character cut. With 38 dots it
    // ends exactly at 49 and still matches.
    const pid_t late = StartPeer(std::string(45, '.') + "ZANFAR 2006"); // starts at 46: cut off at 49
    EXPECT_FALSE(IsAlreadyRunning("\"ZANFAR 2006\""));
    const pid_t early = StartPeer(std::string(38, '.') + "ZANFAR 2006"); // ends at 49
    EXPECT_TRUE(IsAlreadyRunning("\"ZANFAR 2006\""));
    Stop(late);
    Stop(early);
}

int main(int argc, char** argv) {
    self = fs::canonical("/proc/self/exe").string();
    // Run as a peer, the binary publishes the given title and blocks in pause() until the SIGKILL
    // from Stop arrives. It never runs the tests.
    if (argc == 3 && std::string(argv[1]) == "--hold-title") {
        PublishWindowTitles({argv[2]});
        pause();
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
