#include "lobby.h"

#include "clicklabel.h"
#include "cp1252.h"
#include "edits.h"
#include "exchange.h"
#include "game.h"
#include "hooks.h"
#include "layout.h"
#include "logfile.h"
#include "onlineforms.h"
#include "picturebutton.h"
#include "platform.h"
#include "popup.h"
#include "prize.h"
#include "sound.h"
#include "text.h"
#include "transport.h"
#include "zfdata.h"

#include <QCoreApplication>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <chrono>

namespace {

constexpr int kPollMs = 50; // how soon a pause is seen while nothing arrives

const char* kCommError = "Erro na Comuniação";

QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Waits, the windows painting and timers running, while `busy` holds, at most `limitMs`.
template <class F> void WaitWhile(F busy, int limitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (busy() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The number before a package line's ")", "0" put in front; -1 when it is not one.
int64_t PackageNumber(const QString& line) {
    const std::string digits = "0" + line.left(line.indexOf(')')).toStdString();
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) return -1;
    return std::stoll(digits);
}

// The first line of `list` that starts with the package's number and ")".
QListWidgetItem* PackageLine(QListWidget* list, int64_t number) {
    const QString prefix = QString::number(number) + ")";
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->text().startsWith(prefix)) return list->item(row);
    return nullptr;
}

const char* kListStyle =
    "QListWidget { color: white; background: transparent; border: none;"
    " font: bold 14px 'Liberation Sans'; }"
    "QListWidget::item:selected { background: rgb(62, 56, 167); color: rgb(255, 232, 120); }";
const QString kNameStyle = "color: %1; background: transparent; font: bold 15px 'Liberation Sans';";
const char* kChatStyle =
    "color: white; background: transparent; border: none; font: bold 13px 'Liberation Sans';";

} // namespace

int SlotOf(int64_t id) {
    for (int n = 1; n <= kMaxPlayers; ++n)
        if (ZfData->Players(n).Id == id) return n;
    return 0;
}

// --- the receive thread -------------------------------------------------------------------

TClientThread::TClientThread() : thread_([this] { Execute(); }) {}

TClientThread::~TClientThread() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        run_ = false;
    }
    wake_.notify_all();
    // A message being handled finishes first; a read in progress gives up within its poll.
    WaitWhile(
        [this] {
            std::lock_guard<std::mutex> hold(lock_);
            return reading_;
        },
        3000);
    if (thread_.joinable()) thread_.join();
}

template <class F> void TClientThread::OnUiThread(F work) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::BlockingQueuedConnection);
}

void TClientThread::Resume() {
    std::unique_lock<std::mutex> hold(lock_);
    if (ended_) return;
    run_ = true;
    wake_.notify_all();
    // Without handling events meanwhile: a message it reads is handled once the lobby's own
    // loop runs, never inside its showing.
    wake_.wait_for(hold, std::chrono::seconds(2), [this] { return reading_ || ended_; });
}

void TClientThread::Pause() {
    std::lock_guard<std::mutex> hold(lock_);
    run_ = false;
}

void TClientThread::WaitPaused() {
    Pause();
    WaitWhile(
        [this] {
            std::lock_guard<std::mutex> hold(lock_);
            return reading_;
        },
        60000);
}

bool TClientThread::Ended() const {
    std::lock_guard<std::mutex> hold(lock_);
    return ended_;
}

void TClientThread::Execute() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        reading_ = false;
        wake_.wait(hold, [this] { return run_ || stop_; });
        if (stop_) return;
        reading_ = true;
        wake_.notify_all();
        while (run_ && !stop_) {
            hold.unlock();
            const auto got =
                Tcp && Tcp->Connected() ? Tcp->ReceiveWithin(kPollMs) : TAES_TCP::TReceived::Failed;
            bool handled = true;
            if (got == TAES_TCP::TReceived::Message) {
                const uint8_t code = Tcp->LastCode;
                const std::string body = Tcp->LastBody;
                OnUiThread([&] {
                    try {
                        handled = FormLobby && FormLobby->Dispatch(code, body);
                    } catch (const std::exception&) {
                        handled = false;
                    }
                });
            } else if (got == TAES_TCP::TReceived::Failed) {
                QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
                    if (FormLobby) FormLobby->TimerBroken.start();
                });
            }
            hold.lock();
            if (got == TAES_TCP::TReceived::Failed) run_ = false; // paused until shown again
            if (!handled) {
                ended_ = true;
                run_ = false;
                reading_ = false;
                QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
                    ShowErrorBox("Application Error!\rPlease, Close and Run Again...");
                });
                return;
            }
        }
    }
}

// --- the lobby ----------------------------------------------------------------------------

TFormLobby::TFormLobby(QWidget* parent) : TClientForm("FormLobby", parent) {
    using namespace layout::lobby;
    SetBackground("images\\lobby.jpg");
    lblSala = new QLabel(this);
    lblSala->setObjectName("lblSala");
    lblSala->setGeometry(room);
    lblSala->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblSala->setStyleSheet("color: rgb(255, 232, 120); font: bold 22px 'Liberation Sans';");
    const auto picture = [](const char* name) { return QPixmap(QString::fromStdString(AppFile(name))); };
    imgADMINPicture = picture("images\\admin.png");
    imgREADY = picture("images\\pronto.png");
    imgNOTREADY = picture("images\\naopronto.png");
    for (int n = 1; n <= 8; ++n) {
        auto* name = new TClickLabel(this);
        name->setObjectName(QString("lblPlayer%1").arg(n));
        name->setGeometry(Name(n));
        name->setCursor(Qt::PointingHandCursor);
        name->setStyleSheet(kNameStyle.arg("white"));
        connect(name, &TClickLabel::clicked, this, [this, n] { PlayerClick(n); });
        lblPlayer[n - 1] = name;
        for (auto [list, where, what] :
             {std::tuple{&imgONOFF, Ready(n), "imgONOFF"}, std::tuple{&imgADMIN, Owner(n), "imgADMIN"}}) {
            auto* mark = new QLabel(this);
            mark->setObjectName(QString("%1%2").arg(what).arg(n));
            mark->setGeometry(where);
            mark->setScaledContents(true);
            mark->hide();
            (*list)[n - 1] = mark;
        }
    }
    ledPlayers = new QLCDNumber(1, this);
    ledPlayers->setObjectName("ledPlayers");
    ledPlayers->setGeometry(count);
    ledPlayers->setSegmentStyle(QLCDNumber::Filled);
    ledPlayers->setFrameStyle(QFrame::NoFrame);
    ledPlayers->setStyleSheet("color: rgb(255, 80, 60); background: transparent;");

    const auto list = [this](const char* name, const QRect& where) {
        auto* box = new QListWidget(this);
        box->setObjectName(name);
        box->setGeometry(where.adjusted(4, 4, -4, -4));
        box->setStyleSheet(kListStyle);
        return box;
    };
    lbxServerPackages = list("lbxServerPackages", serverPacks);
    lbxPackagesSelected = list("lbxPackagesSelected", chosenPacks);
    pnbAdicionar = PictureButton(this, "pnbAdicionar", ">", add, "btn_add");
    pnbRemover = PictureButton(this, "pnbRemover", "<", layout::lobby::remove, "btn_rem");
    pnbRemover->setEnabled(false);
    pnbReady = PictureButton(this, "pnbReady", "PRONTO!", ready, "btn_pronto");
    pnbINICIAR = PictureButton(this, "pnbINICIAR", "INICIAR", start, "btn_iniciar");
    pnbKICK = PictureButton(this, "pnbKICK", "EXPULSAR", kick, "btn_expulsar");
    pnbVoltar = PictureButton(this, "pnbVoltar", "VOLTAR", back, "btn_voltar_m");
    for (TPictureButton* b : {pnbINICIAR, pnbKICK}) {
        b->hide();
        b->setEnabled(false);
    }
    tmmChat = new QPlainTextEdit(this);
    tmmChat->setObjectName("tmmChat");
    tmmChat->setGeometry(chat.adjusted(4, 4, -4, -4));
    tmmChat->setReadOnly(true);
    tmmChat->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tmmChat->setStyleSheet(kChatStyle);
    tedChat = new QLineEdit(this);
    tedChat->setObjectName("tedChat");
    tedChat->setGeometry(chatEdit.adjusted(3, 2, -3, -2));
    tedChat->setMaxLength(100);
    tedChat->setStyleSheet(kChatStyle);
    pnbEnviar = PictureButton(this, "pnbEnviar", "ENVIAR", send, "btn_enviar");

    connect(pnbAdicionar, &QAbstractButton::clicked, this, &TFormLobby::pnbAdicionarClick);
    connect(pnbRemover, &QAbstractButton::clicked, this, &TFormLobby::pnbRemoverClick);
    connect(pnbReady, &QAbstractButton::clicked, this, &TFormLobby::pnbReadyClick);
    connect(pnbINICIAR, &QAbstractButton::clicked, this, &TFormLobby::pnbINICIARClick);
    connect(pnbKICK, &QAbstractButton::clicked, this, &TFormLobby::pnbKICKClick);
    connect(pnbVoltar, &QAbstractButton::clicked, this, &TFormLobby::pnbVoltarClick);
    connect(pnbEnviar, &QAbstractButton::clicked, this, &TFormLobby::pnbEnviarClick);
    connect(tedChat, &QLineEdit::returnPressed, this, &TFormLobby::pnbEnviarClick);

    TimerBroken.setInterval(500);
    TimerBroken.setSingleShot(true);
    connect(&TimerBroken, &QTimer::timeout, this, [this] {
        Say("Problema na Conexão", "A conexão caiu!");
        CloseAll();
    });
    TimerRefresh.setInterval(1);
    TimerRefresh.setSingleShot(true);
    connect(&TimerRefresh, &QTimer::timeout, this, [this] {
        repaint();
        raise();
    });

    // The question screen speaks to the room server through the lobby.
    GameHooks.Send = [](uint8_t code, const std::string& text) { return Tcp && Tcp->Send(code, text); };
    GameHooks.LeaveRoom = [this] { pnbVoltarClick(); };
}

TFormLobby::~TFormLobby() {
    GameHooks.Send = nullptr;
    GameHooks.LeaveRoom = nullptr;
}

void TFormLobby::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    if (MusicChannel) MusicChannel->FadeDown(80, 1);
    pnbReady->setEnabled(true);
    pnbVoltar->setEnabled(true);
    for (QLabel* mark : imgADMIN)
        mark->setPixmap(imgADMINPicture);
    ShowPlayers();
    ReceiveThread.Resume();
    raise();
    activateWindow();
    tedChat->setFocus();
    TimerRefresh.start();
}

void TFormLobby::done(int result) {
    ReceiveThread.Pause();
    TimerBroken.stop();
    TClientForm::done(result);
}

void TFormLobby::Run() {
    LogLine("ONLINE: in the room \"" + ToCp1252(lblSala->text()) + "\"");
    raise();
    ShowModal();
    ReceiveThread.WaitPaused();
    LogLine("ONLINE: out of the room");
}

void TFormLobby::CloseAll() {
    if (FormGAME) {
        FormGAME->CloseAllowed = true;
        if (FormGAME->isVisible()) FormGAME->CloseScreen();
    }
    if (FormPerguntaValendo) FormPerguntaValendo->close();
    close();
}

void TFormLobby::Say(const char* title, const char* text) {
    // A question the player has open on the pop-up gives way (it counts as no).
    if (FormPOPUP) {
        FormPOPUP->CloseNow();
        FormPOPUP->ShowMessage(U(title), U(text), true);
    }
}

void TFormLobby::CommunicationError() {
    Say(kCommError, "O Servidor é oficial?");
    CloseAll();
}

int TFormLobby::OwnSlot() const {
    return ZfData ? SlotOf(TcpParams.PlayerId) : 0;
}

bool TFormLobby::AllReady() const {
    // Counted over the players present: a departed player's flag no longer counts.
    int ready = 0, present = 0;
    for (int n = 1; n <= kMaxPlayers; ++n) {
        const TPlayerSlot& slot = ZfData->Players(n);
        if (!slot.Present) continue;
        ++present;
        if (slot.Ready) ++ready;
    }
    return ready == present;
}

void TFormLobby::RefreshAdminButtons() {
    const int own = OwnSlot();
    const bool admin = own && ZfData->Players(own).Admin;
    pnbAdicionar->setEnabled(admin);
    if (admin) pnbRemover->setEnabled(lbxPackagesSelected->count() > 0);
}

void TFormLobby::ShowPlayers() {
    int count = 0;
    bool admin = false;
    for (int n = 1; n <= kMaxPlayers; ++n) {
        const TPlayerSlot& slot = ZfData->Players(n);
        const size_t i = static_cast<size_t>(n - 1);
        if (slot.Active) {
            lblPlayer[i]->setText(FromCp1252(slot.Name));
            imgONOFF[i]->setPixmap(slot.Ready ? imgREADY : imgNOTREADY);
            imgONOFF[i]->show();
            imgADMIN[i]->setVisible(slot.Admin);
            ++count;
        } else {
            lblPlayer[i]->clear();
            imgONOFF[i]->hide();
            imgADMIN[i]->hide();
        }
        if (slot.Id == TcpParams.PlayerId) {
            admin = slot.Admin;
            if (lbxPackagesSelected->count() > 0) pnbINICIAR->setEnabled(AllReady());
        }
    }
    pnbINICIAR->setVisible(admin);
    pnbKICK->setVisible(admin);
    pnbAdicionar->setEnabled(admin);
    if (admin) pnbRemover->setEnabled(lbxPackagesSelected->count() > 0);
    ledPlayers->display(count);
}

void TFormLobby::AddChatLine(const std::string& line) {
    for (QPlainTextEdit* memo : {tmmChat, FormGAME ? FormGAME->tmmChat : nullptr})
        if (memo) memo->appendPlainText(FromCp1252(line));
}

bool TFormLobby::Dispatch(uint8_t code, const std::string& body) {
    std::string rest = body;
    if (code == 7 || code == 255) {
        Say(kCommError, "O Servidor foi desligado. Tente novamente mais tarde!");
        CloseAll();
        return true;
    }
    if (code == 9) {
        const std::string nick = CutToken(rest, '\t');
        const std::string text = CutToken(rest, '\t');
        LogLine("ONLINE: a chat line from " + nick);
        AddChatLine(nick + "> " + text);
        return true;
    }
    // The match's verdicts and lifelines carry their own first field.
    if (code == 41) return OnLifelineResult(rest), true;
    if (code == 51) return OnAnswerResult(rest), true;

    const std::string status = CutToken(rest, '\t');
    const bool confirmed = !status.empty() && status[0] == 'c';
    const auto confirmedThen = [&](auto handler) {
        if (!confirmed) return CommunicationError();
        handler();
    };
    switch (code) {
    case 11:
        confirmedThen([&] { OnKicked(rest); });
        break;
    case 29:
        confirmedThen([&] {
            const int64_t id = UnpackNumber(CutToken(rest, '\t'));
            const std::string flag = CutToken(rest, '\t');
            if (const int n = SlotOf(id)) {
                ZfData->Players(n).Ready = flag == "1";
                LogLine("ONLINE: " + ZfData->Players(n).Name + (flag == "1" ? " is ready" : " is not ready"));
            }
            ShowPlayers();
            pnbReady->setEnabled(true);
        });
        break;
    case 31:
        if (status.empty()) return CommunicationError(), true;
        pnbINICIAR->setEnabled(confirmed && AllReady());
        break;
    case 43:
        confirmedThen([&] { OnPlayerStopped(rest); });
        break;
    case 47:
        confirmedThen([&] { OnRoundResults(rest); });
        break;
    case 49:
        confirmedThen([&] { OnQuestion(rest); });
        break;
    case 55:
        confirmedThen([&] { OnPackagesAdded(rest); });
        break;
    case 57:
        confirmedThen([&] { OnPackagesRemoved(rest); });
        break;
    case 61:
        confirmedThen([&] { OnPlayerLeft(rest); });
        break;
    case 63:
        if (!confirmed) return CommunicationError(), true;
        if (!ApplyPlayerInfo(rest)) return false;
        LogLine("ONLINE: " + ZfData->Players(static_cast<int>(UnpackNumber(CutToken(rest, '\t')))).Name +
                " is in the room");
        ShowPlayers();
        break;
    default:
        ShowErrorBox(U("ERRO! Server: Mensagem Inválida!"));
        CloseAll();
    }
    return true;
}

void TFormLobby::OnKicked(std::string fields) {
    const int64_t id = UnpackNumber(CutToken(fields, '\t'));
    if (id == TcpParams.PlayerId) {
        if (Tcp) Tcp->Send(26, "c");
        Say("Aviso da Sala", "Você foi expulso da sala!");
        return;
    }
    const int n = SlotOf(id);
    if (!n) return;
    TPlayerSlot& slot = ZfData->Players(n);
    LogLine("ONLINE: " + slot.Name + " was removed from the room");
    AddChatLine("Servidor> \"" + slot.Name + "\" foi expulso da sala!");
    slot.InGame = slot.Active = slot.Present = false;
    slot.Prize = slot.Id = 0;
    slot.Name.clear();
    ShowPlayers();
}

void TFormLobby::OnPlayerLeft(std::string fields) {
    const int64_t id = UnpackNumber(CutToken(fields, '\t'));
    const int64_t mode = UnpackNumber(CutToken(fields, '\t'));
    if (mode == 2) {
        if (!fields.empty() && fields[0] == 'e') Say("Erro ao Sair", "Ocorreu um erro ao sair da sala!");
        return CloseAll();
    }
    if (mode == 0 || mode == 1) {
        const int64_t admin = UnpackNumber(CutToken(fields, '\t'));
        for (int n = 1; n <= kMaxPlayers; ++n) {
            TPlayerSlot& slot = ZfData->Players(n);
            if (slot.Id == id) {
                slot.Active = slot.Present = slot.Admin = false;
                LogLine("ONLINE: " + slot.Name + " left the room");
                AddChatLine("Servidor> \"" + slot.Name + "\" saiu da sala!");
            }
            if (mode == 1 && slot.Id == admin) {
                slot.Admin = true;
                LogLine("ONLINE: " + slot.Name + " owns the room");
            }
        }
    }
    ShowPlayers();
}

void TFormLobby::OnPackagesAdded(std::string fields) {
    while (!fields.empty()) {
        const int64_t number = UnpackNumber(CutToken(fields, '\t'));
        if (QListWidgetItem* line = PackageLine(lbxServerPackages, number))
            lbxPackagesSelected->addItem(line->text());
    }
    const int own = OwnSlot();
    if (own && ZfData->Players(own).Admin) pnbINICIAR->setEnabled(AllReady());
    RefreshAdminButtons();
}

void TFormLobby::OnPackagesRemoved(std::string fields) {
    while (!fields.empty()) {
        const int64_t number = UnpackNumber(CutToken(fields, '\t'));
        delete PackageLine(lbxPackagesSelected, number);
        lbxPackagesSelected->setCurrentRow(lbxPackagesSelected->count() > 0 ? 0 : -1);
    }
    RefreshAdminButtons();
}

// --- what the user does -------------------------------------------------------------------

void TFormLobby::PlayerClick(int n) {
    KickTarget = 0;
    for (TClickLabel* label : lblPlayer)
        label->setStyleSheet(kNameStyle.arg("white"));
    TClickLabel* clicked = lblPlayer[static_cast<size_t>(n - 1)];
    clicked->setStyleSheet(kNameStyle.arg("yellow"));
    const std::string name = ToCp1252(clicked->text());
    for (int s = 1; s <= kMaxPlayers; ++s) {
        const TPlayerSlot& slot = ZfData->Players(s);
        if (slot.Name == name && slot.Id != TcpParams.PlayerId) {
            KickTarget = slot.Id;
            break;
        }
    }
    pnbKICK->setEnabled(KickTarget != 0);
}

void TFormLobby::pnbKICKClick() {
    if (KickTarget != 0 && Tcp) {
        Tcp->Send(10, "c\t" + PackNumber(KickTarget));
        KickTarget = 0;
    }
    pnbKICK->setEnabled(false);
}

void TFormLobby::pnbReadyClick() {
    if (Tcp) Tcp->Send(28, "c");
    pnbReady->setEnabled(false);
}

void TFormLobby::pnbINICIARClick() {
    if (Tcp) Tcp->Send(32, "c");
    for (TPictureButton* b : {pnbKICK, pnbINICIAR, pnbVoltar, pnbReady})
        b->setEnabled(false);
}

void TFormLobby::pnbVoltarClick() {
    pnbVoltar->setEnabled(false);
    if (!Tcp || !Tcp->Send(26, "c")) return CloseAll();
    if (!ReceiveThread.Ended()) return; // the server's confirmation closes the lobby
    // Nobody reads for the lobby any more: its confirmation is read here, so the room
    // browser does not take it for the answer to its own next request.
    for (int tries = 0; tries < 100; ++tries) {
        if (!WhilePainting([] { return Tcp->Receive(TAES_TCP::kConnectTimeoutMs); })) break;
        if (Tcp->LastCode != 61) continue;
        std::string fields = Tcp->LastBody;
        CutToken(fields, '\t');
        CutToken(fields, '\t');
        if (CutToken(fields, '\t') == "\"") break; // mode 2: the own leave
    }
    CloseAll();
}

void TFormLobby::pnbAdicionarClick() {
    QListWidgetItem* line = lbxServerPackages->currentItem();
    if (!line || !Tcp) return;
    if (!lbxPackagesSelected->findItems(line->text(), Qt::MatchExactly).isEmpty()) return;
    const int64_t number = PackageNumber(line->text());
    if (number >= 0) Tcp->Send(54, "c\t" + PackNumber(number));
}

void TFormLobby::pnbRemoverClick() {
    QListWidgetItem* line = lbxPackagesSelected->currentItem();
    if (lbxPackagesSelected->count() == 0 || !line || !Tcp) return;
    const int64_t number = PackageNumber(line->text());
    if (number >= 0) Tcp->Send(56, "c\t" + PackNumber(number));
    if (lbxPackagesSelected->count() < 2 && pnbINICIAR->isVisible()) pnbINICIAR->setEnabled(false);
}

void TFormLobby::pnbEnviarClick() {
    if (EditIsBlank(tedChat, true)) return;
    if (Tcp) Tcp->Send(8, "c\t" + TcpParams.Nick + "\t" + ToCp1252(tedChat->text()));
    tedChat->clear();
}
