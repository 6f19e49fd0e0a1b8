// The game's screens.
#pragma once

#include "form.h"
#include "prize.h"
#include "ranking.h"

class TFormPackages : public TClientForm {
public:
    explicit TFormPackages(QWidget* parent) : TClientForm("FormPackages", parent) {}
};

extern TFormPackages* FormPackages;
