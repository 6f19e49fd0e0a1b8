/*
 * Builds two dialogs: the one that asks whether to play online, and a read-only news viewer.
 * TFormSingleMulti lays out two bold captions, two picture buttons and a scrolling notice over a
 * background picture. Showing it clears MayClose and starts the scroll. Either button goes through
 * Answer, which records the choice in Online, sets MayClose again, stops the scroll and accepts
 * the dialog. TFormNews is a fixed-size modal tool window holding only a monospaced, non-wrapping
 * text box inside a raised grey frame.
 */
#include "forms.h"
#include "language.h"
#include "picturebutton.h"
#include "scrolltext.h"

// Null until main creates them, after the main form and only when that form was not refused; main
// deletes them after the event loop ends.
TFormSingleMulti* FormSingleMulti = nullptr;
TFormNews* FormNews = nullptr;

namespace {

// The background is transparent so the window's picture shows through, and text wraps inside the
// given box. The label is parented to `parent`, so Qt deletes it with the form.
QLabel* QuestionLabel(QWidget* parent, const QRect& geometry, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    QFont font("Tahoma");
    font.setPixelSize(15);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

} // namespace

TFormSingleMulti::TFormSingleMulti() : TClientForm(QStringLiteral("Mossgate Studios"), nullptr, {338, 278}) {
    // The main window's picture, in the version with room for the question.
    if (!SetBackground("images\\updater_online.jpg")) SetBackground("images\\updater.jpg");
    Label2 = QuestionLabel(this, {24, 128, 289, 25}, QString::fromUtf8("Deseja jogar no modo ON-LINE?"));
    // This box is twice as tall as the question above it, so the longer sentence can wrap onto a
    // second line.
    Label1 =
        QuestionLabel(this, {24, 160, 289, 49},
                      QString::fromUtf8("  É necessário que seu computador esteja conectado à internet."));
    pnbSIM = PictureButton(this, "pnbSIM", "SIM", {16, 224, 139, 21}, "upd_sim");
    // PictureButton takes the caption as a C string, so the accented word is passed as UTF-8
    // bytes.
    pnbNAO = PictureButton(this, "pnbNAO", QString::fromUtf8("NÃO").toUtf8().constData(), {184, 224, 139, 21},
                           "upd_nao");
    alstAviso =
        new TScrollingText(QString::fromUtf8("Participe de disputas emocionantes no modo on-line, até 8 "
                                             "pessoas por sala...    ...visite \"") +
                               kProductAddress + "\"...",
                           this);
    alstAviso->setGeometry(29, 256, 279, 16);
    // Navy background with white text, set through the palette roles the scrolling widget paints
    // with.
    QPalette navy = alstAviso->palette();
    navy.setColor(QPalette::Window, QColor(0, 0, 128));
    navy.setColor(QPalette::WindowText, Qt::white);
    alstAviso->setPalette(navy);
    QFont bold = alstAviso->font();
    bold.setBold(true);
    bold.setPixelSize(12);
    alstAviso->setFont(bold);
    // The form is the connection's context, so the lambdas are disconnected when it is destroyed.
    connect(pnbSIM, &QAbstractButton::clicked, this, [this] { Answer(true); });
    connect(pnbNAO, &QAbstractButton::clicked, this, [this] { Answer(false); });
}

void TFormSingleMulti::showEvent(QShowEvent* event) {
    // MayClose stays false from every show until a button is pressed.
    MayClose = false;
    alstAviso->Start();
    TClientForm::showEvent(event);
}

// Online is set before accept(), so a caller reading it after exec() returns sees the answer. The
// scroll stops before the dialog closes.
void TFormSingleMulti::Answer(bool online) {
    Online = online;
    MayClose = true;
    alstAviso->Stop();
    accept();
}

TFormNews::TFormNews() {
    setWindowTitle(QStringLiteral(" NEWS!!!"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(592, 369);
    auto* panel = new QFrame(this);
    panel->setGeometry(0, 0, 592, 369);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(3);
    panel->setStyleSheet(QStringLiteral("QFrame { background: rgb(192,192,192); }"));
    mmNews = new QPlainTextEdit(panel);
    mmNews->setGeometry(8, 8, 576, 353);
    mmNews->setReadOnly(true);
    // No wrapping, scroll bars that are always shown and a fixed-width font keep the news text in
    // its columns.
    mmNews->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmNews->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmNews->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier("Courier New");
    courier.setPixelSize(13);
    courier.setBold(true);
    mmNews->setFont(courier);
    mmNews->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: black; }"));
}
