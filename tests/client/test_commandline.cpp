#include "commandline.h"
#include "platform.h"
#include "program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <unistd.h>

TEST(ClientArgument, SplitsHostPortAndToken) {
    const std::string token40 = "0123456789ABCDEF0123456789ABCDEFtail8chr";
    const struct {
        std::string argument;
        std::string host;
        uint16_t port;
        std::string token;
    } cases[] = {
        {"contas.zanfar.com.br:7001|" + token40, "contas.zanfar.com.br", 7001, token40.substr(0, 32)},
        {"10.0.0.5|TOKEN", "10.0.0.5", 0, "TOKEN"}, // no ":": all of it is the host
        {"host:7001", "host", 7001, ""},            // no "|": no token
        {"host:|TOKEN", "host", 0, "TOKEN"},        // empty port reads as 0
        {"host:7001|", "host", 7001, ""},
        {"host:70x1|TOKEN", "", 0, ""}, // malformed port: no online play
        {"host:-1|TOKEN", "", 0, ""},
        {"host:65536|TOKEN", "", 0, ""},
        {"host:1:2|TOKEN", "", 0, ""},
        {"host:65535|a|b", "host", 65535, "a|b"}, // only the first bar splits
    };
    for (const auto& c : cases) {
        TAES_TCP_PARAMS params;
        ParseClientArgument(c.argument, params);
        EXPECT_EQ(params.Host, c.host) << c.argument;
        EXPECT_EQ(params.Port, c.port) << c.argument;
        EXPECT_EQ(params.ClientToken, c.token) << c.argument;
    }
}

TEST(PackageHandOff, NamesThePackageAfterTheReversedKey) {
    TAES_TCP_PARAMS params;
    params.LocalKey = "0123456789ABCDEF0123456789ABCDEF";
    params.PackageLocation = "pacotes.zanfar.com.br/p";
    EXPECT_TRUE(PackageHandOffCommand(params, "/games/quibo/").empty()); // nothing offered

    params.PackageNumber = 7;
    const std::vector<std::string> expected{"/games/quibo/quibo.exe", "/pkg", "pacotes.zanfar.com.br/p",
                                            "FEDCBA9876543210FEDCBA9876543210_7.zqx"};
    EXPECT_EQ(PackageHandOffCommand(params, "/games/quibo/"), expected);

    params.PackageInstalled = true;
    EXPECT_TRUE(PackageHandOffCommand(params, "/games/quibo/").empty());
}

TEST(LocalKey, StableForAnInstallationAndDistinctForAnother) {
    const std::string key = LocalKeyFor("/games/quibo/");
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9A-F]{32}"))) << key;
    EXPECT_EQ(LocalKeyFor("/games/quibo/"), key);
    EXPECT_NE(LocalKeyFor("/games/other/"), key);
}

// The scale the client sets for its screens stays its own: a program it starts (the updater
// fetching a package) gets the desktop's environment, and a factor the player or the desktop
// set is left as it is.
TEST(ScreenScale, TheGamesScaleIsNotHandedToTheProgramsItStarts) {
    const std::string out = testing::TempDir() + "scale-" + std::to_string(getpid());
    const auto childSees = [&] {
        RunProgram({"/bin/sh", "-c", "echo ${QT_SCALE_FACTOR-none} > " + out}, true, true, "/");
        std::ifstream in(out);
        std::string seen;
        std::getline(in, seen);
        return seen;
    };
    qunsetenv("QT_SCALE_FACTOR");
    const bool ours = SetScreenScale(1.75);
    EXPECT_TRUE(ours);
    EXPECT_EQ(qgetenv("QT_SCALE_FACTOR"), "1.75"); // what Qt reads as the application starts
    ForgetScreenScale(ours);
    EXPECT_EQ(childSees(), "none");

    qputenv("QT_SCALE_FACTOR", "2");
    const bool mine = SetScreenScale(1.75);
    EXPECT_FALSE(mine);
    ForgetScreenScale(mine);
    EXPECT_EQ(childSees(), "2");
    qunsetenv("QT_SCALE_FACTOR");
    std::remove(out.c_str());
}
