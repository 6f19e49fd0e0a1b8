// Who decides a question's turn. The question screen shows the question, the clock, the
// picks and the lifelines' help; what the player confirms goes to its controller: the local
// game judges at once, the online match asks the room server and the screen is told when
// the server answers. Either way the verdict and the help come back through the screen's
// own entry points (`ApplyAnswer`, `ResumeAfterSkip`, `ResumeAfterCards`, `ShowSigns`, ...).
#pragma once

#include "gamesession.h"
#include "questionfetch.h"

#include <string>

class TGameController {
  public:
    virtual ~TGameController() = default;
    // The players' slots, the ladder's values and the lifelines the screen shows.
    virtual TGameSession& Game() = 0;
    // The room's chat and the online background are shown.
    virtual bool Shared() const = 0;
    // The player confirmed answer `n` (1-4), confirmed his stop, ran out of time.
    virtual void Answer(int n) = 0;
    virtual void Stop() = 0;
    virtual void TimeOut() = 0;
    // The player asked for a lifeline he has; the clock is held until its help is given.
    virtual void Lifeline(TLifeline kind) = 0;
    // A chat line (a shared game only).
    virtual void Chat(const std::string& /*text*/) {}
    // The stop button of a player who is out of the game: the room is left (a shared game
    // only); false when the button means nothing then.
    virtual bool LeaveRoom() { return false; }
};

// The local game: the database's question, the rules' draws, verdicts at once. It holds
// the questions of the groups the selection screen chose and the session of the players
// it set up.
class TLocalGame : public TGameController {
  public:
    // `localKey`: the installation's key, under which the imported questions are stored.
    TLocalGame(fb::Connection& connection, const std::string& localKey);

    TQuestionFetch Questions;
    TGameSession Session;

    TGameSession& Game() override { return Session; }
    bool Shared() const override { return false; }
    void Answer(int n) override;
    void Stop() override;
    void TimeOut() override;
    void Lifeline(TLifeline kind) override;

    // Plays the whole session: rounds up the prize ladder until nobody is left in the game.
    void Run();
    // The next category's question at the current level onto the question screen.
    bool LoadNextQuestion();
    void ShowPlayerLabels();

  private:
    void AnnounceEnd(const TPlayerSlot& slot);
    // The player at hand has every lifeline still.
    bool FullLifelines() const { return Session.Current().AllLifelinesUnused(); }
};
