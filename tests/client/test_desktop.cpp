// A two-player game on a real desktop: the installed client, with sound, on an X server of
// its own under a window manager, the keys and mouse given through the X server. At every
// step the window manager is asked which screen is on top and which has the keyboard.
// Alice answers everything right up to the million; Bruno is right once and then stops.
#include "cine.h"
#include "clicklabel.h"
#include "game.h"
#include "gameforms.h"
#include "localscreen.h"
#include "mainmenu.h"
#include "picturebutton.h"
#include "popup.h"
#include "ranking.h"
#include "sound.h"

#include "client/clientrun.h"
#include "client/xdesktop.h"
#include "game/cues.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <regex>

namespace {

// Clicks are made from a timer of their own: what they open runs its own loop, and the
// player's timer must keep ticking inside it.
void Click(QWidget* w) {
    QTimer::singleShot(0, w, [w] { QTest::mouseClick(w, Qt::LeftButton); });
}

// A real click on the screen where the widget is.
void ClickOnScreen(QWidget* w) {
    const QPoint centre = w->mapToGlobal(w->rect().center());
    ClickAt(centre.x(), centre.y());
}

// Which window the Esc presses reached, in order.
struct EscWatcher : QObject {
    std::vector<QString> reached;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            watched->isWidgetType())
            reached.push_back(static_cast<QWidget*>(watched)->window()->windowTitle());
        return false;
    }
};

struct Player;

// Hears the cues as the session asks for them; a spoken value or "parabens" holds the UI
// thread while it plays, so what is on top is asked right here.
struct Listener : TSoundRecorder {
    Player* player = nullptr;
    std::ofstream heard; // every effect, one a line
    void Effect(const std::string& name) override;
};

struct Player {
    std::ofstream log;
    EscWatcher esc;
    Listener listener;
    int stage = 0;
    size_t escSeen = 0;
    int answered = -1; // player * 100 + question of the turn already played
    QString film;      // the film Esc was pressed on
    bool betweenTurns = false, betweenTurnsSeen = false;

    Player(const fs::path& logName, const fs::path& cuesName) : log(logName) {
        listener.player = this;
        listener.heard.open(cuesName);
        SoundRecorder = &listener;
        qApp->installEventFilter(&esc);
    }

    // Waits (a bounded while) for the window manager to agree that `title` is on top with
    // the keyboard, and notes what it says.
    void Observe(const std::string& step, const std::string& title) {
        std::string top, active;
        for (int tries = 0; tries < 150; ++tries) {
            top = TopWindow();
            active = ActiveWindow();
            if (top == title && active == title) break;
            usleep(20000);
        }
        if (!step.empty()) log << step << ": " << top << " / " << active << std::endl;
    }

    // Presses Esc on the X server; true once it has been delivered (a later tick).
    void PressEsc() {
        escSeen = esc.reached.size();
        PressKey("Escape");
    }
    bool EscArrived() const { return esc.reached.size() > escSeen; }
    std::string EscTarget() const { return esc.reached.back().toStdString(); }

    // The screen is seen on top, then gets an Esc; once that has arrived the screen must
    // still be there.
    void PressEscOn(const std::string& screen, const char* title) {
        Observe(screen, title);
        PressEsc();
        ++stage;
    }
    bool EscLeftOpen(const std::string& screen, const char* title) {
        if (!EscArrived()) return false;
        Observe("Esc on the " + screen + " reached " + EscTarget() + ", the " + screen + " stays", title);
        return true;
    }

    void Tick() {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || !top->isVisible()) return;
        if (FormCine->isVisible()) return EndFilm();
        if (FormPOPUP->isVisible() && FormPOPUP->pnbSIM->isVisible()) return Click(FormPOPUP->pnbSIM);
        switch (stage) {
        case 0: // the menu: Esc does not quit
            if (top == FormMain) PressEscOn("menu", "MAIN");
            return;
        case 1:
            if (!EscLeftOpen("menu", "MAIN")) return;
            ClickOnScreen(FormMain->pnbJogar);
            stage = 2;
            return;
        case 2: // the selection: Esc does not close it
            if (top == FormPackages) PressEscOn("selection", "FormPackages");
            return;
        case 3:
            if (!EscLeftOpen("selection", "FormPackages")) return;
            QTest::keyClicks(FormPackages->tedPlayer[0], "Alice");
            QTest::keyClicks(FormPackages->tedPlayer[3], "Bruno");
            QTest::mouseClick(FormPackages->pbAdicionartTodos, Qt::LeftButton);
            ClickOnScreen(FormPackages->pbtINICIAR);
            stage = 4;
            return;
        case 4:
            return Session(top);
        case 5: // Esc on the million's prize screen cuts the closing music
            if (!EscArrived()) return;
            log << "Esc on the celebration reached " << EscTarget() << ", SkipFinalMusic "
                << FormPerguntaValendo->SkipMusic << std::endl;
            stage = 6;
            return;
        case 6:
            if (top != FormRanking) return;
            Observe("records", "FormRanking");
            log << "closing music at the records: volume " << MusicChannel->Volume() << std::endl;
            stage = 7;
            return;
        case 7:
            if (top != FormPackages || !FormPackages->isEnabled()) return;
            Observe("selection after the session", "FormPackages");
            ClickOnScreen(FormPackages->pngbVoltar);
            stage = 8;
            return;
        case 8:
            if (top != FormMain) return;
            Observe("menu after the session", "MAIN");
            ClickOnScreen(FormMain->pnbSair);
            stage = 9;
            return;
        }
    }

    void Session(QWidget* top) {
        if (top == FormGAME && FormGAME->tmrQuestion.isActive()) {
            const int turn = FormPackages->Game().Session.CurrentPlayer * 100 +
                             FormPackages->Game().Session.Current().Questions;
            if (turn == answered) return;
            answered = turn;
            const int player = FormPackages->Game().Session.CurrentPlayer,
                      question = FormPackages->Game().Session.Current().Questions;
            Observe("turn " + std::to_string(player) + "." + std::to_string(question), "FormGAME");
            if (player == 2 && question == 2) return Click(FormGAME->pnbParar);
            QWidget* answer =
                FormGAME->lblResp[static_cast<size_t>(FormPackages->Game().Questions.CorrectAnswer - 1)];
            Click(answer);
            return Click(answer);
        }
        if (top != FormPerguntaValendo || !FormPerguntaValendo->WonMode) return;
        // Between the turns, while Bruno's prize is up and his music plays: an Esc and a
        // click where INICIAR is reach the prize screen, not the selection under it.
        if (FormPerguntaValendo->ValueText == "1000" && !betweenTurns) {
            betweenTurns = true;
            PressEsc();
            ClickOnScreen(FormPackages->pbtINICIAR);
            return;
        }
        if (betweenTurns && !betweenTurnsSeen && EscArrived()) {
            betweenTurnsSeen = true;
            log << "Esc between the turns reached " << EscTarget() << ", the selection is still open "
                << FormPackages->isVisible() << std::endl;
            FormPerguntaValendo->SkipMusic =
                false; // so that the celebration's own Esc is the one that counts
            return;
        }
    }

    // Pressed as the million's "parabens" starts: the key waits in the queue and arrives
    // while the closing music plays.
    void CelebrationEsc() {
        PressEsc();
        stage = 5;
    }

    void EndFilm() {
        if (film == FormCine->windowTitle()) return;
        film = FormCine->windowTitle();
        Observe({}, film.toStdString()); // the film must have the keyboard first
        PressKey("Escape");
    }
};

// Ladder values are spoken by their number ("100000" in two versions, "a" and "b").
bool IsValueCue(const std::string& name) {
    return std::regex_match(name, std::regex("[0-9]+[ab]?"));
}

void Listener::Effect(const std::string& name) {
    heard << name << std::endl;
    if (IsValueCue(name)) player->Observe("value " + name, "FormPerguntaValendo");
    if (name == "parabens") {
        player->Observe("won " + FormPerguntaValendo->ValueText + " \"" +
                            FormPerguntaValendo->lblGanhou->text().toStdString() + "\"",
                        "FormPerguntaValendo");
        if (FormPerguntaValendo->ValueText == "1000000") player->CelebrationEsc();
    }
    // An impatient second click on INICIAR while "boasorte" plays.
    if (name == "boasorte") ClickOnScreen(FormPackages->pbtINICIAR);
}

} // namespace

TEST(Desktop, TwoPlayersSeeEachScreenOnTopWithTheKeyboard) {
    TDesktop desktop;
    if (!desktop.StartServer()) GTEST_SKIP() << "no X server for this test: " << desktop.Why;
    ASSERT_TRUE(desktop.StartWindowManager()) << desktop.Why;
    const fs::path folder = InstalledFolder("desktop", false);
    const fs::path steps = folder / "steps.txt", cues = folder / "cues.txt";
    const int status = RunClientOn(
        folder, "xcb",
        [&] {
            static Player* player = nullptr;
            if (!player) player = new Player(steps, cues); // lives as long as the client's process
            player->Tick();
        },
        300);
    EXPECT_EQ(status, 0);

    const auto both = [](const std::string& title) { return ": " + title + " / " + title; };
    std::vector<std::string> expected = {
        "menu" + both("MAIN"),
        "Esc on the menu reached MAIN, the menu stays" + both("MAIN"),
        "selection" + both("FormPackages"),
        "Esc on the selection reached FormPackages, the selection stays" + both("FormPackages"),
    };
    const char* values[] = {"1000",  "2000",  "3000",    "4000",   "5000",   "10000",  "20000",  "30000",
                            "40000", "50000", "100000b", "200000", "300000", "400000", "500000", "1000000"};
    for (int question = 1; question <= 16; ++question) {
        expected.push_back(std::string("value ") + values[question - 1] + both("FormPerguntaValendo"));
        expected.push_back("turn 1." + std::to_string(question) + both("FormGAME"));
        if (question > 2) continue;
        expected.push_back("turn 2." + std::to_string(question) + both("FormGAME"));
        if (question != 2) continue;
        expected.push_back("won 1000 \"Parabéns!!! Você ganhou:\"" + both("FormPerguntaValendo"));
        expected.push_back(
            "Esc between the turns reached FormPerguntaValendo, the selection is still open 1");
    }
    for (const std::string& line :
         {"won 1000000 \"Parabéns!!! Você ganhou:\"" + both("FormPerguntaValendo"),
          std::string("Esc on the celebration reached FormPerguntaValendo, SkipFinalMusic 1"),
          "records" + both("FormRanking"), std::string("closing music at the records: volume 0"),
          "selection after the session" + both("FormPackages"), "menu after the session" + both("MAIN")})
        expected.push_back(line);
    EXPECT_EQ(ReadLines(steps), expected);

    // One session was played, however often INICIAR was clicked.
    EXPECT_EQ(ReadRecords((folder / "zfmg.dat").string()),
              (std::vector<std::string>{RecordLine(1000, 2, "Bruno"), RecordLine(1000000, 16, "Alice")}));

    // The cues of Bruno's two turns, from the start of the session to his prize.
    const std::vector<std::string> heard = CueNames(ReadLines(cues));
    const auto from = std::find(heard.begin(), heard.end(), "boasorte");
    const auto to = std::find(heard.begin(), heard.end(), "parabens");
    ASSERT_TRUE(from != heard.end() && to != heard.end());
    EXPECT_EQ(std::vector<std::string>(from, to + 1),
              (std::vector<std::string>{"boasorte", "1000", "qualresposta", "certeza", "certa",
                                        "qualresposta", "certeza", "certa", "2000", "qualresposta", "certeza",
                                        "certa", "qualresposta", "vaiparar", "okparou", "parabens"}));
}
