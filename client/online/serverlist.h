// The room servers of the last login: the player picks one, logs in on it, takes its
// catalogue of question packages and goes on to its rooms, with a keep-alive every two
// minutes while he stays there.
#pragma once

#include "catalogue.h"
#include "exchange.h"
#include "form.h"
#include "onlinesession.h"
#include "replies.h"

#include <QTimer>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class QLabel;
class QTableWidget;
class TPictureButton;

// A small turning wheel of dots: work in progress.
class TBusyMark : public QWidget {
  public:
    explicit TBusyMark(QWidget* parent);
    void Start();
    void Stop();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QTimer timer_;
    int step_ = 0;
};

// What the attempt on the room server came to.
struct TRoomLogin {
    enum class TOutcome { NoConnection, NoReply, Invalid, Refused, NoCatalogue, InvalidCatalogue, Accepted };
    TOutcome outcome = TOutcome::NoConnection;
    std::optional<TRoomLoginReply> reply; // from Refused on
    std::string catalogue;
};

class TFormServersList : public TClientForm {
    Q_OBJECT
  public:
    // `session`: the conversation on the room server the player logs into; `rooms`: the
    // browser shown once he is in.
    TFormServersList(QWidget* parent, TOnlineSession& session, TClientForm& rooms);

    QTableWidget* stgServers;
    QLabel* lblSelecionado;
    TPictureButton* pnbConectar;
    TPictureButton* pnbVoltar;
    TBusyMark* aniAVI;
    QTimer KAS_Timer;
    int SelectedRow = -1;

    // The account the login was accepted for (digests, as the room login sends them) and
    // the room servers it listed.
    void SetAccount(const std::string& accountDigest, const std::string& passwordDigest,
                    std::vector<TRoomServerEntry> servers);
    const std::vector<TRoomServerEntry>& Servers() const { return servers_; }
    void FormShow();
    void pnbConectarClick();
    void Select(int row);
    bool Busy() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void SetBusy(bool busy);
    void LoadCatalogue(const std::string& body);
    void RoomLoginAnswered(const TRoomLogin& login);
    TOnlineSession& session_;
    TClientForm& rooms_;
    std::string accountDigest_, passwordDigest_;
    std::vector<TRoomServerEntry> servers_;
    TExchange exchange_{this};
};

// The list grids of the online screens: whole rows chosen, no headers, white on the
// screens' blue. `choose` is told the row the player clicks or moves to with the arrows;
// Tab leaves the grid for the next control.
QTableWidget* ListGrid(QWidget* parent, const char* name, const QRect& where,
                       std::initializer_list<int> widths, int rowHeight, std::function<void(int row)> choose);

// The lines of a package catalogue ("<number>)<name>"); none when its count is 0.
std::vector<std::string> CatalogueLines(const std::string& body);
