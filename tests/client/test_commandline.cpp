#include "commandline.h"

#include <gtest/gtest.h>

#include <regex>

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
