// Game servers on one PostgreSQL database, each a real process: account servers and room
// servers of their own, the list of the live room servers, matches whose prizes land in one
// ranking, a database that goes away during a match, and a SQLite folder moved over. The
// database is a cluster the test starts itself.
#include "server/matchplay.h"
#include "server/pgcluster.h"

#include <thread>

using namespace matchplay;
using namespace std::chrono_literals;

namespace {

pgcluster::Cluster& Pg() {
    static pgcluster::Cluster cluster;
    return cluster;
}

// A database made as docs/deploy.md tells the operator: the servers' user may connect and
// has a schema of its own, and nothing else.
std::string FreshDatabase(const std::string& name) {
    EXPECT_TRUE(Pg().Ok()) << Pg().Error();
    Pg().Sql("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    EXPECT_TRUE(Pg().Sql("CREATE DATABASE " + name)) << Pg().Output();
    EXPECT_TRUE(Pg().Sql("REVOKE ALL ON DATABASE " + name + " FROM PUBLIC; GRANT CONNECT ON DATABASE " +
                             name +
                             " TO quibo; REVOKE CREATE ON SCHEMA public FROM PUBLIC; "
                             "CREATE SCHEMA quibo AUTHORIZATION quibo; ALTER DATABASE " +
                             name + " SET search_path = quibo",
                         name))
        << Pg().Output();
    return Pg().Url(name);
}

std::vector<std::string> AccountServer(const std::string& url) {
    return {"--role", "account", "--database", url};
}

std::vector<std::string> RoomServer(const std::string& url, const std::string& name) {
    return {"--role", "room", "--name", name, "--public-host", "127.0.0.1", "--database", url};
}

// The reply to a login on the account server.
std::optional<TMessage> LoginReply(const Server& accounts, const std::string& login,
                                   const char* from = "127.0.0.1") {
    const auto [code, body] =
        Ask(accounts.port, TMessageId::LoginRequest, Login(login, login.substr(0, 8) + "#1"), from);
    return code < 0 ? std::nullopt : ReadBody(TMessageId::LoginReply, body, false);
}

// The server list of a login: "name@port:players" each, or "name@port" without `players`.
std::vector<std::string> Listed(const Server& accounts, const std::string& login, bool players = true) {
    const auto reply = LoginReply(accounts, login);
    std::vector<std::string> servers;
    if (!reply || reply->Marker(0) != kOk) return {"login refused: " + (reply ? reply->Text(1) : "no reply")};
    for (const auto& g : reply->groups)
        servers.push_back(std::get<std::string>(g[2]) + "@" + std::to_string(std::get<int64_t>(g[1])) +
                          (players ? ":" + std::to_string(std::get<int64_t>(g[3])) : ""));
    return servers;
}

std::string At(const Server& rooms, const std::string& name, int players = -1) {
    return name + "@" + std::to_string(rooms.roomPort) + (players < 0 ? "" : ":" + std::to_string(players));
}

// Waits up to `seconds` for the list to be `expected` (without the players when its entries
// have none).
bool ListBecomes(const Server& accounts, const std::string& login, const std::vector<std::string>& expected,
                 int seconds) {
    const bool players = !expected.empty() && expected[0].find(':') != std::string::npos;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(250ms))
        if (Listed(accounts, login, players) == expected) return true;
    ADD_FAILURE() << "the list stayed " << testing::PrintToString(Listed(accounts, login, players))
                  << ", not " << testing::PrintToString(expected);
    return false;
}

// A match of two in a room of its own: the first answers the first question right and stops
// on the second (1000); the second is wrong on the first (nothing).
void PlayStopAndWrong(RoomPlayer& first, RoomPlayer& second, const std::string& room) {
    const std::vector<RoomPlayer*> pair = {&first, &second};
    OpenRoom(pair, room);
    ASSERT_TRUE(first.tcp.Send(M::AddPackageRequest, {std::string("c"), kTestPackage}));
    AllReady(pair);
    ASSERT_TRUE(first.tcp.Send(M::StartRequest, Confirm()));
    auto q = AllGet(pair, M::QuestionNotice);
    ASSERT_TRUE(q);
    ASSERT_TRUE(first.tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
    ASSERT_TRUE(AllGet(pair, M::AnswerResult));
    ASSERT_TRUE(second.tcp.Send(M::AnswerRequest, Choice(WrongOf(q->Text(1)))));
    ASSERT_TRUE(AllGet(pair, M::AnswerResult));
    ASSERT_TRUE(first.tcp.Await(M::QuestionNotice));
    ASSERT_TRUE(first.tcp.Send(M::AnswerRequest, Choice(kChoiceStop)));
    ASSERT_TRUE(AllGet(pair, M::PlayerStopped));
    ASSERT_TRUE(AllGet(pair, M::RoundResults));
}

// Waits up to `seconds` for SQL's first value to be `expected`.
bool ValueBecomes(const std::string& db, const std::string& sql, const std::string& expected, int seconds) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(250ms))
        if (Pg().Value(sql, db) == expected) return true;
    ADD_FAILURE() << sql << " stayed " << Pg().Value(sql, db) << ", not " << expected;
    return false;
}

// quibo-server run to its end; its exit status, and what it wrote in `out`.
int RunServer(const std::vector<std::string>& arguments, std::string* out) {
    const fs::path file = fs::path(testing::TempDir()) / ("cluster-run-" + std::to_string(getpid()));
    std::string command = QUIBO_SERVER;
    for (const auto& a : arguments)
        command += " '" + a + "'";
    const int status = std::system((command + " > " + file.string() + " 2>&1").c_str());
    *out = ReadFile(file);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Cluster, ThreeProcessesShareTheAccountsTheListAndTheRanking) {
    const std::string url = FreshDatabase("c_three");
    Server accounts(AccountServer(url));
    Server north(RoomServer(url, "Sala Norte"), WriteTestPackage);
    Server south(RoomServer(url, "Sala Sul"), WriteTestPackage);
    // Registered on the account server, each logs into the room server of another process.
    RoomPlayer ana, bruno, carla, davi;
    ASSERT_TRUE(EnterRoomServerOf(accounts, north, ana, "anamaria", "Aninha"));
    ASSERT_TRUE(EnterRoomServerOf(accounts, north, bruno, "brunosilva", "Bruno"));
    ASSERT_TRUE(EnterRoomServerOf(accounts, south, carla, "carlasouza", "Carla"));
    ASSERT_TRUE(EnterRoomServerOf(accounts, south, davi, "davilima", "Davi"));
    // Both room servers are listed, in the order of their names, with their players once
    // they have announced themselves again.
    ListBecomes(accounts, "anamaria", {At(north, "Sala Norte", 2), At(south, "Sala Sul", 2)}, 15);

    // A match on each at the same time; both land in the one ranking.
    std::thread other([&] { PlayStopAndWrong(carla, davi, "Sala do Sul"); });
    PlayStopAndWrong(ana, bruno, "Sala do Norte");
    other.join();
    ASSERT_TRUE(ValueBecomes("c_three", "SELECT string_agg(total::text, ',' ORDER BY player) FROM prizes",
                             "1000,1000", 10));
    EXPECT_EQ(Rankings(south, {"anamaria", "carlasouza", "brunosilva"}), (std::vector<int64_t>{1, 1, 3}));
    // A login of the north logs into the south.
    RoomPlayer again;
    EXPECT_TRUE(EnterRoomServerOf(accounts, south, again, "brunosilva", "", false));
}

// The list follows the room servers: one stopped leaves it at once, one killed within 30 s,
// one started again comes back. A room server killed in the middle of a match drops its
// players, and the other goes on as if nothing happened.
TEST(Cluster, TheListHoldsTheRoomServersThatLive) {
    const std::string url = FreshDatabase("c_live");
    Server accounts(AccountServer(url));
    auto north = std::make_unique<Server>(RoomServer(url, "Sala Norte"), WriteTestPackage);
    auto south = std::make_unique<Server>(RoomServer(url, "Sala Sul"), WriteTestPackage);
    RoomPlayer ana, bruno, carla, davi;
    ASSERT_TRUE(EnterRoomServerOf(accounts, *north, ana, "anamaria", "Aninha"));
    ASSERT_TRUE(EnterRoomServerOf(accounts, *north, bruno, "brunosilva", "Bruno"));
    ASSERT_TRUE(EnterRoomServerOf(accounts, *south, carla, "carlasouza", "Carla"));
    ASSERT_TRUE(EnterRoomServerOf(accounts, *south, davi, "davilima", "Davi"));
    const std::string northAt = At(*north, "Sala Norte"), southAt = At(*south, "Sala Sul");
    ASSERT_EQ(Listed(accounts, "anamaria", false), (std::vector<std::string>{northAt, southAt}));

    // The south is killed on its first question: its players' connections drop.
    const std::vector<RoomPlayer*> south2 = {&carla, &davi};
    OpenRoom(south2, "Sala que Cai");
    ASSERT_TRUE(carla.tcp.Send(M::AddPackageRequest, {std::string("c"), kTestPackage}));
    AllReady(south2);
    ASSERT_TRUE(carla.tcp.Send(M::StartRequest, Confirm()));
    ASSERT_TRUE(AllGet(south2, M::QuestionNotice));
    KillOutright(*south);
    for (RoomPlayer* p : south2) {
        while (p->tcp.Next(5000)) {
        }
        EXPECT_FALSE(p->tcp.Send(M::AnswerRequest, Choice(1)) && p->tcp.Next(1000)) << p->nick;
    }
    // The north plays on, and its prizes are kept; the south stays listed for a while.
    PlayStopAndWrong(ana, bruno, "Sala que Fica");
    EXPECT_TRUE(ValueBecomes("c_live", "SELECT COUNT(*) FROM prizes", "1", 10));
    EXPECT_EQ(Listed(accounts, "anamaria", false), (std::vector<std::string>{northAt, southAt}));
    // Stopped, a room server leaves the list at once; killed, once its last announcement is
    // 30 s old.
    EXPECT_EQ(north->Stop(), 0);
    EXPECT_EQ(Listed(accounts, "anamaria", false), std::vector<std::string>{southAt});
    ASSERT_TRUE(ListBecomes(accounts, "anamaria", {}, 40));
    // Back, it is listed again.
    south = std::make_unique<Server>(RoomServer(url, "Sala Sul"), WriteTestPackage);
    EXPECT_TRUE(ListBecomes(accounts, "anamaria", {At(*south, "Sala Sul", 0)}, 5));
}

TEST(Cluster, OfTwoAccountServersRegisteringOneLoginExactlyOneSucceeds) {
    const std::string url = FreshDatabase("c_race");
    Server first(AccountServer(url)), second(AccountServer(url));
    for (int round = 0; round < 6; ++round) {
        const std::string login = "corrida" + std::to_string(round);
        std::string a, b;
        const std::string from = "127.0.6." + std::to_string(round + 1);
        std::thread one([&] {
            a = Ask(first.port, TMessageId::RegisterRequest,
                    Registration(login, "Primeiro" + std::to_string(round), "senha#1"), from.c_str())
                    .second;
        });
        b = Ask(second.port, TMessageId::RegisterRequest,
                Registration(login, "Segundo" + std::to_string(round), "senha#1"), from.c_str())
                .second;
        one.join();
        const auto ra = ReadBody(TMessageId::RegisterReply, a, false);
        const auto rb = ReadBody(TMessageId::RegisterReply, b, false);
        ASSERT_TRUE(ra && rb);
        EXPECT_NE(ra->Marker(0) == kOk, rb->Marker(0) == kOk) << login;
        EXPECT_EQ((ra->Marker(0) == kOk ? rb : ra)->Text(1), "Esta conta j\xE1 existe");
    }
    EXPECT_EQ(Pg().Value("SELECT COUNT(*) FROM accounts", "c_race"), "6");
}

// The database goes down in the middle of a match: the match goes on, logins are told to try
// later, and the prizes reach the ranking once it is back, once each. Killed while they wait,
// the server writes them when it starts again.
TEST(Cluster, PrizesOutliveTheDatabaseGoingAwayOnceEach) {
    const std::string url = FreshDatabase("c_away");
    auto server = std::make_unique<Server>(std::vector<std::string>{"--database", url}, WriteTestPackage);
    RoomPlayer ana, bruno, carla, davi;
    ASSERT_TRUE(EnterRoomServer(*server, ana, "anamaria", "Aninha"));
    ASSERT_TRUE(EnterRoomServer(*server, bruno, "brunosilva", "Bruno"));
    ASSERT_TRUE(EnterRoomServer(*server, carla, "carlasouza", "Carla"));
    ASSERT_TRUE(EnterRoomServer(*server, davi, "davilima", "Davi"));
    const std::string total =
        "SELECT COALESCE(SUM(total), 0) || '/' || (SELECT COUNT(*) FROM prizes_kept) FROM prizes";

    ASSERT_TRUE(Pg().Stop());
    PlayStopAndWrong(ana, bruno, "Sala Um");
    const auto refused = LoginReply(*server, "anamaria");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->Marker(0), kOk);
    EXPECT_EQ(refused->Text(1), "Erro no servidor, tente mais tarde");
    ASSERT_TRUE(Pg().Start());
    ASSERT_TRUE(ValueBecomes("c_away", total, "1000/1", 15));
    EXPECT_EQ(Listed(*server, "anamaria").size(), 1u) << "logins go through again";

    ASSERT_TRUE(Pg().Stop());
    PlayStopAndWrong(carla, davi, "Sala Dois");
    KillOutright(*server);
    ASSERT_TRUE(Pg().Start());
    const std::string data = (server->dir / "data").string();
    server = std::make_unique<Server>(std::vector<std::string>{"--database", url, "--data", data});
    EXPECT_EQ(Pg().Value(total, "c_away"), "2000/2") << "written before the server takes players";
    server = std::make_unique<Server>(std::vector<std::string>{"--database", url, "--data", data});
    EXPECT_EQ(Pg().Value(total, "c_away"), "2000/2");
    EXPECT_EQ(Rankings(*server, {"anamaria", "carlasouza", "brunosilva"}), (std::vector<int64_t>{1, 1, 3}));
}

TEST(Cluster, ASqliteFolderMovesToPostgresOnce) {
    Server old({}, WriteTestPackage);
    RoomPlayer ana, bruno;
    ASSERT_TRUE(EnterRoomServer(old, ana, "anamaria", "Aninha"));
    ASSERT_TRUE(EnterRoomServer(old, bruno, "brunosilva", "Bruno"));
    PlayStopAndWrong(ana, bruno, "Sala Velha");
    ASSERT_EQ(old.Stop(), 0);
    const std::string data = (old.dir / "data").string();
    const std::string url = FreshDatabase("c_move");

    std::string out;
    EXPECT_EQ(RunServer({"--migrate-to", url, "--data", data}, &out), 0) << out;
    EXPECT_NE(out.find("copied 2 accounts and 1 ranking totals"), std::string::npos) << out;
    EXPECT_EQ(out.find("senha-da-prova"), std::string::npos) << "no password in the report: " << out;
    Server moved({"--database", url}, WriteTestPackage);
    EXPECT_EQ(Rankings(moved, {"anamaria", "brunosilva"}), (std::vector<int64_t>{1, 2}));

    EXPECT_EQ(RunServer({"--migrate-to", url, "--data", data}, &out), 1);
    EXPECT_NE(out.find("holds 2 accounts already; nothing was copied"), std::string::npos) << out;
}

TEST(Cluster, WhatCannotStartSaysWhy) {
    const fs::path data = fs::path(testing::TempDir()) / ("cluster-none-" + std::to_string(getpid()));
    const std::string away =
        "postgresql://quibo:segredo@127.0.0.1:" + std::to_string(pgcluster::FreePort()) + "/quibo";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string says;
    } cases[] = {
        {{"--database", away}, 1, "cannot use the database: postgresql://quibo:***@127.0.0.1:"},
        {{"--role", "room", "--name", "Sala"}, 2, "--role room needs the database the other servers share"},
        {{"--role", "sala"}, 2, "--role takes all, account or room"},
        {{"--name", "Sala"}, 2, "--name names the room server of --role room"},
        {{"--migrate-to", away}, 1, "no such file; there is nothing to copy"},
    };
    for (auto& c : cases) {
        c.arguments.insert(c.arguments.end(),
                           {"--data", data.string(), "--port", std::to_string(FreePorts())});
        std::string out;
        EXPECT_EQ(RunServer(c.arguments, &out), c.status) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(out.find("segredo"), std::string::npos) << out;
    }
}

} // namespace
