// The referee of an online match: every player still in the game gets the same question,
// the ladder, the verdicts, the lifelines and their draws are the local game's rules (but
// for which wrong answers the cards take away, drawn at random here), and only the server
// knows the right answer until it has judged.
#pragma once

#include "gamesession.h"
#include "pool.h"

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using TClock = std::chrono::steady_clock;

// What a match says to the room: `slot` 0 for every player in the room.
using TMatchSend = std::function<void(int slot, uint8_t code, const std::string& body)>;

struct TMatchResult {
    int32_t id = 0;
    int32_t prize = 0;
    int questions = 0;
};

// Results that have become final, for their prizes to be kept: a player's as soon as he is
// out of the game (a stop, a wrong answer, his time run out, his leave), the others' when the
// match is over. Each player's once a match, and before he or anyone else is told.
using TMatchFinal = std::function<void(const std::vector<TMatchResult>& results)>;

class TMatch {
  public:
    // For the way there and back.
    static constexpr auto kNetworkGrace = std::chrono::seconds(5);
    // A lifeline's pop-up holds the player's countdown while it is shown.
    static constexpr auto kLifelinePause = std::chrono::seconds(30);
    // From the moment a question is sent to the last moment its answer counts: the client
    // announces it first and only then starts the player's own countdown.
    static TClock::duration AnswerTime(int32_t valueRight, bool newMatch);
    // A skip's answer, granted or refused, starts the client's countdown over at once.
    static constexpr auto kSkipAnswerTime = std::chrono::seconds(kQuestionSeconds) + kNetworkGrace;

    TMatch(const TQuestionPool& pool, std::vector<int64_t> packages, TMatchSend send, TMatchFinal settle,
           uint32_t seed);

    // Starts with the players (slot → player id) and asks the first question; false when
    // the packages hold no question to start with.
    bool Start(const std::map<int, int32_t>& players, TClock::time_point now);
    // An answer (1-4), a stop (50) or a run-out countdown (99) of a player in the game who
    // has not been judged on this question; false, nothing changed, for anything else.
    bool Answer(int slot, int64_t choice, TClock::time_point now);
    // A lifeline ('e' skip, 'f' cards, 'g' signs, 'h' students) of a player in the game who
    // has not been judged on this question and has no answer pending; granted or refused,
    // the player is told. False, nothing said, for a player who may not ask now.
    bool Lifeline(int slot, char letter, TClock::time_point now);
    // The player left the room or dropped: out of the game with what he had.
    void Leave(int slot, TClock::time_point now);
    // Players whose time has run out are judged as such.
    void Tick(TClock::time_point now);

    bool Over() const { return over_; }
    // Every player of the match with his prize and the questions he faced; once over.
    std::vector<TMatchResult> Results() const;
    bool InGame(int slot) const { return TGameSession::ValidSlot(slot) && session_.Players(slot).InGame; }

  private:
    struct TSeat {
        bool playing = false; // took part in this match
        bool judged = false;  // on the current question
        bool settled = false; // his result handed over as final
        TPoolQuestion question;
        TClock::time_point deadline;
    };
    void Ask(TClock::time_point now);
    void AfterVerdict(TClock::time_point now);
    void Finish();
    // Hands over every result that is final and was not handed over yet.
    void Settle();
    TMatchResult ResultOf(int slot) const;

    const TQuestionPool& pool_;
    std::vector<int64_t> packages_;
    TMatchSend send_;
    TMatchFinal settle_;
    std::mt19937 rng_;
    TGameSession session_;
    std::array<TSeat, kMaxPlayers> seats_{};
    std::set<size_t> used_;
    bool first_ = true;
    bool over_ = false;
};
