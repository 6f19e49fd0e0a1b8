/*
 * Keeps a session's rules in plain fields: three prize values raised once per round, each slot's
 * lifeline counts and outcome, and a local state machine. In it, Start resets the session,
 * BeginRound climbs the ladder, BeginTurn hands out turns in slot order, and EndTurn returns to
 * the round. The Apply calls record verdicts and take players out through Leave.
 */
#include "gamesession.h"

#include <algorithm>

namespace {

// Students is returned after the switch, so every path yields a reference, including any kind not
// listed.
template <typename Slot> auto& LeftOf(Slot& slot, TLifeline kind) {
    switch (kind) {
    case TLifeline::Skip:
        return slot.Skips;
    case TLifeline::Cards:
        return slot.Cards;
    case TLifeline::Signs:
        return slot.Signs;
    case TLifeline::Students:
        break;
    }
    return slot.Students;
}

} // namespace

uint8_t& TPlayerSlot::Left(TLifeline kind) {
    return LeftOf(*this, kind);
}
uint8_t TPlayerSlot::Left(TLifeline kind) const {
    return LeftOf(*this, kind);
}

void TGameSession::ResetSession() {
    Online = false;
    LadderStep = 0;
    LadderLevel = 1;
    CurrentPlayer = 1;
    ValueRight = ValueStop = ValueWrong = 0;
    // Clamping keeps Players(n) within its eight slots; InGame is left as it stands.
    PlayerCount = std::min<uint8_t>(PlayerCount, kMaxPlayers);
    for (int n = 1; n <= PlayerCount; ++n) {
        TPlayerSlot& slot = Players(n);
        slot.Prize = 0;
        slot.Skips = kSkips;
        slot.Signs = slot.Students = slot.Cards = 1;
        slot.Questions = 0;
        slot.Outcome = TOutcome::None;
    }
    PlayersLeft = PlayerCount;
}

void TGameSession::AdvanceLadder() {
    // Step 0 becomes 1, and a sixth step starts the next level. At level 2 step 5 the value is
    // 50000; the next call gives level 3 step 1, with ValueStop 50000, ValueWrong 25000 and
    // ValueRight 100000.
    if (++LadderStep > 5) {
        ++LadderLevel;
        LadderStep = 1;
    }
    if (LadderLevel > 4) LadderLevel = 4;
    // Level 4 is a single million step, repeated every round after; ValueStop then caps at 500000,
    // and ValueWrong is 0.
    if (LadderLevel == 4) LadderStep = 1;
    ValueStop = std::min(ValueRight, kStopCap);
    ValueWrong = ValueStop / 2;
    int32_t value = 100;
    for (int i = 0; i < LadderLevel; ++i)
        value *= 10;
    ValueRight = value * LadderStep;
    if (ValueRight == kMillion) ValueWrong = 0;
}

bool TGameSession::AnyPlayerInGame() const {
    // Online, nobody counts as in the game, so BeginRound ends the local course at once.
    if (Online) return false;
    for (int n = 1; n <= PlayerCount && n <= kMaxPlayers; ++n)
        if (Players(n).InGame) return true;
    return false;
}

bool TGameSession::SessionFinished() const {
    return Online || (ValueRight == kMillion && PlayersLeft == 1);
}

bool TGameSession::Leave(int n) {
    if (!ValidSlot(n) || !Players(n).InGame) return false;
    Players(n).InGame = false;
    if (PlayersLeft > 0) --PlayersLeft;
    return true;
}

bool TGameSession::ApplyAnswer(int n, bool right) {
    if (!ValidSlot(n) || !Players(n).InGame) return false;
    TPlayerSlot& slot = Players(n);
    if (right) {
        slot.Prize = ValueRight;
        slot.Outcome = TOutcome::Right;
        return true;
    }
    // The prize is set before Leave, which cannot fail here because the slot was checked above.
    slot.Prize = ValueWrong;
    slot.Outcome = TOutcome::Wrong;
    return Leave(n);
}

bool TGameSession::ApplyStop(int n) {
    // Leaving first means a refused stop changes neither the prize nor the outcome.
    if (!Leave(n)) return false;
    Players(n).Prize = ValueStop;
    Players(n).Outcome = TOutcome::Stopped;
    return true;
}

bool TGameSession::ApplyTimeOut(int n) {
    return Leave(n);
}

bool TGameSession::ApplyForfeit(int n) {
    if (!Leave(n)) return false;
    Players(n).Prize = 0;
    return true;
}

bool TGameSession::LifelineAvailable(int n, TLifeline kind) const {
    return ValidSlot(n) && !MillionQuestion() && Players(n).Left(kind) > 0;
}

bool TGameSession::UseLifeline(int n, TLifeline kind) {
    if (!ValidSlot(n) || Players(n).Left(kind) < 1) return false;
    --Players(n).Left(kind);
    return true;
}

bool TGameSession::Start() {
    if (Running()) return false;
    ResetSession();
    endedOnMillion_ = false;
    state_ = TState::BetweenRounds;
    return true;
}

bool TGameSession::BeginRound() {
    if (state_ != TState::BetweenRounds) return false;
    if (!AnyPlayerInGame()) {
        state_ = TState::Finished;
        return false;
    }
    AdvanceLadder();
    turnCursor_ = 0;
    state_ = TState::InRound;
    return true;
}

int TGameSession::BeginTurn() {
    if (state_ != TState::InRound) return 0;
    // turnCursor_ runs up from 1 once per round, skipping players who are out; BeginRound resets
    // it.
    while (++turnCursor_ <= PlayerCount) {
        const int n = turnCursor_;
        if (!Players(n).InGame) continue;
        CurrentPlayer = static_cast<uint8_t>(n);
        ++Players(n).Questions;
        state_ = TState::InTurn;
        return n;
    }
    // The round is over: the session ends when one player is left after a million round.
    endedOnMillion_ = SessionFinished();
    // The session is also finished when nobody is left in the game; otherwise the next round may
    // begin.
    state_ = endedOnMillion_ || !AnyPlayerInGame() ? TState::Finished : TState::BetweenRounds;
    return 0;
}

bool TGameSession::EndTurn() {
    if (state_ != TState::InTurn) return false;
    state_ = TState::InRound;
    return true;
}

int TGameSession::MillionWinner() const {
    if (!endedOnMillion_) return 0;
    for (int n = 1; n <= PlayerCount; ++n)
        if (Players(n).Prize == kMillion) return n;
    return 0;
}
