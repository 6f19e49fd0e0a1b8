// Runs the client as the installed program runs, in a process of its own, with the test
// playing the user's part from inside.
#pragma once

#include "platform.h"
#include "program.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> ReadLines(const fs::path& name) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(name));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A program folder with the installed client, silent unless asked, and a private runtime
// folder so only the copies this test starts can see each other.
inline fs::path InstalledFolder(const std::string& name, bool silent = true) {
    const fs::path dir = fs::path(testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "runtime");
    const std::string install =
        "cmake --install " QUIBO_BINARY_DIR " --prefix " + dir.string() + " > /dev/null";
    EXPECT_EQ(std::system(install.c_str()), 0);
    if (silent) std::ofstream(dir / "nosound.plz");
    setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    return dir;
}

// Runs the client in a child process on the given Qt platform; `tick` is called every
// 20 ms on the UI thread to play the user's part. Returns the exit status.
inline int RunClientOn(const fs::path& folder, const std::string& platform, const std::function<void()>& tick,
                       unsigned timeout = 60) {
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(timeout); // a hang fails the test instead of stalling it
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        int argc = 1;
        char name[] = "quibo.vll";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        SetAppPath(folder.string());
        QTimer player;
        QObject::connect(&player, &QTimer::timeout, tick);
        player.start(20);
        _exit(ClientMain(app));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The same on the offscreen platform, with one screen of the given size.
inline int RunClient(const fs::path& folder, int width, int height, const std::function<void()>& tick,
                     unsigned timeout = 60) {
    const fs::path screen = folder / "screen.json";
    std::ofstream(screen) << "{\"screens\":[{\"name\":\"s\",\"x\":0,\"y\":0,\"width\":" << width
                          << ",\"height\":" << height << ",\"logicalDpi\":96}]}";
    return RunClientOn(folder, "offscreen:configfile=" + screen.string(), tick, timeout);
}
