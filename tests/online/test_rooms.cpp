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

// The room creation form as a fresh one: nothing typed, nothing said, and room for as many
// players as the player chose last in this run (eight at first).
void ExpectFreshCreateForm(const char* what, int limit = 8) {
    EXPECT_EQ(FormCriarPartida->tedNomeDaSala->text(), "") << what;
    EXPECT_EQ(FormCriarPartida->edtSenha->text(), "") << what;
    EXPECT_EQ(FormCriarPartida->lblStatus->text(), "AGUARDANDO...") << what;
    EXPECT_EQ(FormCriarPartida->ledPlayers->intValue(), limit) << what;
}

// The players present, the owner marked with "*".
std::vector<std::string> Seated() {
    std::vector<std::string> seated;
    for (int n = 1; n <= 8; ++n)
        if (Session->Game.Players(n).Present)
            seated.push_back(Session->Game.Players(n).Name + (Session->Game.Players(n).Admin ? "*" : ""));
    return seated;
}

} // namespace

TEST_F(Rooms, JoinAndCreateRoomsOnTheRealServer) {
    Server server;
    RoomPlayer bruno;
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));
    ASSERT_NO_FATAL_FAILURE(ClientInRooms(server, "anamaria", "Aninha"));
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
    // By keyboard: the arrows move to a room and choose it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormLobbyJoin));
    FormLobbyJoin->stgRooms->setFocus();
    QTest::keyClick(FormLobbyJoin->stgRooms, Qt::Key_Down);
    EXPECT_EQ(FormLobbyJoin->SelectedRoom, 0);
    EXPECT_EQ(FormLobbyJoin->lblSelecionada->text(), "Sala do Bruno");

    // A wrong password, then the right one: the lobby opens with both players in place.
    FormLobbyJoin->Select(0);
    WhenShown(FormSenha, [] {
        FormSenha->tedSenha->setText("errada");
        QTest::mouseClick(FormSenha->pnbOK, Qt::LeftButton);
    });
    QTest::mouseClick(FormLobbyJoin->pnbEntrarPartida, Qt::LeftButton);
    ASSERT_TRUE(BrowserIdle());
    ASSERT_FALSE(popup.seen.empty());
    EXPECT_EQ(popup.seen.back(), std::make_pair(QString("Aviso da Sala"),
                                                QString::fromUtf8("Desculpe mas a senha está incorreta!")));
    std::vector<std::string> seated;
    WhenShown(FormLobby, [&] {
        seated = Seated();
        LeaveLobby();
    });
    WhenShown(FormSenha, [] { // typed, then Enter
        QTest::keyClicks(FormSenha->tedSenha, "abcd");
        QTest::keyClick(FormSenha->tedSenha, Qt::Key_Return);
    });
    FormLobbyJoin->Select(0);
    QTest::mouseClick(FormLobbyJoin->pnbEntrarPartida, Qt::LeftButton);
    ASSERT_TRUE(BrowserIdle());
    EXPECT_EQ(seated, (std::vector<std::string>{"Bruno*", "Aninha"}));
    EXPECT_EQ(FormLobby->lblSala->text(), "Sala do Bruno");
    EXPECT_TRUE(FormLobbyJoin->pnbEntrarPartida->isEnabled());

    // A cancelled password prompt sends nothing.
    const size_t messages = popup.seen.size();
    WhenShown(FormSenha, [] { QTest::mouseClick(FormSenha->pnbCancelar, Qt::LeftButton); });
    FormLobbyJoin->Select(0);
    QTest::mouseClick(FormLobbyJoin->pnbEntrarPartida, Qt::LeftButton);
    ASSERT_TRUE(BrowserIdle());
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
        EXPECT_EQ(FormCriarPartida->lblStatus->text(), QString::fromUtf8("NO MÍNIMO 4 DÍGITOS..."));
        Grab(FormCriarPartida, "criarsala.png");
        WhenShown(FormLobby, [&] {
            seated = Seated();
            LeaveLobby(); // her room closes with her
        });
        FormCriarPartida->edtSenha->clear();
        QTest::mouseClick(FormCriarPartida->pngbINICIAR, Qt::LeftButton);
        if (FormCriarPartida->isVisible()) QTest::mouseClick(FormCriarPartida->pngbVoltar, Qt::LeftButton);
    });
    QTest::mouseClick(FormLobbyJoin->pnbCriarPartida, Qt::LeftButton);
    EXPECT_EQ(seated, std::vector<std::string>{"Aninha*"});
    EXPECT_EQ(FormLobby->lblSala->text(), "Sala da Ana");
    ASSERT_TRUE(BrowserIdle());
    // The next room starts from nothing again, for the seven players chosen last.
    WhenShown(FormCriarPartida, [] {
        ExpectFreshCreateForm("after a room", 7);
        QTest::mouseClick(FormCriarPartida->pngbVoltar, Qt::LeftButton);
    });
    QTest::mouseClick(FormLobbyJoin->pnbCriarPartida, Qt::LeftButton);
    ASSERT_TRUE(BrowserIdle());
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
        // The last, empty, batch keeps the peer listening until the browser leaves.
        return std::vector<Peer::TBatch>{{{21, open}}, {{25, "c\t" + result}}, {{21, open}}, {}};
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
         "Erro na Comunicação",
         "Aparentemente o servidor está desligado ou não há conexão com a internet!"},
        {"another code",
         {{{22, "c"}}},
         false,
         "Erro na Comunicação",
         "A lista de salas não é válida ou servidor desligado!"},
        {"no confirmation",
         {{{21, "x"}}},
         false,
         "Erro na Comunicação",
         "Há um problema no servidor para gerar a lista de salas. Por favor, entre em contato com o "
         "suporte!"},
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
        {"unexpected", joinWith("z"), true, "Erro na Comunicação",
         "Ocorreu um erro inesperado ao entrar em uma sala. Por favor, entre em contato com o suporte!"},
        {"a strange player list",
         {{{21, open}}, {{30, "c"}}, {{21, open}}, {}},
         true,
         "Erro na Comunicação",
         "A lista de jogadores não é válida ou servidor desligado!"},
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
            ASSERT_TRUE(BrowserIdle()) << c.what;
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

TEST_F(Rooms, TheCreateFormStartsEmptyEveryTime) {
    FormCriarPartida->show();
    // The limit is the one chosen last in this run (an earlier test may have chosen one).
    const int limit = FormCriarPartida->ledPlayers->intValue();
    ExpectFreshCreateForm("first", limit);
    FormCriarPartida->tedNomeDaSala->setText("Sala da Ana");
    FormCriarPartida->edtSenha->setText("abc");
    QTest::mouseClick(FormCriarPartida->pnbDEC, Qt::LeftButton);
    QTest::mouseClick(FormCriarPartida->pngbINICIAR, Qt::LeftButton); // refused here: nothing is sent
    EXPECT_EQ(FormCriarPartida->lblStatus->text(), QString::fromUtf8("NO MÍNIMO 4 DÍGITOS..."));
    QTest::mouseClick(FormCriarPartida->pngbVoltar, Qt::LeftButton);
    ASSERT_FALSE(FormCriarPartida->isVisible());
    FormCriarPartida->show();
    // No padlock the player never set, no old status; the limit he lowered stays.
    ExpectFreshCreateForm("shown again", limit - 1);
    FormCriarPartida->close();
}

// A room name typed with blanks around it is sent without them: the room opens under the
// name as it reads.
TEST_F(Rooms, ARoomNameIsSentWithoutTheBlanksAroundIt) {
    Server server;
    RoomPlayer bruno;
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));
    ASSERT_NO_FATAL_FAILURE(ClientInRooms(server, "anamaria", "Aninha"));
    PopupLog popup;
    ShowBrowser();
    const struct {
        const char* typed;
        const char* room; // nullptr: refused here with the name's hint
    } cases[] = {
        {"  Sala da Ana", "Sala da Ana"},
        {"Sala da Ana   ", "Sala da Ana"},
        {"   Sala de Todos  ", "Sala de Todos"},
        {"  Sala  ", nullptr},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(BrowserIdle()) << c.typed;
        std::vector<std::string> seated, listed;
        QString status;
        // In the lobby: who sits there, and the rooms as another player sees them.
        QTimer lobby;
        QObject::connect(&lobby, &QTimer::timeout, [&] {
            if (!FormLobby->isVisible()) return;
            lobby.stop();
            seated = Seated();
            bruno.tcp.Send(TMessageId::RoomListRequest, {std::string("c")});
            if (const auto list = bruno.tcp.Await(TMessageId::RoomList))
                for (const auto& room : list->groups)
                    listed.push_back(std::get<std::string>(room[0]));
            LeaveLobby();
        });
        lobby.start(20);
        WhenShown(FormCriarPartida, [&] {
            FormCriarPartida->tedNomeDaSala->setText(QString::fromUtf8(c.typed));
            QTest::mouseClick(FormCriarPartida->pngbINICIAR, Qt::LeftButton);
            status = FormCriarPartida->lblStatus->text();
            if (FormCriarPartida->isVisible())
                QTest::mouseClick(FormCriarPartida->pngbVoltar, Qt::LeftButton);
        });
        QTest::mouseClick(FormLobbyJoin->pnbCriarPartida, Qt::LeftButton);
        if (c.room) {
            EXPECT_EQ(seated, std::vector<std::string>{"Aninha*"}) << c.typed;
            EXPECT_EQ(listed, std::vector<std::string>{c.room}) << c.typed;
            EXPECT_EQ(FormLobby->lblSala->text(), QString::fromUtf8(c.room)) << c.typed;
        } else {
            EXPECT_TRUE(seated.empty()) << c.typed;
            EXPECT_EQ(status, QString::fromUtf8("NO MÍNIMO 5 DÍGITOS...")) << c.typed;
        }
    }
    for (const auto& [title, text] : popup.seen) // only the browser's empty lists
        EXPECT_EQ(title, QString::fromUtf8("Não há salas")) << text.toStdString();
    FormLobbyJoin->close();
    Tcp->Disconnect();
}

// While the browser waits for the player, a server that shuts down or a connection that
// closes is told at once, and the browser goes back.
TEST_F(Rooms, TheBrowserNoticesAServerThatGoesAway) {
    const std::string key = Secrets().RoomServerKey;
    const struct {
        const char* what;
        bool shutdown; // the real server ends; otherwise a peer closes after the list
        const char* text;
    } cases[] = {
        {"the server shuts down", true, "O Servidor foi desligado. Tente novamente mais tarde!"},
        {"the connection closes", false,
         "Aparentemente o servidor está desligado ou não há conexão com a internet!"},
    };
    for (const auto& c : cases) {
        std::optional<Server> server;
        std::optional<Peer> peer;
        if (c.shutdown) {
            server.emplace();
            ASSERT_NO_FATAL_FAILURE(ClientInRooms(*server, "anamaria", "Aninha"));
        } else {
            peer.emplace(key, Peer::TBatch{{21, "c"}});
            ASSERT_TRUE(Tcp->Connect("127.0.0.1", peer->port));
            Tcp->Cipher.SetKey(key);
        }
        PopupLog popup;
        ShowBrowser();
        // "Não há salas"; a peer that closes at once may have been noticed already.
        ASSERT_FALSE(popup.seen.empty()) << c.what;
        EXPECT_EQ(popup.seen.front().first, QString::fromUtf8("Não há salas")) << c.what;
        if (server) {
            ASSERT_TRUE(FormLobbyJoin->isVisible()) << c.what;
            EXPECT_EQ(server->Stop(), 0) << c.what; // SIGTERM: a notice to everyone, then the end
        }
        // Nothing pressed: the browser finds out by itself.
        EXPECT_TRUE(QTest::qWaitFor([] { return !FormLobbyJoin->isVisible(); }, 30000)) << c.what;
        EXPECT_EQ(popup.seen.size(), 2u) << c.what;
        EXPECT_EQ(popup.seen.back(),
                  std::make_pair(QString::fromUtf8("Erro na Comunicação"), QString::fromUtf8(c.text)))
            << c.what;
        FormLobbyJoin->close();
        Tcp->Disconnect();
    }
}
