// The question screen played through clicks on the offscreen platform, on questions from
// the shipped bank.
#include "clicklabel.h"
#include "datamodule.h"
#include "draws.h"
#include "firebird.h"
#include "game.h"
#include "gameforms.h"
#include "localscreen.h"
#include "picturebutton.h"
#include "platform.h"
#include "popup.h"
#include "sound.h"
#include "speaker.h"
#include "speech.h"

#include "game/cues.h"
#include "programfolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLCDNumber>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The local game the screens play, over the test folder's database, and the screens it is
// shown on. Its steps wait in `Steps` until the test runs them.
std::unique_ptr<TLocalGame> Local;
std::unique_ptr<TLocalScreen> Screen;
std::deque<std::function<void()>> Steps;

// Runs the steps the game posted.
void RunSteps() {
    while (!Steps.empty()) {
        auto step = std::move(Steps.front());
        Steps.pop_front();
        step();
    }
}

class Game : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        const fs::path dir = ScreensProgramFolder("game-folder");
        db = new fb::Connection;
        ASSERT_TRUE(db->Open(QuestionDatabase((dir / "database" / "qzd.fdb").string())));
        Local = std::make_unique<TLocalGame>(*db, std::string(),
                                             [](std::function<void()> step) { Steps.push_back(step); });
        Local->Questions.AddGroup(1);
        FormPOPUP = new TFormPOPUP(nullptr);
        FormGAME = new TFormGAME(nullptr);
        FormPerguntaValendo = new TFormPerguntaValendo(nullptr);
        FormRanking = new TFormRanking(nullptr);
        Screen = std::make_unique<TLocalScreen>(
            *Local, TLocalScreen::TScreens{*FormGAME, *FormPerguntaValendo, *FormRanking, *FormPOPUP},
            nullptr);
        // Silent effects: every cue answers at once, as with "nosound.plz".
        EffectsChannel = new TWaveChannel(nullptr);
        FormGAME->VerdictHoldMs = 0; // the turns go on at once, but where a test looks
    }

    void SetUp() override {
        // The last test's session, given up unseen.
        Local->SetView(nullptr);
        Local->Abandon();
        Steps.clear();
        Local->Session.PlayerCount = 1;
        TPlayerSlot& slot = Local->Session.Players(1);
        slot.Active = slot.InGame = true;
        slot.Name = "Ana";
        Local->Session.ResetSession();
    }

    // Climbs to question `n`, the ones before answered right unseen; the question is open.
    void Question(int n) {
        Local->SetView(nullptr);
        Local->Abandon();
        Steps.clear();
        const int current = Local->Session.CurrentPlayer;
        ASSERT_TRUE(Local->Start());
        RunSteps();
        // Every turn before it (the other players' too) is answered right.
        while (Local->Running() &&
               (Local->Session.CurrentPlayer != current || Local->Session.Current().Questions != n)) {
            Local->Answer(Local->Questions.CorrectAnswer);
            RunSteps();
        }
        ASSERT_TRUE(Local->Running());
        ASSERT_EQ(Local->Session.Current().Questions, n);
        Local->SetView(Screen.get());
    }

    // Plays the open turn: `script` runs once the screen is up; returns when it has closed.
    void Turn(std::function<void()> script) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, script] {
            if (!FormGAME->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            script();
        });
        poll->start(20);
        Screen->Question(false);
        EXPECT_TRUE(QTest::qWaitFor([] { return !FormGAME->isVisible(); }, 120000));
    }

    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    static int Wrong() { return Local->Questions.CorrectAnswer % 4 + 1; }

    static fb::Connection* db;
};

fb::Connection* Game::db = nullptr;

} // namespace

TEST_F(Game, ASecondClickOnThePickedAnswerConfirmsIt) {
    Question(1);
    Turn([] {
        Click(FormGAME->lblResp[static_cast<size_t>(Local->Questions.CorrectAnswer - 1)]);
        EXPECT_TRUE(FormGAME->pnbSIM->isVisible());
        EXPECT_TRUE(FormGAME->tmrFlash.isActive());
        Click(FormGAME->lblNum[static_cast<size_t>(Local->Questions.CorrectAnswer - 1)]);
    });
    EXPECT_EQ(Local->Session.Players(1).Prize, 1000);
    EXPECT_EQ(Local->Session.Players(1).Outcome, TOutcome::Right);
    EXPECT_TRUE(Local->Session.Players(1).InGame);
}

TEST_F(Game, APickCanChangeAndAWrongConfirmationEndsTheGame) {
    Question(11); // worth 100000: a wrong answer leaves 25000
    Turn([] {
        Click(FormGAME->lblResp[static_cast<size_t>(Local->Questions.CorrectAnswer - 1)]);
        Click(FormGAME->lblResp[static_cast<size_t>(Wrong() - 1)]);
        EXPECT_EQ(FormGAME->Turn.SelectedAnswer, Wrong());
        EXPECT_EQ(FormGAME->Turn.SelectCount, 1);
        EXPECT_FALSE(FormGAME->imgResp[static_cast<size_t>(Local->Questions.CorrectAnswer - 1)]->isVisible());
        Click(FormGAME->pnbSIM);
    });
    const TPlayerSlot& slot = Local->Session.Players(1);
    EXPECT_EQ(slot.Prize, 25000);
    EXPECT_EQ(slot.Outcome, TOutcome::Wrong);
    EXPECT_FALSE(slot.InGame);
    EXPECT_EQ(Local->Session.PlayersLeft, 0);
}

TEST_F(Game, TheVerdictIsSeenOnTheAnswersWithTheSoundOff) {
    FormGAME->VerdictHoldMs = 600;
    for (const bool right : {false, true}) {
        SetUp();
        Question(1);
        const int correct = Local->Questions.CorrectAnswer, pick = right ? correct : Wrong();
        std::array<QString, 4> said, styles;
        Turn([&] {
            Click(FormGAME->lblResp[static_cast<size_t>(pick - 1)]);
            // While the verdict is in sight, however short its cue.
            QTimer::singleShot(200, [&] {
                for (size_t n = 0; n < 4; ++n) {
                    said[n] = FormGAME->lblResp[n]->accessibleDescription();
                    styles[n] = FormGAME->lblResp[n]->styleSheet();
                }
            });
            Click(FormGAME->pnbSIM);
        });
        // The pick alone: a wrong one never gives the right answer away.
        std::array<QString, 4> expected;
        expected[static_cast<size_t>(pick - 1)] = right ? "resposta certa" : "resposta errada";
        EXPECT_EQ(said, expected) << (right ? "right" : "wrong");
        EXPECT_TRUE(
            styles[static_cast<size_t>(pick - 1)].contains(right ? "rgba(30, 150, 70" : "rgba(200, 40, 40"))
            << styles[static_cast<size_t>(pick - 1)].toStdString();
        // The next question shows no verdict.
        SetUp();
        Question(1);
        Turn([] {
            for (QLabel* answer : FormGAME->lblResp)
                EXPECT_TRUE(answer->accessibleDescription().isEmpty());
            Click(FormGAME->lblResp[static_cast<size_t>(Local->Questions.CorrectAnswer - 1)]);
            Click(FormGAME->pnbSIM);
        });
    }
    FormGAME->VerdictHoldMs = 0;
}

TEST_F(Game, AQuestionIsPlayedByKeys) {
    Question(1);
    const auto key = [](Qt::Key k) { QTest::keyClick(FormGAME, k); };
    int skipsBefore = Local->Session.Players(1).Skips;
    Turn([&] {
        key(Qt::Key_2);
        EXPECT_EQ(FormGAME->Turn.SelectedAnswer, 2);
        key(Qt::Key_Backspace);
        EXPECT_EQ(FormGAME->Turn.SelectedAnswer, 0);
        // A skip: another question, the clock from the start.
        key(Qt::Key_8);
        EXPECT_EQ(Local->Session.Players(1).Skips, skipsBefore - 1);
        const int correct = Local->Questions.CorrectAnswer;
        key(static_cast<Qt::Key>(Qt::Key_A + correct - 1));
        EXPECT_EQ(FormGAME->Turn.SelectedAnswer, correct);
        key(Qt::Key_Return);
    });
    EXPECT_EQ(Local->Session.Players(1).Prize, 1000);
    EXPECT_EQ(Local->Session.Players(1).Outcome, TOutcome::Right);

    // In the chat line a digit is typed; with Alt it picks.
    Question(2);
    Turn([] {
        QLineEdit* chat = FormGAME->tedChat;
        chat->show();
        chat->clear();
        QTest::keyClick(chat, Qt::Key_3);
        EXPECT_EQ(chat->text(), "3");
        EXPECT_EQ(FormGAME->Turn.SelectedAnswer, 0);
        const auto correct = static_cast<Qt::Key>(Qt::Key_1 + Local->Questions.CorrectAnswer - 1);
        QTest::keyClick(chat, correct, Qt::AltModifier);
        EXPECT_EQ(FormGAME->Turn.SelectedAnswer, Local->Questions.CorrectAnswer);
        EXPECT_EQ(chat->text(), "3");
        QTest::keyClick(chat, Qt::Key_Return, Qt::AltModifier);
        chat->hide();
    });
    EXPECT_EQ(Local->Session.Players(1).Prize, 2000);

    // The same answer key twice confirms it, as a second click does.
    Question(3);
    Turn([] {
        const auto correct = static_cast<Qt::Key>(Qt::Key_1 + Local->Questions.CorrectAnswer - 1);
        QTest::keyClick(FormGAME, correct);
        QTest::keyClick(FormGAME, correct);
    });
    EXPECT_EQ(Local->Session.Players(1).Prize, 3000);
}

TEST_F(Game, StoppingAfterTheConfirmationKeepsTheStopValue) {
    Question(11);
    Turn([] {
        QTimer::singleShot(100, [] { Click(FormPOPUP->pnbSIM); });
        Click(FormGAME->pnbParar);
    });
    EXPECT_EQ(Local->Session.Players(1).Prize, 50000);
    EXPECT_EQ(Local->Session.Players(1).Outcome, TOutcome::Stopped);
    EXPECT_FALSE(Local->Session.Players(1).InGame);
}

TEST_F(Game, LifelinesCountAndTheMillionQuestionHasNone) {
    Question(2);
    Turn([] {
        EXPECT_EQ(FormGAME->Turn.TimeLeft, 40);
        QTest::qWait(1100); // the clock runs...
        Click(FormGAME->lblResp[static_cast<size_t>(Wrong() - 1)]);
        Click(FormGAME->pnbPular[0]); // ...a skip starts it over on a new question
        EXPECT_EQ(FormGAME->Turn.TimeLeft, 40);
        // The pick made on the old question is gone: nothing to confirm on the new one.
        EXPECT_EQ(FormGAME->Turn.SelectedAnswer, 0);
        EXPECT_FALSE(FormGAME->pnbSIM->isVisible());
        EXPECT_FALSE(FormGAME->tmrFlash.isActive());
        for (auto* mark : FormGAME->imgResp)
            EXPECT_FALSE(mark->isVisible());
        FormGAME->pnbSIMClick();
        EXPECT_TRUE(FormGAME->isVisible());
        EXPECT_TRUE(FormGAME->tmrQuestion.isActive());
        EXPECT_EQ(FormGAME->ledTempo->intValue(), 40);
        EXPECT_EQ(Local->Session.Players(1).Skips, 2);
        EXPECT_TRUE(FormGAME->pnbPular[0]->isEnabled());
        EXPECT_TRUE(FormGAME->pnbPular[1]->isEnabled());
        EXPECT_FALSE(FormGAME->pnbPular[2]->isEnabled());

        // Cards of value 2 with the right answer 1 blank answers 2 and 3.
        Local->Questions.CorrectAnswer = 1;
        FormGAME->ResumeAfterCards(AnswersToBlank(Local->Questions.CorrectAnswer, 2));
        EXPECT_FALSE(FormGAME->lblResp[0]->text().isEmpty());
        EXPECT_TRUE(FormGAME->lblResp[1]->text().isEmpty());
        EXPECT_TRUE(FormGAME->lblResp[2]->text().isEmpty());
        EXPECT_FALSE(FormGAME->lblResp[3]->text().isEmpty());
        EXPECT_EQ(Local->Session.Players(1).Cards, 0);
        EXPECT_FALSE(FormGAME->pnbCartas->isEnabled());
        // With none left, a lifeline only plays its refusal: nothing is counted or stopped.
        FormGAME->pnbCartasClick();
        EXPECT_EQ(Local->Session.Players(1).Cards, 0);
        EXPECT_TRUE(FormGAME->tmrQuestion.isActive());
        Click(FormGAME->lblResp[0]);
        Click(FormGAME->lblResp[0]);
    });
    EXPECT_EQ(Local->Session.Players(1).Prize, 2000);

    SetUp();
    Question(16);
    Turn([] {
        for (auto* b : {FormGAME->pnbUniversitarios, FormGAME->pnbPlacas, FormGAME->pnbCartas,
                        FormGAME->pnbPular[0], FormGAME->pnbPular[1], FormGAME->pnbPular[2]})
            EXPECT_FALSE(b->isEnabled());
        Click(FormGAME->lblResp[static_cast<size_t>(Wrong() - 1)]);
        Click(FormGAME->pnbSIM);
    });
    EXPECT_EQ(Local->Session.Players(1).Prize, 0); // wrong on the million leaves nothing
}

TEST_F(Game, TheScreenLooksFinishedWithARealQuestion) {
    Local->Session.PlayerCount = 3;
    for (int n = 1; n <= 3; ++n) {
        Local->Session.Players(n).Active = Local->Session.Players(n).InGame = true;
        Local->Session.Players(n).Name = n == 1 ? "Ana" : n == 2 ? "Jo\xe3o" : "Concei\xe7\xe3o";
    }
    Local->Session.ResetSession();
    Local->Session.CurrentPlayer = 2;
    Question(7);
    Turn([] {
        Click(FormGAME->lblResp[1]);
        QTest::qWait(300);
        const fs::path shots = QUIBO_BINARY_DIR "/screens";
        fs::create_directories(shots);
        EXPECT_TRUE(FormGAME->grab().save(QString::fromStdString((shots / "jogo.png").string())));
        Click(FormGAME->pnbSIM);
    });
}

TEST_F(Game, ATamperedCountdownLosesTheTurn) {
    Question(3);
    Local->Session.Players(1).Prize = 2000;
    QElapsedTimer clock;
    Turn([&clock] {
        clock.start();
        FormGAME->Turn.TimeLeft = 35; // changed from outside
    });
    EXPECT_LT(clock.elapsed(), 5000); // caught on the next tick, not by the clock running out
    EXPECT_FALSE(Local->Session.Players(1).InGame);
    EXPECT_EQ(Local->Session.Players(1).Prize, 0);
}

TEST_F(Game, ATimeOutDuringTheStopQuestionEndsTheTurnAsATimeOut) {
    Question(4);
    Local->Session.Players(1).Prize = 3000; // three right answers so far
    Local->Session.Players(1).Outcome = TOutcome::Right;
    // Nobody answers the question; the clock's ticks come faster so the 40 seconds pass
    // in well under one (the clock itself is the rules' to count).
    Turn([] {
        FormGAME->tmrQuestion.setInterval(15);
        Click(FormGAME->pnbParar);
    });
    FormGAME->tmrQuestion.setInterval(1000);
    EXPECT_EQ(FormGAME->ledTempo->intValue(), 0);
    EXPECT_FALSE(FormPOPUP->isVisible());
    EXPECT_FALSE(Local->Session.Players(1).InGame);
    EXPECT_EQ(Local->Session.Players(1).Prize, 3000); // kept, not the stop value
    EXPECT_EQ(Local->Session.Players(1).Outcome, TOutcome::Right);
}

// The channels are silent here; a recorder hears what a turn asks them for.
TEST_F(Game, ATurnIsHeardInItsCues) {
    const auto pick = [](int answer) {
        Click(FormGAME->lblResp[static_cast<size_t>(answer - 1)]);
        Click(FormGAME->lblResp[static_cast<size_t>(answer - 1)]);
    };
    const struct {
        const char* turn;
        std::function<void()> play;
        std::vector<std::string> cues;
    } cases[] = {
        {"right", [&] { pick(Local->Questions.CorrectAnswer); }, {"qualresposta", "certeza", "certa"}},
        {"wrong", [&] { pick(Wrong()); }, {"qualresposta", "certeza", "errou"}},
        {"stop",
         [] {
             QTimer::singleShot(100, [] { Click(FormPOPUP->pnbSIM); });
             Click(FormGAME->pnbParar);
         },
         {"qualresposta", "vaiparar", "okparou"}},
        // The clock speaks at 30, 20 (no lifeline used yet) and 10 seconds left; its ticks
        // come faster here.
        {"late",
         [&] {
             FormGAME->tmrQuestion.setInterval(20);
             EXPECT_TRUE(QTest::qWaitFor([] { return FormGAME->Turn.TimeLeft <= 9; }, 5000));
             FormGAME->tmrQuestion.setInterval(1000);
             pick(Local->Questions.CorrectAnswer);
         },
         {"qualresposta", "entendeu", "recursos", "entendeu", "certeza", "certa"}},
    };
    TSoundRecorder recorder;
    SoundRecorder = &recorder;
    for (const auto& c : cases) {
        SetUp();
        Question(2);
        recorder.Effects.clear();
        Turn(c.play);
        EXPECT_EQ(CueNames(recorder.Effects), c.cues) << c.turn;
    }
    SoundRecorder = nullptr;
}

TEST_F(Game, WithSpeechOnTheQuestionIsReadAsItAppearsAndNothingAfterThePick) {
    TSpeaker speaker(nullptr);
    Speaker = &speaker;
    speaker.On = true;
    TSoundRecorder recorder;
    SoundRecorder = &recorder;
    SetUp();
    // Every question unread again: once a level's are all read, the next draw may bring the
    // one on screen back, and the skip below must show another.
    ASSERT_TRUE(db->Execute("UPDATE PERGUNTAS SET LIDA = 'F'"));
    Question(2);
    recorder.Effects.clear();
    const auto shown = [] {
        std::array<std::string, 4> answers;
        for (size_t n = 0; n < 4; ++n)
            answers[n] = FormGAME->lblResp[n]->text().toStdString();
        return "fala: " + QuestionReading(FormGAME->lblQuestion->text().toStdString(), answers);
    };
    std::string first, second;
    Turn([&] {
        first = shown();
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.Effects.size() >= 1; }, 10000));
        // A skip brings another question, read as it appears.
        QTest::keyClick(FormGAME, Qt::Key_8);
        second = shown();
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.Effects.size() >= 3; }, 10000));
        const auto right = FormGAME->lblResp[static_cast<size_t>(Local->Questions.CorrectAnswer - 1)];
        Click(right);
        Click(right);
    });
    QTest::qWait(300); // nothing comes late
    EXPECT_EQ(CueNames(recorder.Effects),
              (std::vector<std::string>{first, "vaipular", second, "certeza", "certa"}));
    EXPECT_NE(first.find("\nA: "), std::string::npos);
    EXPECT_NE(first, second);
    SoundRecorder = nullptr;
    Speaker = nullptr;
}

TEST_F(Game, TheValueIsSpokenAndTheHundredThousandSaysWhetherHelpWasUsed) {
    TSoundRecorder recorder;
    SoundRecorder = &recorder;
    Local->Session.CurrentPlayer = 1;
    FormPerguntaValendo->Announce("100000", false, Local->Session.Current().AllLifelinesUnused());
    Local->Session.Players(1).Skips = 2;
    FormPerguntaValendo->Announce("100000", false, Local->Session.Current().AllLifelinesUnused());
    FormPerguntaValendo->Announce("50000", true, false); // shown already: a prize is congratulated
    // With speech on, the prize shown as a picture is said too.
    TSpeaker speaker(nullptr);
    Speaker = &speaker;
    speaker.On = true;
    FormPerguntaValendo->Announce("2000", true, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.Effects.size() == 5; }, 10000));
    Speaker = nullptr;
    FormPerguntaValendo->close();
    SoundRecorder = nullptr;
    EXPECT_EQ(recorder.Effects, (std::vector<std::string>{"100000b", "100000a", "parabens", "parabens",
                                                          "fala: Parabéns! Você ganhou 2000 reais."}));
}

namespace {

// Plays whole sessions: every question screen is answered by `answer`, which returns the
// answer to give for the player at hand (0 = stop, -1 = nothing), and the films asked for
// are kept.
struct SessionRun {
    std::vector<std::string> films;
    bool over = false; // the screen has shown the end (or the game was abandoned)
};

SessionRun PlaySession(std::function<int(int player, int question)> answer) {
    SessionRun run;
    TLocalScreen screen(*Local,
                        {*FormGAME, *FormPerguntaValendo, *FormRanking, *FormPOPUP,
                         [&run](const std::string& name) { run.films.push_back(name); }},
                        [&run] { run.over = true; });
    auto* poll = new QTimer;
    int lastQuestion = -1, lastPlayer = -1;
    QObject::connect(poll, &QTimer::timeout, [&] {
        if (!FormGAME->isVisible() || FormPOPUP->isVisible()) return;
        const int player = Local->Session.CurrentPlayer, question = Local->Session.Current().Questions;
        if (player == lastPlayer && question == lastQuestion) return; // this turn is under way
        lastPlayer = player;
        lastQuestion = question;
        const int a = answer(player, question);
        if (a < 0) return; // the test acts itself
        if (a == 0) {
            QTimer::singleShot(50, [] { QTest::mouseClick(FormPOPUP->pnbSIM, Qt::LeftButton); });
            QTest::mouseClick(FormGAME->pnbParar, Qt::LeftButton);
            return;
        }
        QTest::mouseClick(FormGAME->lblResp[static_cast<size_t>(a - 1)], Qt::LeftButton);
        QTest::mouseClick(FormGAME->lblResp[static_cast<size_t>(a - 1)], Qt::LeftButton);
    });
    poll->start(10);
    Local->SetView(&screen);
    EXPECT_TRUE(Local->Start());
    // Its steps run once the screen has played what it holds them for.
    while (!run.over) {
        QTest::qWait(5);
        while (!Steps.empty()) {
            auto step = std::move(Steps.front());
            Steps.pop_front();
            screen.Post(std::move(step));
        }
    }
    poll->stop();
    delete poll;
    Local->SetView(nullptr); // the screen of this run goes
    return run;
}

int Right() {
    return Local->Questions.CorrectAnswer;
}
int WrongOne() {
    return Local->Questions.CorrectAnswer % 4 + 1;
}

} // namespace

TEST_F(Game, OnePlayerAllRightWinsTheMillion) {
    MusicChannel = new TOGGChannel(nullptr);
    const SessionRun run = PlaySession([](int, int) { return Right(); });
    EXPECT_EQ(Local->Session.Players(1).Prize, 1000000);
    EXPECT_EQ(Local->Session.Players(1).Questions, 16);
    EXPECT_EQ(Local->Session.PlayersLeft, 1);
    EXPECT_EQ(run.films, std::vector<std::string>{"ENCERRA"});
    EXPECT_EQ(MusicChannel->LastTrack(), "ganhou02");
    delete MusicChannel;
    MusicChannel = nullptr;
}

TEST_F(Game, LeavingEndsWithTheLadderValuesAndTheirMusic) {
    MusicChannel = new TOGGChannel(nullptr);
    const struct {
        int question; // the question the player leaves on
        int answer;   // 0 = stop, else how he answers it
        int prize;
        const char* track;
        std::vector<std::string> films;
    } cases[] = {
        {11, 2, 25000, "perdeu", {}},
        {11, 0, 50000, "parou", {}},
        {16, 2, 0, "perdeu", {"bagout"}},
        {16, 0, 500000, "parou", {}},
    };
    for (const auto& c : cases) {
        SetUp();
        const SessionRun run = PlaySession([&c](int, int q) {
            return q < c.question ? Right() : c.answer == 0 ? 0 : WrongOne();
        });
        EXPECT_EQ(Local->Session.Players(1).Prize, c.prize) << c.question << "/" << c.answer;
        EXPECT_EQ(MusicChannel->LastTrack(), c.track) << c.question << "/" << c.answer;
        EXPECT_EQ(run.films, c.films) << c.question << "/" << c.answer;
    }
    delete MusicChannel;
    MusicChannel = nullptr;
}

TEST_F(Game, TwoPlayersRightOnTheMillionPlayAnotherMillionRound) {
    Local->Session.PlayerCount = 2;
    for (int n = 1; n <= 2; ++n) {
        Local->Session.Players(n).Active = Local->Session.Players(n).InGame = true;
        Local->Session.Players(n).Name = n == 1 ? "Ana" : "Bia";
    }
    // Both right up to the first million; then Bia answers wrong on the second one.
    PlaySession([](int player, int q) { return player == 2 && q == 17 ? WrongOne() : Right(); });
    EXPECT_EQ(Local->Session.Players(1).Questions, 17);
    EXPECT_EQ(Local->Session.Players(1).Prize, 1000000);
    EXPECT_EQ(Local->Session.Players(2).Prize, 0);
    EXPECT_EQ(Local->Session.PlayersLeft, 1);
}

TEST_F(Game, AQuestionThatCannotBeFetchedEndsTheTurnAsATimeOut) {
    const auto groups = Local->Questions.Groups;
    Local->Questions.Groups = {"4242"}; // a category without questions
    std::string warning;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&warning] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = box->text().toStdString();
            box->accept();
        }
    });
    poll.start(20);
    const SessionRun run = PlaySession([](int, int) { return Right(); });
    Local->Questions.Groups = groups;
    EXPECT_EQ(warning, "Ocorreu um erro ao buscar a pergunta!");
    EXPECT_FALSE(Local->Session.Players(1).InGame);
    EXPECT_EQ(Local->Session.Players(1).Questions, 1);
    EXPECT_EQ(Local->Session.Players(1).Prize, 0);
    EXPECT_EQ(run.films, std::vector<std::string>{"bagout"});
}

// A quit request (SIGTERM, the desktop logging out) during a turn ends the session where it
// is: no further question, no verdict the player did not give, no record stored. It ends
// this program's screens for good, so it runs last.
TEST_F(Game, ZzAQuitDuringATurnAbandonsTheSession) {
    const std::string records = AppFile("zfmg.dat");
    const auto content = [&records] {
        std::ifstream in(records, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const bool hadRecords = std::filesystem::exists(records);
    const std::string before = content();
    PlaySession([](int, int question) {
        if (question < 3) return Right();
        RequestQuit();
        return -1;
    });
    EXPECT_FALSE(FormGAME->isVisible());
    EXPECT_EQ(Local->Session.Players(1).Questions, 3) << "the ladder was walked on without the player";
    EXPECT_EQ(Local->Session.Players(1).Prize, 2000);
    EXPECT_EQ(std::filesystem::exists(records), hadRecords);
    EXPECT_EQ(content(), before);
}
