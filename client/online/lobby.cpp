#include "lobby.h"

#include "catalogue.h"
#include "clicklabel.h"
#include "cp1252.h"
#include "edits.h"
#include "exchange.h"
#include "game.h"
#include "layout.h"
#include "logfile.h"
#include "picturebutton.h"
#include "platform.h"
#include "popup.h"
#include "prize.h"
#include "sound.h"
#include "text.h"
#include "texts.h"
#include "transport.h"

#include <QCoreApplication>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <chrono>

namespace {

QString U(const char* text) {
    return QString::fromUtf8(text);
}

const char* kListStyle =
    "QListWidget { color: white; background: transparent; border: none;"
    " font: bold 14px 'Liberation Sans'; }"
    "QListWidget::item:selected { background: rgb(62, 56, 167); color: rgb(255, 232, 120); }";
const QString kNameStyle = "color: %1; background: transparent; font: bold 15px 'Liberation Sans';";
const char* kChatStyle =
    "color: white; background: transparent; border: none; font: bold 13px 'Liberation Sans';";

} // namespace

// --- the lobby ----------------------------------------------------------------------------

TFormLobby::TFormLobby(QWidget* parent, TOnlineSession& session, const TMatchScreens& match)
    : TClientForm("FormLobby", parent), session_(session), screens_(match),
      match_(session, match, [this] { pnbVoltarClick(); }) {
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
    lbxServerPackages->setAccessibleName("Pacotes do servidor");
    lbxPackagesSelected->setAccessibleName("Pacotes escolhidos");
    pnbAdicionar->setAccessibleName("Escolher o pacote");
    pnbRemover->setAccessibleName("Tirar o pacote");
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
    tmmChat->setAccessibleName("Conversa da sala");
    tedChat->setAccessibleName("Mensagem");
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
        Say("Problema na Conexão", U("A conexão caiu!"));
        CloseAll();
    });
    TimerRefresh.setInterval(1);
    TimerRefresh.setSingleShot(true);
    connect(&TimerRefresh, &QTimer::timeout, this, [this] {
        repaint();
        raise();
    });
}

TFormLobby::~TFormLobby() = default;

void TFormLobby::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    if (MusicChannel) MusicChannel->FadeDown(80, 1);
    pnbReady->setEnabled(true);
    pnbVoltar->setEnabled(true);
    for (QLabel* mark : imgADMIN)
        mark->setPixmap(imgADMINPicture);
    lbxServerPackages->clear();
    for (const auto& package : session_.ServerPackages)
        lbxServerPackages->addItem(FromCp1252(package.name));
    PackagesChanged();
    raise();
    activateWindow();
    tedChat->setFocus();
    TimerRefresh.start();
}

void TFormLobby::done(int result) {
    // Ending the program leaves the room, so the others are not held up by a seat that
    // no longer answers.
    if (QuitRequested() && session_.State() != TOnlineSession::TState::Outside) session_.Leave();
    TimerBroken.stop();
    session_.LeaveRoomState();
    TClientForm::done(result);
}

void TFormLobby::Enter() {
    session_.SetView(this);
}

void TFormLobby::Run(const QString& room) {
    lblSala->setText(room);
    TOnlineView* before = session_.SetView(this);
    LogLine("ONLINE: in the room \"" + session_.RoomName + "\"");
    raise();
    ShowModal();
    session_.SetView(before);
    LogLine("ONLINE: out of the room");
}

void TFormLobby::ClearRoom() {
    lbxPackagesSelected->clear();
    tmmChat->clear();
    screens_.question.ClearChat();
}

void TFormLobby::CloseAll() {
    session_.LeaveRoomState();
    screens_.question.EndMatch();
    screens_.announce.close();
    close();
}

void TFormLobby::Say(const char* title, const QString& text) {
    // A question the player has open on the pop-up gives way (it counts as no).
    if (FormPOPUP) {
        FormPOPUP->CloseNow();
        FormPOPUP->ShowMessage(U(title), text, true);
    }
}

void TFormLobby::RefreshAdminButtons() {
    const bool admin = session_.OwnsRoom();
    pnbAdicionar->setEnabled(admin);
    if (admin) pnbRemover->setEnabled(lbxPackagesSelected->count() > 0);
}

void TFormLobby::ShowPlayers() {
    int count = 0;
    for (int n = 1; n <= kMaxPlayers; ++n) {
        const TPlayerSlot& slot = session_.Game.Players(n);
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
    }
    const bool admin = session_.OwnsRoom();
    // Offered only when the server would start the match.
    pnbINICIAR->setEnabled(admin && session_.StartPossible() && !session_.StartPending());
    pnbINICIAR->setVisible(admin);
    pnbKICK->setVisible(admin);
    RefreshAdminButtons();
    ledPlayers->display(count);
}

void TFormLobby::AddChatLine(const std::string& line) {
    tmmChat->appendPlainText(FromCp1252(line));
    screens_.question.AddChatLine(FromCp1252(line));
}

// --- what the session reports -------------------------------------------------------------

void TFormLobby::PlayersChanged() {
    ShowPlayers();
}

void TFormLobby::ReadyNoticed() {
    if (!session_.StartPending()) pnbReady->setEnabled(true);
}

void TFormLobby::ChatLine(const std::string& line) {
    AddChatLine(line);
}

void TFormLobby::PackagesChanged() {
    lbxPackagesSelected->clear();
    for (int64_t number : session_.ChosenPackages)
        for (const auto& package : session_.ServerPackages)
            if (package.number == number) lbxPackagesSelected->addItem(FromCp1252(package.name));
    lbxPackagesSelected->setCurrentRow(lbxPackagesSelected->count() > 0 ? 0 : -1);
    ShowPlayers();
}

void TFormLobby::StartRefused(const std::string& reason) {
    pnbReady->setEnabled(true);
    pnbVoltar->setEnabled(true);
    pnbKICK->setEnabled(KickTarget != 0);
    ShowPlayers();
    Say("Aviso da Sala", reason.empty() ? U("A partida não pôde começar.") : FromCp1252(reason));
}

void TFormLobby::Removed() {
    Say("Aviso da Sala", U("Você foi expulso da sala!"));
}

void TFormLobby::LeftRoom(bool failed) {
    if (failed) Say("Erro ao Sair", U("Ocorreu um erro ao sair da sala!"));
    CloseAll();
}

void TFormLobby::ServerDown() {
    Say(kCommErrorTitle, U(kServerDownText));
    CloseAll();
}

void TFormLobby::ConnectionLost(bool quiet) {
    if (!isVisible()) return; // a lobby closed already has nothing to report
    if (quiet) return CloseAll();
    TimerBroken.start(); // "A conexão caiu!", then closed
}

void TFormLobby::ProtocolError(bool quiet) {
    if (!quiet) Say(kCommErrorTitle, U("O Servidor é oficial?"));
    CloseAll();
}

void TFormLobby::UnknownMessage() {
    ShowErrorBox(U("ERRO! Server: Mensagem Inválida!"));
    CloseAll();
}

void TFormLobby::MatchOver(bool hadResults) {
    match_.MatchOver(hadResults);
    tmmChat->moveCursor(QTextCursor::End);
    tmmChat->ensureCursorVisible();
    pnbReady->setEnabled(true);
    pnbVoltar->setEnabled(true);
    ShowPlayers();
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
        const TPlayerSlot& slot = session_.Game.Players(s);
        if (slot.Name == name && slot.Id != TcpParams.PlayerId) {
            KickTarget = slot.Id;
            break;
        }
    }
    pnbKICK->setEnabled(KickTarget != 0);
}

void TFormLobby::pnbKICKClick() {
    if (KickTarget != 0) {
        session_.Kick(KickTarget);
        KickTarget = 0;
    }
    pnbKICK->setEnabled(false);
}

void TFormLobby::pnbReadyClick() {
    session_.ToggleReady();
    pnbReady->setEnabled(false);
}

void TFormLobby::pnbINICIARClick() {
    if (!session_.Start()) return;
    // Until the server answers: the first question, or why it would not start.
    for (TPictureButton* b : {pnbKICK, pnbINICIAR, pnbVoltar, pnbReady})
        b->setEnabled(false);
}

void TFormLobby::pnbVoltarClick() {
    pnbVoltar->setEnabled(false);
    // The server's confirmation closes the lobby.
    if (!session_.Open() || !session_.Leave()) CloseAll();
}

void TFormLobby::pnbAdicionarClick() {
    QListWidgetItem* line = lbxServerPackages->currentItem();
    if (!line) return;
    if (!lbxPackagesSelected->findItems(line->text(), Qt::MatchExactly).isEmpty()) return;
    const int64_t number = TOnlineSession::PackageNumber(ToCp1252(line->text()));
    if (number >= 0) session_.AddPackage(number);
}

void TFormLobby::pnbRemoverClick() {
    QListWidgetItem* line = lbxPackagesSelected->currentItem();
    if (lbxPackagesSelected->count() == 0 || !line) return;
    const int64_t number = TOnlineSession::PackageNumber(ToCp1252(line->text()));
    if (number >= 0) session_.RemovePackage(number);
}

void TFormLobby::pnbEnviarClick() {
    if (EditIsBlank(tedChat, true)) return;
    session_.SendChat(ToCp1252(tedChat->text()));
    tedChat->clear();
}
