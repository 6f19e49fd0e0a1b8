// One player's turn at one question: the pick, its confirmation, the stop, the countdown
// and the pauses for lifelines. Every event the turn does not expect in its state is
// refused here, so a second confirmation, an answer after the time-out or a lifeline
// after the answer never reach the game.
#pragma once

#include "gamesession.h"

#include <array>
#include <cstdint>

class TTurn {
  public:
    enum class TState {
        Closed,   // no question shown
        Watching, // online: the player is out of the game and only watches the clock
        Waiting,  // the clock runs, nothing picked
        Picked,   // the clock runs, an answer blinks
        Lifeline, // the clock is held while a lifeline's help is given
        Answered, // confirmed: the verdict is applied (online: awaited)
        Stopped,
        TimedOut,
        Forfeited // the countdown was changed from outside
    };
    TState State() const { return state_; }
    // The clock runs: the player may pick, stop or ask for help.
    bool Counting() const { return state_ == TState::Waiting || state_ == TState::Picked; }
    bool Ended() const;

    int TimeLeft = kQuestionSeconds; // seconds left on the clock
    int SelectedAnswer = 0;          // 1..4, 0 for none
    int SelectCount = 0;             // clicks on the selected answer

    // A new question: the clock back at 40 and re-armed against tampering.
    void Begin(bool playerInGame, uint32_t guardKey);

    enum class TPick { Refused, Picked, Confirm };
    // A click on an answer: a new pick, or the second click on the picked one, which
    // confirms it.
    TPick Pick(int answer);
    bool Cancel();
    bool Confirm();
    bool Stop();

    enum class TTick {
        Idle,    // the clock is not running
        Running, // a second less
        TimeOut, // the player ran out of time
        Expired, // the clock ran out while the player only watched
        Tampered // the clock was changed from outside: the turn is lost
    };
    TTick Tick();

    bool BeginLifeline();
    // The help has been given. A skip brings a new question: the clock starts over and
    // the pick is gone; otherwise the clock goes on where it stopped, the pick still armed.
    bool EndLifeline(bool newQuestion);

  private:
    void SetTimeLeft(int seconds);
    bool ClockIntact() const;

    TState state_ = TState::Closed;
    TState beforeLifeline_ = TState::Waiting;
    uint32_t guardKey_ = 0, guardCopy_ = 0; // the clock as it should be, scrambled
};

// What each answer shows while the verdict is given, for a player who cannot hear its cue:
// the pick lit right or wrong, and nothing else: the right answer is never given away
// after a wrong pick, in a local game as online.
enum class TAnswerLight { None, Right, Wrong };
std::array<TAnswerLight, 4> VerdictLights(int pick, bool right);
