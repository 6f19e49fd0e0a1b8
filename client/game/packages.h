// The player and category selection: up to eight names, the packages and categories the
// questions come from, and the start of a local session.
#pragma once

#include "form.h"
#include "localgame.h"

#include <QTimer>
#include <array>

class QLabel;
class QLCDNumber;
class QLineEdit;
class QListWidget;
class QTableWidget;
class TPictureButton;

class TFormPackages : public TClientForm {
    Q_OBJECT
  public:
    // `game`: the local game its players and categories are chosen for, and started.
    TFormPackages(QWidget* parent, TLocalGame& game);
    TLocalGame& Game() { return game_; }

    std::array<QLineEdit*, 8> tedPlayer;
    std::array<QLabel*, 8> imgPlayer;
    std::array<TPictureButton*, 8> pbtRem;
    QLCDNumber* ledParticipantes;
    QTableWidget* dbgPacote;
    QTableWidget* dbgCategoria;
    QListWidget* lbxSelecionadas;
    TPictureButton* pbtAdicionar;
    TPictureButton* pbAdicionartTodos;
    TPictureButton* pbtRemover;
    TPictureButton* pbtRemoverTodos;
    TPictureButton* pbtINICIAR;
    TPictureButton* pngbVoltar;
    QLabel* Label1;
    QLabel* astTexto;
    QTimer TimerShow, TimerRefresh, TimerFlash, scroller_;
    int FocusedSlot = 1;

    static bool NameValid(const QString& name);
    void RefreshStart();
    void AddCategory();
    void RemoveSelected();
    // Fills the grids from the data module (at showing, and when the package changes).
    void LoadPackages();
    void pbtINICIARClick();
    void PackPlayers();
    // The session started here is over: the theme back, the screen usable again.
    void GameOver();

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PackageChanged();
    void NameEdited(int n);
    void TimerFlashTimer();
    void StartAnimations(bool run);
    int scrollX_ = 0;
    QString scrollText_;
    bool ledBlue_ = false;
    TLocalGame& game_;
};

extern TFormPackages* FormPackages;

// The hint under the lists, and the scrolling one over it.
QString SelectionHint();
QString ScrollingHint();
