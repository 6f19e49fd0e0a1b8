// What a game of the ladder reports to the screen that shows it: the local game and the
// online match alike. Every call comes on the user-interface thread; the game's state (the
// slots, the ladder's values, the question) is in the game when the call comes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TMatchView {
  public:
    virtual ~TMatchView() = default;
    // A question for the player at hand, or for everybody still in an online match
    // (`newMatch`: the first of the match, every slot reset first).
    virtual void Question(bool /*newMatch*/) {}
    // A verdict on the slot's answer (right, or wrong or out of time); `own` for the
    // player's own, who sees it lit and hears it.
    virtual void Verdict(int /*slot*/, bool /*right*/, bool /*own*/) {}
    virtual void Stopped(int /*slot*/, bool /*own*/) {}
    // The clock of the player at hand ran out.
    virtual void TimedOut(int /*slot*/) {}
    // The answer to a lifeline asked for: its help, or (not `granted`) the question goes on
    // without it.
    virtual void SkipAnswered(bool /*granted*/) {}
    virtual void CardsAnswered(bool /*granted*/, int /*value*/, const std::vector<int>& /*blanked*/) {}
    virtual void SignsAnswered(bool /*granted*/, const std::array<int, 4>& /*votes*/) {}
    // The audience's signs about to be shown point away from the right answer (the local
    // game, which knows it).
    virtual void SignsMisleading() {}
    virtual void StudentsAnswered(bool /*granted*/, const std::string& /*answers*/) {}
    // The match is over; `hadResults` when it ended with the players' prizes (an abandoned
    // game, a match cut short have none).
    virtual void MatchOver(bool /*hadResults*/) {}

    // The local game's turns, one player at a time on one screen:
    // a round begins with what its question is worth (`fullLifelines`: the player at hand
    // has every lifeline still);
    virtual void RoundBegins(int32_t /*value*/, bool /*fullLifelines*/) {}
    // the turn's screen is done with (its verdict, stop or time-out shown);
    virtual void TurnOver() {}
    // the slot's player has left the game (his outcome and prize are in his slot);
    virtual void PlayerOut(int /*slot*/) {}
    // no question could be fetched for the turn: it ends as a time-out.
    virtual void QuestionMissing() {}
};
