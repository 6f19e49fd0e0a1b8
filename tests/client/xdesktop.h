// A real X desktop for the client: Xvfb on a free display with openbox managing it, started
// by a test and stopped after it, and what the window manager says is on top of it.
#pragma once

#include "tools/process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

class TDesktop {
  public:
    TDesktop() = default;
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;
    ~TDesktop() {
        for (pid_t pid : {openbox_, xvfb_})
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
    }

    // Starts the display and sets DISPLAY for this process and its children; false (with
    // Why) when Xvfb cannot start here.
    bool StartServer() {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) return Fail("/usr/bin/Xvfb is not installed");
        int fds[2];
        if (pipe(fds) != 0) return Fail("no pipe");
        xvfb_ = fork();
        if (xvfb_ == 0) {
            close(fds[0]);
            Quiet();
            // -displayfd: the server takes the first free display and writes its number.
            const std::string fd = std::to_string(fds[1]);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                  "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) return Fail("Xvfb did not start");
        Display = ":" + number;
        setenv("DISPLAY", Display.c_str(), 1);
        return true;
    }

    // Starts openbox and waits until it manages the screen.
    bool StartWindowManager() {
        openbox_ = fork();
        if (openbox_ == 0) {
            Quiet();
            execl("/usr/bin/openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int tries = 0; tries < 200; ++tries) {
            if (Output({"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                std::string::npos)
                return true;
            usleep(50000);
        }
        return Fail("openbox did not take the screen");
    }

    std::string Display;
    std::string Why;

    // What a program prints, without its last line break; empty when it fails.
    static std::string Output(const std::vector<std::string>& argv) {
        const ProcessResult r = RunProcess(argv);
        std::string out = r.exitCode == 0 ? r.out : std::string();
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

  private:
    bool Fail(const std::string& why) {
        Why = why;
        return false;
    }
    static void Quiet() {
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
    }

    pid_t xvfb_ = -1, openbox_ = -1;
};

// The window manager's view, through the X properties it keeps: the title of the window on
// top of the stack and of the one with the keyboard.
inline std::string WindowTitle(const std::string& id) {
    return TDesktop::Output({"/usr/bin/xdotool", "getwindowname", id});
}

inline std::string TopWindow() {
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x..., 0x...", bottom to top.
    const std::string list = TDesktop::Output({"/usr/bin/xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    const auto last = list.find_last_of(" #,");
    return last == std::string::npos || list.find("0x") == std::string::npos
               ? ""
               : WindowTitle(list.substr(last + 1));
}

inline std::string ActiveWindow() {
    return TDesktop::Output({"/usr/bin/xdotool", "getactivewindow", "getwindowname"});
}

// Polls until the condition holds, as a player waits for a window; false after the time-out.
inline bool Within(int seconds, const std::function<bool()>& condition) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (condition()) return true;
        usleep(100000);
    }
    return condition();
}

// Real input, through the X server as a player's keyboard and mouse give it.
inline void PressKey(const char* key) {
    TDesktop::Output({"/usr/bin/xdotool", "key", key});
}

// Presses the key until `done` holds, as a player presses again when a press came before the
// window had the keyboard; false when it never does.
inline bool PressUntil(const char* key, const std::function<bool()>& done, int tries = 10) {
    for (int i = 0; i < tries; ++i) {
        PressKey(key);
        if (Within(3, done)) return true;
    }
    return false;
}

inline void ClickAt(int x, int y) {
    TDesktop::Output({"/usr/bin/xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}
