// The question screen: one player's turn at one question, with the countdown, the three
// prize values, the stop button, the six lifelines and, online, the chat strip.
#pragma once

#include "controller.h"
#include "form.h"
#include "gamesession.h"
#include "turn.h"

#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QLCDNumber;
class QLineEdit;
class QPlainTextEdit;
class TClickLabel;
class TEllipseGauge;
class TPictureButton;

class TFormGAME : public TClientForm {
    Q_OBJECT
  public:
    explicit TFormGAME(QWidget* parent);

    QLabel* imgSINGLE;
    QLabel* ImageBG;
    QLabel* lblQuestion;
    std::array<TClickLabel*, 4> lblResp, lblNum, imgResp;
    std::array<QLabel*, 8> lblJog;
    QLabel* lblUnique;
    QLabel* lblAssistindo; // online, out of the match
    QLabel* imgErrar;
    QLabel* imgParar;
    QLabel* imgAcertar;
    TEllipseGauge* rmgTempo;
    QLabel* imgTempo;
    QLCDNumber* ledTempo;
    TPictureButton* pnbParar;
    TPictureButton* pnbSIM;
    TPictureButton* pnbNAO;
    TPictureButton* pnbUniversitarios;
    TPictureButton* pnbPlacas;
    TPictureButton* pnbCartas;
    std::array<TPictureButton*, 3> pnbPular;
    QPlainTextEdit* tmmChat;
    QLineEdit* tedChat;
    TPictureButton* pnbSend;
    QTimer tmrFlash, tmrQuestion, tmrCurrentPlayer, TimerRefresh;

    TTurn Turn; // the countdown and the pick of the question shown
    bool CloseAllowed = false;
    // Turns the background window's gradient (degrees) as the clock runs down; nothing
    // when not set.
    std::function<void(int)> BackgroundRotation;

    void ShowAnswerMark(bool visible);
    void ShowVerdict(bool right);
    void RefreshLifelines();
    // The player's own verdict or stop, once it is in his slot: its cue, and the verdict lit
    // on his pick, in sight for VerdictHoldMs at least, so that it is seen with the sound
    // off too.
    void PlayVerdict(bool right);
    void PlayStop();
    int VerdictHoldMs = 1500;
    // Online, out of the match: the player only watches, no control of the turn lit.
    void ShowWatching();
    // A player out of a shared match may leave the room at any moment.
    void LetLeave();
    // The help of a lifeline given: each counts it in the player's slot and lets the clock go on.
    void ResumeAfterSkip();
    void ResumeAfterCards(const std::vector<int>& blanked);
    // The audience's signs (votes for answers 1-4) and the students' three answers.
    void ShowSigns(const std::array<int, 4>& votes);
    void ShowStudents(const std::string& answers);
    // The question resumes after a lifeline the server refused, with its count as it is.
    void ResumeAfterRefusal();
    // Ends the turn's screen: the turn decided, or the online match at its end.
    void CloseScreen();
    // The online match is over (or the room left): the screen closes and the local game
    // decides again.
    void EndMatch();
    // What the screen shows of the question and the players; `colour` a style colour name.
    void ShowQuestion(const std::string& question, const std::array<std::string, 4>& answers);
    void HidePlayerLines();
    void ShowPlayerLine(int slot, const std::string& text, const char* colour);
    // The room's chat strip.
    void AddChatLine(const QString& line);
    void ClearChat();
    // The clock ran out: its cue.
    void PlayTimeOut();
    // Who decides the turns shown from now on: the local game or the online match. The
    // screen is shown only with one.
    void SetController(TGameController* controller) { controller_ = controller; }
    TGameController& Controller() { return *controller_; }
    TGameSession& Game() { return Controller().Game(); }

    // The answer clicked, the lifelines and the stop, as the player's clicks call them.
    void AnswerClick(int n);
    void pnbSIMClick();
    void pnbNAOClick();
    void pnbPararClick();
    void SkipClick();
    void pnbCartasClick();
    void pnbPlacasClick();
    void pnbUniversitariosClick();

  protected:
    // The question by keyboard: 1-4 or A-D pick (the same key again confirms), Enter
    // confirms, Backspace cancels, P stops, 5-8 the lifelines in the order they stand
    // (students, signs, cards, a skip). In the chat line the same keys go with Alt.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // A key of the question's (see keyPressEvent): true when it is one, done or refused.
    bool QuestionKey(int key);
    // The cue that asks for the answer, or with speech on the new question read aloud.
    void AskForTheAnswer(bool newQuestion);
    void FormShow();
    void Confirm();
    void tmrQuestionTimer();
    void tmrFlashTimer();
    void tmrCurrentPlayerTimer();
    void TimeOut();
    void SendChat();
    // Runs the countdown's timer while the turn's clock runs.
    void SyncClock();
    void ShowClock();
    // Holds the countdown for a lifeline; false when the player has none of it left.
    bool BeginLifeline(TLifeline kind);
    void FinishLifeline(bool newQuestion);
    void ClearPick();
    void Finish();
    // The player's answer to "Você vai parar???".
    void StopAnswered(bool yes);
    void RotateBackground(int degrees);

    bool closing_ = false;
    TGameController* controller_ = nullptr;
};

extern TFormGAME* FormGAME;
