#include "roombrowser.h"

#include "serverlist.h"

#include "catalogue.h"
#include "cp1252.h"
#include "exchange.h"
#include "game.h"
#include "layout.h"
#include "onlineforms.h"
#include "picturebutton.h"
#include "platform.h"
#include "popup.h"
#include "roomnames.h"
#include "text.h"
#include "texts.h"
#include "transport.h"
#include "zfdata.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QHideEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>

#include <cstdlib>
#include <map>

namespace {

QString U(const char* text) {
    return QString::fromUtf8(text);
}

const char* kListProblem =
    "Há um problema no servidor para gerar a lista de salas. Por favor, entre em contato com o suporte!";

void Message(const char* title, const char* text, bool modal = true) {
    if (FormPOPUP) FormPOPUP->ShowMessage(U(title), U(text), modal);
}

// Counts a scope as busy.
class TBusy {
  public:
    explicit TBusy(int& count) : count_(++count) {}
    ~TBusy() { --count_; }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

  private:
    int& count_;
};

// One frame from the room server, the windows painting meanwhile; false when none came.
bool ReceiveFrame() {
    return Tcp && WhilePainting([] { return Tcp->Receive(TAES_TCP::kConnectTimeoutMs); });
}

// A protected room's cell shows the padlock in place of its "X".
class TPadlockCells : public QStyledItemDelegate {
  public:
    explicit TPadlockCells(QObject* parent)
        : QStyledItemDelegate(parent), padlock_(QString::fromStdString(AppFile("images\\cadeado.png"))) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        if (index.data().toString() != "X") return;
        p->fillRect(option.rect, QColor(0, 0, 128));
        p->drawPixmap(option.rect.topLeft(), padlock_);
    }

  private:
    QPixmap padlock_;
};

QLabel* Label(QWidget* parent, const char* name, const QRect& where, const char* style) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(where);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    return label;
}

const char* kEditStyle =
    "background: rgb(62, 56, 167); color: white; border: none; font: bold 14px 'DejaVu Sans';"
    " lineedit-password-character: 88;";

} // namespace

QLineEdit* PasswordEdit(QWidget* parent, const char* name, const QRect& where, int limit) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(where);
    edit->setMaxLength(limit);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(kEditStyle);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        if (!text.contains(' ')) return;
        const int at = edit->cursorPosition();
        edit->setText(QString(text).replace(' ', '_'));
        edit->setCursorPosition(at);
    });
    return edit;
}

// --- the player slots ---------------------------------------------------------------------

// The player in his slot from a PlayerInfo the room server sent; false when it is not one.
static bool ApplyPlayerInfo(TOnlineSession& session, const std::string& body) {
    const auto info = ReadBody(TMessageId::PlayerInfo, body, false);
    return info && info->Marker(0) == 'c' && session.ApplyPlayerInfo(*info);
}

void ClearRoomState(TOnlineSession& session) {
    session.ClearPlayers();
    if (FormLobby) FormLobby->ClearRoom();
}

// --- the room browser ---------------------------------------------------------------------

TFormLobbyJoin::TFormLobbyJoin(QWidget* parent, TOnlineSession& session)
    : TClientForm("FormLobbyJoin", parent), session_(session) {
    using namespace layout::rooms;
    SetBackground("images\\salas.jpg");
    const char* info = "color: white; font: bold 16px 'Liberation Sans';";
    lblNICK = Label(this, "lblNICK", nick, info);
    lblRanking = Label(this, "lblRanking", ranking, info);
    lblSelecionada = Label(this, "lblSelecionada", selected, info);
    lblSelecionada->setText("...");
    stgRooms = ListGrid(this, "stgRooms", grid, {columns[0], columns[1], columns[2], columns[3]}, 24);
    stgRooms->setItemDelegate(new TPadlockCells(stgRooms));
    connect(stgRooms, &QTableWidget::cellClicked, this, [this](int row, int) { Select(row); });
    pnbAtualizar = PictureButton(this, "pnbAtualizar", "ATUALIZAR", refresh, "btn_atualizar");
    pnbCriarPartida =
        PictureButton(this, "pnbCriarPartida", "CRIAR SALA", layout::rooms::create, "btn_criar_sala");
    pnbEntrarPartida = PictureButton(this, "pnbEntrarPartida", "ENTRAR", join, "btn_entrar");
    pnbVoltar = PictureButton(this, "pnbVoltar", "VOLTAR", back, "btn_voltar_m");
    connect(pnbAtualizar, &QAbstractButton::clicked, this, &TFormLobbyJoin::pnbAtualizarClick);
    connect(pnbCriarPartida, &QAbstractButton::clicked, this, &TFormLobbyJoin::pnbCriarPartidaClick);
    connect(pnbEntrarPartida, &QAbstractButton::clicked, this, &TFormLobbyJoin::pnbEntrarPartidaClick);
    connect(pnbVoltar, &QAbstractButton::clicked, this, [this] { close(); });
    TimerWatch.setInterval(200);
    connect(&TimerWatch, &QTimer::timeout, this, &TFormLobbyJoin::Watch);
    TimerRefresh.setInterval(5);
    TimerRefresh.setSingleShot(true);
    connect(&TimerRefresh, &QTimer::timeout, this, [this] {
        lblNICK->setText(FromCp1252(TcpParams.Nick) + " [" + QString::number(TcpParams.PlayerId) + "]");
        lblRanking->setText(QString::number(TcpParams.Ranking));
        lblSelecionada->clear();
        ClearRoomState(session_);
        pnbAtualizarClick();
    });
}

void TFormLobbyJoin::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    TimerRefresh.start();
    TimerWatch.start();
}

void TFormLobbyJoin::hideEvent(QHideEvent* event) {
    TimerWatch.stop();
    TClientForm::hideEvent(event);
}

void TFormLobbyJoin::Watch() {
    // Never while an exchange of its own reads, nor the lobby's receive thread (the lobby is shown).
    if (busy_ || !isVisible() || (FormLobby && FormLobby->isVisible()) || !Tcp || !Tcp->Connected()) return;
    const TAES_TCP::TReceived got = Tcp->ReceiveWithin(0); // pings are answered inside
    if (got == TAES_TCP::TReceived::Nothing) return;
    const bool down =
        got == TAES_TCP::TReceived::Message && NoticeByCode(Tcp->LastCode) == TMessageId::ServerDown;
    if (got == TAES_TCP::TReceived::Message && !down) return; // nothing else is due now
    const TBusy busy(busy_);
    TimerWatch.stop();
    Message(kCommErrorTitle, down ? kServerDownText : kServerOffText);
    close();
}

void TFormLobbyJoin::Select(int row) {
    if (row < 0 || row >= static_cast<int>(RoomLines.size())) return;
    SelectedRoom = row;
    stgRooms->selectRow(row);
    lblSelecionada->setText(stgRooms->item(row, 1)->text());
}

void TFormLobbyJoin::pnbAtualizarClick() {
    const TBusy busy(busy_);
    pnbAtualizar->setEnabled(false);
    stgRooms->setRowCount(0);
    RoomLines.clear();
    SelectedRoom = -1;
    lblSelecionada->clear();
    if (Tcp) Tcp->Send(TMessageId::RoomListRequest, {std::string("c")});
    if (!ReceiveFrame()) {
        Message(kCommErrorTitle, kServerOffText);
    } else if (Tcp->LastCode != CodeOf(TMessageId::RoomList)) {
        Message(kCommErrorTitle, "A lista de salas não é válida ou servidor desligado!");
    } else if (const auto list = ReadBody(TMessageId::RoomList, Tcp->LastBody, false);
               !list || list->Marker(0) != 'c') {
        Message(kCommErrorTitle, kListProblem);
    } else if (list->groups.empty()) {
        Message("Não há salas", "No momento não há salas disponíveis. Crie uma ou tente mais tarde!");
    } else {
        for (const auto& group : list->groups) {
            const auto text = [&](size_t i) { return std::get<std::string>(group[i]); };
            const auto number = [&](size_t i) { return std::to_string(std::get<int64_t>(group[i])); };
            RoomLines.push_back(text(0) + "\t" + text(1) + "\t" + number(2) + "\t" + number(3) + "\t" +
                                number(4));
            const int row = stgRooms->rowCount();
            stgRooms->insertRow(row);
            stgRooms->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
            stgRooms->setItem(row, 1, new QTableWidgetItem(FromCp1252(text(0))));
            stgRooms->setItem(row, 2, new QTableWidgetItem(text(1) == "1" ? "X" : ""));
            stgRooms->setItem(row, 3,
                              new QTableWidgetItem(QString::fromStdString(number(2) + "/" + number(3))));
        }
    }
    pnbAtualizar->setEnabled(true);
}

void TFormLobbyJoin::EnableButtons(bool enabled) {
    for (TPictureButton* b : {pnbAtualizar, pnbCriarPartida, pnbEntrarPartida, pnbVoltar})
        b->setEnabled(enabled);
}

void TFormLobbyJoin::pnbCriarPartidaClick() {
    const TBusy busy(busy_);
    ClearRoomState(session_);
    if (FormCriarPartida) FormCriarPartida->ShowModal();
    repaint();
    WaitMilliseconds(500);
    pnbAtualizarClick();
}

void TFormLobbyJoin::pnbEntrarPartidaClick() {
    if (SelectedRoom < 0 || SelectedRoom >= static_cast<int>(RoomLines.size()) || !Tcp || !Tcp->Connected() ||
        !stgRooms->item(0, 1) || stgRooms->item(0, 1)->text().trimmed().isEmpty())
        return;
    const TBusy busy(busy_);
    ClearRoomState(session_);
    std::string line = RoomLines[static_cast<size_t>(SelectedRoom)];
    CutToken(line, '\t'); // name
    const std::string flag = CutToken(line, '\t');
    CutToken(line, '\t'); // count
    CutToken(line, '\t'); // limit
    const std::string room = CutToken(line, '\t');
    EnableButtons(false);
    std::string password;
    if (flag != "0" && !flag.empty()) {
        if (FormSenha) FormSenha->ShowModal();
        password = FormSenha ? ToCp1252(FormSenha->tedSenha->text()) : "";
        if (TrimBlanks(password).size() < 4) return EnableButtons(true);
    }
    Message("Conectando...", "Tentando entrar na sala... aguarde!", false);
    WaitMilliseconds(500);
    Tcp->Send(TMessageId::JoinRoomRequest,
              {std::string("c"), int64_t{std::strtoll(room.c_str(), nullptr, 10)}, password});
    if (FormPOPUP) FormPOPUP->CloseNow();
    session_.ResetPlayers();
    ReceiveJoin();
    EnableButtons(true);
    repaint();
    WaitMilliseconds(500);
    pnbAtualizarClick();
}

void TFormLobbyJoin::ReceiveJoin() {
    for (;;) {
        if (!ReceiveFrame()) return Message(kCommErrorTitle, kServerOffText);
        if (Tcp->LastCode == CodeOf(TMessageId::PlayerInfo)) {
            if (!ApplyPlayerInfo(session_, Tcp->LastBody)) return Message(kCommErrorTitle, kListProblem);
            continue;
        }
        std::string body = Tcp->LastBody;
        const bool confirmed = CutToken(body, '\t').substr(0, 1) == "c";
        if (Tcp->LastCode != CodeOf(TMessageId::JoinRoomReply))
            return Message(kCommErrorTitle, "A lista de jogadores não é válida ou servidor desligado!");
        if (!confirmed) return Message(kCommErrorTitle, kListProblem);
        const char result = body.empty() ? '\0' : body[0];
        static const std::map<char, const char*> kResults = {
            {'e', "Desculpe mas esta sala está em andamento!"},
            {'f', "Desculpe mas esta sala está cheia!"},
            {'g', "Desculpe mas a senha está incorreta!"},
            {'h', "Desculpe mas esta sala foi fechada!"},
            {'i', "Erro no servidor de salas. Tente outra!"},
            {'j', "Você foi expulso dessa sala! Tente outra..."},
        };
        if (static_cast<uint8_t>(result) == kStatusOk) {
            if (FormLobby) FormLobby->Run(lblSelecionada->text());
            return;
        }
        const auto known = kResults.find(result);
        if (known != kResults.end()) return Message("Aviso da Sala", known->second);
        return Message(kCommErrorTitle,
                       "Ocorreu um erro inesperado ao entrar em uma sala. Por favor, entre em contato com "
                       "o suporte!");
    }
}

// --- creating a room ----------------------------------------------------------------------

TFormCriarPartida::TFormCriarPartida(QWidget* parent, TOnlineSession& session)
    : TAccountForm("FormCriarPartida", parent, {400, 300}), session_(session) {
    using namespace layout::createroom;
    SetBackground("images\\criarsala.jpg");
    tedNomeDaSala = new QLineEdit(this);
    tedNomeDaSala->setObjectName("tedNomeDaSala");
    tedNomeDaSala->setGeometry(name);
    tedNomeDaSala->setMaxLength(20);
    tedNomeDaSala->setStyleSheet(kEditStyle);
    tedNomeDaSala->setProperty("hint", U("No mínimo 5 dígitos..."));
    edtSenha = PasswordEdit(this, "edtSenha", password, 20);
    edtSenha->setProperty("hint", U("No mínimo 4 dígitos..."));
    ledPlayers = new QLCDNumber(1, this);
    ledPlayers->setObjectName("ledPlayers");
    ledPlayers->setGeometry(count);
    ledPlayers->setSegmentStyle(QLCDNumber::Filled);
    ledPlayers->setStyleSheet("color: rgb(232, 186, 60); background: transparent; border: none;");
    pnbDEC = PictureButton(this, "pnbDEC", "-", less, "btn_menos");
    pnbINC = PictureButton(this, "pnbINC", "+", more, "btn_mais");
    lblStatus = Label(this, "lblStatus", status, "color: white; font: bold 12px 'Liberation Sans';");
    pngbINICIAR = PictureButton(this, "pngbINICIAR", "CRIAR", layout::createroom::create, "btn_criar");
    pngbVoltar = PictureButton(this, "pngbVoltar", "VOLTAR", back, "btn_voltar_p");
    connect(pnbDEC, &QAbstractButton::clicked, this, [this] {
        if (PlayerLimit > 2) --PlayerLimit;
        ledPlayers->display(PlayerLimit);
    });
    connect(pnbINC, &QAbstractButton::clicked, this, [this] {
        if (PlayerLimit < kMaxPlayers) ++PlayerLimit;
        ledPlayers->display(PlayerLimit);
    });
    connect(pngbVoltar, &QAbstractButton::clicked, this, [this] { close(); });
    connect(pngbINICIAR, &QAbstractButton::clicked, this, &TFormCriarPartida::pngbINICIARClick);
}

void TFormCriarPartida::showEvent(QShowEvent* event) {
    TAccountForm::showEvent(event);
    // Every room starts afresh: nothing of the last one, no padlock the player did not set.
    tedNomeDaSala->clear();
    edtSenha->clear();
    lblStatus->setText(U(kIdleStatus));
    PlayerLimit = kMaxPlayers;
    ledPlayers->display(PlayerLimit);
    tedNomeDaSala->setFocus();
}

void TFormCriarPartida::pngbINICIARClick() {
    const auto refuse = [this](QLineEdit* field) {
        field->setFocus();
        SetStatus(field->property("hint").toString());
    };
    // The name goes out, and shows, without the blanks around it; both under the server's rule.
    const std::string name = RoomNameOf(ToCp1252(tedNomeDaSala->text()));
    tedNomeDaSala->setText(FromCp1252(name));
    if (!RoomNameFits(name)) return refuse(tedNomeDaSala);
    const std::string password = ToCp1252(edtSenha->text());
    if (!RoomPasswordFits(password)) return refuse(edtSenha);
    const int limit = ledPlayers->intValue();
    if (limit < 2 || limit > kMaxPlayers) return;
    SetStatus(U("Criando a sala no servidor... aguarde!"));
    if (Tcp) Tcp->Send(TMessageId::CreateRoomRequest, {std::string("c"), name, int64_t{limit}, password});
    if (!ReceiveFrame() || Tcp->LastCode != CodeOf(TMessageId::CreateRoomReply)) {
        Message("Erro de comunicação", kServerOffText);
        close();
        return;
    }
    if (!Tcp->LastBody.empty() && Tcp->LastBody[0] == '\x01') {
        return Message("Erro ao criar a Sala",
                       "Não foi possível criar a sala. Verifique as informações e tente "
                       "novamente. Caso persista, entre em contato com o suporte.");
    }
    const auto fail = [this](const char* text) {
        Message(kCommErrorTitle, text);
        close();
    };
    if (!ReceiveFrame()) return fail(kServerOffText);
    if (Tcp->LastCode != CodeOf(TMessageId::PlayerInfo)) return fail("Resposta do Servidor não esperada!");
    session_.ResetPlayers();
    if (!ApplyPlayerInfo(session_, Tcp->LastBody)) return fail(kListProblem);
    hide();
    if (FormLobby) {
        FormLobby->Run(tedNomeDaSala->text());
    }
    close();
}

// --- the password prompt ------------------------------------------------------------------

TFormSenha::TFormSenha(QWidget* parent) : TClientForm("FormSenha", parent, {400, 300}) {
    MayClose = false; // only its buttons close it
    using namespace layout::password;
    SetBackground("images\\senha.jpg");
    tedSenha = PasswordEdit(this, "tedSenha", field, 20);
    pnbOK = PictureButton(this, "pnbOK", "OK", ok, "btn_ok");
    pnbCancelar = PictureButton(this, "pnbCancelar", "CANCELAR", cancel, "btn_cancelar");
    connect(pnbOK, &QAbstractButton::clicked, this, [this] {
        if (tedSenha->text().trimmed().size() <= 3) return tedSenha->setFocus();
        MayClose = true;
        close();
    });
    connect(pnbCancelar, &QAbstractButton::clicked, this, [this] {
        tedSenha->clear();
        MayClose = true;
        close();
    });
}

void TFormSenha::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    MayClose = false;
    tedSenha->setFocus();
}
