// The updater's windows: the main window with its status lines, progress bars and proxy
// panel; the online question; the news.
#pragma once
#include "form.h"
#include "run.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>

class TPictureButton;
class TScrollingText;

class TFormMain : public QWidget, public TUpdaterView {
  public:
    explicit TFormMain(const QStringList& arguments);
    ~TFormMain() override;
    // The program ends before showing anything: no language, or another copy runs.
    bool Refused() const { return refused_; }

    // What the run shows.
    void ShowStatus(const std::string& status, const std::string& detail) override;
    void SetBusy(bool on) override;
    void SetOverall(int position, int maximum) override;
    void SetFileProgress(long long position, long long maximum) override;
    void ErrorBox(const std::string& text) override;
    void ShowNews(const std::string& caption, const std::string& text) override;
    void KeepResponsive() override;
    void Wait(int ms, bool frozen) override;
    bool StartProgram(const std::string& name, const std::vector<std::string>& arguments) override;
    void ArmActionTimer() override;
    void CloseNow() override;

    QLabel *imgBack, *lbURL, *lbUpdate, *lbOnline, *lbMsg;
    QPushButton* bbStop;
    QProgressBar *ggUpdate, *alpbFile;
    QFrame* pnProxy;
    QCheckBox *cbProxy, *cbRequire;
    QLineEdit *edServer, *edPort, *edUser, *edPassword;
    TPictureButton* SpeedButton1;
    QTimer Timer, TimerAction;

  protected:
    void showEvent(QShowEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  public:
    // The action timer's tick: the first evaluates the command line and starts the run; the
    // next one starts the client when it may, and closes the window.
    void ActionTick();

  private:
    void BuildProxyPanel();
    void AskOnline();
    void CheckForUpdates();
    void LoadProxySettings();
    void SaveProxySettings();
    void RequireClicked();
    void PortLeft();
    void ProxyOk();
    QString Text(const char* key) const;

    QStringList arguments_;
    int languageIndex_ = 0;
    bool refused_ = false, started_ = false, asked_ = false;
    std::unique_ptr<TUpdateRun> run_;
};

// Only its two buttons close it.
class TFormSingleMulti : public TClientForm {
  public:
    TFormSingleMulti();
    bool Online = false;
    QLabel *Label1, *Label2;
    TPictureButton *pnbSIM, *pnbNAO;
    TScrollingText* alstAviso;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Answer(bool online);
};

class TFormNews : public QDialog {
  public:
    TFormNews();
    QPlainTextEdit* mmNews;
};

extern TFormMain* FormMain;
extern TFormSingleMulti* FormSingleMulti;
extern TFormNews* FormNews;
