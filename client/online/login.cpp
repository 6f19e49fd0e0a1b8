/*
 * Runs the online login: it checks that the machine is on a network, reads and writes the
 * remembered account, shows the news file, sends the account and password digests to the account
 * server through a TExchange, and acts on the reply. TAccountForm gives this form and the
 * registration form their Enter-moves-on behaviour and their status line. A reply is acted on only
 * while the form is still visible. An accepted login fills TcpParams, may offer a question package
 * for download, and then passes the digests and the room servers to the server list form.
 */
#include "login.h"

#include "replies.h"

#include "catalogue.h"
#include "cp1252.h"
#include "datamodule.h"
#include "exchange.h"
#include "files.h"
#include "layout.h"
#include "onlineforms.h"
#include "picturebutton.h"
#include "platform.h"
#include "popup.h"
#include "sound.h"
#include "text.h"
#include "texts.h"
#include "transport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdio>
#include <fstream>

namespace {

// Resolved through AppFile. FormShow turns the remember box on whenever this file exists, even if
// it cannot be read.
const char* kRememberFile = "quibo.set";
// Read line by line as code page 1252 text and shown centred in the news box.
const char* kNewsFile = "web_news.txt";
const char* kStatusStyle = "color: white; font: bold 13px 'Liberation Sans';";
const char* kEditStyle =
    "background: rgb(62, 56, 167); color: white; border: none; font: bold 14px 'DejaVu Sans';"
    " lineedit-password-character: 88;";

// The source literals are UTF-8 and the texts have accented letters, so each goes through
// fromUtf8.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// One styled line edit of the login form with its length limit; secret ones echo as a password
// field.
QLineEdit* Edit(QWidget* parent, const char* name, const QRect& where, int limit, bool secret) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(where);
    edit->setMaxLength(limit);
    edit->setStyleSheet(kEditStyle);
    if (secret) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Does nothing when there is no pop-up form.
void Message(const QString& text) {
    if (FormPOPUP) FormPOPUP->ShowMessage(U(kServerReplyTitle), text, true);
}

} // namespace

// Any non-loopback, non-null address counts, so a local network address alone is enough; the
// servers' reach is not tested.
bool MachineOnline() {
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (!address.isLoopback() && !address.isNull()) return true;
    return false;
}

// Returns a pair of empty strings when the file cannot be read, has no line, lacks a tab once
// decrypted, or fails to decrypt. Only the first line is used. Its blanks are trimmed first
// because the writer ends it with "\r\n".
std::pair<std::string, std::string> ReadRememberedLogin() {
    std::string content;
    if (!ReadFileText(AppFile(kRememberFile), &content)) return {};
    const auto lines = SplitLines(content);
    if (lines.empty()) return {};
    TPakAES cipher;
    cipher.SetKey(TcpParams.LocalKey);
    try {
        std::string fields = cipher.DecryptText(TrimBlanks(lines[0]));
        if (fields.find('\t') == std::string::npos) return {};
        // CutToken is called twice on the same string: first for the account, then for what
        // follows, the password.
        std::string account = CutToken(fields, '\t');
        return {account, CutToken(fields, '\t')};
    } catch (const std::exception&) {
        return {}; // not ours, or damaged: the boxes stay empty
    }
}

// The account and password are joined by a tab and encrypted as one text, then written atomically.
// Returns whether the write succeeded.
bool WriteRememberedLogin(const std::string& account, const std::string& password) {
    TPakAES cipher;
    cipher.SetKey(TcpParams.LocalKey);
    // Only the installation's key guards it, so only its owner may read it.
    return WriteFileAtomically(AppFile(kRememberFile), cipher.EncryptText(account + "\t" + password) + "\r\n",
                               nullptr, 0600);
}

// --- the status line and Enter ------------------------------------------------------------

TAccountForm::TAccountForm(const QString& caption, QWidget* parent, QSize size)
    : TClientForm(caption, parent, size) {
    // A one-millisecond single-shot timer. Starting it after showing the form asks for one repaint
    // once the event loop runs again.
    TimerRefresh.setInterval(1);
    TimerRefresh.setSingleShot(true);
    connect(&TimerRefresh, &QTimer::timeout, this, [this] { repaint(); });
}

void TAccountForm::SetStatus(const QString& text) {
    lblStatus->setText(StatusText(text));
    // repaint rather than update, so the new text is drawn before control goes back to the event
    // loop.
    lblStatus->repaint();
}

void TAccountForm::keyPressEvent(QKeyEvent* event) {
    // Enter goes on to the next field; on a button the player moved to, it presses it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !KeyboardButton()) {
        focusNextChild();
        event->accept();
        return;
    }
    // Other keys, and Enter on a button the player moved to, go to the base form.
    TClientForm::keyPressEvent(event);
}

// --- the login form -----------------------------------------------------------------------

TFormLogin::TFormLogin(QWidget* parent) : TAccountForm("FormLogin", parent, {400, 300}) {
    using namespace layout::login;
    SetBackground("images\\login.jpg");
    tmmNews = new QTextEdit(this);
    tmmNews->setObjectName("tmmNews");
    tmmNews->setGeometry(news);
    tmmNews->setReadOnly(true);
    tmmNews->setFocusPolicy(Qt::NoFocus);
    tmmNews->setLineWrapMode(QTextEdit::NoWrap);
    tmmNews->setAcceptRichText(false);
    tmmNews->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tmmNews->setStyleSheet("background: navy; color: white; border: none; font: bold 12px 'DejaVu Sans';");
    edtConta = Edit(this, "edtConta", account, 15, false);
    edtSenha = Edit(this, "edtSenha", password, 15, true);
    pnbSalvarSenha = PictureButton(this, "pnbSalvarSenha", "", remember, "chk_lembrar");
    pnbConectar = PictureButton(this, "pnbConectar", "CONECTAR", layout::login::connect, "btn_conectar_p");
    pnbNovaConta = PictureButton(this, "pnbNovaConta", "NOVA CONTA", newAccount, "btn_nova_conta");
    pnbVoltar = PictureButton(this, "pnbVoltar", "VOLTAR", back, "btn_voltar_p");
    tmmNews->setAccessibleName("Novidades");
    edtConta->setAccessibleName("Conta");
    edtSenha->setAccessibleName("Senha");
    pnbSalvarSenha->setAccessibleName("Lembrar conta e senha");
    pnbSalvarSenha->setCheckable(true); // a screen reader says whether it is on
    lblStatus = new QLabel(kIdleStatus, this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setGeometry(status);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setStyleSheet(kStatusStyle);
    QObject::connect(pnbSalvarSenha, &QAbstractButton::clicked, this, &TFormLogin::pnbSalvarSenhaClick);
    QObject::connect(pnbConectar, &QAbstractButton::clicked, this, &TFormLogin::pnbConectarClick);
    QObject::connect(pnbNovaConta, &QAbstractButton::clicked, this, &TFormLogin::pnbNovaContaClick);
    QObject::connect(pnbVoltar, &QAbstractButton::clicked, this, [this] { close(); });
    // Starts off; FormShow sets it from the remember file on each showing.
    SetRemember(false);
}

void TFormLogin::showEvent(QShowEvent* event) {
    TAccountForm::showEvent(event);
    FormShow();
}

// The checked state is for screen readers. The picture shows the state: on looks like Hover, off
// like Pressed.
void TFormLogin::SetRemember(bool on) {
    remember_ = on;
    pnbSalvarSenha->setChecked(on);
    pnbSalvarSenha->ShowNormallyAs(on ? TPictureButton::TPicture::Hover : TPictureButton::TPicture::Pressed);
}

// Runs on every showing. If the remember file exists but cannot be read, the box is on and both
// fields are empty.
void TFormLogin::FormShow() {
    if (EffectsChannel) EffectsChannel->PlaySound("login", false, false);
    edtConta->setFocus();
    if (Exists(kRememberFile)) {
        SetRemember(true);
        const auto [account, password] = ReadRememberedLogin();
        edtConta->setText(FromCp1252(account));
        edtSenha->setText(FromCp1252(password));
    } else {
        SetRemember(false);
    }
    std::string news;
    // Each line is converted from code page 1252 and the lines are joined by '\n'. A missing or
    // unreadable file gives the placeholder text.
    if (Exists(kNewsFile) && ReadFileText(AppFile(kNewsFile), &news)) {
        QStringList lines;
        for (const auto& line : SplitLines(news))
            lines << FromCp1252(line);
        tmmNews->setPlainText(lines.join('\n'));
    } else {
        tmmNews->setPlainText("...SEM NOVIDADES...");
    }
    // All text is selected so that the alignment below reaches every block. Moving the cursor to
    // the start then drops the selection and scrolls to the top.
    tmmNews->selectAll();
    tmmNews->setAlignment(Qt::AlignHCenter); // every line centred
    tmmNews->moveCursor(QTextCursor::Start);
    TimerRefresh.start();
}

void TFormLogin::pnbSalvarSenhaClick() {
    SetRemember(!Remember());
    // Unchecking deletes the file at once. Checking writes nothing until the next login attempt.
    if (!Remember() && Exists(kRememberFile)) std::remove(AppFile(kRememberFile).c_str());
}

bool TFormLogin::Online() {
    // OnlineCheck may be replaced, so this goes through it rather than calling MachineOnline.
    if (OnlineCheck()) return true;
    SetStatus(U("Por favor, conecte-se à internet..."));
    return false;
}

void TFormLogin::pnbNovaContaClick() {
    if (Online() && FormNovaConta) FormNovaConta->ShowModal();
}

// The trimmed text is written back so the fields show what goes out. The account is checked before
// the password, and the first empty one stops here with its status text.
void TFormLogin::pnbConectarClick() {
    if (!Online()) return;
    edtConta->setText(edtConta->text().trimmed());
    if (edtConta->text().isEmpty()) return SetStatus(U("Por favor, digite sua conta..."));
    edtSenha->setText(edtSenha->text().trimmed());
    if (edtSenha->text().isEmpty()) return SetStatus(U("Por favor, digite sua senha..."));
    const std::string account = ToCp1252(edtConta->text()), password = ToCp1252(edtSenha->text());
    // The login is remembered before it is sent, so it is kept even if the server refuses it.
    if (Remember()) {
        WriteRememberedLogin(account, password);
        SetRemember(true);
    }
    SetStatus(U("Conectando... aguarde!!!"));
    EnableButtons(false);
    // Only MD5 digests of the code page 1252 account and password go out. They are kept for the
    // server list form if the login succeeds.
    accountDigest_ = MD5Hex(account);
    passwordDigest_ = MD5Hex(password);
    // The request's fields, in order: the "A" tag, the client token, the two digests and the
    // installation's key.
    std::vector<TValue> request = {std::string("A"), TcpParams.ClientToken, accountDigest_, passwordDigest_,
                                   TcpParams.LocalKey};
    exchange_.Run(
        [tcp = Tcp, host = TcpParams.Host, port = TcpParams.Port, request = std::move(request)] {
            return AskAccountServer(tcp, host, port, TMessageId::LoginRequest, request);
        },
        [this](const TAccountReply& reply) {
            // The buttons come back whether or not the form is still shown; the reply is read only
            // while it is visible.
            EnableButtons(true);
            if (isVisible()) LoginAnswered(reply); // not when the form was closed meanwhile
        });
}

bool TFormLogin::Busy() const {
    return exchange_.Busy();
}

// All four buttons, including the back button and the remember box, are off while a request is
// under way.
void TFormLogin::EnableButtons(bool enabled) {
    for (TPictureButton* b : {pnbConectar, pnbNovaConta, pnbVoltar, pnbSalvarSenha})
        b->setEnabled(enabled);
}

// Transport outcomes are checked first, then the invalid-reply code, then the body. Each failure
// stops with its own status text.
void TFormLogin::LoginAnswered(const TAccountReply& reply) {
    using O = TAccountReply::TOutcome;
    if (reply.outcome == O::NoConnection) return SetStatus(U("O Servidor não responde..."));
    if (reply.outcome == O::NotSent) return SetStatus(U("Erro ao enviar dados ao Servidor..."));
    if (reply.outcome == O::NoReply) return SetStatus(U("Desconectado do Servidor..."));
    if (reply.code == CodeOf(TMessageId::InvalidReply))
        return SetStatus(U("Resposta do Servidor inválida..."));
    SetStatus(U("Resposta do Servidor Recebida... Aguarde!"));

    const std::optional<TLoginReply> login = ReadLoginReply(reply.body);
    if (!login) return SetStatus(U("Resposta do Servidor inválida..."));
    // These are stored before the login status is checked, so a refused login that has a readable
    // body still sets them.
    TcpParams.Nick = login->nick;
    TcpParams.PlayerId = login->playerId;
    TcpParams.PackageNumber = login->packageNumber;
    TcpParams.PackageLocation = login->packageLocation;
    TcpParams.PackageInstalled = false;
    // A package number above zero names a package. It counts as installed only if the database is
    // there and has a row with that IDPACOTE; a failed query counts as not installed.
    if (TcpParams.PackageNumber > 0) {
        fb::Result found;
        TcpParams.PackageInstalled =
            dmMain &&
            dmMain->ExecuteMisce("SELECT IDPACOTE FROM PACOTE WHERE IDPACOTE=?",
                                 {fb::Param{int64_t{TcpParams.PackageNumber}}}, &found) &&
            !found.rows.empty();
        if (!TcpParams.PackageInstalled && FormPOPUP &&
            FormPOPUP->Confirm("Pacote/Perguntas", U("Há um pacote de perguntas disponível para download. "
                                                     "Deseja iniciar o download agora?"))) {
            // Once the download is accepted, the status and the server list are not looked at; the
            // form closes for PackageAccepted to go on.
            if (PackageAccepted) PackageAccepted();
            close();
            return;
        }
    }
    // A refused login shows the server's own text in the pop-up, and the form stays open for
    // another try.
    if (static_cast<uint8_t>(login->status) != kStatusOk) return Message(FromCp1252(login->text) + "!");
    if (login->servers.empty())
        return Message(U("Não há servidor de sala disponível! Por favor, tente mais tarde. Obrigado!"));
    // The login form is hidden while the server list is modal and closes after it. SelectedRow -1
    // starts the list with no server chosen.
    hide();
    if (FormServersList) {
        FormServersList->SetAccount(accountDigest_, passwordDigest_, login->servers);
        FormServersList->SelectedRow = -1;
        FormServersList->ShowModal();
    }
    close();
}
