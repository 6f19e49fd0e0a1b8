// The game server as a real process on 127.0.0.1 with a data folder of its own, spoken to
// through the client's own transport: accounts, the room-server login, hostile peers and the
// shutdown.
#include "transport.h"

#include "server/serverrun.h"

using namespace serverrun;

TEST(Server, AccountsAreMadeAndLoggedIntoWithTheRoomServersListed) {
    Server server;
    const auto made =
        Ask(server.port, TMessageId::RegisterRequest, Registration("anamaria", "Aninha", "segredo1"));
    ASSERT_EQ(made.first, 2) << made.second;
    const auto reply = ReadBody(TMessageId::RegisterReply, made.second, false);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Marker(0), kOk) << reply->Text(1);
    EXPECT_GT(reply->Number(2), 0);

    const auto in = Ask(server.port, TMessageId::LoginRequest, Login("anamaria", "segredo1"));
    ASSERT_EQ(in.first, 2);
    const auto login = ReadBody(TMessageId::LoginReply, in.second, false);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Marker(0), kOk);
    EXPECT_EQ(login->Text(2), "Aninha");
    EXPECT_EQ(login->Number(3), reply->Number(2));
    ASSERT_EQ(login->groups.size(), 1u);
    EXPECT_EQ(login->groups[0], (std::vector<TValue>{std::string("localhost"), int64_t{server.port + 1},
                                                     std::string("Sala Principal"), int64_t{0}}));

    const auto wrong =
        ReadBody(TMessageId::LoginReply,
                 Ask(server.port, TMessageId::LoginRequest, Login("anamaria", "outra")).second, false);
    ASSERT_TRUE(wrong);
    EXPECT_NE(wrong->Marker(0), kOk);
    EXPECT_TRUE(wrong->groups.empty());
}

TEST(Server, RegistrationsAreCheckedAsTheFormChecksThem) {
    Server server;
    ASSERT_EQ(
        Ask(server.port, TMessageId::RegisterRequest, Registration("anamaria", "Aninha", "segredo1")).first,
        2);
    const struct {
        std::vector<TValue> fields;
        const char* says;
    } cases[] = {
        {Registration("curta", "Bruno", "segredo1"), "A conta deve ter de 6 a 15 caracteres"},
        {Registration("brunobruno", "Bru", "segredo1"), "O apelido deve ter de 4 a 15 caracteres"},
        {Registration("brunobruno", "Bruno", "abc"), "A senha deve ter de 4 a 15 caracteres"},
        {Registration("anamaria", "Outra", "segredo1"), "Esta conta j\xe1 existe"},
        {Registration("brunobruno", "ANINHA", "segredo1"), "Este apelido j\xe1 est\xe1 em uso"},
    };
    for (const auto& c : cases) {
        const auto answer = Ask(server.port, TMessageId::RegisterRequest, c.fields);
        const auto reply = ReadBody(TMessageId::RegisterReply, answer.second, false);
        ASSERT_TRUE(reply) << c.says;
        EXPECT_NE(reply->Marker(0), kOk) << c.says;
        EXPECT_EQ(reply->Text(1), c.says);
    }
}

TEST(Server, WhatItCannotReadGetsTheInvalidReplyOrTheDoor) {
    Server server;
    // A request of the right code that is not a login or a registration.
    EXPECT_EQ(Ask(server.port, TMessageId::KeepAlive, {std::string("K")}).first, 253);
    TAES_TCP tcp("zfmg");
    ASSERT_TRUE(tcp.Connect("127.0.0.1", server.port));
    tcp.Cipher.SetKey(Secrets().AccountServerKey);
    ASSERT_TRUE(tcp.Send(1, "A\tonly two"));
    ASSERT_TRUE(tcp.Receive());
    EXPECT_EQ(tcp.LastCode, 253);
    // Garbage and a negative length: the connection is closed, the server serves on.
    for (const std::string& bytes : {std::string("\xff\xff garbage", 10), std::string("\x00\x05"
                                                                                      "AAAAA",
                                                                                      7)}) {
        TAES_TCP raw("zfmg");
        ASSERT_TRUE(raw.Connect("127.0.0.1", server.port));
        raw.Cipher.SetKey("not the account server's key at all");
        ASSERT_TRUE(raw.Send(1, bytes));
        EXPECT_FALSE(raw.Receive());
    }
    EXPECT_EQ(
        Ask(server.port, TMessageId::RegisterRequest, Registration("anamaria", "Aninha", "segredo1")).first,
        2);
}

TEST(Server, TheRoomServerLogsInWithTheCatalogueAndGoesDownTellingEveryone) {
    Server server;
    ASSERT_EQ(
        Ask(server.port, TMessageId::RegisterRequest, Registration("anamaria", "Aninha", "segredo1")).first,
        2);
    TAES_TCP tcp("zfmg");
    ASSERT_TRUE(tcp.Connect("127.0.0.1", server.port + 1));
    tcp.Cipher.SetKey(Secrets().RoomServerKey);
    const auto request =
        BuildBody({TMessageId::RoomLoginRequest,
                   {std::string("token"), MD5Hex("anamaria"), MD5Hex("segredo1"),
                    std::string("0F1E2D3C4B5A69788796A5B4C3D2E1F0"), std::string("0"), int64_t{0}},
                   {}});
    ASSERT_TRUE(tcp.Send(1, *request));
    ASSERT_TRUE(tcp.Receive());
    const auto login = ReadBody(TMessageId::RoomLoginReply, tcp.LastBody, false);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Marker(0), kOk);
    EXPECT_EQ(login->Text(2), "Aninha");
    EXPECT_EQ(login->Number(4), 1); // the ranking: nobody has won anything yet
    ASSERT_TRUE(tcp.Receive());
    const auto catalogue = ReadBody(TMessageId::PackageCatalogue, tcp.LastBody, false);
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->Number(0), 1); // the question bank, installed with the server
    EXPECT_EQ(catalogue->Text(1), "1)Pacote B\xe1sico");

    ASSERT_TRUE(tcp.Send(5, "K"));
    ASSERT_TRUE(tcp.Send(20, "c"));
    ASSERT_TRUE(tcp.Receive());
    EXPECT_EQ(tcp.LastCode, 21);
    EXPECT_EQ(tcp.LastBody, "c"); // no rooms

    // The account server now counts one player on this room server.
    const auto in =
        ReadBody(TMessageId::LoginReply,
                 Ask(server.port, TMessageId::LoginRequest, Login("anamaria", "segredo1")).second, false);
    ASSERT_TRUE(in && in->groups.size() == 1);
    EXPECT_EQ(std::get<int64_t>(in->groups[0][3]), 1);

    EXPECT_EQ(server.Stop(), 0);
    ASSERT_TRUE(tcp.Receive());
    EXPECT_EQ(tcp.LastCode, 7); // ServerDown
    EXPECT_NE(server.Log().find("going down"), std::string::npos);
}

TEST(Server, ARefusedRoomLoginIsToldWhyAndAnythingElseIsInvalid) {
    Server server;
    ASSERT_EQ(
        Ask(server.port, TMessageId::RegisterRequest, Registration("anamaria", "Aninha", "segredo1")).first,
        2);
    const auto roomLogin = [](const std::string& login, const std::string& password) {
        return *BuildBody({TMessageId::RoomLoginRequest,
                           {std::string("token"), MD5Hex(login), MD5Hex(password),
                            std::string("0F1E2D3C4B5A69788796A5B4C3D2E1F0"), std::string("0"), int64_t{0}},
                           {}});
    };
    // What the room server answers before it closes: the reply's code and, for a login reply,
    // its status and message.
    const struct {
        const char* what;
        uint8_t code;
        std::string body;
        int replyCode;
        std::string says;
    } cases[] = {
        {"a wrong password", 1, roomLogin("anamaria", "outra"), 2, "Conta ou senha incorreta"},
        {"an unknown account", 1, roomLogin("ninguem", "segredo1"), 2, "Conta ou senha incorreta"},
        {"a login without its fields", 1, "token", 253, ""},
        {"no login at all", 20, "c", 253, ""},
    };
    for (const auto& c : cases) {
        TScripted tcp;
        ASSERT_TRUE(tcp.Connect(static_cast<uint16_t>(server.port + 1), Secrets().RoomServerKey)) << c.what;
        ASSERT_TRUE(tcp.SendRaw(c.code, c.body)) << c.what;
        const auto reply = tcp.Next();
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->code, c.replyCode) << c.what;
        if (c.replyCode != 253) {
            const auto login = ReadBody(TMessageId::RoomLoginReply, reply->body, false);
            ASSERT_TRUE(login) << c.what;
            EXPECT_NE(login->Marker(0), kOk) << c.what;
            EXPECT_EQ(login->Text(1), c.says) << c.what;
        }
        EXPECT_TRUE(tcp.ClosedWithin(3000)) << c.what;
    }
}

TEST(Server, FramesCountWhateverPiecesTheyComeIn) {
    Server server;
    RoomPlayer ana;
    ASSERT_TRUE(EnterRoomServer(server, ana, "anamaria", "Aninha"));
    // Three requests in one write, and one byte at a time.
    const std::string three = ana.tcp.FrameOf(20, "c") + ana.tcp.FrameOf(5, "K") + ana.tcp.FrameOf(20, "c");
    ASSERT_TRUE(ana.tcp.Write(three));
    for (char byte : three) {
        ASSERT_TRUE(ana.tcp.Write(std::string(1, byte)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < 4; ++i) {
        const auto list = ana.tcp.Next();
        ASSERT_TRUE(list) << i;
        EXPECT_EQ(list->code, 21);
    }
    EXPECT_TRUE(ana.tcp.Quiet(200));
}

TEST(Server, ConfigurationIsCheckedBeforeServing) {
    const fs::path dir = fs::path(testing::TempDir()) / "server-config";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path config = dir / "server.cfg";
    std::ofstream(config)
        << "PublicHost = jogos.exemplo.br\nRoomServer = Sala Um | 9001\nRoomServer = Sala Dois | 9002\n";
    chmod(config.c_str(), 0644);
    const auto run = [&](std::vector<std::string> args) {
        const std::string command = std::string(QUIBO_SERVER) + " --data " + (dir / "data").string() + " " +
                                    [&] {
                                        std::string s;
                                        for (auto& a : args)
                                            s += a + " ";
                                        return s;
                                    }() +
                                    "> " + (dir / "out").string() + " 2>&1";
        const int status = std::system(command.c_str());
        return std::make_pair(WEXITSTATUS(status), ReadFile(dir / "out"));
    };
    const auto open = run({"--config", config.string(), "--check-config"});
    EXPECT_EQ(open.first, 2);
    EXPECT_NE(open.second.find("others may read it"), std::string::npos) << open.second;
    chmod(config.c_str(), 0600);
    const auto good = run({"--config", config.string(), "--check-config"});
    EXPECT_EQ(good.first, 0) << good.second;
    EXPECT_NE(good.second.find("room server \"Sala Dois\": port 9002"), std::string::npos) << good.second;
    EXPECT_NE(good.second.find("public host: jogos.exemplo.br"), std::string::npos) << good.second;
    std::ofstream(config) << "RoomSever = Sala | 9001\n";
    const auto misspelt = run({"--config", config.string(), "--check-config"});
    EXPECT_EQ(misspelt.first, 2);
    EXPECT_NE(misspelt.second.find("server.cfg:1: unknown setting \"RoomSever\""), std::string::npos)
        << misspelt.second;
    EXPECT_EQ(run({"--port", "0"}).first, 2);
}
