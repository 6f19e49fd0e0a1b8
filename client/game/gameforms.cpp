#include "gameforms.h"

#include "sound.h"

TFormPackages* FormPackages = nullptr;
TFormRanking* FormRanking = nullptr;
TFormPerguntaValendo* FormPerguntaValendo = nullptr;

// The prize screen and the records screen are completed with the selection screen; until
// then the session speaks the values and keeps no records.
void TFormPerguntaValendo::Announce(const std::string& value, bool won) {
    if (won) return;
    PlayCue(value == "100000" ? "100000a" : value, 0, true);
}

void TFormRanking::ShowRecords(bool) {}
