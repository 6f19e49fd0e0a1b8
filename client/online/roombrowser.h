// The rooms of a room server: the browser with its list, joining (with the password
// prompt for protected rooms) and creating a room, and what they leave in the player
// slots for the lobby.
#pragma once

#include "form.h"
#include "login.h"
#include "onlinesession.h"
#include "roomlink.h"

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

// The rooms of the room server. While it is shown the link reads the room server's every
// message, so the server going down or the connection closing is told at once.
class TFormLobbyJoin : public TClientForm, private TOnlineView {
    Q_OBJECT
  public:
    TFormLobbyJoin(QWidget* parent, TOnlineSession& session, TRoomLink& link);

    QTableWidget* stgRooms;
    QLabel* lblNICK;
    QLabel* lblRanking;
    QLabel* lblSelecionada;
    TPictureButton* pnbAtualizar;
    TPictureButton* pnbCriarPartida;
    TPictureButton* pnbEntrarPartida;
    TPictureButton* pnbVoltar;
    QTimer TimerRefresh;
    int SelectedRoom = -1; // a row of the session's rooms

    void pnbAtualizarClick();
    void pnbCriarPartidaClick();
    void pnbEntrarPartidaClick();
    void Select(int row);
    // Nothing asked of the server and the player's buttons lit.
    bool Idle() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void RoomsListed(TRequestAnswer answer) override;
    void JoinAnswered(TRequestAnswer answer, char result) override;
    void ServerDown() override;
    void ConnectionLost(bool quiet) override;
    void EnableButtons(bool enabled);
    // Back from a room, or from a try to enter one: the list anew, or out when the
    // conversation is over.
    void BackFromRoom();
    TOnlineSession& session_;
    TRoomLink& link_;
};

class TFormCriarPartida : public TAccountForm, private TOnlineView {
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
    int PlayerLimit = 8; // kept from one showing to the next for the whole run

    void pngbINICIARClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void CreateAnswered(TRequestAnswer answer, bool created) override;
    void ServerDown() override;
    void ConnectionLost(bool quiet) override;
    void EnableButtons(bool enabled);
    TOnlineSession& session_; // the room it opens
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
