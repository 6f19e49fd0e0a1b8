#include "mainmenu.h"

#include "picturebutton.h"
#include "sound.h"

TFormMain* FormMain = nullptr;
TFormCreditos* FormCreditos = nullptr;

TFormMain::TFormMain(QWidget* parent) : TClientForm("MAIN", parent) {
    SetBackground("images\\main.jpg");
    const auto button = [this](const char* name, const char* text, int top, const char* picture) {
        auto* b = new TPictureButton(name, QString::fromUtf8(text), QRect(209, top, 397, 59), this);
        b->LoadPictures(std::string("images\\") + picture);
        return b;
    };
    pnbJogar = button("pnbJogar", "JOGAR", 214, "btn_jogar");
    pnbJogarOnline = button("pnbJogarOnline", "JOGAR ON-LINE", 290, "btn_online");
    pnbRecordes = button("pnbRecordes", "RECORDES", 366, "btn_recordes");
    pnbCreditos = button("pnbCreditos", "CRÉDITOS", 442, "btn_creditos");
    pnbSair = button("pnbSair", "SAIR", 518, "btn_sair");
    // The game, online play, records and credits screens are not part of this build yet.
    for (auto* b : {pnbJogar, pnbJogarOnline, pnbRecordes, pnbCreditos}) b->setEnabled(false);
    connect(pnbSair, &QAbstractButton::clicked, this, &TFormMain::pnbSairClick);
}

void TFormMain::showEvent(QShowEvent* event) {
    TClientForm::showEvent(event);
    if (MusicChannel) MusicChannel->FadeUp(200, 10);
}

void TFormMain::pnbSairClick() { accept(); }
