// The room lobby: the players of one room with their ready and owner marks, the chat and
// the packages of the room's matches, as the room's session has them.
#pragma once

#include "controller.h"
#include "form.h"
#include "onlinesession.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLCDNumber;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class TClickLabel;
class TPictureButton;
class TFormGAME;
class TFormPerguntaValendo;
class TFormRanking;

// What the player does on the question screen, sent to the room server through the room's
// session; its verdicts and help come back through the lobby.
class TOnlineGame : public TGameController {
  public:
    // `leave`: the lobby's back action.
    TOnlineGame(TOnlineSession& session, TFormGAME& screen, std::function<void()> leave)
        : session_(session), screen_(screen), leave_(std::move(leave)) {}
    TGameSession& Game() override { return session_.Game; }
    bool Shared() const override { return true; }
    void Answer(int n) override;
    void Stop() override;
    void TimeOut() override;
    void Lifeline(TLifeline kind) override;
    void Chat(const std::string& text) override;
    bool LeaveRoom() override;

  private:
    TOnlineSession& session_;
    TFormGAME& screen_;
    std::function<void()> leave_;
};

// The screens a room's match is shown on: the question screen, the value announced before
// each question, and the match's results.
struct TMatchScreens {
    TFormGAME& question;
    TFormPerguntaValendo& announce;
    TFormRanking& records;
};

// The match on the question screen: what the session reports of the match, shown.
class TMatchScreen : public TMatchView {
  public:
    TMatchScreen(TOnlineSession& session, const TMatchScreens& screens, std::function<void()> leave)
        : session_(session), screen_(screens.question), announce_(screens.announce),
          records_(screens.records), game_(session, screens.question, std::move(leave)) {}
    void Question(bool newMatch) override;
    void Verdict(int slot, bool right, bool own) override;
    void Stopped(int slot, bool own) override;
    void SkipAnswered(bool granted) override;
    void CardsAnswered(bool granted, int value, const std::vector<int>& blanked) override;
    void SignsAnswered(bool granted, const std::array<int, 4>& votes) override;
    void StudentsAnswered(bool granted, const std::string& answers) override;
    void MatchOver(bool hadResults) override;
    // A player line of the question screen in its colour.
    void ShowPlayerLine(int slot, const char* colour);

  private:
    void ShowQuestion();
    TOnlineSession& session_;
    TFormGAME& screen_;
    TFormPerguntaValendo& announce_;
    TFormRanking& records_;
    TOnlineGame game_;
};

class TFormLobby : public TClientForm, private TOnlineView {
    Q_OBJECT
  public:
    // `session`: the room's conversation this lobby shows and speaks through; `match`:
    // the screens its matches are shown on.
    TFormLobby(QWidget* parent, TOnlineSession& session, const TMatchScreens& match);
    ~TFormLobby() override;

    QLabel* lblSala;
    std::array<TClickLabel*, 8> lblPlayer;
    std::array<QLabel*, 8> imgONOFF, imgADMIN;
    QPixmap imgADMINPicture, imgREADY, imgNOTREADY;
    QLCDNumber* ledPlayers;
    QListWidget* lbxServerPackages;
    QListWidget* lbxPackagesSelected;
    TPictureButton* pnbAdicionar;
    TPictureButton* pnbRemover;
    TPictureButton* pnbReady;
    TPictureButton* pnbINICIAR;
    TPictureButton* pnbKICK;
    TPictureButton* pnbVoltar;
    QPlainTextEdit* tmmChat;
    QLineEdit* tedChat;
    TPictureButton* pnbEnviar;
    QTimer TimerBroken, TimerRefresh;
    int32_t KickTarget = 0;

    // Shows the lobby of the room the session is in until it closes.
    void Run(const QString& room);
    // A room left: no package chosen, the chats empty.
    void ClearRoom();
    // The room's session reports to this lobby from now on.
    void Enter();
    // Ends the match screen, the prize screen and the lobby.
    void CloseAll();
    void ShowPlayers();
    // A line in the lobby's chat and the match screen's.
    void AddChatLine(const std::string& line);
    // The start, add and remove buttons as the user's own slot allows them.
    void RefreshAdminButtons();

    void PlayerClick(int n);
    void pnbKICKClick();
    void pnbReadyClick();
    void pnbINICIARClick();
    void pnbVoltarClick();
    void pnbAdicionarClick();
    void pnbRemoverClick();
    void pnbEnviarClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    // What the session reports.
    void PlayersChanged() override;
    void ReadyNoticed() override;
    void ChatLine(const std::string& line) override;
    void PackagesChanged() override;
    void StartRefused(const std::string& reason) override;
    void Removed() override;
    void LeftRoom(bool failed) override;
    void ServerDown() override;
    void ConnectionLost(bool quiet) override;
    void ProtocolError(bool quiet) override;
    void UnknownMessage() override;
    void Question(bool newMatch) override { match_.Question(newMatch); }
    void Verdict(int slot, bool right, bool own) override { match_.Verdict(slot, right, own); }
    void Stopped(int slot, bool own) override { match_.Stopped(slot, own); }
    void SkipAnswered(bool granted) override { match_.SkipAnswered(granted); }
    void CardsAnswered(bool granted, int value, const std::vector<int>& blanked) override {
        match_.CardsAnswered(granted, value, blanked);
    }
    void SignsAnswered(bool granted, const std::array<int, 4>& votes) override {
        match_.SignsAnswered(granted, votes);
    }
    void StudentsAnswered(bool granted, const std::string& answers) override {
        match_.StudentsAnswered(granted, answers);
    }
    void MatchOver(bool hadResults) override;

    // A message of the lobby in the pop-up, waiting for its OK.
    void Say(const char* title, const QString& text);

    TOnlineSession& session_;
    TMatchScreens screens_;
    TMatchScreen match_;
};
