/*
 * Builds and runs the question screen of a turn. The constructor places every widget at its
 * layout::game rectangle and ties buttons, keys and timers to handlers. Each showing restarts Turn
 * and the screen's state. A click or key passes through Turn (pick, confirm, cancel, stop,
 * lifeline), which refuses what its state does not allow, and what passes goes to Controller().
 * The controller's results come back through ShowVerdict, PlayVerdict, the Resume and Show methods
 * and the player lines. tmrQuestion drives Turn.Tick once a second, and the screen closes only
 * once CloseAllowed is set or the program quits.
 */
#include "game.h"

#include "clicklabel.h"
#include "cp1252.h"
#include "draws.h"
#include "edits.h"
#include "gauge.h"
#include "layout.h"
#include "picturebutton.h"
#include "platform.h"
#include "popup.h"
#include "random.h"
#include "sound.h"
#include "speaker.h"
#include "speech.h"
#include "text.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

TFormGAME* FormGAME = nullptr;

namespace {

// The answers' texts as they stand while no verdict lights them.
const char* const kAnswerStyle = "color: white; background: transparent;";

// A bold, word-wrapped label of the given pixel size, white on a transparent background.
QLabel* Label(QWidget* parent, const QString& name, const QRect& where, int pixels, Qt::Alignment align) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(where);
    label->setAlignment(align);
    label->setWordWrap(true);
    QFont font("Liberation Sans");
    font.setPixelSize(pixels);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet("color: white; background: transparent;");
    return label;
}

QLabel* Picture(QWidget* parent, const QString& name, const QRect& where) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(name);
    picture->setGeometry(where);
    picture->setScaledContents(true);
    return picture;
}

// AppFile turns the name into a file path; a missing file gives a null pixmap, which shows
// nothing.
QPixmap LoadPicture(const std::string& name) {
    return QPixmap(QString::fromStdString(AppFile(name)));
}

// "IMAGES\0001000.PNG" for 1000.
QPixmap ValuePicture(int32_t value) {
    return LoadPicture("IMAGES\\" + PadText(std::to_string(value), 7, '0', 1) + ".PNG");
}

} // namespace

TFormGAME::TFormGAME(QWidget* parent) : TClientForm("FormGAME", parent) {
    using namespace layout::game;
    // Both backgrounds cover the whole form, and FormShow shows only one of them. Widgets made
    // later stack above earlier ones, so these stay beneath everything else.
    imgSINGLE = Picture(this, "imgSINGLE", rect());
    imgSINGLE->setPixmap(LoadPicture("images\\jogo.jpg"));
    ImageBG = Picture(this, "ImageBG", rect());
    ImageBG->setPixmap(LoadPicture("images\\jogo_online.jpg"));

    imgErrar = Picture(this, "imgErrar", valueWrong);
    imgParar = Picture(this, "imgParar", valueStop);
    imgAcertar = Picture(this, "imgAcertar", valueRight);
    // lblJog[0..7] hold the lines of player slots 1 to 8.
    for (int n = 1; n <= 8; ++n)
        lblJog[n - 1] =
            Label(this, QString("lblJog%1").arg(n), Player(n), 13, Qt::AlignLeft | Qt::AlignVCenter);
    lblUnique = Label(this, "lblUnique", unique, 20, Qt::AlignCenter);
    lblAssistindo = Label(this, "lblAssistindo", watching, 17, Qt::AlignCenter);
    lblAssistindo->setStyleSheet("color: rgb(255, 232, 120); background: transparent;");
    lblAssistindo->setText(
        QString::fromUtf8("Você está fora desta partida: agora só assiste aos outros jogadores."));
    lblAssistindo->hide();

    // The gauge's range is the question's seconds; ShowClock sets it to the seconds used so far.
    rmgTempo = new TEllipseGauge(kQuestionSeconds, this);
    rmgTempo->setObjectName("rmgTempo");
    rmgTempo->setGeometry(gauge);
    // Made after the gauge so that the clock picture sits above it.
    imgTempo = Picture(this, "imgTempo", gauge);
    imgTempo->setPixmap(LoadPicture("images\\tempo.png"));
    ledTempo = new QLCDNumber(2, this);
    ledTempo->setObjectName("ledTempo");
    ledTempo->setGeometry(led);
    ledTempo->setSegmentStyle(QLCDNumber::Filled);
    ledTempo->setFrameStyle(QFrame::NoFrame);
    ledTempo->setStyleSheet("color: rgb(255, 80, 60); background: transparent;");

    // Each picture button loads its pictures from "images\" plus the given stem.
    const auto button = [this](const char* name, const char* text, const QRect& where, const char* picture) {
        auto* b = new TPictureButton(name, QString::fromUtf8(text), where, this);
        b->LoadPictures(std::string("images\\") + picture);
        return b;
    };
    pnbUniversitarios = button("pnbUniversitarios", "UNIVERSITÁRIOS", students, "btn_universitarios");
    pnbPlacas = button("pnbPlacas", "PLACAS", signs, "btn_placas");
    pnbCartas = button("pnbCartas", "CARTAS", cards, "btn_cartas");
    pnbPular[0] = button("pnbPular1", "1", skip1, "btn_pular1");
    pnbPular[1] = button("pnbPular2", "2", skip2, "btn_pular2");
    pnbPular[2] = button("pnbPular3", "3", skip3, "btn_pular3");
    pnbParar = button("pnbParar", "PARAR", stop, "btn_parar");
    // The skip buttons show only "1" to "3", so a screen reader gets a fuller name.
    for (int k = 0; k < 3; ++k)
        pnbPular[static_cast<size_t>(k)]->setAccessibleName(QString("PULAR %1").arg(k + 1));
    rmgTempo->setAccessibleName("Tempo");
    pnbSIM = button("pnbSIM", "CONFIRMAR", yes, "btn_confirmar");
    pnbNAO = button("pnbNAO", "CANCELAR", no, "btn_cancelar_resp");

    lblQuestion = Label(this, "lblQuestion", questionText, kQuestionPixels, Qt::AlignCenter);
    // Each answer has three clickable parts (mark, number disc and text), and a click on any of
    // them goes to AnswerClick with the answer's number.
    for (int n = 1; n <= 4; ++n) {
        auto* mark = new TClickLabel(this);
        mark->setObjectName(QString("imgResp%1").arg(n));
        mark->setGeometry(Answer(n));
        mark->setPixmap(LoadPicture("images\\resposta_marca.png"));
        mark->setScaledContents(true);
        mark->hide();
        imgResp[n - 1] = mark;
        auto* number = new TClickLabel(QString::number(n), this);
        number->setObjectName(QString("lblNum%1").arg(n));
        number->setGeometry(AnswerDisc(n));
        number->setAlignment(Qt::AlignCenter);
        auto* text = new TClickLabel(this);
        text->setObjectName(QString("lblResp%1").arg(n));
        text->setGeometry(AnswerText(n));
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        text->setWordWrap(true);
        // The number disc uses 22 px and the answer text kAnswerPixels.
        for (QLabel* l : {static_cast<QLabel*>(number), static_cast<QLabel*>(text)}) {
            QFont font("Liberation Sans");
            font.setPixelSize(l == number ? 22 : kAnswerPixels);
            font.setBold(true);
            l->setFont(font);
            l->setStyleSheet(kAnswerStyle);
            l->setCursor(Qt::PointingHandCursor);
        }
        number->setAccessibleName(QString("Resposta %1").arg(n));
        lblNum[n - 1] = number;
        lblResp[n - 1] = text;
        for (TClickLabel* c : {mark, number, text})
            connect(c, &TClickLabel::clicked, this, [this, n] { AnswerClick(n); });
    }

    tmmChat = new QPlainTextEdit(this);
    tmmChat->setObjectName("tmmChat");
    tmmChat->setGeometry(chatMemo);
    tmmChat->setReadOnly(true);
    tmmChat->setPlainText("Bem Vindo(a) ao Zanfar On-Line...");
    tedChat = new QLineEdit(this);
    tedChat->setObjectName("tedChat");
    tedChat->setGeometry(chatEdit);
    tedChat->setMaxLength(100);
    for (QWidget* w : {static_cast<QWidget*>(tmmChat), static_cast<QWidget*>(tedChat)})
        w->setStyleSheet(
            "color: white; background: rgba(10, 14, 52, 200); border: 1px solid rgb(62, 56, 167);");
    pnbSend = button("pnbSend", "ENVIAR", chatSend, "btn_enviar");

    connect(pnbSIM, &QAbstractButton::clicked, this, &TFormGAME::pnbSIMClick);
    connect(pnbNAO, &QAbstractButton::clicked, this, &TFormGAME::pnbNAOClick);
    connect(pnbParar, &QAbstractButton::clicked, this, &TFormGAME::pnbPararClick);
    for (auto* skip : pnbPular)
        connect(skip, &QAbstractButton::clicked, this, &TFormGAME::SkipClick);
    connect(pnbCartas, &QAbstractButton::clicked, this, &TFormGAME::pnbCartasClick);
    connect(pnbPlacas, &QAbstractButton::clicked, this, &TFormGAME::pnbPlacasClick);
    connect(pnbUniversitarios, &QAbstractButton::clicked, this, &TFormGAME::pnbUniversitariosClick);
    connect(pnbSend, &QAbstractButton::clicked, this, &TFormGAME::SendChat);
    connect(tedChat, &QLineEdit::returnPressed, this, &TFormGAME::SendChat);
    // The filter lets question keys with Alt work while the chat line has focus.
    tedChat->installEventFilter(this);

    tmrFlash.setInterval(500);
    tmrQuestion.setInterval(1000);
    tmrCurrentPlayer.setInterval(250);
    // A single shot 1 ms after FormShow, which repaints and, in a shared game, puts focus on the
    // chat line.
    TimerRefresh.setInterval(1);
    TimerRefresh.setSingleShot(true);
    connect(&tmrFlash, &QTimer::timeout, this, &TFormGAME::tmrFlashTimer);
    connect(&tmrQuestion, &QTimer::timeout, this, &TFormGAME::tmrQuestionTimer);
    connect(&tmrCurrentPlayer, &QTimer::timeout, this, &TFormGAME::tmrCurrentPlayerTimer);
    connect(&TimerRefresh, &QTimer::timeout, this, [this] {
        update();
        if (controller_ && controller_->Shared()) tedChat->setFocus();
    });
}

void TFormGAME::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    FormShow();
}

// Runs on every showing. closing_ is reset so that done can run again for this turn.
void TFormGAME::FormShow() {
    closing_ = false;
    RotateBackground(50);
    for (auto* mark : imgResp)
        mark->hide();
    const bool shared = Controller().Shared();
    for (QWidget* w : {static_cast<QWidget*>(tmmChat), static_cast<QWidget*>(tedChat),
                       static_cast<QWidget*>(pnbSend), static_cast<QWidget*>(ImageBG)})
        w->setVisible(shared);
    imgSINGLE->setVisible(!shared);
    if (shared) lblUnique->hide(); // the room's players have their lines
    pnbSIM->hide();
    pnbNAO->hide();
    lblAssistindo->hide();

    // The turn starts from whether the current player is still in the game, with a fresh random
    // value.
    Turn.Begin(Game().Current().InGame, static_cast<uint32_t>(Rng()()));
    ShowClock();
    // ShowClock runs before SyncClock, so the clock shows the new turn's time before it starts
    // ticking.
    SyncClock();
    tmrCurrentPlayer.start();
    // From here on, a close is refused until Finish or EndMatch allows it, or the program quits.
    CloseAllowed = false;

    // On the million question every lifeline stays off, because RefreshLifelines returns early
    // there.
    const bool million = Game().MillionQuestion();
    for (auto* b : {pnbUniversitarios, pnbPlacas, pnbCartas, pnbPular[0], pnbPular[1], pnbPular[2]})
        b->setEnabled(!million);
    pnbParar->setEnabled(true);
    RefreshLifelines();

    imgErrar->setPixmap(ValuePicture(Game().ValueWrong));
    imgParar->setPixmap(ValuePicture(Game().ValueStop));
    imgAcertar->setPixmap(ValuePicture(Game().ValueRight));
    // The ladder's values are pictures: a screen reader gets them as names.
    imgErrar->setAccessibleName("Errar: " + QString::fromStdString(MoneyText(Game().ValueWrong)));
    imgParar->setAccessibleName("Parar: " + QString::fromStdString(MoneyText(Game().ValueStop)));
    imgAcertar->setAccessibleName("Acertar: " + QString::fromStdString(MoneyText(Game().ValueRight)));

    if (MusicChannel) {
        // A shared game's ladder is the server's: any of the suspense tracks.
        const int track = shared ? 1 + Random(3) : Game().LadderLevel;
        MusicChannel->PlayMusic("suspense0" + std::to_string(track), true);
        MusicChannel->SetVolume(150);
    }
    if (shared) tmmChat->moveCursor(QTextCursor::End);
    AskForTheAnswer(true);
    TimerRefresh.start();
}

// In any other case only the "qualresposta" cue plays, and only when nothing is being read. The
// condition given to Say holds only while the screen is shown and the turn waits.
void TFormGAME::AskForTheAnswer(bool newQuestion) {
    // With speech on, a new question is read as it appears, in place of the cue that asks;
    // a lifeline's result being read is not cut by that cue either.
    if (!Speaker || !Speaker->On || !newQuestion) {
        if (!Speaker || !Speaker->Speaking()) PlayCue("qualresposta", 0, false);
        return;
    }
    std::array<std::string, 4> answers;
    for (size_t n = 0; n < 4; ++n)
        answers[n] = lblResp[n]->text().toStdString();
    Speaker->Say(QuestionReading(lblQuestion->text().toStdString(), answers),
                 [this] { return isVisible() && Turn.State() == TTurn::TState::Waiting; });
}

void TFormGAME::RotateBackground(int degrees) {
    if (BackgroundRotation) BackgroundRotation(degrees);
}

void TFormGAME::SyncClock() {
    // The clock runs while the turn counts, and also while watching, when it runs only for show.
    // It is started only when it is stopped, so a running second is not restarted.
    const bool runs = Turn.Counting() || Turn.State() == TTurn::TState::Watching;
    if (!runs)
        tmrQuestion.stop();
    else if (!tmrQuestion.isActive())
        tmrQuestion.start();
}

void TFormGAME::ShowClock() {
    rmgTempo->SetPosition(kQuestionSeconds - Turn.TimeLeft);
    ledTempo->display(Turn.TimeLeft);
    ledTempo->setAccessibleName(QString("Tempo: %1 segundos").arg(Turn.TimeLeft));
}

// Does nothing when no answer is picked (0).
void TFormGAME::ShowAnswerMark(bool visible) {
    const int n = Turn.SelectedAnswer;
    if (n < 1 || n > 4) return;
    imgResp[n - 1]->setVisible(visible);
    imgResp[n - 1]->repaint();
}

void TFormGAME::RefreshLifelines() {
    if (Game().MillionQuestion()) return;
    const TPlayerSlot& slot = Game().Current();
    pnbUniversitarios->setEnabled(slot.Students > 0);
    pnbPlacas->setEnabled(slot.Signs > 0);
    pnbCartas->setEnabled(slot.Cards > 0);
    // Skip k is enabled while Skips > k: with 2 skips left, the first two buttons are on and the
    // third is off.
    for (int k = 0; k < 3; ++k)
        pnbPular[k]->setEnabled(slot.Skips > k);
}

// The whole verdict, cue included, lasts at least VerdictHoldMs. For example, if it were 2000 ms
// and the cue plus the 100 ms pause took 1200 ms, 800 ms more are waited.
void TFormGAME::PlayVerdict(bool right) {
    ShowVerdict(right);
    QElapsedTimer shown;
    shown.start();
    PlayCue(right ? "certa" : "errou", right ? 2 : 0, true);
    if (right) WaitMilliseconds(100);
    const qint64 left = VerdictHoldMs - shown.elapsed();
    if (left > 0) WaitMilliseconds(static_cast<int>(left));
}

void TFormGAME::ShowVerdict(bool right) {
    tmrFlash.stop();
    // Each answer is either unlit (None), green for Right, or red otherwise. The mark of the
    // picked answer is then shown steadily, since the flashing has stopped.
    const auto lights = VerdictLights(Turn.SelectedAnswer, right);
    for (size_t n = 0; n < 4; ++n) {
        const TAnswerLight light = lights[n];
        lblResp[n]->setStyleSheet(
            light == TAnswerLight::None
                ? QString(kAnswerStyle)
                : QString("color: white; border-radius: 6px; padding-left: 6px; background: %1;")
                      .arg(light == TAnswerLight::Right ? "rgba(30, 150, 70, 235)"
                                                        : "rgba(200, 40, 40, 235)"));
        lblResp[n]->setAccessibleDescription(light == TAnswerLight::None ? QString()
                                             : light == TAnswerLight::Right
                                                 ? QString::fromUtf8("resposta certa")
                                                 : QString::fromUtf8("resposta errada"));
    }
    if (Turn.SelectedAnswer >= 1 && Turn.SelectedAnswer <= 4) imgResp[Turn.SelectedAnswer - 1]->show();
    repaint();
}

void TFormGAME::PlayStop() {
    WaitMilliseconds(500);
    PlayCue("okparou", 0, true);
    WaitMilliseconds(1000);
}

// Out of the match the lifelines go off, but PARAR stays on as the way out.
void TFormGAME::ShowWatching() {
    lblAssistindo->show();
    lblAssistindo->raise();
    for (auto* b : {pnbUniversitarios, pnbPlacas, pnbCartas, pnbPular[0], pnbPular[1], pnbPular[2]})
        b->setEnabled(false);
    LetLeave();
}

void TFormGAME::LetLeave() {
    // Out of the match, PARAR is the way out of the room ("SAIR DA SALA"): always there.
    pnbParar->setEnabled(true);
}

// Turn.Pick decides what the click means, and on Refused nothing changes. Any reading is cut,
// CONFIRMAR and CANCELAR appear, and a new pick hides the old mark and plays the "certeza" cue. A
// Confirm pick goes straight to Confirm; any other pick starts the mark flashing every 500 ms.
void TFormGAME::AnswerClick(int n) {
    const int before = Turn.SelectedAnswer;
    const TTurn::TPick pick = Turn.Pick(n);
    if (pick == TTurn::TPick::Refused) return;
    if (Speaker) Speaker->Cut();
    pnbSIM->show();
    pnbNAO->show();
    if (n != before) {
        if (before >= 1) imgResp[before - 1]->hide();
        PlayCue("certeza", 3, false);
    }
    if (pick == TTurn::TPick::Confirm)
        Confirm();
    else
        tmrFlash.start();
}

void TFormGAME::tmrFlashTimer() {
    if (Turn.SelectedAnswer) ShowAnswerMark(!imgResp[Turn.SelectedAnswer - 1]->isVisible());
}

void TFormGAME::ClearPick() {
    tmrFlash.stop();
    for (auto* mark : imgResp)
        mark->hide();
    pnbSIM->hide();
    pnbNAO->hide();
}

// Outside the chat line, a key that QuestionKey handles is used up here; any other key goes on to
// the base form.
void TFormGAME::keyPressEvent(QKeyEvent* event) {
    if (focusWidget() != tedChat && QuestionKey(event->key()))
        event->accept();
    else
        TClientForm::keyPressEvent(event);
}

bool TFormGAME::eventFilter(QObject* watched, QEvent* event) {
    // In the chat line the question's keys go with Alt, the line keeping the keys it types.
    if (watched == tedChat && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With Alt the result of QuestionKey decides: true eats the key, while false leaves it to
        // the line.
        if (key->modifiers() & Qt::AltModifier) return QuestionKey(key->key());
    }
    return TClientForm::eventFilter(watched, event);
}

// 1 to 4 or A to D pick an answer (C gives 3). Enter presses the focused button unless a pick
// waits for confirmation, when it presses CONFIRMAR. Backspace presses CANCELAR, P presses PARAR,
// 5 to 7 press the lifelines and 8 presses the first skip still enabled. Any other key returns
// false.
bool TFormGAME::QuestionKey(int key) {
    int answer = 0;
    if (key >= Qt::Key_1 && key <= Qt::Key_4) answer = key - Qt::Key_1 + 1;
    if (key >= Qt::Key_A && key <= Qt::Key_D) answer = key - Qt::Key_A + 1;
    QAbstractButton* press = nullptr;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A button the player moved to takes the key unless a pick waits for it.
        TPictureButton* focused = KeyboardButton();
        press = Turn.State() != TTurn::TState::Picked && focused ? focused : pnbSIM;
        break;
    }
    case Qt::Key_Backspace:
        press = pnbNAO;
        break;
    case Qt::Key_P:
        press = pnbParar;
        break;
    case Qt::Key_5:
        press = pnbUniversitarios;
        break;
    case Qt::Key_6:
        press = pnbPlacas;
        break;
    case Qt::Key_7:
        press = pnbCartas;
        break;
    case Qt::Key_8:
        for (auto* skip : pnbPular)
            if (skip->isEnabled()) {
                press = skip;
                break;
            }
        break;
    }
    if (!answer && !press) return false;
    // What a click could not do, a key does not either: a removed answer, a hidden or
    // spent button.
    if (answer && !lblResp[static_cast<size_t>(answer - 1)]->text().isEmpty()) AnswerClick(answer);
    if (press && press->isVisible() && press->isEnabled()) press->click();
    return true;
}

void TFormGAME::pnbNAOClick() {
    // The pick is cleared only if Turn accepts the cancel.
    if (Turn.Cancel()) ClearPick();
}

void TFormGAME::pnbSIMClick() {
    Confirm();
}

void TFormGAME::Confirm() {
    // Turn refuses a confirm when no pick can be confirmed. Otherwise the clock follows the new
    // state, the mark stays lit, and the controller gets the answer.
    if (!Turn.Confirm()) return;
    SyncClock();
    tmrFlash.stop();
    ShowAnswerMark(true);
    pnbSIM->hide();
    pnbNAO->hide();
    Controller().Answer(Turn.SelectedAnswer);
}

void TFormGAME::tmrQuestionTimer() {
    // Turn.Tick advances the countdown once a second and says what happened.
    switch (Turn.Tick()) {
    case TTurn::TTick::Idle:
        return SyncClock();
    case TTurn::TTick::Tampered:
        // Someone changed the countdown from outside: the turn is lost.
        SyncClock();
        Controller().Forfeit();
        // After the forfeit the screen closes through Finish.
        return Finish();
    case TTurn::TTick::Expired:
        // Out of the game: the clock only ran for show.
        if (FormPOPUP) FormPOPUP->CloseNow();
        return SyncClock();
    case TTurn::TTick::TimeOut:
        return TimeOut();
    case TTurn::TTick::Running:
        break;
    }
    const int left = Turn.TimeLeft;
    ShowClock();
    imgTempo->raise();
    ledTempo->raise();
    // The reminders keep quiet while something is read; ten seconds left is said all the same.
    const bool reading = Speaker && Speaker->Speaking();
    // Cues come at 30, 20 and 10 seconds left; only the one at 10 plays and is read even while
    // something is being read. At 20, a player with every lifeline unused hears "recursos".
    if (left == 10 || (left == 30 && !reading)) PlayCue("entendeu", 3, false);
    if (left == 10 && Speaker)
        Speaker->Say("Dez segundos.", [this] { return isVisible() && Turn.Counting(); });
    if (left == 20 && !reading) {
        if (Game().Current().AllLifelinesUnused())
            PlayCue("recursos", 2, false);
        else
            PlayCue("entendeu", 3, false);
    }
    // In the last ten seconds the background turns by 30 + 2 * left degrees: 50 at 10 seconds and
    // 40 at 5.
    if (left < 11) RotateBackground(30 + 2 * left);
}

void TFormGAME::TimeOut() {
    ShowClock();
    // The PARAR question is closed along with any other popup, and StopAnswered ignores a late
    // answer because the turn no longer counts.
    if (FormPOPUP) FormPOPUP->CloseNow();
    SyncClock();
    tmrFlash.stop();
    Controller().TimeOut();
}

void TFormGAME::PlayTimeOut() {
    PlayCue("tempo", 2, true);
}

void TFormGAME::pnbPararClick() {
    // Out of the game, PARAR asks about leaving the room in a shared game and does nothing in a
    // local one.
    if (!Game().Current().InGame) {
        // Out of the game only a shared game's player is still here: he may leave the room.
        if (Controller().Shared())
            FormPOPUP->Ask("SAIR DA SALA", QString::fromUtf8("Você quer sair da sala??? Tem certeza???"),
                           [this](bool yes) {
                               if (yes && controller_) controller_->LeaveRoom();
                           });
        return;
    }
    if (!Turn.Counting()) return;
    if (Speaker) Speaker->Cut();
    // While the question is open, PARAR is off and the music fades down; StopAnswered undoes both
    // on a no.
    pnbParar->setEnabled(false);
    if (MusicChannel) MusicChannel->FadeDown(80, 1);
    PlayCue("vaiparar", 2, false);
    FormPOPUP->Ask("PARAR", QString::fromUtf8("Você vai parar??? Tem certeza???"),
                   [this](bool yes) { StopAnswered(yes); });
}

void TFormGAME::StopAnswered(bool yes) {
    // A time-out while the question was open has ended the turn already: it counts as no.
    if (!Turn.Counting() || !controller_) return;
    if (!yes) {
        pnbParar->setEnabled(true);
        if (MusicChannel) MusicChannel->FadeUp(150, 1);
        PlayCue("qualresposta", 0, false);
        return;
    }
    // On a yes the turn stops, the clock follows the new state, and the controller is told.
    Turn.Stop();
    SyncClock();
    tmrFlash.stop();
    Controller().Stop();
}

bool TFormGAME::BeginLifeline(TLifeline kind) {
    // Only while the clock counts. A lifeline the player cannot use plays "naoda" instead;
    // otherwise Turn holds the clock and SyncClock stops it until FinishLifeline.
    if (!Turn.Counting()) return false;
    if (Speaker) Speaker->Cut();
    if (!Game().LifelineAvailable(Game().CurrentPlayer, kind)) {
        PlayCue("naoda", 0, false);
        return false;
    }
    Turn.BeginLifeline();
    SyncClock();
    return true;
}

void TFormGAME::FinishLifeline(bool newQuestion) {
    // Only a skip brings a new question: the old pick is cleared and the question is read anew;
    // the other lifelines only ask for the answer again.
    Turn.EndLifeline(newQuestion);
    if (newQuestion) ClearPick();
    ShowClock();
    pnbParar->setEnabled(true);
    AskForTheAnswer(newQuestion);
    SyncClock();
}

// Each lifeline's cue, then its controller gives the help (at once, or when the server
// answers) through ResumeAfterSkip, ResumeAfterCards, ShowSigns, ShowStudents or
// ResumeAfterRefusal, which count it.
void TFormGAME::SkipClick() {
    if (!BeginLifeline(TLifeline::Skip)) return;
    PlayCue("vaipular", 2, true);
    Controller().Lifeline(TLifeline::Skip);
}

void TFormGAME::pnbCartasClick() {
    if (!BeginLifeline(TLifeline::Cards)) return;
    PlayCue("cartas", 4, false);
    Controller().Lifeline(TLifeline::Cards);
}

void TFormGAME::pnbPlacasClick() {
    if (!BeginLifeline(TLifeline::Signs)) return;
    PlayCue("colegas", 0, true);
    PlayCue("clock", 0, false);
    Controller().Lifeline(TLifeline::Signs);
}

void TFormGAME::pnbUniversitariosClick() {
    if (!BeginLifeline(TLifeline::Students)) return;
    PlayCue("convidados", 0, true);
    PlayCue("clock", 0, false);
    Controller().Lifeline(TLifeline::Students);
}

void TFormGAME::ResumeAfterSkip() {
    Game().UseLifeline(Game().CurrentPlayer, TLifeline::Skip);
    RefreshLifelines();
    FinishLifeline(true);
}

// Answers 1 to 4 in the list are blanked and any other number is ignored; after the reading, a 1 s
// pause comes before the clock resumes.
void TFormGAME::ResumeAfterCards(const std::vector<int>& blanked) {
    Game().UseLifeline(Game().CurrentPlayer, TLifeline::Cards);
    RefreshLifelines();
    for (int a : blanked)
        if (a >= 1 && a <= 4) lblResp[static_cast<size_t>(a - 1)]->clear();
    if (Speaker) Speaker->Say(CardsReading(blanked));
    WaitMilliseconds(1000);
    FinishLifeline(false);
}

void TFormGAME::ShowSigns(const std::array<int, 4>& votes) {
    Game().UseLifeline(Game().CurrentPlayer, TLifeline::Signs);
    std::string lines[4];
    // Each line reads like "3) 25%", with the percent given by SignPercent from that answer's
    // votes.
    for (int n = 0; n < 4; ++n)
        lines[n] =
            std::to_string(n + 1) + ") " + std::to_string(SignPercent(votes[static_cast<size_t>(n)])) + "%";
    if (Speaker) {
        std::array<int, 4> percents{};
        for (size_t n = 0; n < 4; ++n)
            percents[n] = SignPercent(votes[n]);
        Speaker->Say(SignsReading(percents));
    }
    FormPOPUP->ShowSignsPopup(lines[0], lines[1], lines[2], lines[3]);
    RefreshLifelines();
    FinishLifeline(false);
}

void TFormGAME::ShowStudents(const std::string& answers) {
    Game().UseLifeline(Game().CurrentPlayer, TLifeline::Students);
    if (Speaker) Speaker->Say(StudentsReading(answers));
    // Each student's answer is one character of `answers`, in order.
    FormPOPUP->ShowStudentsPopup(answers.substr(0, 1), answers.substr(1, 1), answers.substr(2, 1));
    RefreshLifelines();
    FinishLifeline(false);
}

void TFormGAME::ResumeAfterRefusal() {
    RefreshLifelines();
    FinishLifeline(false);
}

// With one player there is nothing to point out and the timer stops. Otherwise the current
// player's line blinks, toggling every 250 ms; CurrentPlayer counts from 1.
void TFormGAME::tmrCurrentPlayerTimer() {
    if (Game().PlayerCount <= 1) {
        tmrCurrentPlayer.stop();
        return;
    }
    QLabel* label = lblJog[static_cast<size_t>(Game().CurrentPlayer - 1)];
    label->setVisible(!label->isVisible());
}

void TFormGAME::SendChat() {
    // A blank line is not sent; the text goes to the controller in cp1252.
    if (EditIsBlank(tedChat, true)) return;
    Controller().Chat(ToCp1252(tedChat->text()));
    tedChat->clear();
    tedChat->setFocus();
}

void TFormGAME::Finish() {
    // Allows the close first, since closeEvent and done refuse it otherwise.
    CloseAllowed = true;
    close();
}

void TFormGAME::CloseScreen() {
    Finish();
}

void TFormGAME::EndMatch() {
    CloseAllowed = true;
    if (isVisible()) CloseScreen();
    TimerRefresh.stop();
    // Dropping the controller leaves Controller() without one until SetController gives the next
    // game's.
    SetController(nullptr); // until the next game
}

void TFormGAME::ShowQuestion(const std::string& question, const std::array<std::string, 4>& answers) {
    lblQuestion->setText(FromCp1252(question));
    for (size_t n = 0; n < 4; ++n) {
        lblResp[n]->setText(FromCp1252(answers[n]));
        // Also clears the accessible verdict, so a new question starts unlit.
        lblResp[n]->setStyleSheet(kAnswerStyle); // the last verdict's lights off
        lblResp[n]->setAccessibleDescription({});
    }
}

void TFormGAME::HidePlayerLines() {
    for (QLabel* line : lblJog)
        line->hide();
}

void TFormGAME::ShowPlayerLine(int slot, const std::string& text, const char* colour) {
    // Slots count from 1, so slot 1 is lblJog[0].
    QLabel* line = lblJog[static_cast<size_t>(slot - 1)];
    line->setText(FromCp1252(text));
    line->setStyleSheet(QString("color: %1; background: transparent;").arg(colour));
    line->show();
}

void TFormGAME::AddChatLine(const QString& line) {
    tmmChat->appendPlainText(line);
}

void TFormGAME::ClearChat() {
    tmmChat->clear();
}

void TFormGAME::done(int result) {
    // The turn ends only by an answer, a stop or the clock, or when the program ends.
    if (!CloseAllowed && !QuitRequested()) return;
    // closing_ makes any further call return at once until FormShow clears it, so the wait on the
    // music fade below cannot run this twice.
    if (closing_) return;
    closing_ = true;
    // Closed by the program's end with the turn undecided: the game is given up.
    if (!CloseAllowed && controller_) controller_->Abandon();
    // Waits for the music to fade to 0, then stops every timer and puts the background back to 50
    // degrees.
    if (MusicChannel) MusicChannel->FadeDownWait(0, 1);
    tmrCurrentPlayer.stop();
    tmrQuestion.stop();
    tmrFlash.stop();
    RotateBackground(50);
    TClientForm::done(result);
}

// Between two online questions the screen is hidden: the shown turn's clock stops with it.
void TFormGAME::hideEvent(QHideEvent* event) {
    tmrQuestion.stop();
    tmrFlash.stop();
    tmrCurrentPlayer.stop();
    TClientForm::hideEvent(event);
}

void TFormGAME::closeEvent(QCloseEvent* event) {
    if (!CloseAllowed && !QuitRequested()) {
        event->ignore();
        return;
    }
    // The event is always ignored, and the close goes through done, so every close passes the same
    // checks.
    event->ignore();
    done(QDialog::Accepted);
}
