// The room browser, the password prompt and the room creation against the real game
// server, with a scripted player of ours in the other seat, and against a peer for the
// replies a good server never gives.
#include "online/onlinefixture.h"

#include <QLCDNumber>

class Rooms : public OnlineScreens {};

namespace {

// Leaves the lobby by its back button: the server's confirmation closes it.
void LeaveLobby() {
    QTest::mouseClick(FormLobby->pnbVoltar, Qt::LeftButton);
}

} // namespace

TEST_F(Rooms, JoinAndCreateRoomsOnTheRealServer) {
    Server server;
    RoomPlayer bruno;
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));
    ASSERT_EQ(
        Ask(server.port, TMessageId::RegisterRequest, Registration("anamaria", "Aninha", "anamaria#1")).first,
        2);
    LogIntoRooms(server, "anamaria");
    ASSERT_TRUE(bruno.tcp.Send(TMessageId::CreateRoomRequest, {std::string("c"), std::string("Sala do Bruno"),
                                                               int64_t{4}, std::string("abcd")}));
    ASSERT_TRUE(bruno.tcp.Await(TMessageId::PlayerInfo));
    PopupLog popup;

    ShowBrowser();
    EXPECT_EQ(FormLobbyJoin->lblNICK->text(), "Aninha [" + QString::number(TcpParams.PlayerId) + "]");
    ASSERT_EQ(FormLobbyJoin->stgRooms->rowCount(), 1);
    EXPECT_EQ(FormLobbyJoin->stgRooms->item(0, 1)->text(), "Sala do Bruno");
    EXPECT_EQ(FormLobbyJoin->stgRooms->item(0, 2)->text(), "X"); // drawn as the padlock
    EXPECT_EQ(FormLobbyJoin->stgRooms->item(0, 3)->text(), "1/4");
    Grab(FormLobbyJoin, "salas.png");

    // A wrong password, then the right one: the lobby opens with both players in place.
    FormLobbyJoin->Select(0);
    WhenShown(FormSenha, [] {
        FormSenha->tedSenha->setText("errada");
        QTest::mouseClick(FormSenha->pnbOK, Qt::LeftButton);
    });
    QTest::mouseClick(FormLobbyJoin->pnbEntrarPartida, Qt::LeftButton);
    ASSERT_FALSE(popup.seen.empty());
    EXPECT_EQ(popup.seen.back(), std::make_pair(QString("Aviso da Sala"),
                                                QString::fromUtf8("Desculpe mas a senha está incorreta!")));
    std::vector<std::string> seated;
    WhenShown(FormLobby, [&] {
        for (int n = 1; n <= 8; ++n)
            if (ZfData->Players(n).Present)
                seated.push_back(ZfData->Players(n).Name + (ZfData->Players(n).Admin ? "*" : ""));
        LeaveLobby();
    });
    WhenShown(FormSenha, [] {
        FormSenha->tedSenha->setText("abcd");
        QTest::mouseClick(FormSenha->pnbOK, Qt::LeftButton);
    });
    FormLobbyJoin->Select(0);
    QTest::mouseClick(FormLobbyJoin->pnbEntrarPartida, Qt::LeftButton);
    EXPECT_EQ(seated, (std::vector<std::string>{"Bruno*", "Aninha"}));
    EXPECT_EQ(FormLobby->lblSala->text(), "Sala do Bruno");
    EXPECT_TRUE(FormLobbyJoin->pnbEntrarPartida->isEnabled());

    // A cancelled password prompt sends nothing.
    const size_t messages = popup.seen.size();
    WhenShown(FormSenha, [] { QTest::mouseClick(FormSenha->pnbCancelar, Qt::LeftButton); });
    FormLobbyJoin->Select(0);
    QTest::mouseClick(FormLobbyJoin->pnbEntrarPartida, Qt::LeftButton);
    EXPECT_EQ(popup.seen.size(), messages);
    EXPECT_TRUE(FormLobbyJoin->pnbAtualizar->isEnabled());

    // Creating: the limit stays within 2 and 8, a 3-letter password is refused here, an
    // empty one makes an open room, and its lobby opens with its creator as owner.
    seated.clear();
    WhenShown(FormCriarPartida, [&] {
        for (int i = 0; i < 9; ++i)
            QTest::mouseClick(FormCriarPartida->pnbDEC, Qt::LeftButton);
        EXPECT_EQ(FormCriarPartida->ledPlayers->intValue(), 2);
        for (int i = 0; i < 9; ++i)
            QTest::mouseClick(FormCriarPartida->pnbINC, Qt::LeftButton);
        EXPECT_EQ(FormCriarPartida->ledPlayers->intValue(), 8);
        QTest::mouseClick(FormCriarPartida->pnbDEC, Qt::LeftButton);
        FormCriarPartida->tedNomeDaSala->setText("Sala da Ana");
        FormCriarPartida->edtSenha->setText("abc");
        QTest::mouseClick(FormCriarPartida->pngbINICIAR, Qt::LeftButton);
        EXPECT_EQ(FormCriarPartida->lblStatus->text(), QString::fromUtf8("NO MíNIMO 4 DíGITOS..."));
        Grab(FormCriarPartida, "criarsala.png");
        WhenShown(FormLobby, [&] {
            for (int n = 1; n <= 8; ++n)
                if (ZfData->Players(n).Present)
                    seated.push_back(ZfData->Players(n).Name + (ZfData->Players(n).Admin ? "*" : ""));
            LeaveLobby(); // her room closes with her
        });
        FormCriarPartida->edtSenha->clear();
        QTest::mouseClick(FormCriarPartida->pngbINICIAR, Qt::LeftButton);
        if (FormCriarPartida->isVisible()) QTest::mouseClick(FormCriarPartida->pngbVoltar, Qt::LeftButton);
    });
    QTest::mouseClick(FormLobbyJoin->pnbCriarPartida, Qt::LeftButton);
    EXPECT_EQ(seated, std::vector<std::string>{"Aninha*"});
    EXPECT_EQ(FormLobby->lblSala->text(), "Sala da Ana");
    EXPECT_EQ(FormCriarPartida->PlayerLimit, 7); // kept for the next room
    // The browser refreshed: Ana's room closed when she left it; Bruno's is still there.
    ASSERT_EQ(FormLobbyJoin->stgRooms->rowCount(), 1);
    EXPECT_EQ(FormLobbyJoin->stgRooms->item(0, 1)->text(), "Sala do Bruno");
    FormLobbyJoin->close();
    Tcp->Disconnect();
}

TEST_F(Rooms, EveryReplyOfTheBrowserHasItsMessage) {
    const std::string key = Secrets().RoomServerKey;
    const std::string open = "c\tSala Aberta\t0\t!\t$\t!"; // one open room, 1 of 4, id 1
    const auto joinWith = [&](const std::string& result) {
        return std::vector<Peer::TBatch>{{{21, open}}, {{25, "c\t" + result}}, {{21, open}}};
    };
    const struct {
        const char* what;
        std::vector<Peer::TBatch> conversation;
        bool join;
        const char* title;
        const char* text;
    } cases[] = {
        {"no list",
         {},
         false,
         "Erro na Comuniação",
         "Aparentemente o servidor está desligado ou não há conexão com a internet!"},
        {"another code",
         {{{22, "c"}}},
         false,
         "Erro na Comuniação",
         "A lista de salas não é válida ou servidor desligado!"},
        {"no confirmation",
         {{{21, "x"}}},
         false,
         "Erro na Comuniação",
         "Há um problema no servido para gerar a lista de salas. Por favor, entre em contato com o suporte!"},
        {"no rooms",
         {{{21, "c"}}},
         false,
         "Não há salas",
         "No momento não há salas disponíveis. Crie uma ou tente mais tarde!"},
        {"under way", joinWith("e"), true, "Aviso da Sala", "Desculpe mas esta sala está em andamento!"},
        {"full", joinWith("f"), true, "Aviso da Sala", "Desculpe mas esta sala está cheia!"},
        {"closed", joinWith("h"), true, "Aviso da Sala", "Desculpe mas esta sala foi fechada!"},
        {"server error", joinWith("i"), true, "Aviso da Sala", "Erro no servidor de salas. Tente outra!"},
        {"kicked before", joinWith("j"), true, "Aviso da Sala",
         "Você foi expulso dessa sala! Tente outra..."},
        {"unexpected", joinWith("z"), true, "Erro na Comuniação",
         "Ocorreu um erro inesperado ao entrar em uma sala. Por favor, entre em contato com o suporte!"},
        {"a strange player list",
         {{{21, open}}, {{30, "c"}}, {{21, open}}},
         true,
         "Erro na Comuniação",
         "A lista de jogores não é válida ou servidor desligado!"},
    };
    for (const auto& c : cases) {
        Peer peer(key, Peer::Conversation{}, c.conversation);
        ASSERT_TRUE(Tcp->Connect("127.0.0.1", peer.port));
        Tcp->Cipher.SetKey(key);
        PopupLog popup;
        ShowBrowser();
        if (c.join) {
            FormLobbyJoin->Select(0);
            QTest::mouseClick(FormLobbyJoin->pnbEntrarPartida, Qt::LeftButton);
        }
        ASSERT_FALSE(popup.seen.empty()) << c.what;
        // The join's own "Conectando..." note comes first; the verdict is the last word.
        const auto said =
            c.join && popup.seen.size() > 1 ? popup.seen[popup.seen.size() - 1] : popup.seen.front();
        EXPECT_EQ(said.first, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(said.second, QString::fromUtf8(c.text)) << c.what;
        EXPECT_TRUE(FormLobbyJoin->pnbAtualizar->isEnabled()) << c.what;
        EXPECT_TRUE(FormLobbyJoin->pnbEntrarPartida->isEnabled()) << c.what;
        FormLobbyJoin->close();
        Tcp->Disconnect();
    }
}
