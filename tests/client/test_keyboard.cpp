// A whole game played with the screen turned off: the installed client with sound on an X
// server of its own under a window manager, driven only by keys through the X server. The
// player turns the reading on with F2, moves with Tab and presses with Enter, answers with
// the number and letter keys, and calls each lifeline and the stop by its key. What the
// sound output hears, cue by cue and reading by reading, is checked afterwards.
#include "clicklabel.h"
#include "game.h"
#include "gameforms.h"
#include "mainmenu.h"
#include "picturebutton.h"
#include "popup.h"
#include "records.h"
#include "sound.h"
#include "speech.h"

#include "audio.h"
#include "client/clientrun.h"
#include "client/xdesktop.h"
#include "game/cues.h"

#include <QLabel>
#include <QLineEdit>

#include <regex>

namespace {

bool IsReading(const std::string& line) {
    return line.rfind("fala: ", 0) == 0;
}

// What the sound output hears, one line each (a reading's lines joined), and what cut what:
// an effect that comes while a reading still plays cuts it, and a reading that starts while
// an effect plays talks over it.
struct Ears : TSoundRecorder {
    std::vector<std::string> heard, cuts, game; // game: what was heard from INICIAR to the prize
    bool readingPlays = false;                  // as the last tick saw it
    bool inGame = false;
    void Effect(const std::string& name) override {
        const bool reading = IsReading(name);
        std::string line = name;
        std::replace(line.begin(), line.end(), '\n', ' ');
        if (inGame) {
            if (reading && TAudioOutput::Instance().EffectRunning())
                cuts.push_back("a reading talked over " + CueNames({heard.back()})[0]);
            if (!reading && readingPlays) cuts.push_back(CueNames({name})[0] + " cut a reading");
            game.push_back(line);
        }
        heard.push_back(line);
        readingPlays = false;
    }
    void Tick() {
        readingPlays = !heard.empty() && IsReading(heard.back()) && TAudioOutput::Instance().EffectRunning();
    }
    bool Heard(const std::string& line) const {
        return std::find(heard.begin(), heard.end(), line) != heard.end();
    }
};

std::string Reading(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return "fala: " + text;
}

// The player. Every press is a key on the X server; what the test reads from inside is only
// what the voice or a screen reader would tell a player who cannot see the screen.
struct Player {
    Ears ears;
    std::vector<std::string> steps;
    int stage = 0, tabs = 0;
    std::string question;        // the reading of the question open now
    std::string lifelineReading; // what the lifeline must say, once known
    int questionNumber = 0;
    std::string skippedFrom; // the question the skip took away
    bool acted = false, picked = false, cardAsked = false;

    Player() { SoundRecorder = &ears; }

    TLocalGame& Game() { return FormPackages->Game(); }

    // Tab until the focus is on `target` (as a screen reader names each stop), then Enter.
    bool TabToAndPress(QWidget* target) {
        auto* button = qobject_cast<TPictureButton*>(target);
        if (QApplication::focusWidget() == target && (!button || button->KeyboardFocus())) {
            PressKey("Return");
            tabs = 0;
            return true;
        }
        if (++tabs > 40) {
            steps.push_back("Tab never reached " + target->objectName().toStdString());
            stage = 99;
            return false;
        }
        PressKey("Tab");
        return false;
    }

    void Tick() {
        ears.Tick();
        QWidget* top = QApplication::activeModalWidget();
        if (!top || !top->isVisible()) return;
        switch (stage) {
        case 0:
            if (top != FormMain) return;
            steps.push_back("menu");
            PressKey("F2");
            stage = 1;
            return;
        case 1:
            if (!ears.Heard(Reading("Leitura das perguntas ligada.")) ||
                TAudioOutput::Instance().EffectRunning())
                return;
            steps.push_back("speech on");
            stage = 2;
            return;
        case 2:
            if (top == FormMain && TabToAndPress(FormMain->pnbJogar)) stage = 3;
            return;
        case 3:
            if (top != FormPackages || QApplication::focusWidget() != FormPackages->tedPlayer[0]) return;
            steps.push_back("selection, the first name box has the keyboard");
            TDesktop::Output({"/usr/bin/xdotool", "type", "--delay", "30", "Alice"});
            stage = 4;
            return;
        case 4:
            if (top == FormPackages && TabToAndPress(FormPackages->pbAdicionartTodos)) stage = 5;
            return;
        case 5:
            if (top == FormPackages && FormPackages->pbtINICIAR->isEnabled() &&
                TabToAndPress(FormPackages->pbtINICIAR)) {
                stage = 6;
                ears.inGame = true;
            }
            return;
        case 6:
            return Play(top);
        case 7:
            if (top != FormPackages || !FormPackages->isEnabled()) return;
            steps.push_back("back at the selection");
            stage = 8;
            return;
        case 8:
            if (top == FormPackages && TabToAndPress(FormPackages->pngbVoltar)) stage = 9;
            return;
        case 9:
            if (top == FormMain && TabToAndPress(FormMain->pnbSair)) stage = 10;
            return;
        }
    }

    void Play(QWidget* top) {
        if (top == FormPOPUP) return Popup();
        if (top == FormPerguntaValendo && FormPerguntaValendo->WonMode) {
            const std::string prize =
                Reading("Parabéns! Você ganhou " + FormPerguntaValendo->ValueText + " reais.");
            if (ears.Heard(prize)) {
                steps.push_back("prize read");
                stage = 7;
                ears.inGame = false;
            }
            return;
        }
        if (top != FormGAME || !FormGAME->tmrQuestion.isActive()) return;
        const TTurn& turn = FormGAME->Turn;
        const int number = Game().Session.Current().Questions;
        std::array<std::string, 4> answers;
        for (size_t n = 0; n < 4; ++n)
            answers[n] = FormGAME->lblResp[n]->text().toStdString();
        const std::string shown = QuestionReading(FormGAME->lblQuestion->text().toStdString(), answers);
        if (!skippedFrom.empty() && shown == skippedFrom) return; // the skip's question is not up yet
        if (number != questionNumber || question == skippedFrom) {
            questionNumber = number;
            question = shown;
            acted = picked = cardAsked = false;
            lifelineReading.clear();
        }
        if (turn.State() != TTurn::TState::Waiting) return Confirm(number);
        if (!acted) {
            if (!ears.Heard(Reading(question))) return;
            // The first question is answered while it is read; the others once it is heard.
            if (number > 1 && TAudioOutput::Instance().EffectRunning()) return;
            steps.push_back("question " + std::to_string(number) + " read");
            acted = true;
            switch (number) {
            case 2:
                return PressKey("7"); // the cards
            case 3:
                lifelineReading = "signs";
                return PressKey("6");
            case 4:
                lifelineReading = "students";
                return PressKey("5");
            case 5:
                if (!skippedFrom.empty()) break;
                skippedFrom = question; // the skip's question is a new one to hear
                steps.push_back("skip");
                return PressKey("8");
            case 6:
                steps.push_back("stop");
                return PressKey("p");
            }
            return Pick();
        }
        if (!lifelineReading.empty()) {
            if (!LifelineHeard() || TAudioOutput::Instance().EffectRunning()) return;
            steps.push_back(lifelineReading + " read");
            lifelineReading.clear();
            return Pick();
        }
    }

    // The lifeline's result as read: the signs' shares, the students' answers, the cards.
    bool LifelineHeard() {
        const auto last = std::find_if(ears.heard.rbegin(), ears.heard.rend(), IsReading);
        if (last == ears.heard.rend() || *last == Reading(question)) return false;
        if (lifelineReading == "signs") return last->find("Placas") != std::string::npos;
        if (lifelineReading == "students") return last->find("Universit") != std::string::npos;
        return last->find("arta") != std::string::npos && *last != Reading("Escolha uma carta, de 1 a 4.");
    }

    // A pick by number key on odd questions, by letter on even ones.
    void Pick() {
        const int right = Game().Questions.CorrectAnswer;
        const std::string key =
            questionNumber % 2 ? std::to_string(right) : std::string(1, char('a' + right - 1));
        PressKey(key.c_str());
        steps.push_back(questionNumber % 2 ? "pick by number" : "pick by letter");
    }

    // Enter confirms the pick on odd questions, the same key again on even ones.
    void Confirm(int number) {
        if (picked || FormGAME->Turn.State() != TTurn::TState::Picked) return;
        picked = true;
        const int right = Game().Questions.CorrectAnswer;
        PressKey(number % 2 ? "Return" : std::string(1, char('a' + right - 1)).c_str());
    }

    void Popup() {
        if (FormPOPUP->imgCarta[0]->isVisible()) {
            if (cardAsked || !ears.Heard(Reading("Escolha uma carta, de 1 a 4."))) return;
            cardAsked = true;
            steps.push_back("cards offered");
            lifelineReading = "cards";
            return PressKey("3");
        }
        if (FormPOPUP->pnbSIM->isVisible() && !picked) {
            const std::string asked =
                Reading(FormPOPUP->lblTexto->text().toStdString() + " S para sim, N para não.");
            if (!ears.Heard(asked)) return;
            picked = true;
            steps.push_back("asked \"" + FormPOPUP->lblTexto->text().toStdString() + "\"");
            PressKey("s");
        }
    }
};

} // namespace

TEST(Keyboard, APlayerPlaysAWholeGameByKeysHearingEveryQuestion) {
    TDesktop desktop;
    if (!desktop.StartServer()) GTEST_SKIP() << "no X server for this test: " << desktop.Why;
    ASSERT_TRUE(desktop.StartWindowManager()) << desktop.Why;
    const fs::path folder = InstalledFolder("keyboard", false);
    const fs::path stepsFile = folder / "steps.txt", heardFile = folder / "heard.txt",
                   cutsFile = folder / "cuts.txt";
    const int status = RunClientOn(
        folder, "xcb",
        [&] {
            static Player* player = nullptr;
            if (!player) player = new Player; // lives as long as the client's process
            player->Tick();
            const auto save = [](const fs::path& file, const std::vector<std::string>& lines) {
                std::ofstream out(file);
                for (const std::string& line : lines)
                    out << line << "\n";
            };
            save(stepsFile, player->steps);
            save(heardFile, player->ears.game);
            save(cutsFile, player->ears.cuts);
        },
        300);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadLines(stepsFile),
              (std::vector<std::string>{"menu",
                                        "speech on",
                                        "selection, the first name box has the keyboard",
                                        "question 1 read",
                                        "pick by number",
                                        "question 2 read",
                                        "cards offered",
                                        "cards read",
                                        "pick by letter",
                                        "question 3 read",
                                        "signs read",
                                        "pick by number",
                                        "question 4 read",
                                        "students read",
                                        "pick by letter",
                                        "question 5 read",
                                        "skip",
                                        "question 5 read",
                                        "pick by number",
                                        "question 6 read",
                                        "stop",
                                        "asked \"Você vai parar??? Tem certeza???\"",
                                        "prize read",
                                        "back at the selection"}));

    // Every reading of the game, in order: each question with its four answers, the
    // lifelines' results, the question of the stop and the prize; nothing read on its own.
    const std::vector<std::string> heard = CueNames(ReadLines(heardFile));
    std::vector<std::string> readings;
    for (const std::string& line : heard)
        if (IsReading(line)) readings.push_back(line);
    const std::string question = "fala: .+ A: .+ B: .+ C: .+ D: .+";
    const std::vector<std::string> expected = {
        question,
        question,
        "fala: Escolha uma carta, de 1 a 4\\.",
        "fala: As cartas .+",
        question,
        "fala: Placas: A, .+ D, .+",
        question,
        "fala: Universitários: .+",
        question,
        question,
        question,
        "fala: Você vai parar\\?\\?\\? Tem certeza\\?\\?\\? S para sim, N para não\\.",
        "fala: Parabéns! Você ganhou 5000 reais\\."};
    ASSERT_EQ(readings.size(), expected.size()) << testing::PrintToString(heard);
    for (size_t n = 0; n < expected.size(); ++n)
        EXPECT_TRUE(std::regex_match(readings[n], std::regex(expected[n]))) << readings[n];
    // Each question is read right after its value is announced, the skip's after its cue.
    for (const char* cue : {"1000", "2000", "3000", "4000", "5000", "10000", "vaipular"}) {
        const auto at = std::find(heard.begin(), heard.end(), cue);
        ASSERT_TRUE(at != heard.end() && at + 1 != heard.end()) << cue;
        EXPECT_TRUE(std::regex_match(at[1], std::regex(question))) << cue << " then " << at[1];
    }
    // Only the first pick cut a reading, given while the question was read; no cue was
    // talked over, the verdicts included.
    EXPECT_EQ(ReadLines(cutsFile), std::vector<std::string>{"certeza cut a reading"})
        << testing::PrintToString(heard);
    EXPECT_EQ(ReadRecords((folder / "zfmg.dat").string()),
              std::vector<std::string>{RecordLine(5000, 6, "Alice")});
}
