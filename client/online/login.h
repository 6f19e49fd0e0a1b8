// The entrance to online play: the login form, with the news, the remembered account and
// the login on the account server, and the registration of a new account.
#pragma once

#include "exchange.h"
#include "form.h"

#include <QTimer>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QTextEdit;
class TPictureButton;

// Whether the machine is on a network: it has an address that is not the loopback one.
bool MachineOnline();

// A form whose Enter moves to the next control and whose status line shows its texts
// upper-cased, repainted at once.
class TAccountForm : public TClientForm {
    Q_OBJECT
  public:
    TAccountForm(const QString& caption, QWidget* parent, QSize size);
    QLabel* lblStatus = nullptr;
    QTimer TimerRefresh;
    void SetStatus(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class TFormLogin : public TAccountForm {
    Q_OBJECT
  public:
    explicit TFormLogin(QWidget* parent);

    // Whether the machine is on a network (tests stand in for it).
    std::function<bool()> OnlineCheck = MachineOnline;
    // The player accepted a question package to fetch: the main menu is closed.
    std::function<void()> PackageAccepted;

    QTextEdit* tmmNews;
    QLineEdit* edtConta;
    QLineEdit* edtSenha;
    TPictureButton* pnbSalvarSenha;
    TPictureButton* pnbConectar;
    TPictureButton* pnbNovaConta;
    TPictureButton* pnbVoltar;

    bool Remember() const { return remember_; }
    void FormShow();
    void pnbSalvarSenhaClick();
    void pnbConectarClick();
    void pnbNovaContaClick();
    // The login is on its way to the account server.
    bool Busy() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void SetRemember(bool on);
    bool Online();
    void EnableButtons(bool enabled);
    void LoginAnswered(const TAccountReply& reply);
    bool remember_ = false;                      // the remember box's state
    std::string accountDigest_, passwordDigest_; // of the login under way or accepted
    TExchange exchange_{this};
};

class TFormNovaConta : public TAccountForm {
    Q_OBJECT
  public:
    explicit TFormNovaConta(QWidget* parent);

    QLineEdit* edtLOGIN;
    QLineEdit* edtNickName;
    QLineEdit* edtSENHA;
    QLineEdit* edtSenhaBKP;
    QComboBox* cbxSexo;
    QLineEdit* medNascimento;
    QLineEdit* edtEmail;
    QLineEdit* edtCidade;
    QComboBox* cbxEstados;
    QComboBox* cbxPais;
    TPictureButton* pnbRegistrar;
    TPictureButton* pnbVoltar;

    void FormShow();
    void pnbRegistrarClick();
    // The registration is on its way to the account server.
    bool Busy() const { return exchange_.Busy(); }

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The first check that fails: its field gets the focus (and shows its hint).
    bool Check();
    void Register();
    void Registered(const TAccountReply& reply);
    TExchange exchange_{this};
};

// The settings file of the remembered account: "quibo.set", one line of the account and
// the password under the installation's key. Empty fields when it cannot be read.
std::pair<std::string, std::string> ReadRememberedLogin();
bool WriteRememberedLogin(const std::string& account, const std::string& password);
