// The room lobby and the online match: a whole match on the real game server against a
// scripted player, every failure of the lobby against a peer of ours, and the match's
// edge cases with the notices handed to the dispatcher as the receive thread hands them.
#include "online/onlinefixture.h"

#include "cp1252.h"

#include <QLCDNumber>
#include <QTableWidget>

using M = TMessageId;

class Lobby : public OnlineScreens {};

namespace {

bool Until(const std::function<bool()>& done, int ms = 15000) {
    return QTest::qWaitFor(done, ms);
}

bool ChatHas(const QString& line) {
    return FormLobby->tmmChat->toPlainText().split('\n').contains(line);
}

QString LineColour(int slot) {
    const QString style = FormGAME->lblJog[static_cast<size_t>(slot - 1)]->styleSheet();
    return style.section(':', 1, 1).section(';', 0, 0).trimmed();
}

// The right answer picked and confirmed on the question screen.
void AnswerRight() {
    const int right = RightOf(Session->Question);
    QTest::mouseClick(FormGAME->lblResp[static_cast<size_t>(right - 1)], Qt::LeftButton);
    QTest::mouseClick(FormGAME->pnbSIM, Qt::LeftButton);
}

std::vector<TValue> Confirm() {
    return {std::string("c")};
}

// A scripted player joins the first room of the list and is seen in the lobby.
void JoinFirstRoom(RoomPlayer& p) {
    ASSERT_TRUE(p.tcp.Send(M::RoomListRequest, Confirm()));
    const auto list = p.tcp.Await(M::RoomList);
    ASSERT_TRUE(list && !list->groups.empty());
    ASSERT_TRUE(p.tcp.Send(M::JoinRoomRequest, {std::string("c"), list->groups[0][4], std::string()}));
    ASSERT_TRUE(p.tcp.Await(M::JoinRoomReply));
    ASSERT_TRUE(Until([&] {
        for (int n = 1; n <= 8; ++n)
            if (Session->Game.Players(n).Name == p.nick) return true;
        return false;
    }));
}

// Slot 1 is the user, "Aninha", id 5; slot 2 "Bruno", id 6, the owner.
void SeatTwoPlayers() {
    Session->ResetPlayers();
    ClearRoomState(*Session);
    TcpParams.PlayerId = Session->PlayerId = 5;
    TcpParams.Nick = Session->Nick = "Aninha";
    for (const auto& [slot, id, nick, owner] : {std::tuple{1, 5, "Aninha", 0}, std::tuple{2, 6, "Bruno", 1}})
        ASSERT_TRUE(Session->ApplyPlayerInfo({TMessageId::PlayerInfo,
                                              {std::string("c"), int64_t{slot}, int64_t{id},
                                               std::string(nick), int64_t{owner}, int64_t{owner}},
                                              {}}));
    Session->EnterRoom("Sala da Ana");
    FormLobby->Enter();
}

// The lobby over a peer of ours: the link reads for the room Ana sits in.
void SeatTwoPlayersWith(const Peer& peer, const std::string& key) {
    ASSERT_TRUE(Tcp->Connect("127.0.0.1", peer.port));
    Tcp->Cipher.SetKey(key);
    Link->Start();
    SeatTwoPlayers();
    Tcp->Send(20, "c"); // the peer's cue
}

void EndPeerConversation() {
    Link->Stop();
    Tcp->Disconnect();
}

std::string QuestionNotice(const std::string& question, int32_t right, bool newMatch) {
    return "c\t" + question + "\tum\tdois\ttres\tquatro\t" + PackNumber(right / 2) + "\t" +
           PackNumber(right / 2) + "\t" + PackNumber(right) + "\t" + (newMatch ? "1" : "0");
}

// On the real server: Bruno in its room browser, and the user, "Aninha", logged in with the
// server's packages in the lobby's list.
void MeetBruno(const Server& server, RoomPlayer& bruno) {
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));
    ASSERT_EQ(
        Ask(server.port, TMessageId::RegisterRequest, Registration("anamaria", "Aninha", "anamaria#1")).first,
        2);
    LogIntoRooms(server, "anamaria");
    Session->OfferPackages(CatalogueLines(Tcp->LastBody));
}

// The room form, once shown, opens "Sala da Ana".
void CreateAnasRoomWhenAsked() {
    WhenShown(FormCriarPartida, [] {
        FormCriarPartida->tedNomeDaSala->setText("Sala da Ana");
        QTest::mouseClick(FormCriarPartida->pngbINICIAR, Qt::LeftButton);
    });
}

} // namespace

TEST_F(Lobby, AWholeMatchOnTheRealServer) {
    Server server({}, WriteTestPackage);
    RoomPlayer bruno, carla, davi;
    ASSERT_TRUE(EnterRoomServer(server, carla, "carlalima", "Carla"));
    ASSERT_TRUE(EnterRoomServer(server, davi, "davisouza", "Davi"));
    MeetBruno(server, bruno);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(std::any_of(Session->ServerPackages.begin(), Session->ServerPackages.end(),
                            [](const auto& p) { return p.number == 7; }));

    PopupLog popup;
    popup.answerYes = true;
    std::vector<QString> records;
    QTimer recordsCloser;
    QObject::connect(&recordsCloser, &QTimer::timeout, [&] {
        if (!FormRanking->isVisible()) return;
        for (int row = 0; row < FormRanking->sgdScore->rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < FormRanking->sgdScore->columnCount(); ++col)
                if (auto* item = FormRanking->sgdScore->item(row, col)) cells << item->text().trimmed();
            if (!cells.join("").trimmed().isEmpty()) records.push_back(cells.join("|"));
        }
        FormRanking->reject();
    });
    recordsCloser.start(50);

    bool storyDone = false;
    CreateAnasRoomWhenAsked();
    WhenShown(FormLobby, [&] {
        // Alone in her new room, the owner sees herself and her owner's controls.
        EXPECT_EQ(FormLobby->ledPlayers->intValue(), 1);
        EXPECT_TRUE(FormLobby->pnbINICIAR->isVisible());
        EXPECT_FALSE(FormLobby->pnbINICIAR->isEnabled());
        EXPECT_TRUE(FormLobby->pnbKICK->isVisible());
        EXPECT_TRUE(FormLobby->pnbAdicionar->isEnabled());

        for (RoomPlayer* p : {&bruno, &carla, &davi})
            JoinFirstRoom(*p);
        EXPECT_EQ(FormLobby->ledPlayers->intValue(), 4);
        FormLobby->tedChat->setText("  Oi, gente!  ");
        QTest::keyClick(FormLobby->tedChat, Qt::Key_Return);
        EXPECT_TRUE(FormLobby->tedChat->text().isEmpty());
        // Lines from two connections may cross at the server: each is awaited on its own.
        ASSERT_TRUE(Until([] { return ChatHas("Aninha> Oi, gente!"); }));
        ASSERT_TRUE(bruno.tcp.Send(
            M::ChatRequest, {std::string("c"), std::string("Bruno"), std::string("Oi, Ana! Vamos jogar?")}));
        ASSERT_TRUE(Until([] { return ChatHas("Bruno> Oi, Ana! Vamos jogar?"); }));
        FormLobby->lbxServerPackages->setCurrentItem(
            FormLobby->lbxServerPackages->findItems("7)", Qt::MatchStartsWith).front());
        QTest::mouseClick(FormLobby->pnbAdicionar, Qt::LeftButton);
        QTest::mouseClick(FormLobby->pnbAdicionar, Qt::LeftButton); // chosen once only
        ASSERT_TRUE(Until([] { return FormLobby->lbxPackagesSelected->count() == 1; }));
        ASSERT_TRUE(carla.tcp.Send(M::ReadyRequest, Confirm()));
        ASSERT_TRUE(Until([] { return Session->Game.Players(3).Ready; }));
        Grab(FormLobby, "lobby.png");

        // Two leave before the match; the owner's start waits for everyone present.
        for (RoomPlayer* p : {&carla, &davi})
            ASSERT_TRUE(p->tcp.Send(M::LeaveRequest, Confirm()));
        ASSERT_TRUE(Until([] { return FormLobby->ledPlayers->intValue() == 2; }));
        EXPECT_TRUE(ChatHas("Servidor> \"Carla\" saiu da sala!"));
        EXPECT_TRUE(ChatHas("Servidor> \"Davi\" saiu da sala!"));
        QTest::mouseClick(FormLobby->pnbReady, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return Session->Game.Players(1).Ready && FormLobby->pnbReady->isEnabled(); }));
        EXPECT_FALSE(FormLobby->pnbINICIAR->isEnabled()); // Bruno is not ready yet
        ASSERT_TRUE(bruno.tcp.Send(M::ReadyRequest, Confirm()));
        ASSERT_TRUE(Until([] { return FormLobby->pnbINICIAR->isEnabled(); }));
        QTest::mouseClick(FormLobby->pnbINICIAR, Qt::LeftButton);

        // 1000: Ana skips and is right; so is Bruno.
        ASSERT_TRUE(Until([] { return FormGAME->isVisible() && Session->Game.ValueRight == 1000; }));
        EXPECT_EQ(LineColour(1), "yellow");
        EXPECT_EQ(LineColour(2), "white");
        const std::string first = Session->Question;
        QTest::mouseClick(FormGAME->pnbPular[0], Qt::LeftButton);
        ASSERT_TRUE(
            Until([&] { return Session->Question != first && Session->Game.Current().LifelineFree; }));
        EXPECT_EQ(FormGAME->lblQuestion->text(), FromCp1252(Session->Question));
        EXPECT_EQ(Session->Game.Current().Skips, 2);
        AnswerRight();
        ASSERT_TRUE(Until([] { return LineColour(1) == "lime"; }));
        auto q = bruno.tcp.Await(M::QuestionNotice);
        ASSERT_TRUE(q);
        ASSERT_TRUE(bruno.tcp.Send(M::AnswerRequest, {std::string("c"), int64_t{RightOf(q->Text(1))}}));

        // 2000: Ana's cards and signs, right again; Bruno wrong and out.
        ASSERT_TRUE(Until([] { return FormGAME->isVisible() && Session->Game.ValueRight == 2000; }));
        q = bruno.tcp.Await(M::QuestionNotice);
        ASSERT_TRUE(q);
        QTest::mouseClick(FormGAME->pnbCartas, Qt::LeftButton);
        ASSERT_TRUE(
            Until([] { return Session->Game.Current().Cards == 0 && Session->Game.Current().LifelineFree; }));
        const int right = RightOf(Session->Question);
        int blanked = 0;
        for (int n = 1; n <= 4; ++n) {
            if (FormGAME->lblResp[static_cast<size_t>(n - 1)]->text().isEmpty()) ++blanked;
            if (n == right) {
                EXPECT_FALSE(FormGAME->lblResp[static_cast<size_t>(n - 1)]->text().isEmpty());
            }
        }
        EXPECT_EQ(blanked, FormPOPUP->CardValue);
        QTest::mouseClick(FormGAME->pnbPlacas, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return Session->Game.Current().LifelineFree && !FormPOPUP->isVisible(); }));
        Grab(FormGAME, "partida.png");
        ASSERT_TRUE(bruno.tcp.Send(M::AnswerRequest, {std::string("c"), int64_t{WrongOf(q->Text(1))}}));
        ASSERT_TRUE(Until([] { return LineColour(2) == "red"; }));
        AnswerRight();

        // 3000: Ana asks the students, then stops; the match ends with both results.
        ASSERT_TRUE(Until([] { return FormGAME->isVisible() && Session->Game.ValueRight == 3000; }));
        EXPECT_EQ(LineColour(2), "silver");
        QTest::mouseClick(FormGAME->pnbUniversitarios, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return Session->Game.Current().LifelineFree && !FormPOPUP->isVisible(); }));
        QTest::mouseClick(FormGAME->pnbParar, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return !FormGAME->isVisible() && FormLobby->pnbReady->isEnabled(); }, 20000));
        EXPECT_EQ(records, (std::vector<QString>{"1|03|Aninha|2000", "2|02|Bruno|500"}));
        EXPECT_EQ(Session->Game.Players(1).Prize, 2000);
        EXPECT_TRUE(FormLobby->pnbVoltar->isEnabled());

        // Bruno removed: his slot empties with the server's line in the chat.
        QTest::mouseClick(FormLobby->lblPlayer[0], Qt::LeftButton);
        EXPECT_FALSE(FormLobby->pnbKICK->isEnabled()); // not herself
        QTest::mouseClick(FormLobby->lblPlayer[1], Qt::LeftButton);
        EXPECT_TRUE(FormLobby->pnbKICK->isEnabled());
        QTest::mouseClick(FormLobby->pnbKICK, Qt::LeftButton);
        ASSERT_TRUE(bruno.tcp.Await(M::KickNotice));
        ASSERT_TRUE(Until([] { return ChatHas("Servidor> \"Bruno\" foi expulso da sala!"); }));
        EXPECT_TRUE(FormLobby->lblPlayer[1]->text().isEmpty());
        EXPECT_EQ(FormLobby->ledPlayers->intValue(), 1);
        storyDone = true;
        QTest::mouseClick(FormLobby->pnbVoltar, Qt::LeftButton);
    });
    ShowBrowser();
    QTest::mouseClick(FormLobbyJoin->pnbCriarPartida, Qt::LeftButton);
    EXPECT_TRUE(storyDone);
    EXPECT_FALSE(FormLobby->isVisible());
    // The browser reads again after the lobby: its refresh shows no room left.
    EXPECT_EQ(FormLobbyJoin->stgRooms->rowCount(), 0);
    FormLobbyJoin->close();
    Tcp->Disconnect();
    const std::string log = server.Log();
    EXPECT_NE(log.find("a match of 2 players began"), std::string::npos) << log;
}

TEST_F(Lobby, EveryFailureClosesWithItsMessage) {
    const std::string key = Secrets().RoomServerKey;
    const std::string me = PackNumber(5);
    const std::string leaveConfirmed = "c\t" + me + "\t" + PackNumber(2) + "\tc";
    const char* official = "O Servidor é oficial?";
    struct Case {
        std::string what;
        std::vector<Peer::TBatch> conversation;
        std::string title, text; // empty: nothing said
        std::string peerKey = "";
    };
    std::vector<Case> cases = {
        {"server down",
         {{{7, "c"}}},
         "Erro na Comunicação",
         "O Servidor foi desligado. Tente novamente mais tarde!"},
        {"server gone",
         {{{255, ""}}},
         "Erro na Comunicação",
         "O Servidor foi desligado. Tente novamente mais tarde!"},
        {"down in a match",
         {{{49, QuestionNotice("Quanto é 2+2?", 1000, true)}, {7, "c"}}},
         "Erro na Comunicação",
         "O Servidor foi desligado. Tente novamente mais tarde!"},
        {"dropped connection", {{}}, "Problema na Conexão", "A conexão caiu!"},
        {"a frame that does not open",
         {{{9, "Bruno\tOi"}}},
         "Problema na Conexão",
         "A conexão caiu!",
         "outra chave"},
        {"unknown code", {{{99, "c"}}}, "error box", "ERRO! Server: Mensagem Inválida!"},
        {"start state without status", {{{31, ""}}}, "Erro na Comunicação", official},
        {"a verdict for player 0",
         {{{49, QuestionNotice("Quanto é 2+2?", 1000, true)}, {51, "c\t" + PackNumber(0)}}},
         "Erro na Comunicação",
         official},
        {"a stop of player 0",
         {{{49, QuestionNotice("Quanto é 2+2?", 1000, true)}, {43, "c\t" + PackNumber(0)}}},
         "Erro na Comunicação",
         official},
        {"removed from the room",
         {{{11, "c\t" + me}}, {{61, leaveConfirmed}}},
         "Aviso da Sala",
         "Você foi expulso da sala!"},
        {"own leave refused",
         {{{61, "c\t" + me + "\t" + PackNumber(2) + "\te"}}},
         "Erro ao Sair",
         "Ocorreu um erro ao sair da sala!"},
        {"a lifeline letter out of range",
         {{{49, QuestionNotice("Quanto é 2+2?", 1000, true)}, {41, "z\tc"}}},
         "",
         ""},
    };
    for (uint8_t code : {11, 29, 43, 47, 49, 55, 57, 61, 63})
        cases.push_back({"code " + std::to_string(code) + " unconfirmed",
                         {{{code, "x"}}},
                         "Erro na Comunicação",
                         official});
    for (const Case& c : cases) {
        Peer peer(c.peerKey.empty() ? key : c.peerKey, Peer::Conversation{}, c.conversation);
        SeatTwoPlayersWith(peer, key);
        PopupLog popup;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { FormLobby->CloseAll(); });
        guard.start(20000);
        FormLobby->Run("Sala da Ana");
        EXPECT_TRUE(guard.isActive()) << c.what << ": the lobby stayed open";
        EXPECT_FALSE(FormGAME->isVisible()) << c.what;
        if (c.title.empty()) {
            EXPECT_TRUE(popup.seen.empty()) << c.what;
        } else {
            ASSERT_FALSE(popup.seen.empty()) << c.what;
            EXPECT_EQ(popup.seen.front(),
                      std::make_pair(QString::fromUtf8(c.title), QString::fromUtf8(c.text)))
                << c.what;
        }
        EndPeerConversation();
        const std::vector<uint8_t> sent = peer.Finish();
        if (c.what == "removed from the room") {
            EXPECT_EQ(sent, (std::vector<uint8_t>{20, 26})) << "the removed player leaves";
        }
    }

    // Content that cannot be read ends the conversation: the error box, and the lobby
    // closes by itself with nothing more said.
    Peer peer(key, Peer::Conversation{}, {{{29, "c\t\xF0"}}, {{61, leaveConfirmed}, {21, "c"}}});
    SeatTwoPlayersWith(peer, key);
    PopupLog popup;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { FormLobby->CloseAll(); });
    guard.start(20000);
    FormLobby->Run("Sala da Ana");
    EXPECT_TRUE(guard.isActive()) << "the lobby stayed open";
    EXPECT_EQ(popup.seen, (std::vector<std::pair<QString, QString>>{
                              {"error box", "Application Error!\nPlease, Close and Run Again..."}}));
    EXPECT_FALSE(Session->Open());
    EndPeerConversation();
}

TEST_F(Lobby, TheMatchAppliesWhatTheServerSays) {
    SeatTwoPlayers();
    std::vector<std::pair<uint8_t, std::string>> sent;
    const auto send = (*Session).SetSend([&](uint8_t code, const std::string& text) {
        sent.emplace_back(code, text);
        return true;
    });
    PopupLog popup;
    const auto dispatch = [](uint8_t code, const std::string& body) {
        EXPECT_NE(Session->Receive(code, body), TOnlineSession::TResult::Unreadable) << int{code};
    };
    // A leftover of the last match: the new one resets every slot.
    Session->Game.Players(1).Skips = 0;
    Session->Game.Players(2).Prize = 5000;
    dispatch(49, QuestionNotice("Quanto é 2+2?", 1000, true));
    ASSERT_TRUE(FormGAME->isVisible());
    for (int n : {1, 2}) {
        const TPlayerSlot& slot = Session->Game.Players(n);
        EXPECT_TRUE(slot.InGame && !slot.Ready && slot.Prize == 0 && slot.Skips == 3 && slot.Cards == 1 &&
                    slot.Signs == 1 && slot.Students == 1)
            << n;
    }
    EXPECT_EQ(Session->Game.CurrentPlayer, 1);
    EXPECT_EQ(LineColour(1), "yellow");
    EXPECT_EQ(LineColour(2), "white");
    EXPECT_EQ(FormGAME->lblResp[0]->text(), "um");

    // One lifeline request at a time; a refused skip restarts the clock on the same question.
    QTest::qWait(1100);
    QTest::mouseClick(FormGAME->pnbPular[0], Qt::LeftButton);
    QTest::mouseClick(FormGAME->pnbCartas, Qt::LeftButton);
    EXPECT_EQ(sent, (std::vector<std::pair<uint8_t, std::string>>{{40, "c\te"}}));
    dispatch(41, "e\tn");
    EXPECT_EQ(FormGAME->Turn.TimeLeft, 40);
    EXPECT_TRUE(FormGAME->Turn.Counting());
    EXPECT_EQ(Session->Question, "Quanto é 2+2?");
    for (auto* skip : FormGAME->pnbPular)
        EXPECT_FALSE(skip->isEnabled());

    // Cards of value 2 with answers 1 and 3 blank those two.
    QTest::mouseClick(FormGAME->pnbCartas, Qt::LeftButton);
    ASSERT_EQ(sent.back(), std::make_pair(uint8_t{40}, std::string("c\tf")));
    dispatch(41, "f\tc\t2\t1\t3");
    EXPECT_EQ(FormPOPUP->CardValue, 2);
    EXPECT_TRUE(FormGAME->lblResp[0]->text().isEmpty());
    EXPECT_EQ(FormGAME->lblResp[1]->text(), "dois");
    EXPECT_TRUE(FormGAME->lblResp[2]->text().isEmpty());
    EXPECT_EQ(FormGAME->lblResp[3]->text(), "quatro");
    EXPECT_EQ(Session->Game.Current().Cards, 0);

    // Refused signs: no uses left, and the clock goes on.
    QTest::mouseClick(FormGAME->pnbPlacas, Qt::LeftButton);
    ASSERT_EQ(sent.back(), std::make_pair(uint8_t{40}, std::string("c\tg")));
    dispatch(41, "g\tn");
    EXPECT_FALSE(FormGAME->pnbPlacas->isEnabled());
    EXPECT_TRUE(FormGAME->Turn.Counting());

    // Chat reaches both chats; another player's wrong answer turns his line red.
    dispatch(9, "Bruno\tBoa sorte!");
    EXPECT_TRUE(ChatHas("Bruno> Boa sorte!"));
    EXPECT_TRUE(FormGAME->tmmChat->toPlainText().endsWith("Bruno> Boa sorte!"));
    dispatch(51, "e\t" + PackNumber(6));
    EXPECT_EQ(LineColour(2), "red");
    EXPECT_FALSE(Session->Game.Players(2).InGame);
    dispatch(51, "c\t" + PackNumber(77)); // nobody's: nothing changes

    // Results without triples: the screen closes, no records.
    dispatch(47, "c");
    EXPECT_FALSE(FormGAME->isVisible());
    EXPECT_FALSE(FormRanking->isVisible());
    EXPECT_TRUE(FormLobby->pnbReady->isEnabled());

    // The owner's controls follow PlayerLeft's new owner.
    dispatch(61, "c\t" + PackNumber(6) + "\t" + PackNumber(1) + "\t" + PackNumber(5));
    EXPECT_TRUE(Session->Game.Players(1).Admin);
    EXPECT_FALSE(FormLobby->pnbINICIAR->isHidden());
    EXPECT_FALSE(FormLobby->pnbKICK->isHidden());
    EXPECT_TRUE(FormLobby->pnbAdicionar->isEnabled());
    EXPECT_TRUE(ChatHas("Servidor> \"Bruno\" saiu da sala!"));
    // A package the server does not have is not chosen.
    Session->OfferPackages({"1)Pacote B\xe1sico"});
    dispatch(55, "c\t" + PackNumber(9));
    EXPECT_EQ(FormLobby->lbxPackagesSelected->count(), 0);
    dispatch(55, "c\t" + PackNumber(1));
    EXPECT_EQ(FormLobby->lbxPackagesSelected->count(), 1);
    EXPECT_TRUE(FormLobby->pnbRemover->isEnabled());
    dispatch(57, "c\t" + PackNumber(1));
    EXPECT_EQ(FormLobby->lbxPackagesSelected->count(), 0);
    (*Session).SetSend(send);
}

// The owner is never stuck: alone he is not offered the start, and a start the server
// refuses gives him his controls back with the reason. A player out of the match only
// watches; a removed player hears of it once and is back in the room browser.
TEST_F(Lobby, TheOwnerAndThePlayersAreNeverStuck) {
    Server server({}, WriteTestPackage);
    RoomPlayer bruno;
    MeetBruno(server, bruno);
    if (HasFatalFailure()) return;
    PopupLog popup;

    bool storyDone = false;
    CreateAnasRoomWhenAsked();
    WhenShown(FormLobby, [&] {
        // Alone, ready and with a package: the server would not start, so it is not offered.
        QTest::mouseClick(FormLobby->pnbReady, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return Session->Game.Players(1).Ready && FormLobby->pnbReady->isEnabled(); }));
        FormLobby->lbxServerPackages->setCurrentItem(
            FormLobby->lbxServerPackages->findItems("7)", Qt::MatchStartsWith).front());
        QTest::mouseClick(FormLobby->pnbAdicionar, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return FormLobby->lbxPackagesSelected->count() == 1; }));
        EXPECT_FALSE(FormLobby->pnbINICIAR->isEnabled());

        // Bruno joins ready; he takes it back just as the owner starts: refused, and said why.
        JoinFirstRoom(bruno);
        ASSERT_TRUE(bruno.tcp.Send(M::ReadyRequest, Confirm()));
        ASSERT_TRUE(Until([] { return FormLobby->pnbINICIAR->isEnabled(); }));
        ASSERT_TRUE(bruno.tcp.Send(M::ReadyRequest, Confirm()));
        ASSERT_TRUE(bruno.tcp.Await(M::ReadyNotice) && bruno.tcp.Await(M::ReadyNotice));
        popup.seen.clear();
        QTest::mouseClick(FormLobby->pnbINICIAR, Qt::LeftButton); // before the lobby has heard
        ASSERT_TRUE(Until([&] { return !popup.seen.empty(); }));
        EXPECT_EQ(popup.seen.front(),
                  std::make_pair(QString("Aviso da Sala"),
                                 QString::fromUtf8("Nem todos os jogadores estão prontos.")));
        ASSERT_TRUE(
            Until([] { return FormLobby->pnbVoltar->isEnabled() && FormLobby->pnbReady->isEnabled(); }));
        EXPECT_FALSE(FormLobby->pnbINICIAR->isEnabled());

        // Now both ready: Ana is wrong at 1000 and only watches the 2000 question.
        ASSERT_TRUE(bruno.tcp.Send(M::ReadyRequest, Confirm()));
        ASSERT_TRUE(Until([] { return FormLobby->pnbINICIAR->isEnabled(); }));
        QTest::mouseClick(FormLobby->pnbINICIAR, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return FormGAME->isVisible() && Session->Game.ValueRight == 1000; }));
        auto q = bruno.tcp.Await(M::QuestionNotice);
        ASSERT_TRUE(q);
        const int wrong = WrongOf(Session->Question);
        QTest::mouseClick(FormGAME->lblResp[static_cast<size_t>(wrong - 1)], Qt::LeftButton);
        QTest::mouseClick(FormGAME->pnbSIM, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return LineColour(1) == "red"; }));
        ASSERT_TRUE(bruno.tcp.Send(M::AnswerRequest, {std::string("c"), int64_t{RightOf(q->Text(1))}}));
        ASSERT_TRUE(Until([] { return FormGAME->isVisible() && Session->Game.ValueRight == 2000; }));
        EXPECT_EQ(FormPerguntaValendo->ValueText, "1000") << "no value is announced to a player who watches";
        EXPECT_TRUE(FormGAME->lblAssistindo->isVisible());
        for (TPictureButton* b :
             {FormGAME->pnbCartas, FormGAME->pnbPlacas, FormGAME->pnbUniversitarios, FormGAME->pnbPular[0]})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        // A player who watches can always leave: PARAR is his way out of the room.
        EXPECT_TRUE(FormGAME->pnbParar->isEnabled());
        Grab(FormGAME, "assistindo.png");
        ASSERT_TRUE(bruno.tcp.Send(M::AnswerRequest, {std::string("c"), int64_t{50}}));
        ASSERT_TRUE(Until([] { return !FormGAME->isVisible() && FormLobby->pnbReady->isEnabled(); }, 20000));
        storyDone = true;
        QTest::mouseClick(FormLobby->pnbVoltar, Qt::LeftButton);
    });
    ShowBrowser();
    QTest::mouseClick(FormLobbyJoin->pnbCriarPartida, Qt::LeftButton);
    EXPECT_TRUE(storyDone);

    // Bruno's own room: Ana joins, is removed, and hears only that.
    ASSERT_TRUE(bruno.tcp.Send(M::LeaveRequest, Confirm()));
    ASSERT_TRUE(bruno.tcp.Send(M::CreateRoomRequest,
                               {std::string("c"), std::string("Sala do Bruno"), int64_t{8}, std::string()}));
    ASSERT_TRUE(bruno.tcp.Await(M::CreateRoomReply));
    popup.seen.clear();
    bool removed = false;
    WhenShown(FormLobby, [&] {
        ASSERT_TRUE(Until([] { return FormLobby->ledPlayers->intValue() == 2; }));
        ASSERT_TRUE(bruno.tcp.Send(M::KickRequest, {std::string("c"), int64_t{TcpParams.PlayerId}}));
        removed = true;
    });
    ShowBrowser();
    ASSERT_GT(FormLobbyJoin->stgRooms->rowCount(), 0);
    FormLobbyJoin->Select(0);
    QTest::mouseClick(FormLobbyJoin->pnbEntrarPartida, Qt::LeftButton);
    ASSERT_TRUE(BrowserIdle(30000));
    EXPECT_TRUE(removed);
    EXPECT_FALSE(FormLobby->isVisible());
    std::vector<std::pair<QString, QString>> said;
    for (const auto& seen : popup.seen)
        if (seen.first != QString::fromUtf8("Conectando...")) said.push_back(seen);
    EXPECT_EQ(said, (std::vector<std::pair<QString, QString>>{
                        {"Aviso da Sala", QString::fromUtf8("Você foi expulso da sala!")}}));
    FormLobbyJoin->close();
    Tcp->Disconnect();
}

// A quit request (the desktop logging out, SIGTERM) during an online question leaves the
// room and closes every screen at once. It ends the screens of this program for good, so
// it runs last.
TEST_F(Lobby, ZzAQuitDuringAQuestionLeavesTheRoom) {
    Server server({}, WriteTestPackage);
    RoomPlayer bruno;
    MeetBruno(server, bruno);
    if (HasFatalFailure()) return;
    PopupLog popup;
    CreateAnasRoomWhenAsked();
    bool asked = false;
    WhenShown(FormLobby, [&] {
        JoinFirstRoom(bruno);
        QTest::mouseClick(FormLobby->pnbReady, Qt::LeftButton);
        ASSERT_TRUE(bruno.tcp.Send(M::ReadyRequest, Confirm()));
        ASSERT_TRUE(Until([] { return FormLobby->pnbINICIAR->isEnabled(); }));
        QTest::mouseClick(FormLobby->pnbINICIAR, Qt::LeftButton);
        ASSERT_TRUE(Until([] { return FormGAME->isVisible() && Session->Game.ValueRight == 1000; }));
        asked = true;
        RequestQuit();
    });
    ShowBrowser();
    QTest::mouseClick(FormLobbyJoin->pnbCriarPartida, Qt::LeftButton);
    ASSERT_TRUE(asked);
    EXPECT_FALSE(FormLobby->isVisible());
    EXPECT_FALSE(FormGAME->isVisible());
    // The others learn at once that she has gone, long before her clock would have run out.
    std::optional<TMessage> left;
    do
        left = bruno.tcp.Await(M::PlayerLeft, 5000);
    while (left && left->Number(1) != TcpParams.PlayerId);
    EXPECT_TRUE(left);
    Tcp->Disconnect();
}
