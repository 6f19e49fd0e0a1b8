// A whole local game for two players, from the main menu through the selection screen,
// the questions of the shipped bank, the prize announcements and the records, back to the
// menu, on the installed program.
#include "cipher.h"
#include "clicklabel.h"
#include "game.h"
#include "gameforms.h"
#include "mainmenu.h"
#include "picturebutton.h"
#include "popup.h"
#include "ranking.h"
#include "settings.h"

#include "client/clientrun.h"
#include "programfolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

// Clicks are made from a timer of their own: what they open runs its own loop, and the
// player's timer must keep ticking inside it.
void Click(QWidget* w) {
    QTimer::singleShot(0, w, [w] { QTest::mouseClick(w, Qt::LeftButton); });
}

// The players' part: Alice is right and then wrong, Bruno is right and then stops.
struct Player {
    int stage = 0;
    int answered = -1; // player * 100 + question of the turn already played
    bool grabbedRecords = false;

    void Tick() {
        QWidget* top = QApplication::activeModalWidget();
        if (!top || !top->isVisible()) return; // still starting up
        if (FormPOPUP && top == FormPOPUP && FormPOPUP->pnbSIM->isVisible()) return Click(FormPOPUP->pnbSIM);
        if (stage == 0 && top == FormMain) {
            stage = 1;
            Grab(FormMain, "menu.png");
            return Click(FormMain->pnbJogar);
        }
        if (stage == 1 && top == FormPackages) {
            QTest::keyClicks(FormPackages->tedPlayer[0], "Alice");
            QTest::keyClicks(FormPackages->tedPlayer[3], "Bruno");
            Click(FormPackages->pbAdicionartTodos);
            stage = 2;
            return Click(FormPackages->pbtINICIAR);
        }
        if (stage == 2 && top == FormGAME) {
            const int turn = FormPackages->Game().Session.CurrentPlayer * 100 +
                             FormPackages->Game().Session.Current().Questions;
            if (turn == answered || !FormGAME->tmrQuestion.isActive()) return;
            answered = turn;
            const int question = FormPackages->Game().Session.Current().Questions;
            if (question == 2 && FormPackages->Game().Session.CurrentPlayer == 2)
                return Click(FormGAME->pnbParar);
            const int answer = question == 2 ? FormPackages->Game().Questions.CorrectAnswer % 4 + 1
                                             : FormPackages->Game().Questions.CorrectAnswer;
            Click(FormGAME->lblResp[static_cast<size_t>(answer - 1)]);
            return Click(FormGAME->lblResp[static_cast<size_t>(answer - 1)]);
        }
        if (stage == 2 && top == FormRanking && !grabbedRecords) {
            grabbedRecords = true;
            Grab(FormRanking, "recordes.png");
            Grab(FormPerguntaValendo, "valor.png");
        }
        if (stage == 2 && top == FormPackages && !FormPackages->Game().Session.AnyPlayerInGame()) {
            stage = 3;
            return Click(FormPackages->pngbVoltar);
        }
        if (stage == 3 && top == FormMain) {
            stage = 4;
            Click(FormMain->pnbSair);
        }
    }
};

} // namespace

TEST(FullGame, TwoPlayersPlayFromTheMenuToTheRecords) {
    const fs::path folder = InstalledFolder("full-game");
    Player player;
    EXPECT_EQ(RunClient(
                  folder, 800, 600, [&player] { player.Tick(); }, 180),
              0);

    const auto lines = ReadRecords((folder / "zfmg.dat").string());
    EXPECT_EQ(lines, (std::vector<std::string>{RecordLine(500, 2, "Alice"), RecordLine(1000, 2, "Bruno")}));
    const std::string log = ReadFile(folder / "quibo.log");
    EXPECT_NE(log.find("Main Menu Return"), std::string::npos);
    EXPECT_NE(log.find("<<< LOG FILE - CLOSE!"), std::string::npos);
}
