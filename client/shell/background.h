// The full-screen background window. It checks that the client may run, then runs the
// whole session: log, database, waiting package, sound, films, network, main menu, and
// the orderly shutdown of all of it. Closing it ends the program.
#pragma once

#include "form.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

class TFormBG : public QWidget {
    Q_OBJECT
  public:
    TFormBG();
    ~TFormBG() override;

    // A start-up check refused to run; the program ends without a session.
    bool Terminated() const { return terminated_; }
    // The question package the updater left, if any, and then every kept package the
    // database lacks (after an update replaced it), with the progress panel.
    void ImportPackage();
    // The gradient's angle; the question screen turns it as the clock runs out.
    void SetGradientRotation(int degrees);

    QLabel* imgBG;
    QFrame* pnlImportar;
    QProgressBar* alpbProgress;
    QTimer TimerStart;

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void TimerStartTimer();
    // Closing the background window ends the program.
    void EndProgram();

    bool OpenDatabase();
    void OpenSoundChannels(bool silent);
    bool PlayLogoFilms();
    void CloseSoundChannels();

    bool terminated_ = false;
    int rotation_ = 50;
};

extern TFormBG* FormBG;

// The start-up checks' texts and rules, kept apart so they can be checked alone.
QString AlreadyRunningText(const std::string& matchedEntry);
QString ResolutionText();
bool ScreenFitsGame(const QSize& screen);
