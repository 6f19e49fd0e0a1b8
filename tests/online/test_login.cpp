// The login, the registration and the room-server list against the real game server
// started as a process on 127.0.0.1, and against a peer of ours for bad replies.
#include "online/onlinefixture.h"

class Entrance : public OnlineScreens {};

TEST_F(Entrance, ARegisteredAccountLogsInAndOpensTheServerList) {
    Server server;
    TcpParams.Port = server.port;
    PopupLog popup;

    FormNovaConta->show();
    FillRegistration("anamaria", "Aninha", "segredo1");
    Grab(FormNovaConta, "novaconta.png");
    ClickAndWait(FormNovaConta->pnbRegistrar);
    ASSERT_EQ(popup.seen.size(), 1u);
    EXPECT_EQ(popup.seen[0].first, "Resposta do Servidor");
    EXPECT_TRUE(popup.seen[0].second.startsWith(QString::fromUtf8("PARABÉNS!!! ")))
        << popup.seen[0].second.toStdString();
    EXPECT_FALSE(FormNovaConta->isVisible());
    const int32_t id = TcpParams.PlayerId;
    EXPECT_GT(id, 0);

    // The same account again: the server's reason, after "ERRO: ".
    FormNovaConta->show();
    FillRegistration("anamaria", "Outra", "segredo1");
    ClickAndWait(FormNovaConta->pnbRegistrar);
    ASSERT_EQ(popup.seen.size(), 2u);
    EXPECT_EQ(popup.seen[1].second, QString::fromUtf8("ERRO: Esta conta já existe!"));
    EXPECT_TRUE(FormNovaConta->isVisible());
    QTest::mouseClick(FormNovaConta->pnbVoltar, Qt::LeftButton);
    EXPECT_FALSE(FormNovaConta->isVisible());

    // Logged in with the box on: the account is remembered, owner-only, and read back.
    Connect(" anamaria ", "segredo1", true);
    EXPECT_EQ(popup.seen.size(), 2u);
    EXPECT_FALSE(FormLogin->isVisible());
    EXPECT_EQ(TcpParams.Nick, "Aninha");
    EXPECT_EQ(TcpParams.PlayerId, id);
    ASSERT_EQ(FormServersList->Servers().size(), 1u);
    const TRoomServerEntry& listed = FormServersList->Servers().front();
    EXPECT_EQ(listed.host + " " + std::to_string(listed.port) + " " + listed.name + " " +
                  std::to_string(listed.players),
              "localhost " + std::to_string(server.port + 1) + " Sala Principal 0");
    struct stat info {};
    ASSERT_EQ(stat(AppFile("quibo.set").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadRememberedLogin(), std::make_pair(std::string("anamaria"), std::string("segredo1")));
    FormLogin->edtConta->clear();
    std::ofstream(AppFile("web_news.txt")) << "Novidades da semana:\r\nSalas novas no servidor!\r\n";
    FormLogin->show();
    EXPECT_EQ(FormLogin->edtConta->text(), "anamaria");
    EXPECT_TRUE(FormLogin->Remember());
    EXPECT_EQ(FormLogin->tmmNews->toPlainText(), "Novidades da semana:\nSalas novas no servidor!");
    Grab(FormLogin, "login.png");
    std::filesystem::remove(AppFile("web_news.txt"));
    FormLogin->close();

    // A wrong password: the server's text in the pop-up, and the form stays.
    Connect("anamaria", "errada", false);
    ASSERT_EQ(popup.seen.size(), 3u);
    EXPECT_EQ(popup.seen[2].first, "Resposta do Servidor");
    EXPECT_TRUE(popup.seen[2].second.endsWith("!"));
    EXPECT_TRUE(FormLogin->isVisible());
    EXPECT_FALSE(std::filesystem::exists(AppFile("quibo.set"))); // the box went off
    FormLogin->close();
}

// The states by their names; each goes out as its two letters, all the server keeps of it,
// so the names may change without touching an account.
TEST_F(Entrance, TheStatesAreSpelledRightAndSentAsTheirTwoLetters) {
    const char* const states[] = {
        "ACRE - AC",        "ALAGOAS - AL",   "AMAZONAS - AM",          "AMAPÁ - AP",
        "BAHIA - BA",       "CEARÁ - CE",     "DISTRITO FEDERAL - DF",  "ESPÍRITO SANTO - ES",
        "GOIÁS - GO",       "MARANHÃO - MA",  "MINAS GERAIS - MG",      "MATO GROSSO DO SUL - MS",
        "MATO GROSSO - MT", "PARÁ - PA",      "PARAÍBA - PB",           "PERNAMBUCO - PE",
        "PIAUÍ - PI",       "PARANÁ - PR",    "RIO DE JANEIRO - RJ",    "RIO GRANDE DO NORTE - RN",
        "RONDÔNIA - RO",    "RORAIMA - RR",   "RIO GRANDE DO SUL - RS", "SANTA CATARINA - SC",
        "SERGIPE - SE",     "SÃO PAULO - SP", "TOCANTINS - TO"};
    QStringList expected, listed;
    for (const char* state : states)
        expected << QString::fromUtf8(state);
    for (int i = 0; i < FormNovaConta->cbxEstados->count(); ++i)
        listed << FormNovaConta->cbxEstados->itemText(i);
    EXPECT_EQ(listed, expected);

    Server server;
    TcpParams.Port = server.port;
    PopupLog popup;
    const std::pair<const char*, const char*> renamed[] = {{"espirito", "ESPÍRITO SANTO - ES"},
                                                           {"goiania", "GOIÁS - GO"},
                                                           {"cuiaba", "MATO GROSSO - MT"},
                                                           {"recife", "PERNAMBUCO - PE"},
                                                           {"portovelho", "RONDÔNIA - RO"}};
    for (const auto& [login, state] : renamed) {
        FormNovaConta->show();
        FillRegistration(login, login, "segredo1");
        FormNovaConta->cbxEstados->setCurrentIndex(
            FormNovaConta->cbxEstados->findText(QString::fromUtf8(state)));
        ClickAndWait(FormNovaConta->pnbRegistrar);
        ASSERT_FALSE(popup.seen.empty()) << state;
        EXPECT_TRUE(popup.seen.back().second.startsWith(QString::fromUtf8("PARABÉNS!!! ")))
            << state << ": " << popup.seen.back().second.toStdString();
        popup.seen.clear();
        if (FormNovaConta->isVisible()) QTest::mouseClick(FormNovaConta->pnbVoltar, Qt::LeftButton);
    }
}

TEST_F(Entrance, EveryFailureShowsItsStatusAndLeavesTheFormUsable) {
    PopupLog popup;
    Peer invalid(Secrets().AccountServerKey, {{253, ""}});
    Peer silent(Secrets().AccountServerKey, {});
    const struct {
        const char* what;
        std::function<void()> arrange;
        QString account;
        const char* status;
    } cases[] = {
        {"offline", [] { FormLogin->OnlineCheck = [] { return false; }; }, "anamaria",
         "POR FAVOR, CONECTE-SE À INTERNET..."}, // the accented letters too
        {"blank account", [] {}, "   ", "POR FAVOR, DIGITE SUA CONTA..."},
        {"nobody listening", [] { TcpParams.Port = FreePorts(); }, "anamaria", "O SERVIDOR NÃO RESPONDE..."},
        {"an invalid reply", [&] { TcpParams.Port = invalid.port; }, "anamaria",
         "RESPOSTA DO SERVIDOR INVÁLIDA..."},
        {"no reply", [&] { TcpParams.Port = silent.port; }, "anamaria", "DESCONECTADO DO SERVIDOR..."},
    };
    for (const auto& c : cases) {
        SetUp();
        c.arrange();
        FormLogin->show();
        EXPECT_EQ(Connect(c.account, "segredo1", true), QString::fromUtf8(c.status)) << c.what;
        EXPECT_TRUE(FormLogin->isVisible()) << c.what;
        EXPECT_TRUE(FormLogin->pnbConectar->isEnabled()) << c.what;
        // The box on writes the account before connecting, never for a blank one.
        const bool written = std::string(c.what) != "blank account" && std::string(c.what) != "offline";
        EXPECT_EQ(std::filesystem::exists(AppFile("quibo.set")), written) << c.what;
        FormLogin->close();
    }
    EXPECT_TRUE(popup.seen.empty());

    // A registration sent but not answered in time may still have made the account on the
    // server: the player is told so, not that it failed.
    TcpParams.Port = silent.port;
    FormNovaConta->show();
    FillRegistration("anamaria", "Aninha", "segredo1");
    ClickAndWait(FormNovaConta->pnbRegistrar);
    EXPECT_EQ(FormNovaConta->lblStatus->text(),
              QString::fromUtf8("SEM RESPOSTA A TEMPO: A CONTA PODE TER SIDO CRIADA!"));
    QTest::mouseClick(FormNovaConta->pnbVoltar, Qt::LeftButton);

    // Switching the box off deletes the file at once; no news is news too.
    FormLogin->show();
    ASSERT_TRUE(FormLogin->Remember());
    QTest::mouseClick(FormLogin->pnbSalvarSenha, Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(AppFile("quibo.set")));
    EXPECT_EQ(FormLogin->tmmNews->toPlainText(), "...SEM NOVIDADES...");
    FormLogin->close();
    std::ofstream(AppFile("quibo.set")) << "nada que abra\r\n";
    FormLogin->edtConta->setText("antes");
    FormLogin->show();
    EXPECT_EQ(FormLogin->edtConta->text(), ""); // a file that does not open leaves the boxes empty
    FormLogin->close();
}

TEST_F(Entrance, RegistrationChecksStopAtTheFirstFieldThatFails) {
    PopupLog popup;
    TcpParams.Port = FreePorts(); // nothing is sent: a send would show a status of its own
    const char* secret = "NO MÍNIMO 6 DÍGITOS... (LEMBRE-SE! MAIÚSCULAS SÃO DIFERENTES DE MINÚSCULAS)";
    const struct {
        const char* what;
        std::function<void()> spoil;
        const char* field;
        const char* status;
    } cases[] = {
        {"short login", [] { FormNovaConta->edtLOGIN->setText("ana  "); }, "edtLOGIN", secret},
        {"short nick", [] { FormNovaConta->edtNickName->setText("Ana"); }, "edtNickName",
         "NO MÍNIMO 4 DÍGITOS..."},
        {"a nick ending in a no-break space", [] { FormNovaConta->edtNickName->setText("Aninha\u00a0"); },
         "edtNickName", "NO MÍNIMO 4 DÍGITOS..."},
        {"a nick with an escape", [] { FormNovaConta->edtNickName->setText("Ani\x1b[2Jnha"); }, "edtNickName",
         "NO MÍNIMO 4 DÍGITOS..."},
        {"a login with a tab", [] { FormNovaConta->edtLOGIN->setText("ana\tmaria"); }, "edtLOGIN", secret},
        {"short password", [] { FormNovaConta->edtSENHA->setText("abc"); }, "edtSENHA", secret},
        {"passwords differ by a trailing blank", [] { FormNovaConta->edtSenhaBKP->setText("segredo1 "); },
         "edtSENHA", secret},
        {"no sex", [] { FormNovaConta->cbxSexo->setCurrentIndex(-1); }, "cbxSexo", "INDIQUE UM DA LISTA..."},
        {"31 February", [] { FormNovaConta->medNascimento->setText("31/02/1990"); }, "medNascimento",
         "PREENCHA A DATA CORRETA E EVITE INVALIDAR SEU REGISTRO..."},
        {"short e-mail", [] { FormNovaConta->edtEmail->setText("a@b.br"); }, "edtEmail",
         "DIGITE UMA CONTA SUA DE EMAIL VÁLIDA..."},
        {"short city", [] { FormNovaConta->edtCidade->setText("Rj "); }, "edtCidade",
         "ABREVIE CASO NECESSÁRIO..."},
        {"no state", [] { FormNovaConta->cbxEstados->setCurrentIndex(-1); }, "cbxEstados",
         "INDIQUE QUAL É SEU ESTADO NA LISTA..."},
    };
    for (const auto& c : cases) {
        FormNovaConta->show();
        FillRegistration("anamaria", "Aninha", "segredo1");
        c.spoil();
        ClickAndWait(FormNovaConta->pnbRegistrar);
        ASSERT_TRUE(FormNovaConta->focusWidget()) << c.what;
        EXPECT_EQ(FormNovaConta->focusWidget()->objectName(), c.field) << c.what;
        EXPECT_EQ(FormNovaConta->lblStatus->text(), QString::fromUtf8(c.status)) << c.what;
        EXPECT_TRUE(FormNovaConta->isVisible()) << c.what;
        if (FormNovaConta->focusWidget() == FormNovaConta->medNascimento) {
            EXPECT_EQ(FormNovaConta->medNascimento->text(), "//"); // the impossible date was cleared
        }
    }
    // A nick typed with a blank gets "_" in its place.
    QTest::keyClicks(FormNovaConta->edtNickName, "a b");
    EXPECT_TRUE(FormNovaConta->edtNickName->text().endsWith("a_b"));
    // The form refuses to close until told to.
    FormNovaConta->close();
    EXPECT_TRUE(FormNovaConta->isVisible());
    QTest::mouseClick(FormNovaConta->pnbVoltar, Qt::LeftButton);
    EXPECT_FALSE(FormNovaConta->isVisible());
    EXPECT_TRUE(popup.seen.empty());
}

TEST_F(Entrance, APackageOfferIsAskedOnlyWhenThePackageIsMissing) {
    for (const int offered : {1, 77}) {
        Server server({}, [offered](const fs::path& data) {
            const fs::path config = data / "server.cfg";
            std::ofstream(config) << "OfferPackage = " << offered << " | http://pacotes.exemplo.br/\n";
            chmod(config.c_str(), 0600);
        });
        TcpParams.Port = server.port;
        ASSERT_EQ(
            Ask(server.port, TMessageId::RegisterRequest, Registration("anamaria", "Aninha", "segredo1"))
                .first,
            2);
        PopupLog popup; // answers no
        Connect("anamaria", "segredo1", false);
        EXPECT_EQ(TcpParams.PackageNumber, offered);
        EXPECT_EQ(TcpParams.PackageInstalled, offered == 1);
        ASSERT_EQ(popup.seen.size(), offered == 1 ? 0u : 1u);
        if (offered == 77) {
            EXPECT_EQ(popup.seen[0].first, "Pacote/Perguntas");
        }
        EXPECT_FALSE(FormLogin->isVisible()); // no went on with the login
    }
}

namespace {

// The server list said nothing (the room browser behind it may have: it asks for rooms).
bool NothingFromTheServerList(const PopupLog& popup) {
    for (const auto& [title, text] : popup.seen)
        if (title.startsWith("Resposta")) return false;
    return true;
}

// The server list of one room server at the port, for the account the login handed over.
void OneServer(uint16_t port) {
    FormServersList->SetAccount(MD5Hex("anamaria"), MD5Hex("segredo1"),
                                {{"127.0.0.1", port, "Sala Principal", 3}});
}

} // namespace

TEST_F(Entrance, TheServerListLogsIntoTheRoomServerAndKeepsItAlive) {
    Server server;
    ASSERT_EQ(
        Ask(server.port, TMessageId::RegisterRequest, Registration("anamaria", "Aninha", "segredo1")).first,
        2);
    OneServer(static_cast<uint16_t>(server.port + 1));
    PopupLog popup;
    // The rooms are seen from inside: the keep-alive runs, the connection stands.
    bool keptAlive = false, connected = false;
    QTimer rooms;
    QObject::connect(&rooms, &QTimer::timeout, [&] {
        if (!FormLobbyJoin->isVisible()) return;
        keptAlive = FormServersList->KAS_Timer.isActive() && FormServersList->KAS_Timer.interval() == 120000;
        connected = Tcp->Connected();
        FormLobbyJoin->reject();
    });
    rooms.start(20);
    // The room server refuses a password the account server would not take either, and says
    // why.
    FormServersList->SetAccount(MD5Hex("anamaria"), MD5Hex("errada99"), FormServersList->Servers());
    FormServersList->show();
    ClickAndWait(FormServersList->pnbConectar);
    ASSERT_EQ(popup.seen.size(), 1u);
    EXPECT_EQ(popup.seen[0], std::make_pair(QString("Resposta do Servidor"),
                                            QString::fromUtf8("ERRO: Conta ou senha incorreta!")));
    EXPECT_TRUE(FormServersList->isVisible());
    FormServersList->close();
    popup.seen.clear();
    FormServersList->SetAccount(MD5Hex("anamaria"), MD5Hex("segredo1"), FormServersList->Servers());
    FormServersList->SelectedRow = -1;
    FormServersList->show();
    EXPECT_EQ(FormServersList->SelectedRow, 0); // the first server chosen already
    EXPECT_EQ(FormServersList->lblSelecionado->text(), "Sala Principal");
    EXPECT_EQ(FormServersList->stgServers->item(0, 2)->text(), "3");
    Grab(FormServersList, "servidores.png");
    ClickAndWait(FormServersList->pnbConectar);
    EXPECT_TRUE(NothingFromTheServerList(popup));
    EXPECT_TRUE(keptAlive);
    EXPECT_TRUE(connected);
    EXPECT_EQ(TcpParams.Nick, "Aninha");
    ASSERT_EQ(Session->ServerPackages.size(), 1u);
    EXPECT_EQ(Session->ServerPackages[0].number, 1);
    EXPECT_EQ(Session->ServerPackages[0].name, "1)Pacote B\xe1sico");
    // Back from the rooms: no more keep-alives, the connection closed, the list closed.
    EXPECT_FALSE(FormServersList->KAS_Timer.isActive());
    EXPECT_FALSE(Tcp->Connected());
    EXPECT_FALSE(FormServersList->isVisible());
}

TEST_F(Entrance, EveryRoomServerFailureHasItsMessage) {
    const std::string key = Secrets().RoomServerKey;
    const std::string accepted = std::string(1, '\xC7') + "\tBem-vindo\tAninha\t!\t!";
    const std::string catalogue = std::string(1, '\x20') + "\t1)Pacote"; // a count of 0: nothing listed
    Peer invalid(key, {{253, ""}}), refused(key, {{2, "x\tConta bloqueada\tAninha\t!\t!"}}), silent(key, {}),
        noCatalogue(key, {{2, accepted}}), invalidCatalogue(key, {{2, accepted}, {202, ""}}),
        empty(key, {{2, accepted}, {2, catalogue}});
    const struct {
        const char* what;
        uint16_t port;
        const char* title;
        const char* text;
    } cases[] = {
        {"nobody listening", FreePorts(), "Resposta ao Conectar", "O Servidor não responde..."},
        {"an invalid reply", invalid.port, "Resposta ao Conectar", "Resposta do Servidor inválida..."},
        {"a refused login", refused.port, "Resposta do Servidor", "ERRO: Conta bloqueada!"},
        {"no reply", silent.port, "Resposta ao Conectar", "Desconectado do Servidor..."},
        {"no catalogue", noCatalogue.port, "Resposta ao Conectar", "Desconectado do Servidor..."},
        {"an invalid catalogue", invalidCatalogue.port, "Resposta ao Conectar",
         "Resposta do Servidor inválida..."},
        {"an empty catalogue", empty.port, nullptr, nullptr},
    };
    QTimer rooms;
    QObject::connect(&rooms, &QTimer::timeout, [] {
        if (FormLobbyJoin->isVisible()) FormLobbyJoin->reject();
    });
    rooms.start(20);
    for (const auto& c : cases) {
        PopupLog popup;
        OneServer(c.port);
        Session->ServerPackages = {{9, "9)antigo"}};
        FormServersList->show();
        ClickAndWait(FormServersList->pnbConectar);
        if (c.title) {
            ASSERT_EQ(popup.seen.size(), 1u) << c.what;
            EXPECT_EQ(popup.seen[0].first, QString::fromUtf8(c.title)) << c.what;
            EXPECT_EQ(popup.seen[0].second, QString::fromUtf8(c.text)) << c.what;
            EXPECT_TRUE(FormServersList->isVisible()) << c.what;
            EXPECT_TRUE(FormServersList->pnbConectar->isEnabled()) << c.what; // try again, or go back
            EXPECT_FALSE(FormServersList->Busy()) << c.what;
        } else {
            EXPECT_TRUE(NothingFromTheServerList(popup)) << c.what;
            EXPECT_TRUE(Session->ServerPackages.empty()) << c.what;
        }
        FormServersList->KAS_Timer.stop();
        FormServersList->close();
    }
    // A retry after a failed catalogue stops the keep-alive before the new login starts:
    // the exchange's thread changes the connection and its key, never while the user-interface
    // thread seals a keep-alive with it.
    PopupLog popup;
    Peer again(key, {{2, accepted}, {202, ""}});
    OneServer(again.port);
    FormServersList->show();
    ClickAndWait(FormServersList->pnbConectar);
    EXPECT_TRUE(FormServersList->KAS_Timer.isActive()); // kept alive after the failed catalogue
    OneServer(FreePorts());
    QTest::mouseClick(FormServersList->pnbConectar, Qt::LeftButton);
    EXPECT_FALSE(FormServersList->KAS_Timer.isActive());
    EXPECT_TRUE(QTest::qWaitFor([] { return !FormServersList->Busy(); }, 30000));
    FormServersList->KAS_Timer.stop();
    FormServersList->close();
}

TEST_F(Entrance, ClosingTheConnectionsEndsAnExchangeWithoutWaitingForTheServer) {
    // Account and room servers that take the request and never answer: each exchange would
    // wait out its whole time-out. Leaving the program closes the connections, and the
    // exchange ends there, its answer handed back as a lost connection.
    PopupLog popup;
    Peer account(Secrets().AccountServerKey, Peer::Conversation{}, {{}, {}});
    TcpParams.Port = account.port;
    FormLogin->show();
    FormLogin->edtConta->setText("anamaria");
    FormLogin->edtSenha->setText("segredo1");
    QTest::mouseClick(FormLogin->pnbConectar, Qt::LeftButton);
    QTest::qWait(300); // the request is on its way
    ASSERT_TRUE(FormLogin->Busy());
    CloseTcp();
    EXPECT_TRUE(QTest::qWaitFor([] { return !FormLogin->Busy(); }, 3000));
    EXPECT_EQ(FormLogin->lblStatus->text(), QString::fromUtf8("DESCONECTADO DO SERVIDOR..."));
    FormLogin->close();

    OpenTcp(Secrets().StartupPassphrase);
    Peer room(Secrets().RoomServerKey, Peer::Conversation{}, {{}, {}});
    OneServer(room.port);
    FormServersList->show();
    QTest::mouseClick(FormServersList->pnbConectar, Qt::LeftButton);
    QTest::qWait(300);
    ASSERT_TRUE(FormServersList->Busy());
    CloseTcp();
    EXPECT_TRUE(QTest::qWaitFor([] { return !FormServersList->Busy(); }, 3000));
    FormServersList->close();
    QTest::qWait(100);
    OpenTcp(Secrets().StartupPassphrase);
}
