// The registration of a new account on the account server.
#include "accountnames.h"
#include "catalogue.h"
#include "cp1252.h"
#include "exchange.h"
#include "layout.h"
#include "login.h"
#include "picturebutton.h"
#include "popup.h"
#include "replies.h"
#include "text.h"
#include "texts.h"
#include "transport.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// The source literals are UTF-8 with accented letters.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// The same field look as the login form's edits.
const char* kFieldStyle =
    "background: rgb(62, 56, 167); color: white; border: none; font: bold 14px 'DejaVu Sans';"
    " lineedit-password-character: 88;";

// Twenty-seven items, each ending in " - " and its two-letter code, which is all that Code sends.
const char* const kStates[] = {
    "ACRE - AC",        "ALAGOAS - AL",   "AMAZONAS - AM",          "AMAPÁ - AP",
    "BAHIA - BA",       "CEARÁ - CE",     "DISTRITO FEDERAL - DF",  "ESPÍRITO SANTO - ES",
    "GOIÁS - GO",       "MARANHÃO - MA",  "MINAS GERAIS - MG",      "MATO GROSSO DO SUL - MS",
    "MATO GROSSO - MT", "PARÁ - PA",      "PARAÍBA - PB",           "PERNAMBUCO - PE",
    "PIAUÍ - PI",       "PARANÁ - PR",    "RIO DE JANEIRO - RJ",    "RIO GRANDE DO NORTE - RN",
    "RONDÔNIA - RO",    "RORAIMA - RR",   "RIO GRANDE DO SUL - RS", "SANTA CATARINA - SC",
    "SERGIPE - SE",     "SÃO PAULO - SP", "TOCANTINS - TO"};

// Shared by the account field and both password fields.
const char* kLoginHint = "No mínimo 6 dígitos... (lembre-se! maiúsculas são diferentes de minúsculas)";

// The upper-cased last two characters of a list item ("PERNAMBUCO - PE" → "PE"): only the
// letters go out, so the names may be corrected without touching what the server keeps.
std::string Code(const QComboBox* box) {
    return ToCp1252(box->currentText().right(2).toUpper());
}

// An index of -1, which list() sets, or blank text counts as nothing chosen.
bool Chosen(const QComboBox* box) {
    return box->currentIndex() >= 0 && !box->currentText().trimmed().isEmpty();
}

} // namespace

TFormNovaConta::TFormNovaConta(QWidget* parent) : TAccountForm("FormNovaConta", parent, {800, 600}) {
    MayClose = false; // only the back button or a registration lets the form go
    using namespace layout::registration;
    SetBackground("images\\novaconta.jpg");
    // row counts the fields as they are made. Each edit or list takes row's geometry and then
    // increments it, so describe reads captions[row - 1]. The nine captions must follow the order
    // of the nine edit and list calls below.
    int row = 0;
    // The fields' captions are drawn on the background: a screen reader has them from here.
    static const char* const captions[] = {
        "Conta",  "Apelido", "Senha", "Confirme a senha", "Sexo", "Data de nascimento",
        "E-mail", "Cidade",  "Estado"};
    const auto describe = [&](QWidget* field, const char* hint) {
        // The hint property is what eventFilter and Check's fail show on the status line.
        field->setProperty("hint", U(hint));
        field->setAccessibleName(U(captions[row - 1]));
        field->setAccessibleDescription(U(hint));
    };
    const auto edit = [&](const char* name, int limit, bool secret, const char* hint) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(Field(row, widths[row]));
        ++row;
        e->setMaxLength(limit);
        e->setStyleSheet(kFieldStyle);
        if (secret) e->setEchoMode(QLineEdit::Password);
        describe(e, hint);
        // The filter is needed so that focusing the field puts its hint on the status line.
        e->installEventFilter(this);
        return e;
    };
    const auto list = [&](const char* name, const QStringList& items, const char* hint) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->setGeometry(Field(row, widths[row]));
        ++row;
        box->addItems(items);
        // No item is chosen until the player picks one, so Chosen fails until then.
        box->setCurrentIndex(-1);
        // The drop-down list gets the same look as the box.
        box->setStyleSheet(QString("QComboBox { %1 } QComboBox QAbstractItemView { %1 }").arg(kFieldStyle));
        describe(box, hint);
        box->installEventFilter(this);
        return box;
    };
    edtLOGIN = edit("edtLOGIN", 15, false, kLoginHint);
    edtNickName = edit("edtNickName", 15, false, "No mínimo 4 dígitos...");
    // A typed blank becomes "_".
    QObject::connect(edtNickName, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.contains(' ')) return;
        const int at = edtNickName->cursorPosition();
        edtNickName->setText(QString(text).replace(' ', '_'));
        edtNickName->setCursorPosition(at);
    });
    edtSENHA = edit("edtSENHA", 15, true, kLoginHint);
    edtSenhaBKP = edit("edtSenhaBKP", 15, true, kLoginHint);
    cbxSexo = list("cbxSexo", {"Feminino", "Masculino"}, "Indique um da lista...");
    medNascimento =
        edit("medNascimento", 10, false, "Preencha a data correta e evite invalidar seu registro...");
    // Digits only, day/month/year, with '_' marking unfilled places.
    medNascimento->setInputMask("99/99/9999;_");
    edtEmail = edit("edtEmail", 100, false, "Digite uma conta sua de email válida...");
    edtCidade = edit("edtCidade", 30, false, "Abrevie caso necessário...");
    QStringList states;
    for (const char* state : kStates)
        states << U(state);
    cbxEstados = list("cbxEstados", states, "Indique qual é seu estado na lista...");
    // The country box is made by hand, so it has no caption, no filter and no geometry. Its one
    // item still passes Chosen and gives "BR" through Code.
    cbxPais = new QComboBox(this);
    cbxPais->setObjectName("cbxPais");
    cbxPais->addItem("BRASIL - BR");
    cbxPais->setProperty("hint", U("Por enquanto somente BRASIL..."));
    cbxPais->hide();
    cbxPais->setEnabled(false);

    lblStatus = new QLabel(kIdleStatus, this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setGeometry(status);
    lblStatus->setAlignment(Qt::AlignCenter);
    lblStatus->setStyleSheet("color: white; font: bold 12px 'Liberation Sans';");
    lblStatus->setWordWrap(true); // the longest hint takes two lines
    pnbVoltar = new TPictureButton("pnbVoltar", "VOLTAR", back, this);
    pnbVoltar->LoadPictures("images\\btn_voltar_m");
    pnbRegistrar = new TPictureButton("pnbRegistrar", "REGISTRAR", submit, this);
    pnbRegistrar->LoadPictures("images\\btn_registrar");
    // MayClose is set before close, so this close is let through.
    QObject::connect(pnbVoltar, &QAbstractButton::clicked, this, [this] {
        MayClose = true;
        close();
    });
    QObject::connect(pnbRegistrar, &QAbstractButton::clicked, this, &TFormNovaConta::pnbRegistrarClick);
}

void TFormNovaConta::showEvent(QShowEvent* event) {
    TAccountForm::showEvent(event);
    FormShow();
}

// On each showing the country is selected again and MayClose is reset, since a successful
// registration sets it true.
void TFormNovaConta::FormShow() {
    cbxPais->setCurrentIndex(0);
    edtLOGIN->setFocus();
    MayClose = false;
    TimerRefresh.start();
}

bool TFormNovaConta::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const QVariant hint = watched->property("hint");
        // Only widgets with a hint change the status line. The event still goes on to the base
        // filter.
        if (hint.isValid()) SetStatus(hint.toString());
    }
    return TAccountForm::eventFilter(watched, event);
}

// The fields are checked in their screen order, and the first failure takes the focus. Lengths are
// measured after trimming: at least 6 for the account, 4 for the nick and for each password, 7 for
// the e-mail and 3 for the city.
bool TFormNovaConta::Check() {
    const auto fail = [this](QWidget* field) {
        field->setFocus();
        SetStatus(field->property("hint").toString()); // also where the window has no focus
        return false;
    };
    // Only what the code page prints, and no blank at a nick's ends, as the server checks.
    const std::string login = ToCp1252(edtLOGIN->text()), nick = ToCp1252(edtNickName->text());
    if (edtLOGIN->text().trimmed().size() < 6 || !PrintableCp1252(login)) return fail(edtLOGIN);
    if (edtNickName->text().trimmed().size() < 4 || !PrintableCp1252(nick) || BlankAtAnEnd(nick))
        return fail(edtNickName);
    if (edtSENHA->text().trimmed().size() < 4) return fail(edtSENHA);
    if (edtSenhaBKP->text().trimmed().size() < 4) return fail(edtSenhaBKP);
    // The untrimmed texts are compared, so "abcd " and "abcd" differ. The focus goes to the first
    // password.
    if (edtSENHA->text() != edtSenhaBKP->text()) return fail(edtSENHA);
    if (!Chosen(cbxSexo)) return fail(cbxSexo);
    try {
        const auto date = ReadDayMonthYear(ToCp1252(medNascimento->text()));
        // An empty parse throws, so it and a conversion error both clear the field.
        if (!date) throw EConvertError("no date");
        // The date is rewritten in FormatDayMonthYear's form, which is what Register sends.
        medNascimento->setText(QString::fromStdString(FormatDayMonthYear(*date)));
    } catch (const EConvertError&) {
        medNascimento->clear();
        return fail(medNascimento);
    }
    if (edtEmail->text().trimmed().size() < 7) return fail(edtEmail);
    if (edtCidade->text().trimmed().size() < 3) return fail(edtCidade);
    if (!Chosen(cbxEstados)) return fail(cbxEstados);
    if (!Chosen(cbxPais)) return fail(cbxPais);
    return true;
}

void TFormNovaConta::pnbRegistrarClick() {
    if (!Check()) return;
    // Both buttons stay off until the reply comes. A failed Check leaves them on.
    pnbRegistrar->setEnabled(false);
    pnbVoltar->setEnabled(false);
    Register();
}

void TFormNovaConta::Register() {
    SetStatus(U("Conectando no Servidor... Aguarde!"));
    // The fields, in order: the "B" tag, the client token, account, password, nick, the first
    // letter of the sex ("F" or "M"), birth date, e-mail, city, state code, country code and the
    // installation's key.
    const std::vector<TValue> fields = {std::string("B"),
                                        TcpParams.ClientToken,
                                        ToCp1252(edtLOGIN->text()),
                                        ToCp1252(edtSENHA->text()),
                                        ToCp1252(edtNickName->text()),
                                        ToCp1252(cbxSexo->currentText().left(1).toUpper()),
                                        ToCp1252(medNascimento->text()),
                                        ToCp1252(edtEmail->text()),
                                        ToCp1252(edtCidade->text()),
                                        Code(cbxEstados),
                                        Code(cbxPais),
                                        TcpParams.LocalKey};
    exchange_.Run([tcp = Tcp, host = TcpParams.Host, port = TcpParams.Port,
                   fields] { return AskAccountServer(tcp, host, port, TMessageId::RegisterRequest, fields); },
                  [this](const TAccountReply& reply) {
                      // The buttons come back even when the form is no longer shown; the reply is
                      // read only while it is visible.
                      pnbRegistrar->setEnabled(true);
                      pnbVoltar->setEnabled(true);
                      if (isVisible()) Registered(reply);
                  });
}

void TFormNovaConta::Registered(const TAccountReply& reply) {
    using O = TAccountReply::TOutcome;
    if (reply.outcome == O::NoConnection)
        return SetStatus(U("Não foi possível conectar... servidor não responde!"));
    // Sent but not answered in time: the server may have made the account all the same.
    if (reply.outcome == O::NoReply)
        return SetStatus(U("Sem resposta a tempo: a conta pode ter sido criada!"));
    // Any outcome other than those above and Reply gets this generic text.
    if (reply.outcome != O::Reply) return SetStatus(U("Erro ao receber a resposta do Servidor..."));
    if (reply.code == CodeOf(TMessageId::InvalidReply))
        return SetStatus(U("Resposta do Servidor inválida..."));
    SetStatus(U("Resposta do Servidor Recebida... Aguarde!"));
    const std::optional<TRegisterReply> registered = ReadRegisterReply(reply.body);
    if (!registered) return SetStatus(U("Resposta do Servidor inválida..."));
    const QString text = FromCp1252(registered->text);
    // On success the player id is stored and the form closes itself. On failure the server's text
    // is shown and the form stays open for corrections.
    if (static_cast<uint8_t>(registered->status) == kStatusOk) {
        TcpParams.PlayerId = registered->playerId;
        if (FormPOPUP) FormPOPUP->ShowMessage(U(kServerReplyTitle), U("PARABÉNS!!! ") + text + "!", true);
        MayClose = true;
        close();
        return;
    }
    if (FormPOPUP) FormPOPUP->ShowMessage(U(kServerReplyTitle), "ERRO: " + text + "!", true);
}
