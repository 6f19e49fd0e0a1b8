// The room lobby: the players of one room with their ready and owner marks, the chat, the
// packages of the room's matches, and the receive thread that hands every notice of the
// room server to the lobby's dispatcher while the lobby is shown.
#pragma once

#include "controller.h"
#include "form.h"
#include "onlinesession.h"

#include <QTimer>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class QLabel;
class QLCDNumber;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class TClickLabel;
class TPictureButton;

// Reads the room server's messages while the lobby is shown and has each one handled on the
// user-interface thread, one at a time; it reads nothing while paused, so the room browser
// is the only reader then. A pause takes effect between messages.
class TClientThread {
  public:
    TClientThread(); // paused
    ~TClientThread();
    TClientThread(const TClientThread&) = delete;
    TClientThread& operator=(const TClientThread&) = delete;

    // Starts reading and waits until the thread runs.
    void Resume();
    // Stops the reading after the message at hand; returns at once.
    void Pause();
    // Waits, the windows painting, until the thread reads no more.
    void WaitPaused();
    // The thread has ended after an error and reads no more.
    bool Ended() const;
    // Ends it for good: what it read could not be handled.
    void End();

  private:
    void Execute();
    // Runs `work` on the user-interface thread and waits for it.
    template <class F> void OnUiThread(F work);

    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool run_ = false;      // asked to read
    bool reading_ = false;  // out of its pause
    uint64_t readings_ = 0; // times it came out of its pause
    bool stop_ = false;
    bool ended_ = false;
    std::thread thread_;
};

// What the player does on the question screen, sent to the room server through the room's
// session; its verdicts and help come back through the lobby.
class TOnlineGame : public TGameController {
  public:
    // `leave`: the lobby's back action.
    TOnlineGame(TOnlineSession& session, std::function<void()> leave)
        : session_(session), leave_(std::move(leave)) {}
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
    std::function<void()> leave_;
};

// The match on the question screen: what the session reports of the match, shown.
class TMatchScreen {
  public:
    TMatchScreen(TOnlineSession& session, std::function<void()> leave)
        : session_(session), game_(session, std::move(leave)) {}
    void Question(bool newMatch);
    void Verdict(int slot, bool right, bool own);
    void Stopped(int slot, bool own);
    void SkipAnswered(bool granted);
    void CardsAnswered(bool granted, int value, const std::vector<int>& blanked);
    void SignsAnswered(bool granted, const std::array<int, 4>& votes);
    void StudentsAnswered(bool granted, const std::string& answers);
    void MatchOver(bool hadResults);
    // A player line of the question screen in its colour.
    void ShowPlayerLine(int slot, const char* colour);

  private:
    void ShowQuestion();
    TOnlineSession& session_;
    TOnlineGame game_;
};

class TFormLobby : public TClientForm, private TOnlineView {
    Q_OBJECT
  public:
    // `session`: the room's conversation this lobby shows and speaks through.
    TFormLobby(QWidget* parent, TOnlineSession& session);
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

    // Shows the lobby of the room until it closes; the receive thread is paused again when
    // it returns.
    void Run(const QString& room);
    // A room left: no package chosen, the chats empty.
    void ClearRoom();
    // The room's session takes the player, the room and the offered packages as the
    // screens have them, and reports to this lobby.
    void Enter();
    // Ends the match screen, the prize screen and the lobby.
    void CloseAll();
    void ShowPlayers();
    // Handles one message of the room server; false when its content could not be read.
    bool Dispatch(uint8_t code, const std::string& body);
    // A message the receive thread read: handled in arrival order, one at a time, never
    // inside the handling of another (a pop-up's or a cue's wait lets the next one wait).
    void Post(uint8_t code, const std::string& body);
    // The connection failed: told after the messages read before it.
    void PostBroken();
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
    void ChatLine(const std::string& line) override;
    void PackagesChanged() override;
    void StartRefused(const std::string& reason) override;
    void Removed() override;
    void LeftRoom(bool failed) override;
    void ServerDown() override;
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

    void Drain();
    // A message of the lobby in the pop-up, waiting for its OK.
    void Say(const char* title, const QString& text);

    TOnlineSession& session_;
    TMatchScreen match_;
    struct TArrival {
        bool broken;
        uint8_t code;
        std::string body;
    };
    std::deque<TArrival> inbox_;
    bool draining_ = false;

  public:
    TClientThread ReceiveThread;
};
