// What the tests of the online screens share: the screens over a program folder with the
// shipped questions, the pop-up read and answered as it comes up, and a peer of ours for
// the replies a good server never gives.
#pragma once

#include "datamodule.h"
#include "exchange.h"
#include "game.h"
#include "login.h"
#include "onlineforms.h"
#include "picturebutton.h"
#include "popup.h"
#include "transport.h"
#include "zfdata.h"

#include "programfolder.h"
#include "server/serverrun.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <sys/stat.h>

using namespace serverrun;

inline const std::string kLocalKey = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";

// What the pop-up said, answered with its OK, or with yes or no for a question.
struct PopupLog {
    std::vector<std::pair<QString, QString>> seen;
    bool answerYes = false;
    QTimer timer;
    PopupLog() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (!FormPOPUP->isVisible()) return;
            seen.emplace_back(FormPOPUP->lblTitulo->text(), FormPOPUP->lblTexto->text());
            TPictureButton* button = FormPOPUP->pnbOK;
            if (FormPOPUP->pnbSIM->isVisible()) button = answerYes ? FormPOPUP->pnbSIM : FormPOPUP->pnbNAO;
            QTest::mouseClick(button, Qt::LeftButton);
        });
        timer.start();
    }
};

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
        thread_.join();
        close(listen_);
    }
    uint16_t port = 0;
    std::vector<uint8_t> requests; // the codes read, once the peer is done

  private:
    int listen_ = -1;
    std::thread thread_;
};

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
        FormServersList = new TFormServersList(nullptr);
        FormLobbyJoin = new TFormLobbyJoin(nullptr);
        FormCriarPartida = new TFormCriarPartida(nullptr);
        FormSenha = new TFormSenha(nullptr);
        FormLobby = new TFormLobby(nullptr);
        ZfData = std::make_unique<TZfData>(dmMain->SQLConnection);
        OpenTcp(Secrets().StartupPassphrase);
        TcpParams.LocalKey = kLocalKey;
        TcpParams.ClientToken = "TOKEN0123456789ABCDEF0123456789A";
    }
    void SetUp() override {
        OnlineCheck = [] { return true; };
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
        QTest::mouseClick(FormLogin->pnbConectar, Qt::LeftButton);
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
        FormNovaConta->cbxEstados->setCurrentIndex(15); // PERNANBUCO - PE
    }
};
