// The room lobby: the players of one room with their ready and owner marks, the chat, the
// packages of the room's matches, and the receive thread that hands every notice of the
// room server to the lobby's dispatcher while the lobby is shown.
#pragma once

#include "form.h"

#include <QTimer>

#include <array>
#include <condition_variable>
#include <cstdint>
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

  private:
    void Execute();
    // Runs `work` on the user-interface thread and waits for it.
    template <class F> void OnUiThread(F work);

    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool run_ = false;     // asked to read
    bool reading_ = false; // out of its pause
    bool stop_ = false;
    bool ended_ = false;
    std::thread thread_;
};

class TFormLobby : public TClientForm {
    Q_OBJECT
  public:
    explicit TFormLobby(QWidget* parent);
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

    // Shows the lobby until it closes; the receive thread is paused again when it returns.
    void Run();
    // Ends the match screen, the prize screen and the lobby.
    void CloseAll();
    // Every present player is ready.
    bool AllReady() const;
    void ShowPlayers();
    // Handles one message of the room server; false when its content could not be read.
    bool Dispatch(uint8_t code, const std::string& body);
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
    void OnKicked(std::string fields);
    void OnPlayerLeft(std::string fields);
    void OnPackagesAdded(std::string fields);
    void OnPackagesRemoved(std::string fields);
    // The user's own slot, 0 when he has none.
    int OwnSlot() const;
    // A message of the lobby in the pop-up, waiting for its OK.
    void Say(const char* title, const char* text);
    void CommunicationError();

  public:
    TClientThread ReceiveThread;
};

// The first slot that holds the player with this id, 0 when none does.
int SlotOf(int64_t id);

// The online match, driven by the lobby's dispatcher: the notices of the room server
// applied to the question screen and the player slots.
void OnQuestion(std::string fields);
void OnAnswerResult(std::string fields);
void OnPlayerStopped(std::string fields);
void OnLifelineResult(std::string fields);
void OnRoundResults(std::string fields);

// A player line of the question screen in its colour.
void ShowPlayerLine(int slot, const char* colour);
