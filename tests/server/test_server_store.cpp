// The server's stores, each on the real thing: a SQLite file in a temporary folder, and a
// PostgreSQL cluster the test starts itself. Accounts, logins, the prize ranking, what is kept
// of a password, and moving the accounts from one to the other.
#include "cipher.h"
#include "store.h"

#include "server/pgcluster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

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

// One cluster for the whole program; each test has a database of its own in it.
pgcluster::Cluster& Pg() {
    static pgcluster::Cluster cluster;
    return cluster;
}

std::string FreshDatabase(const std::string& name) {
    EXPECT_TRUE(Pg().Ok()) << Pg().Error();
    Pg().Sql("DROP DATABASE IF EXISTS " + name);
    EXPECT_TRUE(Pg().Sql("CREATE DATABASE " + name + " OWNER quibo")) << Pg().Output();
    return Pg().Url(name);
}

std::unique_ptr<TStore> OpenPg(const std::string& url) {
    std::string error;
    auto store = OpenPostgresStore(url, &error, 1024);
    EXPECT_TRUE(store) << error;
    return store;
}

// The cases every store must pass, once for each kind.
class Stores : public testing::TestWithParam<std::string> {
  protected:
    bool Postgres() const { return GetParam() == "postgresql"; }
    // Where an empty store of the kind under test is, named for the case.
    std::string Place(const std::string& name) {
        return Postgres() ? FreshDatabase("t_" + name) : Fresh(name).string();
    }
    std::unique_ptr<TStore> OpenAt(const std::string& place) {
        return Postgres() ? OpenPg(place) : Open(place);
    }
    std::unique_ptr<TStore> OpenFresh(const std::string& name) { return OpenAt(Place(name)); }
};

INSTANTIATE_TEST_SUITE_P(Kinds, Stores, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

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

TEST_P(Stores, RegisteredAccountLogsInWithTheDigestsTheClientSends) {
    auto store = OpenFresh("login");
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

TEST_P(Stores, TakenLoginOrNickIsRefusedWithTheReasonForThePlayer) {
    auto store = OpenFresh("taken");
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

TEST_P(Stores, StoresOnTheSamePlaceShareTheAccounts) {
    const std::string place = Place("shared");
    int32_t ana = 0;
    {
        auto first = OpenAt(place);
        auto second = OpenAt(place);
        ana = MustRegister(*first, Account("ana", "Aninha"));
        const auto seen = LogIn(*second, "ana", "senha123");
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->id, ana);
        std::string reason;
        EXPECT_FALSE(second->Register(Account("outra", "ANINHA"), &reason));
        EXPECT_EQ(reason, "Este apelido j\xE1 est\xE1 em uso");
        ASSERT_EQ(second->AddPrizes({{"m.1.ana", ana, 500}}), TStore::TWritten::Kept);
        MustRegister(*second, Account("bia", "Bia"));
    }
    auto reopened = OpenAt(place);
    const auto account = LogIn(*reopened, "ana", "senha123");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->id, ana);
    EXPECT_TRUE(LogIn(*reopened, "bia", "senha123"));
    EXPECT_EQ(reopened->Ranking(ana), 1);
}

TEST_P(Stores, RankingByTotalPrizeWithSharedPlaces) {
    auto store = OpenFresh("ranking");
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
        for (size_t m = 0; m < p.prizes.size(); ++m)
            ASSERT_EQ(store->AddPrizes({{std::to_string(m) + "." + p.login, p.id, p.prizes[m]}}),
                      TStore::TWritten::Kept);
    }
    for (const auto& p : players)
        EXPECT_EQ(store->Ranking(p.id), p.place) << p.login;

    ASSERT_EQ(store->AddPrizes({{"9.medio", players[2].id, 1000}}), TStore::TWritten::Kept);
    EXPECT_EQ(store->Ranking(players[2].id), 1);
    EXPECT_EQ(store->Ranking(players[0].id), 2);
}

TEST_P(Stores, QuotesAndSqlInTextsAreJustData) {
    auto store = OpenFresh("quotes");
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

// A result written again (after a store that failed to answer) counts once, and a result
// the store refuses keeps nothing of it.
TEST_P(Stores, APrizeCountsOnceAndAResultIsKeptWholeOrNotAtAll) {
    auto store = OpenFresh("prizes");
    const int32_t ana = MustRegister(*store, Account("ana", "Ana"));
    const int32_t bia = MustRegister(*store, Account("bia", "Bia"));
    const std::vector<TPrize> result = {{"r.1.ana", ana, 32000}, {"r.1.bia", bia, 1000}};
    EXPECT_EQ(store->AddPrizes(result), TStore::TWritten::Kept);
    EXPECT_EQ(store->AddPrizes(result), TStore::TWritten::Kept);
    EXPECT_EQ(store->AddPrizes({{"r.1.bia", bia, 1000}, {"r.2.bia", bia, 64000}}), TStore::TWritten::Kept);
    EXPECT_EQ(store->Ranking(bia), 1) << "65000 against 32000";
    EXPECT_EQ(store->Ranking(ana), 2);

    EXPECT_EQ(store->AddPrizes({{"r.3.ana", ana, 500000}, {"r.3.x", 9999, 10}}), TStore::TWritten::Refused);
    EXPECT_EQ(store->AddPrizes({{"r.4.ana", ana, -5}}), TStore::TWritten::Refused);
    EXPECT_EQ(store->Ranking(ana), 2) << "nothing of the refused results";
}

// Two account servers registering the same login, or the same nick, at the same moment: the
// database lets exactly one through.
TEST_P(Stores, OfTwoRegistrationsAtOnceExactlyOneWins) {
    const std::string place = Place("race");
    auto first = OpenAt(place);
    auto second = OpenAt(place);
    for (int round = 0; round < 10; ++round) {
        const std::string login = "corrida" + std::to_string(round);
        std::optional<int32_t> a, b;
        std::string whyA, whyB;
        std::thread one([&] { a = first->Register(Account(login, "Um" + std::to_string(round)), &whyA); });
        std::thread two([&] {
            b = second->Register(
                Account(round % 2 ? login : login + "x", (round % 2 ? "Dois" : "UM") + std::to_string(round)),
                &whyB);
        });
        one.join();
        two.join();
        EXPECT_NE(a.has_value(), b.has_value()) << login << ": " << whyA << " / " << whyB;
        const std::string why = a ? whyB : whyA;
        EXPECT_EQ(why, round % 2 ? "Esta conta j\xE1 existe" : "Este apelido j\xE1 est\xE1 em uso");
    }
}

TEST(PostgresStore, AnUnreachableDatabaseIsAClearErrorAtOnce) {
    std::string error;
    const std::string url =
        "postgresql://quibo:segredo@127.0.0.1:" + std::to_string(pgcluster::FreePort()) + "/quibo";
    EXPECT_FALSE(OpenPostgresStore(url, &error));
    EXPECT_NE(error.find("127.0.0.1"), std::string::npos) << error;
    EXPECT_EQ(error.find("segredo"), std::string::npos) << "the password is never shown: " << error;
}

// The database goes away and comes back: meanwhile every call says it failed (not "wrong
// password"), and afterwards the same store works again without being opened anew.
TEST(PostgresStore, AStoreFindsTheDatabaseAgainWhenItIsBack) {
    auto store = OpenPg(FreshDatabase("t_away"));
    ASSERT_TRUE(store);
    const int32_t ana = MustRegister(*store, Account("ana", "Ana"));
    ASSERT_TRUE(Pg().Stop());
    bool failed = false;
    EXPECT_FALSE(store->Login(MD5Hex("ana"), MD5Hex("senha123"), &failed));
    EXPECT_TRUE(failed);
    std::string reason;
    EXPECT_FALSE(store->Register(Account("bia", "Bia"), &reason));
    EXPECT_EQ(reason, "Erro no servidor, tente mais tarde");
    EXPECT_EQ(store->AddPrizes({{"k.1", ana, 1000}}), TStore::TWritten::Failed);
    EXPECT_FALSE(store->LiveRoomServers());
    ASSERT_TRUE(Pg().Start());
    failed = false;
    EXPECT_TRUE(store->Login(MD5Hex("ana"), MD5Hex("senha123"), &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(store->AddPrizes({{"k.1", ana, 1000}}), TStore::TWritten::Kept);
    EXPECT_EQ(Pg().Value("SELECT total FROM prizes", "t_away"), "1000");
    // Down and up again while the store's connections lay idle: nobody is told to try later.
    ASSERT_TRUE(Pg().Stop());
    ASSERT_TRUE(Pg().Start());
    EXPECT_TRUE(store->Login(MD5Hex("ana"), MD5Hex("senha123"), &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(store->AddPrizes({{"k.2", ana, 500}}), TStore::TWritten::Kept);
    EXPECT_EQ(store->Ranking(ana), 1);
}

TEST(PostgresStore, TheLiveListHoldsWhatWasAnnouncedInTheLast30Seconds) {
    auto store = OpenPg(FreshDatabase("t_live"));
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->Announce({"Sala B", "b.exemplo.br", 7771, 3, 4000}));
    ASSERT_TRUE(store->Announce({"Sala A", "a.exemplo.br", 7771, 0, 4000}));
    ASSERT_TRUE(store->Announce({"Sala A", "a.exemplo.br", 7773, 1, 4000}));
    ASSERT_TRUE(store->Announce({"Sala B", "b.exemplo.br", 7771, 5, 4000})); // again, more players
    ASSERT_TRUE(
        Pg().Sql("UPDATE room_servers SET seen = now() - interval '31 seconds' WHERE port = 7773", "t_live"));
    const auto live = store->LiveRoomServers();
    ASSERT_TRUE(live);
    ASSERT_EQ(live->size(), 2u);
    EXPECT_EQ((*live)[0].name, "Sala A");
    EXPECT_EQ((*live)[1].name, "Sala B");
    EXPECT_EQ((*live)[1].players, 5);
    store->Withdraw({"Sala B", "b.exemplo.br", 7771, 0, 0});
    EXPECT_EQ(store->LiveRoomServers()->size(), 1u);
}

// A server's SQLite folder moves to PostgreSQL whole: ids, passwords, totals; and only into a
// database that holds no account yet.
TEST(PostgresStore, TheAccountsOfASqliteFileMoveWithTheirPasswordsAndTotals) {
    const fs::path dir = Fresh("move");
    int32_t ana = 0, bia = 0;
    {
        auto sqlite = Open(dir);
        ana = MustRegister(*sqlite, Account("ana", "An\xE1", "velha-senha"));
        bia = MustRegister(*sqlite, Account("bia", "Bia"));
        MustRegister(*sqlite, Account("caio", "Caio"));
        ASSERT_EQ(sqlite->AddPrizes({{"1.ana", ana, 1000}, {"1.bia", bia, 64000}}), TStore::TWritten::Kept);
    }
    std::vector<TStoredAccount> accounts;
    std::string error;
    ASSERT_TRUE(ReadSqliteAccounts((dir / "quibo.db").string(), &accounts, &error)) << error;
    ASSERT_EQ(accounts.size(), 3u);
    const std::string url = FreshDatabase("t_move");
    ASSERT_TRUE(ImportIntoPostgres(url, accounts, &error)) << error;

    auto pg = OpenPg(url);
    const auto account = LogIn(*pg, "ana", "velha-senha");
    ASSERT_TRUE(account);
    EXPECT_EQ(account->id, ana);
    EXPECT_EQ(account->nick, "An\xE1");
    EXPECT_EQ(pg->Ranking(bia), 1);
    EXPECT_EQ(pg->Ranking(ana), 2);
    std::string reason;
    EXPECT_FALSE(pg->Register(Account("outra", "AN\xC1"), &reason)) << "the nick is taken in any case";
    EXPECT_GT(MustRegister(*pg, Account("davi", "Davi")), 3) << "new ids go on after the copied ones";

    EXPECT_FALSE(ImportIntoPostgres(url, accounts, &error));
    EXPECT_NE(error.find("holds 4 accounts already"), std::string::npos) << error;
    EXPECT_FALSE(ReadSqliteAccounts((dir / "nada.db").string(), &accounts, &error));
}

} // namespace
