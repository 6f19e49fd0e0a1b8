// The online match on the question screen: the room server referees, the room's session
// applies its notices to the slots, and this shows them.
#include "lobby.h"

#include "clicklabel.h"
#include "cp1252.h"
#include "game.h"
#include "logfile.h"
#include "onlineforms.h"
#include "picturebutton.h"
#include "popup.h"
#include "prize.h"
#include "ranking.h"
#include "sound.h"
#include "zfdata.h"

#include <QLabel>

void TOnlineGame::Answer(int n) {
    RoomSession().Answer(n); // the verdict comes with the server's AnswerResult
}

void TOnlineGame::Stop() {
    RoomSession().Stop();
}

void TOnlineGame::TimeOut() {
    RoomSession().TimeOut();
    FormGAME->ShowTimeOut();
}

void TOnlineGame::Lifeline(TLifeline kind) {
    RoomSession().AskLifeline(kind);
}

void TOnlineGame::Chat(const std::string& text) {
    RoomSession().SendChat(text);
}

bool TOnlineGame::LeaveRoom() {
    if (FormLobby) FormLobby->pnbVoltarClick();
    return true;
}

void TMatchScreen::ShowPlayerLine(int n, const char* colour) {
    QLabel* line = FormGAME->lblJog[static_cast<size_t>(n - 1)];
    const TPlayerSlot& slot = ZfData->Players(n);
    line->setText(FromCp1252(slot.Name + "-" + std::to_string(slot.Prize)));
    line->setStyleSheet(QString("color: %1; background: transparent;").arg(colour));
}

// The question and its four answers onto the screen.
void TMatchScreen::ShowQuestion() {
    const TOnlineSession& session = RoomSession();
    ZfData->Question = session.Question;
    ZfData->Answers = session.Answers;
    FormGAME->lblQuestion->setText(FromCp1252(session.Question));
    for (size_t n = 0; n < 4; ++n)
        FormGAME->lblResp[n]->setText(FromCp1252(session.Answers[n]));
}

void TMatchScreen::Question(bool newMatch) {
    ShowQuestion();
    FormGAME->lblUnique->hide();
    if (newMatch && MusicChannel) {
        MusicChannel->FadeDownWait(0, 10);
        MusicChannel->StopMusic();
    }
    const int own = RoomSession().OwnSlot();
    for (int n = 1; n <= kMaxPlayers; ++n) {
        FormGAME->lblJog[static_cast<size_t>(n - 1)]->hide();
        const TPlayerSlot& slot = ZfData->Players(n);
        if (!slot.Active) continue;
        const char* colour = !slot.InGame ? "silver" : slot.Present ? "white" : "red";
        if (n == own) colour = slot.InGame ? "yellow" : "silver";
        ShowPlayerLine(n, colour);
        FormGAME->lblJog[static_cast<size_t>(n - 1)]->show();
    }
    FormGAME->hide();
    FormPOPUP->CloseNow();
    // A player out of the match watches the others: no value is announced to him.
    const bool playing = own && ZfData->Players(own).InGame;
    if (playing && FormPerguntaValendo)
        FormPerguntaValendo->Announce(std::to_string(ZfData->ValueRight), false);
    FormGAME->SetController(&game_);
    FormGAME->show();
    if (!playing) {
        LogLine("ONLINE: out of the match, watching");
        FormGAME->ShowWatching();
    }
    FormGAME->raise();
    FormGAME->activateWindow();
}

void TMatchScreen::Verdict(int n, bool right, bool own) {
    if (own) FormGAME->PlayVerdict(right);
    ShowPlayerLine(n, right ? "lime" : "red");
}

void TMatchScreen::Stopped(int n, bool own) {
    if (own) FormGAME->PlayStop();
    ShowPlayerLine(n, "silver");
}

void TMatchScreen::SkipAnswered(bool granted) {
    if (granted) ShowQuestion();
    FormGAME->ResumeAfterSkip();
}

void TMatchScreen::CardsAnswered(bool granted, int value, const std::vector<int>& blanked) {
    if (granted) FormPOPUP->ShowCards(value);
    FormGAME->ResumeAfterCards(blanked);
}

void TMatchScreen::SignsAnswered(bool granted, const std::array<int, 4>& votes) {
    if (!granted) return FormGAME->ResumeAfterRefusal();
    FormGAME->Votes = votes;
    FormGAME->ShowSigns();
}

void TMatchScreen::StudentsAnswered(bool granted, const std::string& answers) {
    if (!granted) return FormGAME->ResumeAfterRefusal();
    FormGAME->StudentAnswers = answers;
    FormGAME->ShowStudents();
}

void TMatchScreen::MatchOver(bool hadResults) {
    FormPOPUP->CloseNow();
    FormGAME->CloseAllowed = true;
    if (FormGAME->isVisible()) FormGAME->CloseScreen();
    FormGAME->SetController(nullptr);
    if (hadResults) {
        if (MusicChannel) {
            MusicChannel->SetVolume(200);
            MusicChannel->PlayMusic("parou", false);
        }
        if (FormRanking) FormRanking->ShowRecords(true);
    }
    if (FormPerguntaValendo) FormPerguntaValendo->close();
}
