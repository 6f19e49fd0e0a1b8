// What the tests of the online screens share: the screens over a program folder with the
// shipped questions, the pop-up read and answered as it comes up, and a peer of ours for
// the replies a good server never gives.
#pragma once

#include "clicklabel.h"
#include "datamodule.h"
#include "exchange.h"
#include "game.h"
#include "login.h"
#include "onlineforms.h"
#include "picturebutton.h"
#include "popup.h"
#include "prize.h"
#include "ranking.h"
#include "roombrowser.h"
#include "transport.h"

#include "programfolder.h"
#include "server/serverrun.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <sys/stat.h>

using namespace serverrun;

inline const std::string kLocalKey = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";

// Screen texts in a failure's report as the player reads them.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// What the pop-up said, answered with its OK, or with yes or no for a question.
struct PopupLog {
    std::vector<std::pair<QString, QString>> seen;
    bool answerYes = false;
    bool open = false;
    QTimer timer;
    PopupLog() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    seen.emplace_back("error box", box->text());
                    box->accept();
                }
            if (!FormPOPUP->isVisible()) {
                open = false;
                return;
            }
            const bool lifeline = FormPOPUP->imgCarta[0]->isVisible() || FormPOPUP->lblP[0]->isVisible();
            if (!open)
                seen.emplace_back(FormPOPUP->lblTitulo->text(),
                                  lifeline ? QString() : FormPOPUP->lblTexto->text());
            open = true;
            // A lifeline's pop-up: the first card is turned; the others close by themselves.
            if (lifeline) {
                if (FormPOPUP->imgCarta[0]->isVisible() && !FormPOPUP->CardPicked)
                    QTest::mouseClick(FormPOPUP->imgCarta[0], Qt::LeftButton);
                return;
            }
            TPictureButton* button = FormPOPUP->pnbOK;
            if (FormPOPUP->pnbSIM->isVisible()) button = answerYes ? FormPOPUP->pnbSIM : FormPOPUP->pnbNAO;
            open = false;
            QTest::mouseClick(button, Qt::LeftButton);
        });
        timer.start();
    }
};

// The client logged into the room server as the login and the server list leave it.
inline void LogIntoRooms(const Server& server, const std::string& login) {
    const std::string password = login.substr(0, 8) + "#1";
    ASSERT_TRUE(Tcp->Connect("127.0.0.1", static_cast<uint16_t>(server.port + 1)));
    Tcp->Cipher.SetKey(Secrets().RoomServerKey);
    ASSERT_TRUE(Tcp->Send(1, *BuildBody({TMessageId::RoomLoginRequest,
                                         {TcpParams.ClientToken, MD5Hex(login), MD5Hex(password), kLocalKey,
                                          std::string("0"), int64_t{0}},
                                         {}})));
    ASSERT_TRUE(Tcp->Receive(5000));
    const auto reply = ReadBody(TMessageId::RoomLoginReply, Tcp->LastBody, false);
    ASSERT_TRUE(reply && static_cast<uint8_t>(reply->Marker(0)) == kStatusOk);
    TcpParams.Nick = reply->Text(2);
    TcpParams.PlayerId = static_cast<int32_t>(reply->Number(3));
    TcpParams.Ranking = static_cast<int32_t>(reply->Number(4));
    ASSERT_TRUE(Tcp->Receive(5000)); // the catalogue
}

// The account made and the client logged into the room server with it.
inline void ClientInRooms(const Server& server, const std::string& login, const std::string& nick) {
    ASSERT_EQ(
        Ask(server.port, TMessageId::RegisterRequest, Registration(login, nick, login.substr(0, 8) + "#1"))
            .first,
        2);
    LogIntoRooms(server, login);
}

// Clicks a button whose exchange with a server runs on its own thread, and waits until
// the answer has been handled.
inline void ClickAndWait(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return !FormLogin->Busy() && !FormNovaConta->Busy() && !FormServersList->Busy(); }, 30000));
}

// Runs `act` on the first showing of a modal form, from a timer of its own.
inline void WhenShown(QWidget* form, std::function<void()> act) {
    QTimer::singleShot(20, [form, act] {
        if (!form->isVisible()) return WhenShown(form, act);
        QTimer::singleShot(50, act); // once its showing has run
    });
}

// Waits until the room browser has had its answer and the flow it started is over.
inline bool BrowserIdle(int limitMs = 15000) {
    return QTest::qWaitFor([] { return FormLobbyJoin->Idle() || !FormLobbyJoin->isVisible(); }, limitMs);
}

inline void ShowBrowser() {
    FormLobbyJoin->close(); // a fresh showing refreshes
    FormLobbyJoin->show();
    QTest::qWait(50);
    BrowserIdle(); // its first refresh
}

// A peer on a free port speaking under `key`: for each frame it reads it sends the next
// batch of replies (code and body each); with no batch left it closes.
class Peer {
  public:
    using TBatch = std::vector<std::pair<uint8_t, std::string>>;
    struct Conversation {};
    Peer(const std::string& key, TBatch replies) : Peer(key, Conversation{}, {std::move(replies)}) {}
    Peer(const std::string& key, Conversation, std::vector<TBatch> batches) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_, 4);
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        thread_ = std::thread([this, key, batches] {
            const int fd = accept(listen_, nullptr, nullptr);
            TPakAES cipher;
            cipher.SetKey(key);
            TFrameReader reader;
            char buffer[4096];
            for (const TBatch& batch : batches) {
                TFrame frame;
                ssize_t n = 0;
                while (reader.Next(cipher, &frame) == TFrameReader::TStatus::NeedMore &&
                       (n = recv(fd, buffer, sizeof buffer, 0)) > 0)
                    reader.Feed(buffer, static_cast<size_t>(n));
                if (n < 0) break;
                requests.push_back(frame.code);
                for (const auto& [code, body] : batch) {
                    const std::string out = *EncodeFrame(cipher, code, body);
                    send(fd, out.data(), out.size(), MSG_NOSIGNAL);
                }
            }
            close(fd);
        });
    }
    ~Peer() {
        Finish();
        close(listen_);
    }
    // The codes it read, once it has closed.
    std::vector<uint8_t> Finish() {
        if (thread_.joinable()) thread_.join();
        return requests;
    }
    uint16_t port = 0;
    std::vector<uint8_t> requests; // the codes read, once the peer is done

  private:
    int listen_ = -1;
    std::thread thread_;
};

// The room's conversation the online screens show, and what reads it.
inline std::unique_ptr<TOnlineSession> Session;
inline std::unique_ptr<TRoomLink> Link;

class OnlineScreens : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // One folder per test program: the online tests run side by side.
        ScreensProgramFolder("online-folder-" + std::to_string(getpid()));
        dmMain = new TdmMain(nullptr);
        ASSERT_TRUE(dmMain->OpenConnection());
        FormPOPUP = new TFormPOPUP(nullptr);
        FormLogin = new TFormLogin(nullptr);
        FormNovaConta = new TFormNovaConta(nullptr);
        Session = std::make_unique<TOnlineSession>(
            [](uint8_t code, const std::string& body) { return Tcp && Tcp->Send(code, body); });
        Link = std::make_unique<TRoomLink>(*Session);
        FormLobbyJoin = new TFormLobbyJoin(nullptr, *Session, *Link);
        FormServersList = new TFormServersList(nullptr, *Session, *FormLobbyJoin);
        FormCriarPartida = new TFormCriarPartida(nullptr, *Session);
        FormSenha = new TFormSenha(nullptr);
        FormGAME = new TFormGAME(nullptr);
        FormPerguntaValendo = new TFormPerguntaValendo(nullptr);
        FormRanking = new TFormRanking(nullptr);
        FormLobby = new TFormLobby(nullptr, *Session, {*FormGAME, *FormPerguntaValendo, *FormRanking});
        OpenTcp(Secrets().StartupPassphrase);
        TcpParams.LocalKey = kLocalKey;
        TcpParams.ClientToken = "TOKEN0123456789ABCDEF0123456789A";
    }
    void SetUp() override {
        FormLogin->OnlineCheck = [] { return true; };
        std::filesystem::remove(AppFile("quibo.set"));
        TcpParams.Host = "127.0.0.1";
    }

    // Shows the login form, types the account and clicks connect; the form closes itself
    // after a login that opened the server list, which is closed at once.
    static QString Connect(const QString& account, const QString& password, bool remember) {
        FormLogin->show();
        if (FormLogin->Remember() != remember) QTest::mouseClick(FormLogin->pnbSalvarSenha, Qt::LeftButton);
        FormLogin->edtConta->setText(account);
        FormLogin->edtSenha->setText(password);
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (FormServersList->isVisible()) FormServersList->reject();
        });
        closer.start(20);
        ClickAndWait(FormLogin->pnbConectar);
        return FormLogin->lblStatus->text();
    }

    static void FillRegistration(const QString& login, const QString& nick, const QString& password) {
        FormNovaConta->edtLOGIN->setText(login);
        FormNovaConta->edtNickName->setText(nick);
        FormNovaConta->edtSENHA->setText(password);
        FormNovaConta->edtSenhaBKP->setText(password);
        FormNovaConta->cbxSexo->setCurrentIndex(1);
        FormNovaConta->medNascimento->setText("05/03/1990");
        FormNovaConta->edtEmail->setText("ana@exemplo.br");
        FormNovaConta->edtCidade->setText("Recife");
        FormNovaConta->cbxEstados->setCurrentIndex(15); // PERNAMBUCO - PE
    }
};
