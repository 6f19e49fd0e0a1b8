/*
 * Runs the room server's screens: the browser that lists rooms, the form that creates a room and
 * the password prompt for locked rooms. Each form makes itself the session's view with SetView,
 * asks the session for a list, a join or a creation, and gets the answer back through the
 * TOnlineView callbacks, keeping its buttons off while a request is out. Showing the browser
 * starts the room link and hiding it stops the link. A short timer after showing fills the
 * player's labels and asks for the list. A join or a creation that succeeds ends in the lobby's
 * Run, after which the browser takes the view back and lists anew.
 */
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

// Does nothing when the pop-up form does not exist; modal is passed on to ShowMessage, and the
// join passes false so it can go on to send its request.
void Message(const char* title, const char* text, bool modal = true) {
    if (FormPOPUP) FormPOPUP->ShowMessage(U(title), U(text), modal);
}

// A protected room's cell shows the padlock in place of its "X".
class TPadlockCells : public QStyledItemDelegate {
  public:
    // The padlock image is loaded once, when the delegate is made.
    explicit TPadlockCells(QObject* parent)
        : QStyledItemDelegate(parent), padlock_(QString::fromStdString(AppFile("images\\cadeado.png"))) {}
    // The base paint runs first, then a cell holding "X" is covered with dark blue and the padlock
    // is drawn at its top-left corner, hiding the letter; other cells keep the base paint.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(p, option, index);
        if (index.data().toString() != "X") return;
        p->fillRect(option.rect, QColor(0, 0, 128));
        p->drawPixmap(option.rect.topLeft(), padlock_);
    }

  private:
    QPixmap padlock_;
};

// A centred label at a fixed place, styled by the given sheet and owned by the parent.
QLabel* Label(QWidget* parent, const char* name, const QRect& where, const char* style) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(where);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style);
    return label;
}

// Shared by the room name box and by every box made through PasswordEdit.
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
    // Qt emits textEdited only for the player's own typing, not for setText, so the replacement
    // does not trigger itself; the cursor is put back because setText moves it to the end, so
    // typing a blank after "a" gives "a_" with the cursor still at position 2.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        if (!text.contains(' ')) return;
        const int at = edit->cursorPosition();
        edit->setText(QString(text).replace(' ', '_'));
        edit->setCursorPosition(at);
    });
    return edit;
}

// Called before every list, join and creation so no player or chat of an earlier room carries
// over; the lobby is skipped when it does not exist.
void ClearRoomState(TOnlineSession& session) {
    session.ClearPlayers();
    if (FormLobby) FormLobby->ClearRoom();
}

// --- the room browser ---------------------------------------------------------------------

TFormLobbyJoin::TFormLobbyJoin(QWidget* parent, TOnlineSession& session, TRoomLink& link)
    : TClientForm("FormLobbyJoin", parent), session_(session), link_(link) {
    using namespace layout::rooms;
    SetBackground("images\\salas.jpg");
    const char* info = "color: white; font: bold 16px 'Liberation Sans';";
    lblNICK = Label(this, "lblNICK", nick, info);
    lblRanking = Label(this, "lblRanking", ranking, info);
    lblSelecionada = Label(this, "lblSelecionada", selected, info);
    lblSelecionada->setText("...");
    // Four columns (number, name, lock mark, players); a click on a row goes to Select.
    stgRooms = ListGrid(this, "stgRooms", grid, {columns[0], columns[1], columns[2], columns[3]}, 24,
                        [this](int row) { Select(row); });
    stgRooms->setAccessibleName("Salas");
    // The grid owns the delegate through its parent.
    stgRooms->setItemDelegate(new TPadlockCells(stgRooms));
    pnbAtualizar = PictureButton(this, "pnbAtualizar", "ATUALIZAR", refresh, "btn_atualizar");
    pnbCriarPartida =
        PictureButton(this, "pnbCriarPartida", "CRIAR SALA", layout::rooms::create, "btn_criar_sala");
    pnbEntrarPartida = PictureButton(this, "pnbEntrarPartida", "ENTRAR", join, "btn_entrar");
    pnbVoltar = PictureButton(this, "pnbVoltar", "VOLTAR", back, "btn_voltar_m");
    connect(pnbAtualizar, &QAbstractButton::clicked, this, &TFormLobbyJoin::pnbAtualizarClick);
    connect(pnbCriarPartida, &QAbstractButton::clicked, this, &TFormLobbyJoin::pnbCriarPartidaClick);
    connect(pnbEntrarPartida, &QAbstractButton::clicked, this, &TFormLobbyJoin::pnbEntrarPartidaClick);
    connect(pnbVoltar, &QAbstractButton::clicked, this, [this] { close(); });
    // Started by showEvent; as a 5 ms single shot it runs after showEvent has returned, and then
    // fills the labels, clears the room state and asks for the list.
    TimerRefresh.setInterval(5);
    TimerRefresh.setSingleShot(true);
    connect(&TimerRefresh, &QTimer::timeout, this, [this] {
        // Shows the nick followed by the player id in brackets, such as "nick [17]".
        lblNICK->setText(FromCp1252(TcpParams.Nick) + " [" + QString::number(TcpParams.PlayerId) + "]");
        lblRanking->setText(QString::number(TcpParams.Ranking));
        lblSelecionada->clear();
        ClearRoomState(session_);
        pnbAtualizarClick();
    });
}

void TFormLobbyJoin::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    // From here on the room server's every message is the session's, this browser's first.
    link_.Start();
    session_.PlayerId = TcpParams.PlayerId;
    session_.Nick = TcpParams.Nick;
    session_.SetView(this);
    EnableButtons(true);
    TimerRefresh.start();
}

void TFormLobbyJoin::hideEvent(QHideEvent* event) {
    // The timer is stopped so a pending refresh cannot fire on a hidden form, and the link is
    // paused before the view is let go.
    TimerRefresh.stop();
    link_.Stop();
    session_.SetView(nullptr);
    TClientForm::hideEvent(event);
}

bool TFormLobbyJoin::Idle() const {
    // True only when no request is out and the join button is lit; EnableButtons lights or darkens
    // all four buttons together.
    return session_.Pending() == TOnlineSession::TRequest::None && pnbEntrarPartida->isEnabled();
}

void TFormLobbyJoin::Select(int row) {
    // Rows mirror the session's rooms in the order RoomsListed inserted them, so a row outside
    // them is ignored.
    if (row < 0 || row >= static_cast<int>(session_.Rooms.size())) return;
    SelectedRoom = row;
    stgRooms->selectRow(row);
    // The label copies the row's name column.
    lblSelecionada->setText(stgRooms->item(row, 1)->text());
}

void TFormLobbyJoin::pnbAtualizarClick() {
    // One request at a time: a click while one is out does nothing.
    if (session_.Pending() != TOnlineSession::TRequest::None) return;
    EnableButtons(false); // until the list is in
    stgRooms->setRowCount(0);
    // The selection goes with the old rows, so a join cannot use an index into a list that has
    // changed.
    SelectedRoom = -1;
    lblSelecionada->clear();
    // A request that could not be sent is answered at once as NoAnswer, which lights the buttons
    // again.
    if (!session_.ListRooms()) RoomsListed(TRequestAnswer::NoAnswer);
}

void TFormLobbyJoin::RoomsListed(TRequestAnswer answer) {
    // Buttons come back in every case, errors included.
    EnableButtons(true);
    // Only Done goes on to fill the grid; every other answer shows its message and leaves the grid
    // empty.
    switch (answer) {
    case TRequestAnswer::Done:
        break;
    case TRequestAnswer::NotAReply:
        return Message(kCommErrorTitle, "A lista de salas não é válida ou servidor desligado!");
    case TRequestAnswer::Unconfirmed:
    case TRequestAnswer::Refused:
        return Message(kCommErrorTitle, kListProblem);
    case TRequestAnswer::NoAnswer:
        return Message(kCommErrorTitle, kServerOffText);
    }
    if (session_.Rooms.empty())
        return Message("Não há salas", "No momento não há salas disponíveis. Crie uma ou tente mais tarde!");
    for (const TOnlineSession::TRoom& room : session_.Rooms) {
        const int row = stgRooms->rowCount();
        stgRooms->insertRow(row);
        // The first column counts from 1, so the third room shows "3"; the players column reads
        // "3/8" for 3 present in a room limited to 8.
        stgRooms->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        stgRooms->setItem(row, 1, new QTableWidgetItem(FromCp1252(room.name)));
        // The "X" is what TPadlockCells paints over with the padlock.
        stgRooms->setItem(row, 2, new QTableWidgetItem(room.locked ? "X" : ""));
        stgRooms->setItem(row, 3, new QTableWidgetItem(QString("%1/%2").arg(room.players).arg(room.limit)));
    }
}

void TFormLobbyJoin::EnableButtons(bool enabled) {
    // The back button is included, so the player cannot leave the form while a request is out.
    for (TPictureButton* b : {pnbAtualizar, pnbCriarPartida, pnbEntrarPartida, pnbVoltar})
        b->setEnabled(enabled);
}

void TFormLobbyJoin::pnbCriarPartidaClick() {
    // The create form's showEvent makes it the session's view; ShowModal returns once that form
    // closes, and BackFromRoom then takes the view back.
    ClearRoomState(session_);
    // The form opens the room and shows its lobby; it returns when the player is back here.
    if (FormCriarPartida) FormCriarPartida->ShowModal();
    BackFromRoom();
}

void TFormLobbyJoin::BackFromRoom() {
    session_.SetView(this);
    EnableButtons(true);
    // The lobby or the form has told why the conversation ended.
    if (!session_.Open()) {
        close();
        return;
    }
    pnbAtualizarClick();
}

void TFormLobbyJoin::pnbEntrarPartidaClick() {
    // Needs a valid selection and no request out; otherwise the click is ignored.
    if (SelectedRoom < 0 || SelectedRoom >= static_cast<int>(session_.Rooms.size()) ||
        session_.Pending() != TOnlineSession::TRequest::None)
        return;
    // The room is copied before the state is cleared and the request goes out.
    const TOnlineSession::TRoom room = session_.Rooms[static_cast<size_t>(SelectedRoom)];
    ClearRoomState(session_);
    EnableButtons(false);
    std::string password;
    // Cancel empties the prompt's box, so the check below gives up and lights the buttons again.
    // The check trims blanks but the password goes out as typed: "  abc " has only 3 characters
    // after trimming and is refused.
    if (room.locked) {
        if (FormSenha) FormSenha->ShowModal();
        password = FormSenha ? ToCp1252(FormSenha->tedSenha->text()) : "";
        if (TrimBlanks(password).size() < 4) return EnableButtons(true);
    }
    // Non-modal, so the request goes out while the notice stays up; JoinAnswered closes it.
    Message("Conectando...", "Tentando entrar na sala... aguarde!", false);
    // A request that could not be sent is handled like one the server never answered.
    if (!session_.JoinRoom(room, password)) JoinAnswered(TRequestAnswer::NoAnswer, 0);
}

void TFormLobbyJoin::JoinAnswered(TRequestAnswer answer, char result) {
    // The connecting notice is closed first, whatever the answer.
    if (FormPOPUP) FormPOPUP->CloseNow();
    if (answer == TRequestAnswer::Done) {
        // Shown once this message is handled: the room's next ones wait for it.
        QTimer::singleShot(0, this, [this] {
            if (FormLobby) FormLobby->Run(FromCp1252(session_.RoomName));
            BackFromRoom();
        });
        return;
    }
    // Result codes of a refused join; a code not in the map gets the generic support message.
    static const std::map<char, const char*> kResults = {
        {join_result::kUnderWay, "Desculpe mas esta sala está em andamento!"},
        {join_result::kFull, "Desculpe mas esta sala está cheia!"},
        {join_result::kWrongPassword, "Desculpe mas a senha está incorreta!"},
        {join_result::kClosed, "Desculpe mas esta sala foi fechada!"},
        {join_result::kServerError, "Erro no servidor de salas. Tente outra!"},
        {join_result::kRemovedBefore, "Você foi expulso dessa sala! Tente outra..."},
    };
    const auto known = kResults.find(result);
    switch (answer) {
    case TRequestAnswer::NoAnswer:
        Message(kCommErrorTitle, kServerOffText);
        break;
    case TRequestAnswer::NotAReply:
        Message(kCommErrorTitle, "A lista de jogadores não é válida ou servidor desligado!");
        break;
    case TRequestAnswer::Unconfirmed:
        Message(kCommErrorTitle, kListProblem);
        break;
    // Refused and every answer not named above land here and are told by the result code.
    default:
        if (known != kResults.end()) {
            Message("Aviso da Sala", known->second);
        } else {
            Message(kCommErrorTitle, "Ocorreu um erro inesperado ao entrar em uma sala. Por favor, entre em "
                                     "contato com o suporte!");
        }
        break;
    }
    // Every failed join ends here, which lists again, or closes when the session is no longer
    // open.
    BackFromRoom();
}

void TFormLobbyJoin::ServerDown() {
    if (FormPOPUP) FormPOPUP->CloseNow();
    Message(kCommErrorTitle, kServerDownText);
    close();
}

void TFormLobbyJoin::ConnectionLost(bool quiet) {
    if (FormPOPUP) FormPOPUP->CloseNow();
    // quiet is true when the link has already shown its own error box, so no second message
    // appears.
    if (!quiet) Message(kCommErrorTitle, kServerOffText);
    EnableButtons(true);
    close();
}

// --- creating a room ----------------------------------------------------------------------

TFormCriarPartida::TFormCriarPartida(QWidget* parent, TOnlineSession& session)
    : TAccountForm("FormCriarPartida", parent, {400, 300}), session_(session) {
    using namespace layout::createroom;
    SetBackground("images\\criarsala.jpg");
    tedNomeDaSala = new QLineEdit(this);
    tedNomeDaSala->setObjectName("tedNomeDaSala");
    tedNomeDaSala->setGeometry(name);
    // Names are limited to 20 characters as typed; the rest of the rule is checked on create
    // through RoomNameFits.
    tedNomeDaSala->setMaxLength(20);
    tedNomeDaSala->setStyleSheet(kEditStyle);
    // The hint property holds the text that pngbINICIARClick's refuse step shows for this box.
    tedNomeDaSala->setProperty("hint", U("No mínimo 5 dígitos..."));
    tedNomeDaSala->setAccessibleName("Nome da sala");
    edtSenha = PasswordEdit(this, "edtSenha", password, 20);
    edtSenha->setProperty("hint", U("No mínimo 4 dígitos..."));
    edtSenha->setAccessibleName("Senha da sala");
    // One digit wide; it shows PlayerLimit and is read back with intValue when the room is
    // created.
    ledPlayers = new QLCDNumber(1, this);
    ledPlayers->setObjectName("ledPlayers");
    ledPlayers->setGeometry(count);
    ledPlayers->setSegmentStyle(QLCDNumber::Filled);
    ledPlayers->setStyleSheet("color: rgb(232, 186, 60); background: transparent; border: none;");
    pnbDEC = PictureButton(this, "pnbDEC", "-", less, "btn_menos");
    pnbINC = PictureButton(this, "pnbINC", "+", more, "btn_mais");
    ledPlayers->setAccessibleName("Jogadores");
    pnbDEC->setAccessibleName("Menos jogadores");
    pnbINC->setAccessibleName("Mais jogadores");
    lblStatus = Label(this, "lblStatus", status, "color: white; font: bold 12px 'Liberation Sans';");
    pngbINICIAR = PictureButton(this, "pngbINICIAR", "CRIAR", layout::createroom::create, "btn_criar");
    pngbVoltar = PictureButton(this, "pngbVoltar", "VOLTAR", back, "btn_voltar_p");
    connect(pnbDEC, &QAbstractButton::clicked, this, [this] {
        // Steps stay between 2 and kMaxPlayers; the display is refreshed even when a bound stops
        // the step.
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
    // Takes the session's view from the browser for as long as this form is shown.
    session_.SetView(this);
    EnableButtons(true);
    // Every room starts afresh: no name of the last one, no padlock the player did not set.
    tedNomeDaSala->clear();
    edtSenha->clear();
    lblStatus->setText(U(kIdleStatus));
    ledPlayers->display(PlayerLimit); // the last chosen in this run

    tedNomeDaSala->setFocus();
}

void TFormCriarPartida::pngbINICIARClick() {
    // Puts the focus on the refused box and shows that box's hint in the status label.
    const auto refuse = [this](QLineEdit* field) {
        field->setFocus();
        SetStatus(field->property("hint").toString());
    };
    // The name goes out, and shows, without the blanks around it; both under the server's rule.
    const std::string name = RoomNameOf(ToCp1252(tedNomeDaSala->text()));
    // Written back so the player sees the name that will be sent.
    tedNomeDaSala->setText(FromCp1252(name));
    if (!RoomNameFits(name)) return refuse(tedNomeDaSala);
    const std::string password = ToCp1252(edtSenha->text());
    if (!RoomPasswordFits(password)) return refuse(edtSenha);
    // The count is read from the display and checked against the same range the buttons keep
    // before it is used.
    const int limit = ledPlayers->intValue();
    if (limit < 2 || limit > kMaxPlayers) return;
    SetStatus(U("Criando a sala no servidor... aguarde!"));
    EnableButtons(false);
    // A request that could not be sent is answered at once as NoAnswer with created false.
    if (!session_.CreateRoom(name, limit, password)) CreateAnswered(TRequestAnswer::NoAnswer, false);
}

void TFormCriarPartida::EnableButtons(bool enabled) {
    for (TPictureButton* b : {pnbDEC, pnbINC, pngbINICIAR, pngbVoltar})
        b->setEnabled(enabled);
}

void TFormCriarPartida::CreateAnswered(TRequestAnswer answer, bool created) {
    // Buttons come back whatever the answer; on a refusal the form stays open so the player can
    // change the name or password.
    EnableButtons(true);
    if (answer == TRequestAnswer::Done) {
        // Shown once this message is handled; the form closes when the player leaves it.
        QTimer::singleShot(0, this, [this] {
            hide();
            if (FormLobby) FormLobby->Run(FromCp1252(session_.RoomName));
            close();
        });
        return;
    }
    if (answer == TRequestAnswer::Refused) {
        return Message("Erro ao criar a Sala",
                       "Não foi possível criar a sala. Verifique as informações e tente "
                       "novamente. Caso persista, entre em contato com o suporte.");
    }
    // created false is told as the server being off whatever the answer; every answer other than
    // Done and Refused closes the form.
    if (!created) {
        Message("Erro de comunicação", kServerOffText);
    } else if (answer == TRequestAnswer::NotAReply) {
        Message(kCommErrorTitle, "Resposta do Servidor não esperada!");
    } else {
        Message(kCommErrorTitle, answer == TRequestAnswer::NoAnswer ? kServerOffText : kListProblem);
    }
    close();
}

void TFormCriarPartida::ServerDown() {
    Message(kCommErrorTitle, kServerDownText);
    close();
}

void TFormCriarPartida::ConnectionLost(bool quiet) {
    if (!quiet) Message(kCommErrorTitle, kServerOffText);
    close();
}

// --- the password prompt ------------------------------------------------------------------

TFormSenha::TFormSenha(QWidget* parent) : TClientForm("FormSenha", parent, {400, 300}) {
    MayClose = false; // only its buttons close it
    using namespace layout::password;
    SetBackground("images\\senha.jpg");
    tedSenha = PasswordEdit(this, "tedSenha", field, 20);
    tedSenha->setAccessibleName("Senha da sala");
    pnbOK = PictureButton(this, "pnbOK", "OK", ok, "btn_ok");
    pnbCancelar = PictureButton(this, "pnbCancelar", "CANCELAR", cancel, "btn_cancelar");
    connect(pnbOK, &QAbstractButton::clicked, this, [this] {
        // Fewer than 4 characters after trimming keep the prompt open, as with "   ab " that has
        // 2.
        if (tedSenha->text().trimmed().size() <= 3) return tedSenha->setFocus();
        MayClose = true;
        close();
    });
    connect(tedSenha, &QLineEdit::returnPressed, pnbOK, &QAbstractButton::click); // typed, then Enter
    // Cancel empties the box, which the browser reads as giving up the join.
    connect(pnbCancelar, &QAbstractButton::clicked, this, [this] {
        tedSenha->clear();
        MayClose = true;
        close();
    });
}

void TFormSenha::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    // Reset on each showing, since the last button pressed left it true.
    MayClose = false;
    tedSenha->setFocus();
}
