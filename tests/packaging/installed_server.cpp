// Logs into a game server that runs already, as a player's game does: a new account, a login
// with it, the room server the account server lists, and a login there. The package checks run
// it against the installed server, started as its service would start it:
//   QUIBO_INSTALLED_SERVER_PORT=7770 installed_server
#include "server/serverrun.h"

#include <cstdlib>

using namespace serverrun;

namespace {

TEST(InstalledServer, TakesANewAccountAndLetsItIntoTheRoomServerItLists) {
    const char* given = std::getenv("QUIBO_INSTALLED_SERVER_PORT");
    if (!given) GTEST_SKIP() << "QUIBO_INSTALLED_SERVER_PORT names no running server";
    const auto port = static_cast<uint16_t>(std::atoi(given));

    const auto made =
        Ask(port, TMessageId::RegisterRequest, Registration("instalado", "Instalado", "segredo1"));
    ASSERT_EQ(made.first, 2) << made.second;
    const auto account = ReadBody(TMessageId::RegisterReply, made.second, false);
    ASSERT_TRUE(account);
    ASSERT_EQ(account->Marker(0), kOk) << account->Text(1);

    const auto in = Ask(port, TMessageId::LoginRequest, Login("instalado", "segredo1"));
    ASSERT_EQ(in.first, 2) << in.second;
    const auto login = ReadBody(TMessageId::LoginReply, in.second, false);
    ASSERT_TRUE(login);
    ASSERT_EQ(login->Marker(0), kOk);
    EXPECT_EQ(login->Text(2), "Instalado");
    ASSERT_EQ(login->groups.size(), 1u);
    const auto roomPort = static_cast<uint16_t>(std::get<int64_t>(login->groups[0][1]));

    RoomPlayer player;
    ASSERT_TRUE(player.tcp.Connect(roomPort, Secrets().RoomServerKey));
    player.tcp.Send(TMessageId::RoomLoginRequest,
                    {std::string("token"), MD5Hex("instalado"), MD5Hex("segredo1"),
                     std::string("0F1E2D3C4B5A69788796A5B4C3D2E1F0"), std::string("0"), int64_t{0}});
    const auto reply = player.tcp.Next();
    ASSERT_TRUE(reply);
    const auto room = ReadBody(TMessageId::RoomLoginReply, reply->body, false);
    ASSERT_TRUE(room);
    EXPECT_EQ(room->Marker(0), kOk) << room->Text(1);
    EXPECT_EQ(room->Text(2), "Instalado");
}

} // namespace
