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

#include <QLabel>

void TOnlineGame::Answer(int n) {
    session_.Answer(n); // the verdict comes with the server's AnswerResult
}

void TOnlineGame::Stop() {
    session_.Stop();
}

void TOnlineGame::TimeOut() {
    session_.TimeOut();
    FormGAME->ShowTimeOut();
}

void TOnlineGame::Lifeline(TLifeline kind) {
    session_.AskLifeline(kind);
}

void TOnlineGame::Chat(const std::string& text) {
    session_.SendChat(text);
}

bool TOnlineGame::LeaveRoom() {
    if (leave_) leave_();
    return true;
}

void TMatchScreen::ShowPlayerLine(int n, const char* colour) {
    const TPlayerSlot& slot = session_.Game.Players(n);
    FormGAME->ShowPlayerLine(n, slot.Name + "-" + std::to_string(slot.Prize), colour);
}

void TMatchScreen::ShowQuestion() {
    FormGAME->ShowQuestion(session_.Question, session_.Answers);
}

void TMatchScreen::Question(bool newMatch) {
    ShowQuestion();
    if (newMatch && MusicChannel) {
        MusicChannel->FadeDownWait(0, 10);
        MusicChannel->StopMusic();
    }
    const int own = session_.OwnSlot();
    FormGAME->HidePlayerLines();
    for (int n = 1; n <= kMaxPlayers; ++n) {
        const TPlayerSlot& slot = session_.Game.Players(n);
        if (!slot.Active) continue;
        const char* colour = !slot.InGame ? "silver" : slot.Present ? "white" : "red";
        if (n == own) colour = slot.InGame ? "yellow" : "silver";
        ShowPlayerLine(n, colour);
    }
    FormGAME->hide();
    FormPOPUP->CloseNow();
    // A player out of the match watches the others: no value is announced to him.
    const TPlayerSlot* mine = own ? &session_.Game.Players(own) : nullptr;
    const bool playing = mine && mine->InGame;
    if (playing && FormPerguntaValendo)
        FormPerguntaValendo->Announce(std::to_string(session_.Game.ValueRight), false,
                                      mine->AllLifelinesUnused());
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
    FormGAME->ShowSigns(votes);
}

void TMatchScreen::StudentsAnswered(bool granted, const std::string& answers) {
    if (!granted) return FormGAME->ResumeAfterRefusal();
    FormGAME->ShowStudents(answers);
}

void TMatchScreen::MatchOver(bool hadResults) {
    FormPOPUP->CloseNow();
    FormGAME->EndMatch();
    if (hadResults) {
        if (MusicChannel) {
            MusicChannel->SetVolume(200);
            MusicChannel->PlayMusic("parou", false);
        }
        if (FormRanking) FormRanking->ShowMatchResults(session_.Game);
    }
    if (FormPerguntaValendo) FormPerguntaValendo->close();
}
