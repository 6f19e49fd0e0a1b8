#include "popup.h"

#include "clicklabel.h"
#include "cp1252.h"
#include "draws.h"
#include "layout.h"
#include "picturebutton.h"
#include "platform.h"
#include "speaker.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>

TFormPOPUP* FormPOPUP = nullptr;

namespace {

QLabel* MakeLabel(QWidget* parent, const QRect& where, int pixels, bool bold, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(where);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font("Liberation Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet("color: white; background: transparent;");
    return label;
}

QPixmap Card(int value) {
    return QPixmap(QString::fromStdString(AppFile("IMAGES\\CARD" + std::to_string(value) + ".jpg")));
}

} // namespace

TFormPOPUP::TFormPOPUP(QWidget* parent) : TClientForm("FormPOPUP", parent, {400, 300}) {
    MayClose = false; // Esc and the window's own close do nothing
    SetBackground("images\\popup.jpg");
    lblTitulo = MakeLabel(this, layout::popup::title, 17, true, "lblTitulo");
    lblTexto = MakeLabel(this, layout::popup::text, 17, false, "lblTexto");
    for (int n = 1; n <= 4; ++n) {
        lblP[n - 1] = MakeLabel(this, layout::popup::Line(n), 18, true, "lblP");
        lblP[n - 1]->setObjectName(QString("lblP%1").arg(n));
        auto* card = new TClickLabel(this);
        card->setObjectName(QString("imgCarta%1").arg(n));
        card->setGeometry(layout::popup::Card(n));
        card->setScaledContents(true);
        card->setCursor(Qt::PointingHandCursor);
        card->setAccessibleName(QString("Carta %1").arg(n));
        connect(card, &TClickLabel::clicked, this, [this, n] { CardClick(n); });
        imgCarta[n - 1] = card;
    }
    // The dial is drawn only in the modes that count down; a question or a message has none.
    imgTimer = new QLabel(this);
    imgTimer->setObjectName("imgTimer");
    imgTimer->setGeometry(layout::popup::timer);
    imgTimer->setPixmap(QPixmap(QString::fromStdString(AppFile("images\\relogio.png"))));
    lblTimer = MakeLabel(this, layout::popup::timer, 16, true, "lblTimer");
    lblTimer->setText("5");
    const auto button = [this](const char* name, const char* text, const QRect& where, const char* picture) {
        auto* b = new TPictureButton(name, text, where, this);
        b->LoadPictures(picture);
        return b;
    };
    pnbSIM = button("pnbSIM", "SIM", layout::popup::yes, "images\\btn_sim");
    pnbNAO = button("pnbNAO", "NÃO", layout::popup::no, "images\\btn_nao");
    pnbOK = button("pnbOK", "OK", layout::popup::ok, "images\\btn_ok");
    connect(pnbSIM, &QAbstractButton::clicked, this, [this] { ButtonClick(true); });
    connect(pnbNAO, &QAbstractButton::clicked, this, [this] { ButtonClick(false); });
    connect(pnbOK, &QAbstractButton::clicked, this, [this] {
        MayClose = true;
        close();
    });
    TimerClose.setInterval(1000);
    connect(&TimerClose, &QTimer::timeout, this, &TFormPOPUP::TimerCloseTimer);
    Prepare(Mode::Message, {});
}

// Each mode shows its own parts and hides the others'. The OK button is left as the last
// message or question left it in the lifeline modes.
void TFormPOPUP::Prepare(Mode mode, const QString& title) {
    lblTitulo->setText(title);
    imgTimer->setVisible(mode == Mode::Cards || mode == Mode::Lines);
    lblTexto->setVisible(mode == Mode::Question || mode == Mode::Message);
    for (auto* line : lblP)
        line->setVisible(mode == Mode::Lines);
    for (auto* card : imgCarta)
        card->setVisible(mode == Mode::Cards);
    if (mode == Mode::Question || mode == Mode::Message) {
        pnbSIM->setVisible(mode == Mode::Question);
        pnbNAO->setVisible(mode == Mode::Question);
        pnbOK->setVisible(mode == Mode::Message);
        lblTimer->clear();
    } else {
        pnbSIM->hide();
        pnbNAO->hide();
        lblTimer->setText("5");
    }
    MayClose = false;
    Countdown = 5;
    read_ = false;
}

void TFormPOPUP::Read(const QString& text) {
    if (!Speaker || !Speaker->On) return;
    read_ = true;
    Speaker->Say(text.toStdString(), [this] { return isVisible(); });
}

void TFormPOPUP::ShowCards(int given) {
    Prepare(Mode::Cards, QString::fromUtf8("ESCOLHA UMA CARTA"));
    CardGiven = given >= 0;
    CardValue = CardGiven ? given : 0;
    CardPicked = false;
    for (auto* card : imgCarta)
        card->setPixmap(Card(4));
    Read(QString::fromUtf8("Escolha uma carta, de 1 a 4."));
    TimerClose.start();
    ShowModal();
}

void TFormPOPUP::ShowSignsPopup(const std::string& l1, const std::string& l2, const std::string& l3,
                                const std::string& l4) {
    Prepare(Mode::Lines, "PLACAS");
    const std::string lines[4] = {l1, l2, l3, l4};
    for (int n = 0; n < 4; ++n)
        lblP[n]->setText(FromCp1252("RESPOSTA " + lines[n]));
    TimerClose.start();
    ShowModal();
}

void TFormPOPUP::ShowStudentsPopup(const std::string& a1, const std::string& a2, const std::string& a3) {
    Prepare(Mode::Lines, QString::fromUtf8("UNIVERSITÁRIOS"));
    const std::string answers[3] = {a1, a2, a3};
    for (int n = 0; n < 3; ++n)
        lblP[n]->setText(FromCp1252("RESPOSTA: " + answers[n]));
    lblP[3]->hide();
    TimerClose.start();
    ShowModal();
}

bool TFormPOPUP::Confirm(const QString& title, const QString& text) {
    Prepare(Mode::Question, title);
    lblTexto->setText(text);
    Read(text + QString::fromUtf8(" S para sim, N para não."));
    Answer = false; // closed without a button, it counts as no
    ShowModal();
    return Answer;
}

void TFormPOPUP::Ask(const QString& title, const QString& text, std::function<void(bool yes)> answered) {
    if (isVisible() || QuitRequested()) return answered(false);
    Prepare(Mode::Question, title);
    lblTexto->setText(text);
    Read(text + QString::fromUtf8(" S para sim, N para não."));
    Answer = false; // closed without a button, it counts as no
    answered_ = std::move(answered);
    show();
    raise();
    activateWindow();
}

void TFormPOPUP::ShowMessage(const QString& title, const QString& text, bool modal) {
    if (isVisible()) return;
    Prepare(Mode::Message, title);
    lblTexto->setText(text);
    Read(text);
    if (modal)
        ShowModal();
    else
        show();
}

void TFormPOPUP::CloseNow() {
    if (!isVisible()) return;
    TimerClose.stop();
    MayClose = true;
    close();
}

void TFormPOPUP::TimerCloseTimer() {
    lblTimer->setText(QString::number(--Countdown));
    if (Countdown <= 0) {
        TimerClose.stop();
        MayClose = true;
        close();
    }
}

void TFormPOPUP::CardClick(int n) {
    if (CardPicked || !isVisible()) return;
    CardPicked = true;
    if (!CardGiven) CardValue = DrawCard();
    imgCarta[n - 1]->setPixmap(Card(CardValue));
    TimerClose.stop();
    WaitMilliseconds(2000);
    MayClose = true;
    close();
}

void TFormPOPUP::ButtonClick(bool yes) {
    Answer = yes;
    MayClose = true;
    close();
}

void TFormPOPUP::keyPressEvent(QKeyEvent* event) {
    if (PopupKey(event->key()))
        event->accept();
    else
        TClientForm::keyPressEvent(event);
}

bool TFormPOPUP::PopupKey(int key) {
    if (imgCarta[0]->isVisible()) {
        if (key < Qt::Key_1 || key > Qt::Key_4) return false;
        CardClick(key - Qt::Key_1 + 1);
        return true;
    }
    // A button the player moved to with Tab takes Enter itself.
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && !KeyboardButton();
    TPictureButton* press = nullptr;
    if (enter || key == Qt::Key_S) press = pnbSIM->isVisible() ? pnbSIM : enter ? pnbOK : nullptr;
    if (key == Qt::Key_N || key == Qt::Key_Backspace) press = pnbNAO;
    if (!press || !press->isVisible() || !press->isEnabled()) return false;
    press->click();
    return true;
}

void TFormPOPUP::done(int result) {
    if (!MayClose && !QuitRequested()) return;
    if (read_ && Speaker) Speaker->Cut(); // what it asked is answered
    read_ = false;
    TimerClose.stop();
    lblTimer->setText("5");
    TClientForm::done(result);
    if (auto answered = std::move(answered_)) {
        answered_ = nullptr;
        answered(Answer);
    }
}

void TFormPOPUP::closeEvent(QCloseEvent* event) {
    if (!MayClose && !QuitRequested()) {
        event->ignore();
        return;
    }
    TimerClose.stop();
    lblTimer->setText("5");
    TClientForm::closeEvent(event);
}
