/*
 * Builds and runs the screen that lists room servers. SetAccount stores the account digests and
 * the server list, and each time the form shows, the grid is filled again from them. A row chosen
 * by a click or by the arrow keys becomes SelectedRow. The connect button runs the room login on
 * an exchange's worker, which holds its own copy of the shared connection. The outcome comes back
 * on this form's thread: an accepted login stores the player's details, hands the catalogue lines
 * to the session, starts the keep-alive and shows the rooms form modally, and the connection is
 * dropped and this form closed when that returns.
 */
#include "serverlist.h"

#include "catalogue.h"
#include "cp1252.h"
#include "exchange.h"
#include "layout.h"
#include "onlineforms.h"
#include "picturebutton.h"
#include "popup.h"
#include "settings.h"
#include "text.h"
#include "texts.h"
#include "transport.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTableWidget>

#include <cmath>

namespace {

QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Drops the message silently when no popup form exists.
void Message(const char* title, const QString& text) {
    if (FormPOPUP) FormPOPUP->ShowMessage(U(title), text, true);
}

} // namespace

// The grid is a child of `parent`, so it is deleted with it. It gets one column per width, in
// order, and starts with no rows; the caller adds them.
QTableWidget* ListGrid(QWidget* parent, const char* name, const QRect& where,
                       std::initializer_list<int> widths, int rowHeight,
                       std::function<void(int row)> choose) {
    auto* grid = new QTableWidget(0, static_cast<int>(widths.size()), parent);
    grid->setObjectName(name);
    grid->setGeometry(where);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    int column = 0;
    for (int width : widths)
        grid->setColumnWidth(column++, width);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // An always-shown bar keeps the width left for the columns the same whatever the row count.
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setShowGrid(false);
    grid->setTabKeyNavigation(false);
    // A click reports its row even when that row is already current, which currentCellChanged
    // alone would not do.
    QObject::connect(grid, &QTableWidget::cellClicked, grid, [choose](int row, int) { choose(row); });
    // Only the player's own moves choose: a list filled anew moves by itself.
    QObject::connect(grid, &QTableWidget::currentCellChanged, grid, [grid, choose](int row) {
        // The row is -1 when the current cell is cleared, for example when the table loses all its
        // rows.
        if (grid->hasFocus() && row >= 0) choose(row);
    });
    grid->setStyleSheet(
        "background: rgb(62, 56, 167); color: white; border: none; font: bold 14px 'DejaVu Sans';"
        " selection-background-color: rgb(232, 186, 60); selection-color: rgb(10, 14, 52);");
    return grid;
}

// The body opens with a number ended by a tab; the rest is split into lines and blank lines are
// dropped. A number that does not unpack gives no lines. The count only gates the result and is
// never compared with the lines found: 0 or 65536 gives none, while 3 or 65537 keeps every
// non-blank line that follows.
std::vector<std::string> CatalogueLines(const std::string& body) {
    std::string rest = body;
    int64_t count = 0;
    try {
        count = UnpackNumber(CutToken(rest, '\t'));
    } catch (const EConvertError&) {
        return {};
    }
    if (count % 65536 == 0) return {};
    std::vector<std::string> lines;
    for (auto& line : SplitLines(rest))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// Every 90 ms the step moves on modulo 8 and the wheel repaints, so one full turn of the eight
// dots takes 720 ms. The wheel is hidden and still until Start is called.
TBusyMark::TBusyMark(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(90);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 8;
        update();
    });
    hide();
}

void TBusyMark::Start() {
    show();
    timer_.start();
}

void TBusyMark::Stop() {
    timer_.stop();
    hide();
}

void TBusyMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // The circle lies 2 px inside half the smaller side: a 24x20 widget gives a radius of 8.
    const double radius = std::min(width(), height()) / 2.0 - 2;
    for (int i = 0; i < 8; ++i) {
        const double angle = i * M_PI / 4;
        const int age = (step_ - i + 8) % 8; // the newest dot is the brightest
        p.setPen(Qt::NoPen);
        // Each step of age takes 28 off the alpha. With step_ at 3, dot 3 has age 0 and alpha 255,
        // dot 2 has age 1 and alpha 227, and dot 4 has age 7 and alpha 59.
        p.setBrush(QColor(232, 186, 60, 255 - age * 28));
        p.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), 1.8, 1.8);
    }
}

// The room login's exchange: the reply, then the catalogue of question packages. It blocks:
// it is the work of an exchange.
static TRoomLogin LogIntoRoomServer(TAES_TCP& tcp, const std::string& host, uint16_t port,
                                    const std::vector<TValue>& request) {
    using O = TRoomLogin::TOutcome;
    TRoomLogin result;
    // `ends` records the outcome and returns the result as built so far, so every exit after
    // parsing carries the reply that was read.
    const auto ends = [&result](O outcome) {
        result.outcome = outcome;
        return result;
    };
    // Connect first closes whatever this object was connected to. It also returns false once
    // CloseTcp has aborted the object.
    if (!tcp.Connect(host, port)) return ends(O::NoConnection);
    // The key is switched after connecting and before the request, so the request is sealed under
    // the room server's key. SetKey takes the send lock, so a frame sent meanwhile from another
    // thread is sealed whole under one key or the other.
    tcp.SetKey(Secrets().RoomServerKey);
    tcp.Send(TMessageId::RoomLoginRequest, request);
    // Pings are answered inside Receive. Ten seconds with no bytes drops the connection.
    if (!tcp.Receive(TAES_TCP::kConnectTimeoutMs)) {
        tcp.Disconnect();
        return ends(O::NoReply);
    }
    if (tcp.LastCode == CodeOf(TMessageId::InvalidReply)) return ends(O::Invalid);
    result.reply = ReadRoomLoginReply(tcp.LastBody);
    if (!result.reply) return ends(O::Invalid);
    // Any status other than ok is a refusal. The parsed reply stays in the result so that its text
    // can be shown.
    if (static_cast<uint8_t>(result.reply->status) != kStatusOk) return ends(O::Refused);
    if (!tcp.Receive(TAES_TCP::kConnectTimeoutMs)) {
        tcp.Disconnect();
        return ends(O::NoCatalogue);
    }
    result.catalogue = tcp.LastBody;
    // The catalogue body is kept whatever its code. Only the InvalidCatalogue code marks it as
    // bad.
    return ends(tcp.LastCode == CodeOf(TMessageId::InvalidCatalogue) ? O::InvalidCatalogue : O::Accepted);
}

TFormServersList::TFormServersList(QWidget* parent, TOnlineSession& session, TClientForm& rooms)
    : TClientForm("FormServersList", parent), session_(session), rooms_(rooms) {
    using namespace layout::servers;
    SetBackground("images\\servidores.jpg");
    stgServers = ListGrid(this, "stgServers", grid, {columns[0], columns[1], columns[2]}, 23,
                          [this](int row) { Select(row); });
    stgServers->setAccessibleName("Servidores");
    lblSelecionado = new QLabel(this);
    lblSelecionado->setObjectName("lblSelecionado");
    lblSelecionado->setGeometry(selected);
    lblSelecionado->setAlignment(Qt::AlignCenter);
    lblSelecionado->setStyleSheet("color: white; font: bold 16px 'Liberation Sans';");
    aniAVI = new TBusyMark(this);
    aniAVI->setGeometry(busy);
    pnbVoltar = new TPictureButton("pnbVoltar", "VOLTAR", back, this);
    pnbVoltar->LoadPictures("images\\btn_voltar_m");
    pnbConectar = new TPictureButton("pnbConectar", "CONECTAR", layout::servers::connect, this);
    pnbConectar->LoadPictures("images\\btn_conectar");
    QObject::connect(pnbVoltar, &QAbstractButton::clicked, this, [this] { close(); });
    QObject::connect(pnbConectar, &QAbstractButton::clicked, this, &TFormServersList::pnbConectarClick);
    // Two minutes. The timer is only started by RoomLoginAnswered, for outcomes reached after an
    // accepted reply.
    KAS_Timer.setInterval(120000);
    QObject::connect(&KAS_Timer, &QTimer::timeout, this, [] {
        // Sends on whatever connection the global holds when the timer fires, and does nothing
        // when there is none.
        if (Tcp) Tcp->Send(TMessageId::KeepAlive, {std::string("K")});
    });
}

void TFormServersList::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    FormShow();
}

// Runs on every show. With no servers the connect button is disabled, and the close is posted to
// the event loop rather than done inside the show event.
void TFormServersList::FormShow() {
    lblSelecionado->clear();
    if (servers_.empty()) {
        SelectedRow = -1;
        pnbConectar->setEnabled(false);
        QTimer::singleShot(0, this, [this] { close(); });
        return;
    }
    // The first column numbers the rows from 1. Names are converted from CP1252.
    stgServers->setRowCount(static_cast<int>(servers_.size()));
    for (int row = 0; row < static_cast<int>(servers_.size()); ++row) {
        const TRoomServerEntry& server = servers_[static_cast<size_t>(row)];
        stgServers->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        stgServers->setItem(row, 1, new QTableWidgetItem(FromCp1252(server.name)));
        stgServers->setItem(row, 2, new QTableWidgetItem(QString::number(server.players)));
    }
    // The label was cleared above and nothing has set it since, so every show selects row 0.
    if (lblSelecionado->text().isEmpty()) Select(0);
    // Clears a busy state left from an earlier visit, which enables both buttons again.
    SetBusy(false);
}

void TFormServersList::Select(int row) {
    SelectedRow = row;
    stgServers->selectRow(row);
    const QTableWidgetItem* name = stgServers->item(row, 1);
    lblSelecionado->setText(name ? name->text() : QString());
}

void TFormServersList::SetBusy(bool busy) {
    if (busy)
        aniAVI->Start();
    else
        aniAVI->Stop();
    pnbVoltar->setEnabled(!busy);
    pnbConectar->setEnabled(!busy);
}

// Busy is read from the wheel's visibility. isVisible is also false while this form is hidden, for
// example while the rooms form is shown.
bool TFormServersList::Busy() const {
    return aniAVI->isVisible();
}

void TFormServersList::LoadCatalogue(const std::string& body) {
    session_.OfferPackages(CatalogueLines(body));
}

void TFormServersList::SetAccount(const std::string& accountDigest, const std::string& passwordDigest,
                                  std::vector<TRoomServerEntry> servers) {
    accountDigest_ = accountDigest;
    passwordDigest_ = passwordDigest;
    servers_ = std::move(servers);
}

// The login runs on the exchange's worker. The reply and the catalogue both arrive before this
// form sees either.
void TFormServersList::pnbConectarClick() {
    // Does nothing without a selected row inside the list or without an open global connection.
    if (SelectedRow < 0 || SelectedRow >= static_cast<int>(servers_.size()) || !Tcp) return;
    const TRoomServerEntry& server = servers_[static_cast<size_t>(SelectedRow)];
    // A port outside 1..65535, such as 0 or 70000, is reported like a server that does not answer,
    // and no connection is tried.
    if (server.port < 1 || server.port > 65535)
        return Message(kConnectReplyTitle, U("O Servidor não responde..."));
    const std::string host = server.host;
    const auto port = static_cast<uint16_t>(server.port);
    SetBusy(true);
    // The keep-alive of a login that failed half way stops: the connection is about to be
    // replaced, and its key changed, on the exchange's thread.
    KAS_Timer.stop();
    // Built on this thread from TcpParams and the stored digests, so the worker reads none of
    // them.
    const std::vector<TValue> request = {TcpParams.ClientToken,
                                         accountDigest_,
                                         passwordDigest_,
                                         TcpParams.LocalKey,
                                         FlagText(TcpParams.PackageInstalled),
                                         int64_t{TcpParams.PackageNumber}};
    // The worker captures its own shared pointer, so CloseTcp resetting the global does not free
    // the connection under it. An abort still makes its connect or receive give up.
    exchange_.Run([tcp = Tcp, host, port, request] { return LogIntoRoomServer(*tcp, host, port, request); },
                  [this](const TRoomLogin& login) {
                      // A form hidden while the login ran ignores the answer, but the wheel and
                      // the buttons are reset either way. For an accepted login, SetBusy(false)
                      // runs only after the rooms form has closed.
                      if (isVisible()) RoomLoginAnswered(login);
                      SetBusy(false);
                  });
}

void TFormServersList::RoomLoginAnswered(const TRoomLogin& login) {
    using O = TRoomLogin::TOutcome;
    // A parsed reply exists for Refused and for every outcome after it, so a refused login also
    // updates these parameters.
    if (login.reply) {
        TcpParams.Nick = login.reply->nick;
        TcpParams.PlayerId = login.reply->playerId;
        TcpParams.Ranking = login.reply->ranking;
    }
    if (login.outcome == O::NoCatalogue || login.outcome == O::InvalidCatalogue ||
        login.outcome == O::Accepted)
        KAS_Timer.start();
    switch (login.outcome) {
    case O::NoConnection:
        Message(kConnectReplyTitle, U("O Servidor não responde..."));
        break;
    case O::NoReply:
    case O::NoCatalogue:
        Message(kConnectReplyTitle, U("Desconectado do Servidor..."));
        break;
    case O::Invalid:
    case O::InvalidCatalogue:
        Message(kConnectReplyTitle, U("Resposta do Servidor inválida..."));
        break;
    case O::Refused:
        // The server's own text, converted from CP1252.
        Message(kServerReplyTitle, "ERRO: " + FromCp1252(login.reply->text) + "!");
        break;
    case O::Accepted:
        LoadCatalogue(login.catalogue);
        hide();
        // ShowModal blocks until the rooms form closes. Only then do the keep-alive stop, the
        // connection drop and this form close.
        rooms_.ShowModal();
        KAS_Timer.stop();
        Tcp->Disconnect();
        close();
        break;
    }
}
