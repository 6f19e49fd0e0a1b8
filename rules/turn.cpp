#include "turn.h"

bool TTurn::Ended() const {
    return state_ == TState::Answered || state_ == TState::Stopped || state_ == TState::TimedOut ||
           state_ == TState::Forfeited;
}

// The clock is kept twice, once scrambled with a key drawn per question; a value changed
// from outside no longer matches its copy.
void TTurn::SetTimeLeft(int seconds) {
    TimeLeft = seconds;
    guardCopy_ = static_cast<uint32_t>(seconds) ^ guardKey_;
}

bool TTurn::ClockIntact() const {
    return (static_cast<uint32_t>(TimeLeft) ^ guardKey_) == guardCopy_;
}

void TTurn::Begin(bool playerInGame, uint32_t guardKey) {
    guardKey_ = guardKey;
    SetTimeLeft(kQuestionSeconds);
    SelectedAnswer = 0;
    SelectCount = 0;
    state_ = playerInGame ? TState::Waiting : TState::Watching;
}

TTurn::TPick TTurn::Pick(int answer) {
    if (!Counting() || answer < 1 || answer > 4) return TPick::Refused;
    state_ = TState::Picked;
    if (answer == SelectedAnswer) {
        ++SelectCount;
    } else {
        SelectedAnswer = answer;
        SelectCount = 1;
    }
    return SelectCount >= 2 ? TPick::Confirm : TPick::Picked;
}

bool TTurn::Cancel() {
    if (state_ != TState::Picked) return false;
    SelectedAnswer = 0;
    SelectCount = 0;
    state_ = TState::Waiting;
    return true;
}

bool TTurn::Confirm() {
    if (state_ != TState::Picked) return false;
    state_ = TState::Answered;
    return true;
}

bool TTurn::Stop() {
    if (!Counting()) return false;
    state_ = TState::Stopped;
    return true;
}

TTurn::TTick TTurn::Tick() {
    if (!Counting() && state_ != TState::Watching) return TTick::Idle;
    const bool intact = ClockIntact();
    SetTimeLeft(TimeLeft - 1);
    if (!intact) {
        if (state_ == TState::Watching) {
            state_ = TState::Closed;
            return TTick::Expired;
        }
        state_ = TState::Forfeited;
        return TTick::Tampered;
    }
    if (TimeLeft >= 1) return TTick::Running;
    if (state_ == TState::Watching) {
        state_ = TState::Closed;
        return TTick::Expired;
    }
    state_ = TState::TimedOut;
    return TTick::TimeOut;
}

bool TTurn::BeginLifeline() {
    if (!Counting()) return false;
    beforeLifeline_ = state_;
    state_ = TState::Lifeline;
    return true;
}

bool TTurn::EndLifeline(bool newQuestion) {
    if (state_ != TState::Lifeline) return false;
    state_ = beforeLifeline_;
    if (newQuestion) {
        SetTimeLeft(kQuestionSeconds);
        SelectedAnswer = 0;
        SelectCount = 0;
        state_ = TState::Waiting;
    }
    return true;
}

std::array<TAnswerLight, 4> VerdictLights(int pick, bool right) {
    std::array<TAnswerLight, 4> lights{};
    if (pick >= 1 && pick <= 4)
        lights[static_cast<size_t>(pick - 1)] = right ? TAnswerLight::Right : TAnswerLight::Wrong;
    return lights;
}
