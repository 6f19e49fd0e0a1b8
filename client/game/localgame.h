// The local game: the players at one computer climb the ladder in turns, on the database's
// questions, judged at once. It holds no widget and shows nothing itself: what happens goes
// to its view, and each step after a turn is posted, so the screen's own event loop runs
// between them. It is played and tested without a screen.
#pragma once

#include "controller.h"
#include "matchview.h"
#include "questionfetch.h"

#include <functional>

class TLocalGame : public TGameController {
  public:
    // How the next step is run later, on the same thread (the user-interface thread's
    // queue in the program).
    using TPost = std::function<void(std::function<void()>)>;
    // `localKey`: the installation's key, under which the imported questions are stored.
    TLocalGame(fb::Connection& connection, const std::string& localKey, TPost post);

    // The groups the selection screen chose, and the question at hand.
    TQuestionFetch Questions;
    // The players' slots and the ladder.
    TGameSession Session;

    // Who is told from now on (nobody with nullptr).
    void SetView(TMatchView* view) { view_ = view ? view : &silent_; }
    // Asked before each step: true once the program is ending, and the game is abandoned.
    std::function<bool()> Ending;

    // Starts a session for the slots set up; false while one runs. It goes on by itself from
    // the posted steps and the player's actions, and ends with the view's MatchOver.
    bool Start();
    bool Running() const { return running_; }
    // The next chosen category's question at the current level; false when there is none.
    bool LoadNextQuestion();

    // The player's actions on the question screen.
    TGameSession& Game() override { return Session; }
    bool Shared() const override { return false; }
    void Answer(int n) override;
    void Stop() override;
    void TimeOut() override;
    void Lifeline(TLifeline kind) override;
    void Forfeit() override;
    // Given up where it stands: nothing more is shown, no record is stored.
    void Abandon() override;

  private:
    void Post(void (TLocalGame::*step)());
    // The next round or turn, or the session's end.
    void Next();
    // The turn just decided: the screen is done with, and the turn ends on the next step.
    void CloseTurn();
    void EndTurn();
    // The player at hand has every lifeline still.
    bool FullLifelines() const { return Session.Current().AllLifelinesUnused(); }

    TPost post_;
    TMatchView silent_;
    TMatchView* view_ = &silent_;
    bool running_ = false;
    bool inRound_ = false;
    bool firstQuestion_ = false;
    bool turnOpen_ = false; // a question shown and not decided yet
};
