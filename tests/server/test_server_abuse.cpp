// The game server as a real process against one person who means it harm with ordinary
// requests from a few addresses of this machine (127.0.0.x): guessed passwords, a flood of
// logins, accounts by the dozen, connections that say nothing, a reader that never reads,
// rooms held open to hide the others.
#include "codepage.h"

#include "server/serverrun.h"

#include <sys/resource.h>

using namespace serverrun;
using M = TMessageId;

namespace {

// The reply's status and text to a login from the address.
std::pair<char, std::string> LoginFrom(const Server& server, const char* from, const std::string& login,
                                       const std::string& password) {
    const auto answer = Ask(server.port, M::LoginRequest, Login(login, password), from);
    const auto reply =
        answer.first == CodeOf(M::LoginReply) ? ReadBody(M::LoginReply, answer.second, false) : std::nullopt;
    if (!reply) return {'?', answer.second};
    return {reply->Marker(0), Cp1252ToUtf8(reply->Text(1))};
}

std::pair<char, std::string> RegisterFrom(const Server& server, const char* from, const std::string& login) {
    const auto answer = Ask(server.port, M::RegisterRequest, Registration(login, login, "segredo1"), from);
    const auto reply = answer.first == CodeOf(M::RegisterReply)
                           ? ReadBody(M::RegisterReply, answer.second, false)
                           : std::nullopt;
    if (!reply) return {'?', answer.second};
    return {reply->Marker(0), Cp1252ToUtf8(reply->Text(1))};
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The server closes the connection: the peer reads its end (past whatever it is told first).
bool ClosedByServer(TScripted& tcp, int timeoutMs) {
    while (tcp.Next(timeoutMs)) {
    }
    return tcp.closedByPeer;
}

// A raw connection that answers nothing is closed by the server: it reads the end.
bool EndsWithin(int fd, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        if (recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
    }
}

std::vector<TValue> Confirm() {
    return {std::string("c")};
}

} // namespace

// Wrong passwords make the account, then the address, wait a delay that grows; other players
// log in meanwhile, and the right password clears the account's count.
TEST(ServerAbuse, GuessedPasswordsWaitAndOthersGoOn) {
    Server server;
    for (const char* login : {"anamaria", "brunosilva"})
        ASSERT_EQ(RegisterFrom(server, "127.0.0.1", login).first, kOk);
    const std::string wait = "Muitas tentativas erradas: tente de novo em ";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LoginFrom(server, "127.0.0.5", "anamaria", "errada" + std::to_string(i)).second,
                  "Conta ou senha incorreta")
            << i;
    // The sixth is not tried, whoever asks and whatever the password, until the delay is over.
    for (const char* from : {"127.0.0.5", "127.0.0.6"}) {
        const auto refused = LoginFrom(server, from, "anamaria", "segredo1");
        EXPECT_NE(refused.first, kOk);
        EXPECT_EQ(refused.second.rfind(wait, 0), 0u) << refused.second;
    }
    EXPECT_EQ(LoginFrom(server, "127.0.0.7", "brunosilva", "segredo1").first, kOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100)); // the first delay, 2 s
    EXPECT_EQ(LoginFrom(server, "127.0.0.6", "anamaria", "segredo1").first, kOk);
    EXPECT_EQ(LoginFrom(server, "127.0.0.6", "anamaria", "errada").second, "Conta ou senha incorreta");

    // One address trying many accounts waits too, after twenty failures.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(LoginFrom(server, "127.0.0.8", "ninguem" + std::to_string(i), "x").second,
                  "Conta ou senha incorreta");
    EXPECT_EQ(LoginFrom(server, "127.0.0.8", "brunosilva", "segredo1").second.rfind(wait, 0), 0u);
    EXPECT_EQ(LoginFrom(server, "127.0.0.9", "brunosilva", "segredo1").first, kOk);
}

// A thousand logins to one account at once from twenty addresses are answered at once, most
// without a hash; another player's room login, which shares the hashes, goes on through it.
TEST(ServerAbuse, ALoginFloodIsAnsweredWithoutHashingItAll) {
    Server server;
    ASSERT_EQ(RegisterFrom(server, "127.0.0.1", "brunosilva").first, kOk);
    ASSERT_EQ(Ask(server.port, M::RegisterRequest, Registration("anamaria", "Aninha", "anamaria#1")).first,
              CodeOf(M::RegisterReply));
    std::vector<std::unique_ptr<TScripted>> flood;
    for (int i = 0; i < 1000; ++i) {
        const std::string from = "127.0.1." + std::to_string(1 + i % 20);
        auto tcp = std::make_unique<TScripted>();
        ASSERT_TRUE(tcp->Connect(server.port, Secrets().AccountServerKey, from.c_str())) << i;
        ASSERT_TRUE(tcp->Send(M::LoginRequest, Login("brunosilva", "errada" + std::to_string(i))));
        flood.push_back(std::move(tcp));
    }
    RoomPlayer ana;
    ASSERT_TRUE(EnterRoomServer(server, ana, "anamaria", "Aninha", false));
    std::map<std::string, int> said;
    for (auto& tcp : flood) {
        const auto frame = tcp->Next(30000);
        const auto reply = frame ? ReadBody(M::LoginReply, frame->body, false) : std::nullopt;
        ASSERT_TRUE(reply);
        const std::string text = Cp1252ToUtf8(reply->Text(1));
        ++said[text.substr(0, text.find(':'))];
    }
    const std::string log = server.Log();
    EXPECT_LT(Count(log, "account: login refused"), 500u) << log;
    EXPECT_EQ(said["Conta ou senha incorreta"], static_cast<int>(Count(log, "account: login refused")));
    EXPECT_GT(said["Erro no servidor, tente mais tarde"] + said["Muitas tentativas erradas"], 500);
    EXPECT_NE(log.find("login(s) refused before their password was checked"), std::string::npos);
}

// New accounts from one address are limited by the hour; another address is not held back.
TEST(ServerAbuse, OneAddressMakesAFewAccountsAnHour) {
    Server server;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(RegisterFrom(server, "127.0.0.20", "conta" + std::to_string(100 + i)).first, kOk) << i;
    EXPECT_EQ(RegisterFrom(server, "127.0.0.20", "conta200"),
              (std::pair<char, std::string>{'N', "Muitas contas criadas deste endereço: tente mais tarde"}));
    EXPECT_EQ(RegisterFrom(server, "127.0.0.21", "conta200").first, kOk);
}

// Connections that say nothing, or half a frame, are closed after the account exchange's
// time, and a room connection that never logs in after its own; past the server's total the
// next connection is closed at once.
TEST(ServerAbuse, SilentConnectionsAreClosedAndTheTotalHolds) {
    Server server({}, [](const fs::path& data) {
        std::ofstream(data / "server.cfg") << "MaxConnections = 4\n";
        fs::permissions(data / "server.cfg", fs::perms::owner_read | fs::perms::owner_write);
    });
    TScripted idle, half;
    ASSERT_TRUE(idle.Connect(server.port, Secrets().AccountServerKey));
    ASSERT_TRUE(half.Connect(server.port, Secrets().AccountServerKey));
    const int room = ConnectLoopback(static_cast<uint16_t>(server.port + 1)); // it answers no ping
    ASSERT_GE(room, 0);
    const std::string frame = half.FrameOf(CodeOf(M::LoginRequest), "A\tx");
    ASSERT_TRUE(half.Write(frame.substr(0, frame.size() / 2)));
    {
        // The fourth fills the server (the start-up's probe may still hold a place a moment).
        TScripted more[3];
        int closed = 0;
        for (TScripted& tcp : more)
            closed += tcp.Connect(server.port, Secrets().AccountServerKey) && ClosedByServer(tcp, 1000);
        EXPECT_GE(closed, 1);
        EXPECT_NE(server.Log().find("the server holds all the connections it may"), std::string::npos);
    }
    EXPECT_TRUE(ClosedByServer(idle, 15000));
    EXPECT_TRUE(ClosedByServer(half, 1000));
    EXPECT_TRUE(EndsWithin(room, 25000));
    close(room);
    // The places are given back: a login gets through.
    ASSERT_EQ(RegisterFrom(server, "127.0.0.1", "anamaria").first, kOk);
}

// Players of 127.0.0.1, each holding a room of his own open.
std::vector<std::unique_ptr<RoomPlayer>> HoldRooms(const Server& server, int rooms) {
    std::vector<std::unique_ptr<RoomPlayer>> holders;
    for (int i = 0; i < rooms; ++i) {
        auto p = std::make_unique<RoomPlayer>();
        const std::string login = "ocupa" + std::to_string(1000 + i);
        EXPECT_TRUE(EnterRoomServer(server, *p, login, login)) << i;
        EXPECT_TRUE(p->tcp.Send(M::CreateRoomRequest, {std::string("c"), "Sala ocupada " + std::to_string(i),
                                                       int64_t{8}, std::string()}));
        const auto created = p->tcp.Await(M::CreateRoomReply);
        EXPECT_TRUE(created);
        if (created) p->created = created->Marker(0) != '\x01';
        holders.push_back(std::move(p));
    }
    return holders;
}

// Asks for the room list again and again and reads nothing; `most` requests at most.
void AskAndNeverRead(RoomPlayer& p, int most) {
    const std::string request = p.tcp.FrameOf(CodeOf(M::RoomListRequest),
                                              BuildBody({M::RoomListRequest, Confirm(), {}}).value_or(""));
    for (int i = 0; i < most && p.tcp.Fd() >= 0; ++i) {
        pollfd out{p.tcp.Fd(), POLLOUT, 0};
        if (poll(&out, 1, 2000) <= 0 || !p.tcp.Write(request)) break;
        if (i % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

bool Logged(const Server& server, const std::string& line, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
        if (server.Log().find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A system that lets the server have few files open: it keeps its connections under that,
// closes the ones over it at once, and goes on serving when they are gone.
TEST(ServerAbuse, TheConnectionsStayUnderTheSystemsOpenFiles) {
    Server server({}, nullptr, 48);
    EXPECT_NE(server.Log().find("the system allows 48 open files: at most 24 connections"), std::string::npos)
        << server.Log();
    std::vector<std::unique_ptr<TScripted>> idle;
    int closed = 0;
    for (int i = 0; i < 40; ++i) {
        auto tcp = std::make_unique<TScripted>();
        const std::string from = "127.0.5." + std::to_string(1 + i);
        ASSERT_TRUE(tcp->Connect(server.port, Secrets().AccountServerKey, from.c_str())) << i;
        closed += ClosedByServer(*tcp, 200);
        idle.push_back(std::move(tcp));
    }
    EXPECT_GE(closed, 40 - 24);
    idle.clear();
    for (int i = 0; i < 50; ++i) // the server notices the ends
        if (RegisterFrom(server, "127.0.0.1", "anamaria").first == kOk) return;
    ADD_FAILURE() << server.Log();
}

// A room server holding 200 rooms, each kept open by a player of one address: a room a
// player of another address opens is listed first; one address holds no more rooms than its
// limit; and a player who asks for the list without end and never reads is disconnected.
TEST(ServerAbuse, HeldRoomsHideNoNewRoomAndAReaderWhoNeverReadsIsDropped) {
    Server server({}, [](const fs::path& data) {
        WriteTestPackage(data);
        std::ofstream(data / "server.cfg") << "RoomsPerAddress = 200\nRegistrationsPerHour = 1000\n"
                                              "ConnectionsPerAddress = 400\nFramesPerSecond = 2000\n"
                                              "PasswordWork = 1024\n";
        fs::permissions(data / "server.cfg", fs::perms::owner_read | fs::perms::owner_write);
    });
    const auto squatters = HoldRooms(server, 201);
    // The limit of the address holds at 200.
    for (size_t i = 0; i < squatters.size(); ++i)
        EXPECT_EQ(squatters[i]->created, i < 200) << i;
    EXPECT_NE(server.Log().find("200 rooms already opened from the same address"), std::string::npos);

    // A room opened from another address is seen at once, ahead of the held ones.
    RoomPlayer ana, bruno;
    ASSERT_TRUE(EnterRoomServer(server, ana, "anamaria", "Aninha", true, "127.0.0.2"));
    ASSERT_TRUE(ana.tcp.Send(M::CreateRoomRequest,
                             {std::string("c"), std::string("Sala nova"), int64_t{8}, std::string()}));
    ASSERT_TRUE(ana.tcp.Await(M::CreateRoomReply));
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));
    ASSERT_TRUE(bruno.tcp.Send(M::RoomListRequest, Confirm()));
    const auto list = bruno.tcp.Await(M::RoomList);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->groups.size(), 200u); // what a list shows
    EXPECT_EQ(std::get<std::string>(list->groups.front()[0]), "Sala nova");

    // Bruno asks for the list of 200 rooms again and again and reads nothing.
    AskAndNeverRead(bruno, 3000);
    EXPECT_TRUE(Logged(server, " does not read what it is sent; disconnected", 10));
    // The others are served on.
    ASSERT_TRUE(ana.tcp.Send(M::RoomListRequest, Confirm()));
    EXPECT_TRUE(ana.tcp.Await(M::RoomList));
}

// A peer that reads nothing while what waits for him stays under the cap is disconnected
// once a write has made no progress for 30 s.
TEST(ServerAbuse, AWriteThatWaitsTooLongEndsItsConnection) {
    Server server({}, [](const fs::path& data) {
        std::ofstream(data / "server.cfg") << "QueuedKiBPerConnection = 262144\nRegistrationsPerHour = 1000\n"
                                              "ConnectionsPerAddress = 400\nRoomsPerAddress = 200\n"
                                              "FramesPerSecond = 2000\nPasswordWork = 1024\n";
        fs::permissions(data / "server.cfg", fs::perms::owner_read | fs::perms::owner_write);
    });
    const auto holders = HoldRooms(server, 200);
    RoomPlayer bruno;
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));
    AskAndNeverRead(bruno, 3000);
    EXPECT_TRUE(Logged(server, " reads nothing it is sent; disconnected", 45));
    EXPECT_EQ(server.Log().find("does not read what it is sent"), std::string::npos);
}
