// The rooms of a room server: the browser with its list, joining (with the password
// prompt for protected rooms) and creating a room, and what they leave in the player
// slots for the lobby.
#pragma once

#include "form.h"
#include "login.h"
#include "onlinesession.h"

#include <QStyledItemDelegate>
#include <QTimer>

#include <string>
#include <vector>

class QLabel;
class QLCDNumber;
class QLineEdit;
class QTableWidget;
class TPictureButton;

// Nobody present, and the lobby's chosen packages and both chats emptied.
void ClearRoomState(TOnlineSession& session);

class TFormLobbyJoin : public TClientForm {
    Q_OBJECT
  public:
    TFormLobbyJoin(QWidget* parent, TOnlineSession& session);

    QTableWidget* stgRooms;
    QLabel* lblNICK;
    QLabel* lblRanking;
    QLabel* lblSelecionada;
    TPictureButton* pnbAtualizar;
    TPictureButton* pnbCriarPartida;
    TPictureButton* pnbEntrarPartida;
    TPictureButton* pnbVoltar;
    QTimer TimerRefresh;
    // Looks at the connection while the browser waits for the player.
    QTimer TimerWatch;
    std::vector<std::string> RoomLines;
    int SelectedRoom = -1;

    void pnbAtualizarClick();
    void pnbCriarPartidaClick();
    void pnbEntrarPartidaClick();
    void Select(int row);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void EnableButtons(bool enabled);
    // The lobby's answer to a join: the players, then the result.
    void ReceiveJoin();
    // While the browser waits for the player it alone reads the connection: the server's
    // notice that it goes down, or a closed connection, is told and the browser closes.
    void Watch();
    // Above 0 while the browser's own exchanges, or the forms they show, read the connection.
    int busy_ = 0;
    TOnlineSession& session_; // the players of the room it enters
};

class TFormCriarPartida : public TAccountForm {
    Q_OBJECT
  public:
    TFormCriarPartida(QWidget* parent, TOnlineSession& session);

    QLineEdit* tedNomeDaSala;
    QLineEdit* edtSenha;
    QLCDNumber* ledPlayers;
    TPictureButton* pnbINC;
    TPictureButton* pnbDEC;
    TPictureButton* pngbINICIAR;
    TPictureButton* pngbVoltar;
    int PlayerLimit = 8; // back to 8 at every showing

    void pngbINICIARClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    TOnlineSession& session_; // the players of the room it opens
};

class TFormSenha : public TClientForm {
    Q_OBJECT
  public:
    explicit TFormSenha(QWidget* parent);

    QLineEdit* tedSenha;
    TPictureButton* pnbOK;
    TPictureButton* pnbCancelar;

  protected:
    void showEvent(QShowEvent* event) override;
};

// A password box: shown as "X", a typed blank becomes "_".
QLineEdit* PasswordEdit(QWidget* parent, const char* name, const QRect& where, int limit);
