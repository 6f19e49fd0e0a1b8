// Who decides a question's turn. The question screen shows the question, the clock, the
// picks and the lifelines' help; what the player confirms goes to its controller: the local
// game judges at once, the online match asks the room server. Either way the verdict and
// the help come back through the game's view (`TMatchView`).
#pragma once

#include "gamesession.h"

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
    // The countdown was changed from outside: the turn is lost, with nothing.
    virtual void Forfeit() { Game().ApplyForfeit(Game().CurrentPlayer); }
    // The program is ending while a turn is shown: the game is given up where it stands.
    virtual void Abandon() {}
};
