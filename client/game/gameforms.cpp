#include "gameforms.h"

TFormPackages* FormPackages = nullptr;
TFormGAME* FormGAME = nullptr;
TFormRanking* FormRanking = nullptr;
TFormPerguntaValendo* FormPerguntaValendo = nullptr;
