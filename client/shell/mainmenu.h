// The main menu: play, play online, records, credits, quit; and the credits screen.
#pragma once

#include "form.h"

#include <QStringList>
#include <optional>

class TPictureButton;
class TScrollingCredits;

// Menu dialog that the background window's session sequence shows modally; the sequence continues
// to shutdown only once it returns. The login screen's PackageAccepted handler also ends it by
// accepting it.
class TFormMain : public TClientForm {
    Q_OBJECT
  public:
    explicit TFormMain(QWidget* parent);

    TPictureButton* pnbJogar;
    TPictureButton* pnbJogarOnline;
    TPictureButton* pnbRecordes;
    TPictureButton* pnbCreditos;
    TPictureButton* pnbSair;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    void FormShow();
    void pnbJogarClick();
    void pnbJogarOnlineClick();
    void pnbRecordesClick();
    void pnbCreditosClick();
    void pnbSairClick();

    bool awayOnline_ = false;
    std::optional<int> pendingClose_;
};

// Credits screen with a back button and a scrolling credits widget, made once at startup as
// FormCreditos.
class TFormCreditos : public TClientForm {
    Q_OBJECT
  public:
    explicit TFormCreditos(QWidget* parent);

    TPictureButton* pnbVoltar;
    TScrollingCredits* scmmCredits;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    void FormShow();
    void FormClose();
    void pnbVoltarClick();

    bool closing_ = false;
};

// The credit lines with their formatting codes, first to last.
QStringList CreditLines();

// Both are made once by ClientMain with FormBG as Qt parent, so they are destroyed when FormBG is
// deleted.
extern TFormMain* FormMain;
extern TFormCreditos* FormCreditos;
