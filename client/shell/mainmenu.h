// The main menu: play, play online, records, credits, quit.
#pragma once

#include "form.h"

class TPictureButton;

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

private:
    void pnbSairClick();
};

class TFormCreditos : public TClientForm {
public:
    explicit TFormCreditos(QWidget* parent) : TClientForm("FormCreditos", parent) {}
};

extern TFormMain* FormMain;
extern TFormCreditos* FormCreditos;
