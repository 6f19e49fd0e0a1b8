#include "prize.h"

#include "layout.h"
#include "online.h"
#include "platform.h"
#include "sound.h"
#include "speaker.h"
#include "speech.h"

#include <QKeyEvent>
#include <QLabel>
#include <QWindow>
#include <filesystem>

TFormPerguntaValendo* FormPerguntaValendo = nullptr;

static QLabel* PictureLabel(QWidget* parent, const char* name, const QRect& where,
                            const std::string& picture) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(where);
    label->setScaledContents(true);
    if (!picture.empty()) label->setPixmap(QPixmap(QString::fromStdString(AppFile(picture))));
    return label;
}

// Modal, though shown without waiting: between the turns it is the session's screen, and
// the selection screen under it must not take clicks or keys meanwhile.
TFormPerguntaValendo::TFormPerguntaValendo(QWidget* parent) : TClientForm("FormPerguntaValendo", parent) {
    imgBG = PictureLabel(this, "imgBG", rect(), "images\\valor.jpg");
    Image1 = PictureLabel(this, "Image1", layout::prize::banner, "images\\faixa.png");
    lblGanhou = new QLabel(this);
    lblGanhou->setObjectName("lblGanhou");
    lblGanhou->setGeometry(layout::prize::banner.adjusted(60, 0, -60, 0));
    lblGanhou->setAlignment(Qt::AlignCenter);
    QFont font("Liberation Sans");
    font.setPixelSize(26);
    font.setBold(true);
    lblGanhou->setFont(font);
    lblGanhou->setStyleSheet("color: white; background: transparent;");
    imgValor = PictureLabel(this, "imgValor", layout::prize::value, {});
    imgBLOCK = PictureLabel(this, "imgBLOCK", rect(), {});
    imgBLOCK->hide();
    Timer.setInterval(1);
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, this, &TFormPerguntaValendo::SpeakValue);
}

void TFormPerguntaValendo::Announce(const std::string& valueText, bool won, bool fullLifelines) {
    FullLifelines = fullLifelines;
    imgBLOCK->hide();
    WonMode = won;
    lblGanhou->setText(QString::fromUtf8(won ? "Parabéns!!! Você ganhou:" : "Aí vem a pergunta valendo:"));
    ValueText = valueText;
    const std::string picture = AppFile("images/" + valueText + ".JPG");
    if (std::filesystem::exists(picture)) imgValor->setPixmap(QPixmap(QString::fromStdString(picture)));
    const bool digits = !valueText.empty() && valueText.size() < 12 &&
                        valueText.find_first_not_of("0123456789") == std::string::npos;
    imgValor->setAccessibleName(
        QString::fromStdString(digits ? MoneyText(std::stoll(valueText)) : valueText));
    if (isVisible() && won) {
        BringToFront();
        PlayCue("parabens", 0, true);
        // The prize is a picture on the screen: with speech on it is said as well.
        if (Speaker) Speaker->Say("Parabéns! Você ganhou " + valueText + " reais.");
        return;
    }
    // Shown now, the value is spoken at once rather than on the showing's tick: that tick
    // would come under the next question and raise the blanked screen over it.
    show();
    SpeakValue();
}

// A spoken cue holds the UI thread, so the screen must be on the desktop, on top, painted
// and with the keyboard (Esc) before it starts.
void TFormPerguntaValendo::BringToFront() {
    raise();
    activateWindow();
    for (int waited = 0; waited < 500 && !(windowHandle() && windowHandle()->isExposed()); waited += 10)
        WaitMilliseconds(10);
    repaint();
}

void TFormPerguntaValendo::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    // The blank is the background window's own picture, so the screen seems to vanish.
    imgBLOCK->setPixmap(QPixmap(QString::fromStdString(AppFile("images\\fundo.jpg"))));
    Timer.start();
}

void TFormPerguntaValendo::SpeakValue() {
    Timer.stop();
    BringToFront();
    std::string cue = ValueText;
    if (!cue.empty() && cue.size() < 9 && cue.find_first_not_of("0123456789") == std::string::npos)
        cue = ValueCue(std::stoi(cue), FullLifelines);
    if (!PlayCue(cue, 0, true)) WaitMilliseconds(3000);
    imgBLOCK->show();
    imgBLOCK->raise();
    repaint();
}

void TFormPerguntaValendo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        SkipMusic = true;
        return;
    }
    TClientForm::keyPressEvent(event);
}
