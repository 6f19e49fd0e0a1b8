// The player's whole update, with real processes on a real desktop (Xvfb and openbox): an
// installation at 101, a release 102 published by quibo-pack that changes the client, a
// picture and quibo.exe itself, adds a file, deletes one and carries a language's file,
// served by two real mirrors, one slow. quibo.exe is answered yes by clicks; it hands its
// own replacement to quibo.vau, which restarts it; the second run installs the rest,
// verifies, shows the news once and starts the client with the server and its digest.
#include "cipher.h"
#include "client/xdesktop.h"
#include "filebytes.h"
#include "keylist.h"
#include "statement.h"
#include "text.h"
#include "updater/mirror.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

void Append(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = ReadAll(e.path());
    return files;
}

// The processes running a program of the folder, by their command lines.
std::vector<std::pair<pid_t, std::vector<std::string>>> Running(const fs::path& program) {
    std::vector<std::pair<pid_t, std::vector<std::string>>> found;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string line = ReadAll(e.path() / "cmdline");
        std::vector<std::string> argv;
        for (size_t at = 0; at < line.size();) {
            const size_t end = line.find('\0', at);
            argv.push_back(line.substr(at, end - at));
            at = end == std::string::npos ? line.size() : end + 1;
        }
        if (!argv.empty() && argv[0] == program.string()) found.push_back({std::stoi(name), argv});
    }
    return found;
}

std::string Pack(const std::vector<std::string>& args) {
    std::vector<std::string> argv{QUIBO_PACK};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(SelfUpdate, APlayersUpdateFromTheQuestionToTheClient) {
    TDesktop desktop;
    if (!desktop.StartServer() || !desktop.StartWindowManager()) GTEST_SKIP() << desktop.Why;
    const fs::path root = fs::path(testing::TempDir()) / ("selfupdate-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path old = root / "old", fresh = root / "new", program = root / "program", tree = root / "tree";
    const std::string install =
        "cmake --install " QUIBO_BINARY_DIR " --prefix " + old.string() + " > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    WriteAll(old / "nosound.plz", "");
    WriteAll(old / "lang.bin", "pt-br\r\n");
    WriteAll(old / "version.bin", std::string("\x65\0\0\0", 4));
    WriteAll(old / "old.txt", "removed in 102");
    WriteAll(old / "lang" / "pt-br" / "menu.txt", "menu 101");
    WriteAll(old / "lang" / "en-us" / "menu.txt", "menu 101 en");
    fs::copy(old, fresh, fs::copy_options::recursive);
    Append(fresh / "quibo.vll", "102");
    Append(fresh / "quibo.exe", "102");
    Append(fresh / "images" / "creditos.jpg", "102");
    WriteAll(fresh / "extra" / "added.txt", "new in 102");
    fs::remove(fresh / "old.txt");
    WriteAll(fresh / "lang" / "pt-br" / "menu.txt", "menu 102");
    WriteAll(fresh / "lang" / "en-us" / "menu.txt", "menu 102 en");
    WriteAll(fresh / "version.bin", std::string("\x66\0\0\0", 4));
    WriteAll(root / "news.txt", "Novidades da versão 102: o atualizador se renova sozinho.\n");

    TMirror slow(tree, 150), fast(tree, 5);
    fs::create_directories(root / "offline");
    Pack({"keys", "init", "--root", (root / "offline" / "root.pem").string(), "--out",
          (root / "online").string()});
    std::string error;
    const auto keys = NewestKeyList((root / "online" / "keys").string(), &error);
    ASSERT_TRUE(keys) << error;
    const std::string publicKey = HexText(keys->Roots.front(), false);
    Pack({"release",
          "--old",
          old.string(),
          "--old-version",
          "101",
          "--new",
          fresh.string(),
          "--new-version",
          "102",
          "--links",
          slow.Base() + "," + fast.Base(),
          "--servers",
          "127.0.0.1:7000",
          "--switches",
          "011110",
          "--keys",
          (root / "online" / "keys").string(),
          "--index-key",
          (root / "online" / "index.pem").string(),
          "--files-key",
          (root / "online" / "files.pem").string(),
          "--news-key",
          (root / "online" / "news.pem").string(),
          "--out",
          tree.string(),
          "--news",
          (root / "news.txt").string()});

    fs::copy(old, program, fs::copy_options::recursive);
    WriteAll(program / "secrets.cfg", "RootPublicKey=hex:" + publicKey + "\nUpdateBase=" + slow.Base() +
                                          "\nNewsAddress=" + slow.Base() + "/news_quibo.txt\n");
    fs::permissions(program / "secrets.cfg", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all);

    const pid_t updater = fork();
    if (updater == 0) {
        const int log = open((root / "updater.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, STDERR_FILENO);
        dup2(log, STDOUT_FILENO);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
        chdir(program.c_str());
        execl((program / "quibo.exe").c_str(), "quibo.exe", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The online question is in front, centred on the 800x600 desktop; yes is its left button.
    auto answerYes = [] {
        ASSERT_TRUE(Within(30, [] { return TopWindow() == "Mossgate Studios"; })) << TopWindow();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ClickAt(231 + 16 + 60, 161 + 224 + 10);
    };
    answerYes();
    // The question gone, the updater's own window is in front while it works.
    EXPECT_TRUE(Within(10, [] { return TopWindow() == "Mossgate Studios - Updater v2.02.20051129"; }))
        << TopWindow();

    // The first run fetches only the new updater and hands over to quibo.vau, which puts it
    // in place and starts it.
    int status = 0;
    ASSERT_TRUE(Within(60, [&] { return waitpid(updater, &status, WNOHANG) == updater; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadAll(program / "quibo.vll"), ReadAll(old / "quibo.vll"));
    EXPECT_EQ(fast.Count("/upquibo101_102.vpx"), 1);
    EXPECT_EQ(slow.Count("/upquibo101_102.vpx"), 0);
    ASSERT_TRUE(Within(30, [&] { return ReadAll(program / "quibo.exe") == ReadAll(fresh / "quibo.exe"); }));
    EXPECT_FALSE(fs::exists(program / "patch" / "quibo.exe"));

    // The new updater asks again, installs the rest, and shows the news once.
    answerYes();
    ASSERT_TRUE(Within(60, [] { return TopWindow().rfind(" quibo v102 - News!!!", 0) == 0; })) << TopWindow();
    EXPECT_TRUE(Within(5, [] { return ActiveWindow() == TopWindow(); })) << ActiveWindow();
    EXPECT_TRUE(PressUntil("Escape", [] { return TopWindow().rfind(" quibo v102", 0) != 0; }));

    // Five seconds later the client starts with the server and the digest of the new client.
    std::vector<std::string> client;
    ASSERT_TRUE(Within(30, [&] {
        const auto found = Running(program / "quibo.vll");
        if (!found.empty()) client = found[0].second;
        return !found.empty();
    }));
    EXPECT_EQ(client, (std::vector<std::string>{(program / "quibo.vll").string(),
                                                "127.0.0.1:7000|" + MD5Hex(ReadAll(fresh / "quibo.vll"))}));
    EXPECT_TRUE(Within(20, [&] { return Running(program / "quibo.exe").empty(); }));
    for (const auto& [pid, argv] : Running(program / "quibo.vll"))
        kill(pid, SIGTERM);
    EXPECT_TRUE(Within(20, [&] { return Running(program / "quibo.vll").empty(); }));

    // The folder is the new one, file for file, but for what is the installation's own.
    auto installed = Files(program), expected = Files(fresh);
    expected["lang/en-us/menu.txt"] = "menu 101 en";
    EXPECT_NE(installed["news.txt"].find("[www.zanfar2006.com.br]"), std::string::npos);
    EXPECT_EQ(installed["web_news.txt"], ReadAll(tree / "news_quibo.txt"));
    // The client has used its database by now, and written its log.
    EXPECT_FALSE(installed["release.dat"].empty()); // the release it took, kept against a replay
    for (const char* own : {"news.txt", "web_news.txt", "release.dat", "keylist.dat", "secrets.cfg",
                            "quibo.log", "database/qzd.fdb"})
        installed.erase(own);
    expected.erase("database/qzd.fdb");
    EXPECT_EQ(installed.size(), expected.size());
    for (const auto& [name, bytes] : expected)
        EXPECT_TRUE(installed.count(name) && installed[name] == bytes) << name;
    for (const auto& [name, bytes] : installed)
        EXPECT_TRUE(expected.count(name)) << "not in 102: " << name;
    EXPECT_FALSE(fs::exists(program / "updates"));
    fs::remove_all(root);
}

} // namespace
