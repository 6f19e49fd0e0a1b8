/*
 * Runs the local session as a chain of posted steps. Start posts Next, and Next opens a round,
 * begins a turn or ends the match. A turn stays open until Answer, Stop, TimeOut or Forfeit closes
 * it through CloseTurn, which posts EndTurn and then Next again. Lifeline answers the view but
 * leaves the turn open.
 */
#include "localgame.h"

#include "draws.h"

TLocalGame::TLocalGame(fb::Connection& connection, const std::string& localKey, TPost post)
    : Questions(connection), post_(std::move(post)) {
    Questions.LocalKey = localKey;
}

// The checks run when the queued step is taken, not when it is posted, so a step queued before an
// abandon is dropped and Ending is asked at every step.
void TLocalGame::Post(void (TLocalGame::*step)()) {
    post_([this, step] {
        if (!running_) return; // abandoned meanwhile
        if (Ending && Ending()) return Abandon();
        (this->*step)();
    });
}

bool TLocalGame::Start() {
    if (running_ || !Session.Start()) return false; // one session at a time
    running_ = true;
    inRound_ = false;
    firstQuestion_ = true;
    turnOpen_ = false;
    Post(&TLocalGame::Next);
    return true;
}

bool TLocalGame::LoadNextQuestion() {
    Questions.NextGroup();
    return Questions.FetchQuestion(Questions.CurrentGroup, Session.LevelLetter());
}

void TLocalGame::Next() {
    // A round takes two passes: the first opens it and posts Next, the next ones begin turns.
    // BeginRound failing means the session is played out, so the view gets MatchOver(true).
    if (!inRound_) {
        if (!Session.BeginRound()) {
            running_ = false;
            return view_->MatchOver(true);
        }
        inRound_ = true;
        view_->RoundBegins(Session.ValueRight, FullLifelines());
        return Post(&TLocalGame::Next);
    }
    const int n = Session.BeginTurn();
    // BeginTurn returning 0 ends the round, and the next Next tries to open another.
    if (n == 0) {
        inRound_ = false;
        return Post(&TLocalGame::Next);
    }
    if (!LoadNextQuestion()) {
        // Without a question there is nothing fair to answer: the turn ends as a time-out
        // would, and the player keeps what he has won.
        view_->QuestionMissing();
        Session.ApplyTimeOut(n);
        return Post(&TLocalGame::EndTurn);
    }
    turnOpen_ = true;
    view_->Question(firstQuestion_);
    firstQuestion_ = false;
}

void TLocalGame::Answer(int n) {
    if (!turnOpen_) return;
    // For example, CorrectAnswer 3 and a click on 3 give right; ApplyAnswer's result decides
    // whether the verdict is shown.
    const bool right = n == Questions.CorrectAnswer;
    const int slot = Session.CurrentPlayer;
    if (Session.ApplyAnswer(slot, right)) view_->Verdict(slot, right, true);
    CloseTurn();
}

void TLocalGame::Stop() {
    if (!turnOpen_) return;
    const int slot = Session.CurrentPlayer;
    if (Session.ApplyStop(slot)) view_->Stopped(slot, true);
    CloseTurn();
}

void TLocalGame::TimeOut() {
    if (!turnOpen_) return;
    const int slot = Session.CurrentPlayer;
    Session.ApplyTimeOut(slot);
    view_->TimedOut(slot);
    CloseTurn();
}

void TLocalGame::Forfeit() {
    if (!turnOpen_) return;
    Session.ApplyForfeit(Session.CurrentPlayer);
    CloseTurn();
}

// The turn stays open: each lifeline only answers the view, which resumes the question.
void TLocalGame::Lifeline(TLifeline kind) {
    if (!turnOpen_) return;
    const int correct = Questions.CorrectAnswer;
    switch (kind) {
    case TLifeline::Skip:
        // A category with no question left keeps the one shown.
        return view_->SkipAnswered(LoadNextQuestion());
    case TLifeline::Cards: {
        const int value = DrawCard();
        return view_->CardsAnswered(true, value, AnswersToBlank(correct, value));
    }
    case TLifeline::Signs: {
        std::array<int, 4> votes{};
        // The misleading cue is sent before the votes themselves.
        if (!CastSigns(correct, votes)) view_->SignsMisleading();
        return view_->SignsAnswered(true, votes);
    }
    case TLifeline::Students:
        return view_->StudentsAnswered(true, AskStudents(correct));
    }
}

void TLocalGame::CloseTurn() {
    // Cleared first, so a second Answer, Stop or TimeOut arriving before EndTurn runs is ignored.
    turnOpen_ = false;
    view_->TurnOver();
    Post(&TLocalGame::EndTurn);
}

void TLocalGame::EndTurn() {
    // Read before Session.EndTurn, so the check below concerns the player whose turn just ended.
    const int slot = Session.CurrentPlayer;
    Session.EndTurn();
    if (!Session.Players(slot).InGame) view_->PlayerOut(slot);
    Post(&TLocalGame::Next);
}

void TLocalGame::Abandon() {
    // A second call does nothing; MatchOver(false) tells the view there are no results to show.
    if (!running_) return;
    running_ = false;
    turnOpen_ = false;
    Session.Abandon();
    view_->MatchOver(false);
}
