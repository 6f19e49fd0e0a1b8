// The online match: the room server referees, and its notices reach the question screen
// through the lobby's dispatcher, one at a time.
#include "lobby.h"

#include "logfile.h"

#include "clicklabel.h"
#include "cp1252.h"
#include "game.h"
#include "onlineforms.h"
#include "picturebutton.h"
#include "popup.h"
#include "prize.h"
#include "ranking.h"
#include "sound.h"
#include "text.h"
#include "transport.h"
#include "zfdata.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {

bool OwnSlot(int n) {
    return ZfData->Players(n).Id == TcpParams.PlayerId;
}

// The question and its four answers from the front of `fields`, onto the screen.
void TakeQuestion(std::string& fields) {
    ZfData->Question = CutToken(fields, '\t');
    for (std::string& answer : ZfData->Answers)
        answer = CutToken(fields, '\t');
    FormGAME->lblQuestion->setText(FromCp1252(ZfData->Question));
    for (size_t n = 0; n < 4; ++n)
        FormGAME->lblResp[n]->setText(FromCp1252(ZfData->Answers[n]));
}

void CommunicationError() {
    FormPOPUP->CloseNow();
    FormPOPUP->ShowMessage(QString::fromUtf8("Erro na Comuniação"),
                           QString::fromUtf8("O Servidor é oficial?"), true);
    FormLobby->CloseAll();
}

} // namespace

void ShowPlayerLine(int n, const char* colour) {
    QLabel* line = FormGAME->lblJog[static_cast<size_t>(n - 1)];
    const TPlayerSlot& slot = ZfData->Players(n);
    line->setText(FromCp1252(slot.Name + "-" + std::to_string(slot.Prize)));
    line->setStyleSheet(QString("color: %1; background: transparent;").arg(colour));
}

void OnQuestion(std::string fields) {
    TakeQuestion(fields);
    ZfData->ValueWrong = static_cast<int32_t>(UnpackNumber(CutToken(fields, '\t')));
    ZfData->ValueStop = static_cast<int32_t>(UnpackNumber(CutToken(fields, '\t')));
    ZfData->ValueRight = static_cast<int32_t>(UnpackNumber(CutToken(fields, '\t')));
    const bool newMatch = CutTokenInt(fields, '\t') == 1;
    LogLine("ONLINE: a question worth " + std::to_string(ZfData->ValueRight) +
            (newMatch ? ", a new match" : ""));
    FormGAME->lblUnique->hide();
    if (newMatch && MusicChannel) {
        MusicChannel->FadeDownWait(0, 10);
        MusicChannel->StopMusic();
    }
    int active = 0;
    for (int n = 1; n <= kMaxPlayers; ++n) {
        FormGAME->lblJog[static_cast<size_t>(n - 1)]->hide();
        TPlayerSlot& slot = ZfData->Players(n);
        if (newMatch) {
            if (slot.Present) slot.InGame = true;
            slot.Ready = false;
            slot.Prize = 0;
            slot.Questions = 0;
            slot.Skips = kSkips;
            slot.Students = slot.Signs = slot.Cards = 1;
            slot.LifelineFree = true;
        }
        if (!slot.Active) continue;
        ++active;
        const char* colour = !slot.InGame ? "silver" : slot.Present ? "white" : "red";
        if (OwnSlot(n)) {
            ZfData->CurrentPlayer = static_cast<uint8_t>(n);
            colour = slot.InGame ? "yellow" : "silver";
        }
        ShowPlayerLine(n, colour);
        FormGAME->lblJog[static_cast<size_t>(n - 1)]->show();
    }
    ZfData->PlayerCount = static_cast<uint8_t>(active);
    FormGAME->hide();
    FormPOPUP->CloseNow();
    if (FormPerguntaValendo) FormPerguntaValendo->Announce(std::to_string(ZfData->ValueRight), false);
    FormGAME->show();
    FormGAME->raise();
    FormGAME->activateWindow();
}

void OnAnswerResult(std::string fields) {
    const bool right = CutToken(fields, '\t').substr(0, 1) == "c";
    const int64_t id = UnpackNumber(CutToken(fields, '\t'));
    if (id == 0) return CommunicationError();
    const int n = SlotOf(id);
    if (!n) return;
    LogLine("ONLINE: " + ZfData->Players(n).Name + (right ? " answered right" : " answered wrong"));
    if (OwnSlot(n))
        FormGAME->ApplyAnswer(right, n);
    else
        FormGAME->ApplyAnswerSilent(right, n);
    TPlayerSlot& slot = ZfData->Players(n);
    slot.InGame = right;
    if (!right) slot.Students = slot.Signs = slot.Cards = slot.Skips = 0;
    ShowPlayerLine(n, right ? "lime" : "red");
}

void OnPlayerStopped(std::string fields) {
    const int64_t id = UnpackNumber(CutToken(fields, '\t'));
    if (id == 0) return CommunicationError();
    const int n = SlotOf(id);
    if (!n) return;
    LogLine("ONLINE: " + ZfData->Players(n).Name + " stopped");
    if (OwnSlot(n))
        FormGAME->ApplyStop(n);
    else
        ZfData->ApplyStop(n); // out of the game with the stop's value, without a sound
    ShowPlayerLine(n, "silver");
}

void OnLifelineResult(std::string fields) {
    const std::string letter = CutToken(fields, '\t').substr(0, 1);
    const bool granted = CutToken(fields, '\t').substr(0, 1) == "c";
    TPlayerSlot& slot = ZfData->Current();
    LogLine("ONLINE: lifeline \"" + letter + (granted ? "\" granted" : "\" refused"));
    if (letter.empty() || letter[0] < 'e' || letter[0] > 'h') {
        slot.LifelineFree = true;
        return FormLobby->CloseAll();
    }
    switch (letter[0]) {
    case 'e':
        if (!granted) {
            slot.Skips = 0;
        } else {
            TakeQuestion(fields);
        }
        FormGAME->ResumeAfterSkip();
        break;
    case 'f': {
        int value = 0;
        if (granted) {
            value = CutTokenInt(fields, '\t');
            FormPOPUP->ShowCards(value);
            if (value > 0)
                while (!fields.empty()) {
                    const int n = CutTokenInt(fields, '\t');
                    if (n >= 1 && n <= 4) FormGAME->lblResp[static_cast<size_t>(n - 1)]->clear();
                }
        } else {
            slot.Cards = 0;
        }
        FormGAME->ResumeAfterCards(value);
        break;
    }
    case 'g':
        if (!granted) {
            slot.Signs = 0;
            FormGAME->ResumeAfterRefusal();
            break;
        }
        for (int& votes : FormGAME->Votes)
            votes = static_cast<int>(UnpackNumber(CutToken(fields, '\t')));
        FormGAME->ShowSigns();
        break;
    case 'h':
        if (!granted) {
            slot.Students = 0;
            FormGAME->ResumeAfterRefusal();
            break;
        }
        FormGAME->StudentAnswers.clear();
        for (int k = 0; k < 3; ++k)
            FormGAME->StudentAnswers += CutToken(fields, '\t').substr(0, 1);
        FormGAME->ShowStudents();
        break;
    }
    slot.LifelineFree = true;
}

void OnRoundResults(std::string fields) {
    const bool hadResults = !fields.empty();
    LogLine("ONLINE: the match ended");
    while (!fields.empty()) {
        const int64_t id = UnpackNumber(CutToken(fields, '\t'));
        const int64_t prize = UnpackNumber(CutToken(fields, '\t'));
        const int64_t questions = UnpackNumber(CutToken(fields, '\t'));
        if (const int n = SlotOf(id)) {
            LogLine("ONLINE: result of " + ZfData->Players(n).Name + ": " + std::to_string(prize) + " in " +
                    std::to_string(questions) + " questions");
            ZfData->Players(n).Prize = static_cast<int32_t>(prize);
            ZfData->Players(n).Questions = static_cast<uint16_t>(questions);
        }
    }
    FormPOPUP->CloseNow();
    FormGAME->CloseAllowed = true;
    if (FormGAME->isVisible()) FormGAME->CloseScreen();
    if (hadResults) {
        if (MusicChannel) {
            MusicChannel->SetVolume(200);
            MusicChannel->PlayMusic("parou", false);
        }
        if (FormRanking) FormRanking->ShowRecords(true);
    }
    if (FormPerguntaValendo) FormPerguntaValendo->close();
    FormLobby->tmmChat->moveCursor(QTextCursor::End);
    FormLobby->tmmChat->ensureCursorVisible();
    FormLobby->pnbReady->setEnabled(true);
    FormLobby->pnbVoltar->setEnabled(true);
    FormLobby->ShowPlayers();
    FormLobby->RefreshAdminButtons();
}
