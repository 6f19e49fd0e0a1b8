// The online match on the question screen: the room server referees, the room's session
// applies its notices to the slots, and this shows them.
#include "lobby.h"

#include "clicklabel.h"
#include "cp1252.h"
#include "game.h"
#include "logfile.h"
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

// The server is told, and the timeout is applied to the current player's slot here without waiting
// for any notice back.
void TOnlineGame::TimeOut() {
    session_.TimeOut();
    screen_.PlayTimeOut();
    session_.Game.ApplyTimeOut(session_.Game.CurrentPlayer);
}

void TOnlineGame::Lifeline(TLifeline kind) {
    session_.AskLifeline(kind);
}

void TOnlineGame::Chat(const std::string& text) {
    session_.SendChat(text);
}

// Always reports the room as left. The lobby's back action runs only if one was given.
bool TOnlineGame::LeaveRoom() {
    if (leave_) leave_();
    return true;
}

// The line reads "name-prize": a slot named Bob with a prize of 500 shows "Bob-500".
void TMatchScreen::ShowPlayerLine(int n, const char* colour) {
    const TPlayerSlot& slot = session_.Game.Players(n);
    screen_.ShowPlayerLine(n, slot.Name + "-" + std::to_string(slot.Prize), colour);
}

void TMatchScreen::ShowQuestion() {
    screen_.ShowQuestion(session_.Question, session_.Answers);
}

// Lines are redrawn for every active slot. Not in the match is silver, present is white, absent is
// red, and the user's own slot is yellow while playing, otherwise silver.
void TMatchScreen::Question(bool newMatch) {
    ShowQuestion();
    if (newMatch && MusicChannel) {
        MusicChannel->FadeDownWait(0, 10);
        MusicChannel->StopMusic();
    }
    const int own = session_.OwnSlot();
    screen_.HidePlayerLines();
    for (int n = 1; n <= kMaxPlayers; ++n) {
        const TPlayerSlot& slot = session_.Game.Players(n);
        if (!slot.Active) continue;
        const char* colour = !slot.InGame ? "silver" : slot.Present ? "white" : "red";
        if (n == own) colour = slot.InGame ? "yellow" : "silver";
        ShowPlayerLine(n, colour);
    }
    screen_.hide();
    FormPOPUP->CloseNow();
    // A player out of the match watches the others: no value is announced to him.
    const TPlayerSlot* mine = own ? &session_.Game.Players(own) : nullptr;
    const bool playing = mine && mine->InGame;
    // The value a right answer is worth is announced only to a user still in the match.
    if (playing)
        announce_.Announce(std::to_string(session_.Game.ValueRight), false, mine->AllLifelinesUnused());
    // The controller is set before showing, so the screen's actions go to this match's game_ and
    // so to the server.
    screen_.SetController(&game_);
    screen_.show();
    if (!playing) {
        LogLine("ONLINE: out of the match, watching");
        screen_.ShowWatching();
    }
    screen_.raise();
    screen_.activateWindow();
}

void TMatchScreen::Verdict(int n, bool right, bool own) {
    // The sound is played only for the user's own verdict; every verdict recolours its line, lime
    // for right and red for wrong.
    if (own) screen_.PlayVerdict(right);
    ShowPlayerLine(n, right ? "lime" : "red");
}

void TMatchScreen::Stopped(int n, bool own) {
    // The user's own stop plays its sound and lets him leave. Any stopped player's line turns
    // silver, like a player out of the match.
    if (own) {
        screen_.PlayStop();
        screen_.LetLeave();
    }
    ShowPlayerLine(n, "silver");
}

void TMatchScreen::SkipAnswered(bool granted) {
    // A granted skip brings a new question. The screen resumes either way.
    if (granted) ShowQuestion();
    screen_.ResumeAfterSkip();
}

void TMatchScreen::CardsAnswered(bool granted, int value, const std::vector<int>& blanked) {
    if (granted) FormPOPUP->ShowCards(value);
    screen_.ResumeAfterCards(blanked);
}

void TMatchScreen::SignsAnswered(bool granted, const std::array<int, 4>& votes) {
    // A refusal only resumes the screen; a granted help shows the votes or the answers.
    if (!granted) return screen_.ResumeAfterRefusal();
    screen_.ShowSigns(votes);
}

void TMatchScreen::StudentsAnswered(bool granted, const std::string& answers) {
    if (!granted) return screen_.ResumeAfterRefusal();
    screen_.ShowStudents(answers);
}

void TMatchScreen::MatchOver(bool hadResults) {
    FormPOPUP->CloseNow();
    screen_.EndMatch();
    // Music and the results screen appear only when the match had results. The announce form is
    // closed either way.
    if (hadResults) {
        if (MusicChannel) {
            MusicChannel->SetVolume(200);
            MusicChannel->PlayMusic("parou", false);
        }
        records_.ShowMatchResults(session_.Game);
    }
    announce_.close();
}
