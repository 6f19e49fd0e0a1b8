// The game's screens.
#pragma once

#include "form.h"

class TFormPackages : public TClientForm {
public:
    explicit TFormPackages(QWidget* parent) : TClientForm("FormPackages", parent) {}
};
class TFormRanking : public TClientForm {
public:
    explicit TFormRanking(QWidget* parent) : TClientForm("FormRanking", parent) {}
    // The records; in record mode the session's players are entered first.
    void ShowRecords(bool recordMode);
};
class TFormPerguntaValendo : public TClientForm {
public:
    explicit TFormPerguntaValendo(QWidget* parent) : TClientForm("FormPerguntaValendo", parent) {}
    // The value of the next question, or a prize won, spoken.
    void Announce(const std::string& value, bool won);
};

extern TFormPackages* FormPackages;
extern TFormRanking* FormRanking;
extern TFormPerguntaValendo* FormPerguntaValendo;
