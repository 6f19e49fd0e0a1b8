/*
 * Builds the main menu and the credits screen. Each menu button opens another global form, and
 * every form is checked for null before use. While the online screens run the menu is only hidden,
 * and a close asked for meanwhile waits until they return. The credits screen swaps the music when
 * shown and puts the theme back on its first close.
 */
#include "mainmenu.h"

#include "credits.h"
#include "gameforms.h"
#include "layout.h"
#include "onlineforms.h"
#include "picturebutton.h"
#include "popup.h"
#include "sound.h"
#include "text.h"
#include "transport.h"

TFormMain* FormMain = nullptr;
TFormCreditos* FormCreditos = nullptr;

TFormMain::TFormMain(QWidget* parent) : TClientForm("MAIN", parent) {
    SetBackground("images\\main.jpg");
    // row picks a top from layout::menu::tops; picture is the base name handed to LoadPictures.
    const auto button = [this](const char* name, const char* text, int row, const char* picture) {
        namespace m = layout::menu;
        const QRect where(m::left, m::tops[row], m::width, m::height);
        auto* b = new TPictureButton(name, QString::fromUtf8(text), where, this);
        b->LoadPictures(std::string("images\\") + picture);
        return b;
    };
    pnbJogar = button("pnbJogar", "JOGAR", 0, "btn_jogar");
    pnbJogarOnline = button("pnbJogarOnline", "JOGAR ON-LINE", 1, "btn_online");
    pnbRecordes = button("pnbRecordes", "RECORDES", 2, "btn_recordes");
    pnbCreditos = button("pnbCreditos", "CRÉDITOS", 3, "btn_creditos");
    pnbSair = button("pnbSair", "SAIR", 4, "btn_sair");
    connect(pnbJogar, &QAbstractButton::clicked, this, &TFormMain::pnbJogarClick);
    connect(pnbJogarOnline, &QAbstractButton::clicked, this, &TFormMain::pnbJogarOnlineClick);
    connect(pnbRecordes, &QAbstractButton::clicked, this, &TFormMain::pnbRecordesClick);
    connect(pnbCreditos, &QAbstractButton::clicked, this, &TFormMain::pnbCreditosClick);
    connect(pnbSair, &QAbstractButton::clicked, this, &TFormMain::pnbSairClick);
}

// With a close pending, the form is about to go, so the music is not faded up.
void TFormMain::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    if (!pendingClose_) FormShow();
}

// While the online screens are up the menu is only out of sight, and a hidden dialog
// cannot end its modal loop; a close asked for meanwhile (a package to fetch) is carried
// out when they return.
void TFormMain::done(int result) {
    // The result is kept, not acted on, while the online screens are up; pnbJogarOnlineClick
    // carries it out when they return.
    if (awayOnline_)
        pendingClose_ = result;
    else
        TClientForm::done(result);
}

void TFormMain::FormShow() {
    if (MusicChannel) MusicChannel->FadeUp(200, 10);
}

void TFormMain::pnbJogarClick() {
    if (FormRanking) FormRanking->hide();
    if (!FormPackages) return;
    FormPackages->raise();
    FormPackages->ShowModal();
}

void TFormMain::pnbJogarOnlineClick() {
    // All three are needed, and blanks alone count as empty. ParseClientArgument clears all three
    // on a bad argument, so that case lands here too.
    const bool serverGiven = !TrimBlanks(TcpParams.Host).empty() && TcpParams.Port != 0 &&
                             !TrimBlanks(TcpParams.ClientToken).empty();
    if (!serverGiven) {
        const char* text = "Não é possível acessar o modo on-line sem conexão com a internet!";
        if (FormPOPUP) FormPOPUP->ShowMessage("OFF LINE", QString::fromUtf8(text), true);
        return;
    }
    // QDialog::hide would end the menu's own modal loop, and with it the session; only the
    // window goes away while the online screens are up.
    awayOnline_ = true;
    // An old result is cleared first, so only a close asked for during this visit is carried out.
    pendingClose_.reset();
    QWidget::setVisible(false);
    if (FormLogin) FormLogin->ShowModal();
    awayOnline_ = false;
    // The menu is shown again before the pending close, so done acts on a visible dialog.
    show();
    if (pendingClose_) done(*pendingClose_);
    pendingClose_.reset();
}

void TFormMain::pnbRecordesClick() {
    if (FormRanking) FormRanking->ShowRecords();
}

// Called again after the credits close, so the music fades back up on the menu.
void TFormMain::pnbCreditosClick() {
    if (FormCreditos) FormCreditos->ShowModal();
    FormShow();
}

void TFormMain::pnbSairClick() {
    accept();
}

TFormCreditos::TFormCreditos(QWidget* parent) : TClientForm("FormCreditos", parent) {
    SetBackground("images\\creditos.jpg");
    pnbVoltar = new TPictureButton("pnbVoltar", "VOLTAR", layout::credits::back, this);
    pnbVoltar->LoadPictures("images\\btn_voltar");
    connect(pnbVoltar, &QAbstractButton::clicked, this, &TFormCreditos::pnbVoltarClick);
    scmmCredits = new TScrollingCredits("scmmCredits", layout::credits::area, this);
    scmmCredits->SetBackgroundPicture("images\\creditos_area.jpg");
    scmmCredits->SetCredits(CreditLines());
}

// closing_ is cleared on every show, so the screen can close again on its next visit.
void TFormCreditos::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    closing_ = false;
    FormShow();
}

void TFormCreditos::FormShow() {
    if (MusicChannel) MusicChannel->FadeDownWait(0, 1);
    if (EffectsChannel) EffectsChannel->PlaySound("creditos", false, false);
    if (MusicChannel) {
        MusicChannel->PlayMusic("creditos", true);
        MusicChannel->SetVolume(200);
    }
    scmmCredits->Start();
}

// Every way of closing (the button, Esc, a close request) passes here; a second click
// during the fade must not restart the theme twice.
void TFormCreditos::done(int result) {
    // A second done during the fade returns at once. A form that is not visible skips the music
    // change but still closes.
    if (closing_) return;
    if (isVisible()) {
        closing_ = true;
        FormClose();
    }
    TClientForm::done(result);
}

// The theme is started without looping, and the scrolling stops.
void TFormCreditos::FormClose() {
    if (MusicChannel) {
        MusicChannel->FadeDownWait(0, 1);
        MusicChannel->PlayMusic("tema", false);
    }
    scmmCredits->Stop();
}

void TFormCreditos::pnbVoltarClick() {
    close();
}
