// The game's screens.
#pragma once

#include "form.h"

class TFormPackages : public TClientForm {
public:
    explicit TFormPackages(QWidget* parent) : TClientForm("FormPackages", parent) {}
};
class TFormGAME : public TClientForm {
public:
    explicit TFormGAME(QWidget* parent) : TClientForm("FormGAME", parent) {}
};
class TFormRanking : public TClientForm {
public:
    explicit TFormRanking(QWidget* parent) : TClientForm("FormRanking", parent) {}
};
class TFormPerguntaValendo : public TClientForm {
public:
    explicit TFormPerguntaValendo(QWidget* parent) : TClientForm("FormPerguntaValendo", parent) {}
};

extern TFormPackages* FormPackages;
extern TFormGAME* FormGAME;
extern TFormRanking* FormRanking;
extern TFormPerguntaValendo* FormPerguntaValendo;
