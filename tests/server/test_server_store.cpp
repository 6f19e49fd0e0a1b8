// The server's store on a real SQLite file in a temporary folder: accounts, logins, the
// prize ranking, and what the file keeps of a password.
#include "cipher.h"
#include "store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

fs::path Fresh(const std::string& name) {
    const fs::path dir = fs::path(testing::TempDir()) / ("server-store-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::unique_ptr<TStore> Open(const fs::path& dir) {
    std::string error;
    auto store = OpenSqliteStore((dir / "quibo.db").string(), &error);
    EXPECT_TRUE(store) << error;
    return store;
}

TRegistration Account(const std::string& login, const std::string& nick,
                      const std::string& password = "senha123") {
    return {login, password, nick, "F", "01/02/1990", login + "@exemplo.com.br", "Campinas", "SP", "BR"};
}

int32_t MustRegister(TStore& store, const TRegistration& account) {
    std::string reason;
    const auto id = store.Register(account, &reason);
    EXPECT_TRUE(id) << account.login << ": " << reason;
    return id.value_or(0);
}

std::optional<TAccount> LogIn(TStore& store, const std::string& login, const std::string& password) {
    return store.Login(MD5Hex(login), MD5Hex(password));
}

TEST(ServerStore, RegisteredAccountLogsInWithTheDigestsTheClientSends) {
    auto store = Open(Fresh("login"));
    const int32_t maria = MustRegister(*store, Account("maria", "Mari", "c0rreta"));
    const int32_t joao = MustRegister(*store, Account("joao", "Jo"));
    EXPECT_NE(maria, joao);

    const auto account = LogIn(*store, "maria", "c0rreta");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->id, maria);
    EXPECT_EQ(account->login, "maria");
    EXPECT_EQ(account->nick, "Mari");

    struct Case {
        const char* what;
        std::string loginDigest, passwordDigest;
    };
    const Case refused[] = {
        {"wrong password", MD5Hex("maria"), MD5Hex("errada")},
        {"another account's password", MD5Hex("maria"), MD5Hex("senha123")},
        {"plain password instead of its digest", MD5Hex("maria"), "c0rreta"},
        {"unknown login", MD5Hex("ninguem"), MD5Hex("c0rreta")},
        {"login text instead of its digest", "maria", MD5Hex("c0rreta")},
        {"empty", "", ""},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(store->Login(c.loginDigest, c.passwordDigest)) << c.what;
}

TEST(ServerStore, TakenLoginOrNickIsRefusedWithTheReasonForThePlayer) {
    auto store = Open(Fresh("taken"));
    MustRegister(*store, Account("carlos", "Cac\xE1"));

    struct Case {
        std::string login, nick, reason;
    };
    const Case cases[] = {
        {"carlos", "Outro", "Esta conta j\xE1 existe"},
        {"carlos", "Cac\xE1", "Esta conta j\xE1 existe"},
        {"carla", "Cac\xE1", "Este apelido j\xE1 est\xE1 em uso"},
        {"carla", "CAC\xC1", "Este apelido j\xE1 est\xE1 em uso"},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(store->Register(Account(c.login, c.nick), &reason)) << c.login << "/" << c.nick;
        EXPECT_EQ(reason, c.reason) << c.login << "/" << c.nick;
    }
    // Login texts differ by case, nicks by more than case: both are new accounts.
    MustRegister(*store, Account("Carlos", "Caca"));
    EXPECT_TRUE(LogIn(*store, "carlos", "senha123"));
}

TEST(ServerStore, TheFileHoldsNoFormOfThePassword) {
    const fs::path dir = Fresh("secret");
    const std::string password = "Segredo-Unico-7319";
    {
        auto store = Open(dir);
        MustRegister(*store, Account("rita", "Rita", password));
        ASSERT_TRUE(LogIn(*store, "rita", password));
    }
    std::string bytes;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        bytes.append(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_NE(bytes.find(MD5Hex("rita")), std::string::npos) << "the files read are not the store's";
    std::string lowerDigest = MD5Hex(password);
    for (char& c : lowerDigest)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& form : {password, MD5Hex(password), lowerDigest, MD5Raw(password)})
        EXPECT_EQ(bytes.find(form), std::string::npos);
}

TEST(ServerStore, StoresOnTheSameFileShareTheAccounts) {
    const fs::path dir = Fresh("shared");
    int32_t ana = 0;
    {
        auto first = Open(dir);
        auto second = Open(dir);
        ana = MustRegister(*first, Account("ana", "Aninha"));
        const auto seen = LogIn(*second, "ana", "senha123");
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->id, ana);
        std::string reason;
        EXPECT_FALSE(second->Register(Account("outra", "ANINHA"), &reason));
        EXPECT_EQ(reason, "Este apelido j\xE1 est\xE1 em uso");
        ASSERT_TRUE(second->AddPrize(ana, 500));
        MustRegister(*second, Account("bia", "Bia"));
    }
    auto reopened = Open(dir);
    const auto account = LogIn(*reopened, "ana", "senha123");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->id, ana);
    EXPECT_TRUE(LogIn(*reopened, "bia", "senha123"));
    EXPECT_EQ(reopened->Ranking(ana), 1);
}

TEST(ServerStore, RankingByTotalPrizeWithSharedPlaces) {
    auto store = Open(Fresh("ranking"));
    struct Player {
        const char* login;
        std::vector<int64_t> prizes;
        int32_t place;
        int32_t id = 0;
    };
    std::vector<Player> players = {
        {"alto1", {100, 100}, 1}, // 200 in two matches ties 200 in one
        {"alto2", {200}, 1},      //
        {"medio", {50}, 3},       // after the two sharing first place
        {"zerado", {0}, 4},       // nothing won: last place
        {"novato", {}, 4},        // never won: the same last place
    };
    for (auto& p : players) {
        p.id = MustRegister(*store, Account(p.login, p.login));
        for (int64_t prize : p.prizes)
            ASSERT_TRUE(store->AddPrize(p.id, prize));
    }
    for (const auto& p : players)
        EXPECT_EQ(store->Ranking(p.id), p.place) << p.login;

    EXPECT_FALSE(store->AddPrize(9999, 10)) << "no such player";
    ASSERT_TRUE(store->AddPrize(players[2].id, 1000));
    EXPECT_EQ(store->Ranking(players[2].id), 1);
    EXPECT_EQ(store->Ranking(players[0].id), 2);
}

TEST(ServerStore, QuotesAndSqlInTextsAreJustData) {
    auto store = Open(Fresh("quotes"));
    const std::string login = "x'); DROP TABLE accounts; --";
    const std::string nick = "O'Neil \"Z\xE9\"";
    MustRegister(*store, Account("antes", "Antes"));
    const int32_t id = MustRegister(*store, Account(login, nick, "a' OR '1'='1"));

    const auto account = LogIn(*store, login, "a' OR '1'='1");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->id, id);
    EXPECT_EQ(account->login, login);
    EXPECT_EQ(account->nick, nick);
    EXPECT_FALSE(store->Login(MD5Hex(login), "' OR '1'='1"));
    EXPECT_TRUE(LogIn(*store, "antes", "senha123"));
}

} // namespace
