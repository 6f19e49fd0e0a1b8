/*
 * Runs one online match on the server. Start seats the players from a slot map into a shared
 * TGameSession and asks the first question. Answer, Lifeline, Leave and Tick then each judge or
 * help one seat on the open question. Once every seat still in the game is judged, AfterVerdict
 * either asks everyone the next question or finishes. Settle hands each seat's result to the
 * settle callback at most once, ahead of the broadcast that follows it. One random engine serves
 * every draw, and used_ keeps a drawn question from coming back in the same match.
 */
#include "referee.h"

#include "catalogue.h"
#include "draws.h"
#include "online.h"
#include "random.h"
#include "text.h"

#include <algorithm>

namespace {

// A body that cannot be built goes out as the empty string rather than failing the send.
std::string Body(TMessageId id, std::vector<TValue> fields, std::vector<std::vector<TValue>> groups = {}) {
    return BuildBody({id, std::move(fields), std::move(groups)}).value_or("");
}

// Sent where kConfirmed would be when a lifeline is refused.
const std::string kRefused = "n";

// The wrong answers a card of value `value` takes away online, drawn among the three. The
// local game takes the lowest-numbered ones, but sent over the wire that would name the right
// answer by the gaps it leaves (a blanked 2 and a standing 1 make 1 the right one).
std::vector<int> WrongAnswersAtRandom(int correct, int value, std::mt19937& rng) {
    std::vector<int> wrong;
    for (int a = 1; a <= 4; ++a)
        if (a != correct) wrong.push_back(a);
    // For example, a card of 2 removes two of the three wrong answers. A negative value removes
    // none, and anything above 3 is capped at 3.
    const size_t count = std::min(wrong.size(), static_cast<size_t>(std::max(value, 0)));
    for (size_t k = 0; k < count; ++k)
        std::swap(wrong[k], wrong[k + static_cast<size_t>(Random(rng, static_cast<int>(wrong.size() - k)))]);
    wrong.resize(count);
    // The list is sent in ascending order, so its order tells nothing of the draw. For example,
    // with correct 3 and value 2, the picks {4,1} go out as {1,4}.
    std::sort(wrong.begin(), wrong.end());
    return wrong;
}

} // namespace

// The deadline is the player's own countdown, plus an announce allowance that depends on the prize
// at stake and whether this is the match's first question, plus the network grace.
TClock::duration TMatch::AnswerTime(int32_t valueRight, bool newMatch) {
    return std::chrono::seconds(kQuestionSeconds) + AnnounceAllowance(valueRight, newMatch) + kNetworkGrace;
}

TMatch::TMatch(const TQuestionPool& pool, std::vector<int64_t> packages, TMatchSend send, TMatchFinal settle,
               uint32_t seed)
    : pool_(pool), packages_(std::move(packages)), send_(std::move(send)), settle_(std::move(settle)),
      rng_(seed) {}

bool TMatch::Start(const std::map<int, int32_t>& players, TClock::time_point now) {
    session_.PlayerCount = kMaxPlayers;
    session_.ResetSession();
    session_.Online = true;
    session_.PlayersLeft = 0;
    for (int n = 1; n <= kMaxPlayers; ++n) {
        TPlayerSlot& slot = session_.Players(n);
        const auto player = players.find(n);
        // A slot is in the game exactly when its number is a key of `players`. Keys outside
        // 1..kMaxPlayers are never looked up.
        slot.InGame = slot.Active = slot.Present = player != players.end();
        slot.Id = slot.InGame ? player->second : 0;
        seats_[n - 1] = {};
        seats_[n - 1].playing = slot.InGame;
        session_.PlayersLeft += slot.InGame ? 1 : 0;
    }
    if (session_.PlayersLeft == 0) return false;
    // This is a trial draw at the current level and is not recorded in used_. Ask draws again
    // after advancing the ladder.
    if (!pool_.Draw(packages_, session_.LevelLetter(), used_, rng_)) return false;
    Ask(now);
    // Ask may already have finished the match when no question was left, so false is returned
    // then.
    return !over_;
}

void TMatch::Ask(TClock::time_point now) {
    session_.AdvanceLadder();
    const auto question = pool_.Draw(packages_, session_.LevelLetter(), used_, rng_);
    if (!question) return Finish(); // the packages ran out of questions: everyone keeps his prize
    used_.insert(question->index);
    // All seats share one deadline. first_ gives the first question of the match its own
    // allowance.
    const auto deadline = now + AnswerTime(session_.ValueRight, first_);
    for (int n = 1; n <= kMaxPlayers; ++n) {
        TSeat& seat = seats_[n - 1];
        // Seats out of the game keep their judged flag and old question, and AfterVerdict skips
        // them.
        if (!seat.playing || !session_.Players(n).InGame) continue;
        seat.judged = false;
        seat.question = *question;
        seat.deadline = deadline;
        ++session_.Players(n).Questions;
    }
    const TQuestionRecord& q = question->record;
    // Slot 0 broadcasts the notice. It carries the four answers and the three values at stake, but
    // not which answer is right.
    send_(0, CodeOf(TMessageId::QuestionNotice),
          Body(TMessageId::QuestionNotice,
               {kConfirmed, q.question, q.answers[0], q.answers[1], q.answers[2], q.answers[3],
                int64_t{session_.ValueWrong}, int64_t{session_.ValueStop}, int64_t{session_.ValueRight},
                int64_t{first_ ? 1 : 0}}));
    // This is cleared only after the send, so the flag is 1 for the match's first question alone.
    first_ = false;
}

bool TMatch::Answer(int slot, int64_t choice, TClock::time_point now) {
    // A second verdict on the same question is refused, as is any slot InGame rejects.
    if (over_ || !InGame(slot) || seats_[slot - 1].judged) return false;
    const int32_t id = session_.Players(slot).Id;
    bool right = false;
    if (choice >= 1 && choice <= 4) {
        right = choice == seats_[slot - 1].question.record.correct;
        session_.ApplyAnswer(slot, right);
    } else if (choice == kChoiceStop) {
        session_.ApplyStop(slot);
    } else if (choice == kChoiceTimeOut) {
        session_.ApplyTimeOut(slot);
    } else {
        return false;
    }
    // AfterVerdict counts this flag to decide whether the question is closed.
    seats_[slot - 1].judged = true;
    Settle(); // a player out of the game is told once his prize is kept
    // A time-out is not a stop, so it reaches the room as a wrong AnswerResult ("e").
    if (choice == kChoiceStop)
        send_(0, CodeOf(TMessageId::PlayerStopped),
              Body(TMessageId::PlayerStopped, {kConfirmed, int64_t{id}}));
    else
        send_(0, CodeOf(TMessageId::AnswerResult),
              Body(TMessageId::AnswerResult, {right ? kConfirmed : std::string("e"), int64_t{id}}));
    // This runs after the verdict is broadcast, so clients hear it before the next question or the
    // final results.
    AfterVerdict(now);
    return true;
}

bool TMatch::Lifeline(int slot, char letter, TClock::time_point now) {
    // The letter's index in kLifelineLetters is cast to TLifeline, so the two must list the kinds
    // in the same order.
    const size_t which = std::string(kLifelineLetters).find(letter);
    if (over_ || !InGame(slot) || seats_[slot - 1].judged || letter == '\0' || which == std::string::npos)
        return false;
    const auto kind = static_cast<TLifeline>(which);
    TSeat& seat = seats_[slot - 1];
    const TQuestionRecord& q = seat.question.record;
    std::vector<std::vector<TValue>> data;
    // Each field travels as a group of its own.
    const auto add = [&data](std::string field) { data.push_back({std::move(field)}); };
    const bool available = session_.LifelineAvailable(slot, kind);
    bool granted = available;
    // A skip needs a fresh question. With none left, it is refused even though the player still
    // had it.
    if (granted && kind == TLifeline::Skip) {
        const auto next = pool_.Draw(packages_, session_.LevelLetter(), used_, rng_);
        granted = next.has_value();
        if (granted) {
            used_.insert(next->index);
            seat.question = *next;
            add(next->record.question);
            for (const auto& answer : next->record.answers)
                add(answer);
        }
    } else if (granted && kind == TLifeline::Cards) {
        // The card's value goes first, then the wrong answers it removes.
        const int value = DrawCard(rng_);
        add(std::to_string(value));
        for (int a : WrongAnswersAtRandom(q.correct, value, rng_))
            add(std::to_string(a));
    } else if (granted && kind == TLifeline::Signs) {
        std::array<int, 4> votes{};
        CastSigns(q.correct, votes, rng_);
        for (int v : votes)
            add(PackNumber(v));
    } else if (granted && kind == TLifeline::Students) {
        for (char digit : AskStudents(q.correct, rng_))
            add(std::string(1, digit));
    }
    if (granted) {
        session_.UseLifeline(slot, kind);
        // Only the pop-up lifelines get the pause. A skip's deadline is set anew just below.
        if (kind != TLifeline::Skip) seat.deadline += kLifelinePause;
    } else {
        // The client gives up that lifeline when it is refused; so does the referee.
        session_.Players(slot).Left(kind) = 0;
        data.clear();
    }
    // A skip refused for want of questions restarts the client's countdown too; it happens
    // once, as the player's skips go with it.
    if (kind == TLifeline::Skip && available) seat.deadline = now + kSkipAnswerTime;
    // Only the asking player is told, so a skipped question's new text reaches no one else.
    send_(slot, CodeOf(TMessageId::LifelineResult),
          Body(TMessageId::LifelineResult, {std::string(1, letter), granted ? kConfirmed : kRefused},
               std::move(data)));
    return true;
}

void TMatch::Leave(int slot, TClock::time_point now) {
    if (over_ || !InGame(slot)) return;
    // Leaving counts as a time-out. The player keeps his prize, and Settle hands it over at once.
    session_.ApplyTimeOut(slot);
    seats_[slot - 1].judged = true;
    Settle();
    AfterVerdict(now);
}

// Every overdue seat is judged in one pass. AfterVerdict runs once afterwards, so no question is
// asked in the middle of the loop.
void TMatch::Tick(TClock::time_point now) {
    if (over_) return;
    bool any = false;
    for (int n = 1; n <= kMaxPlayers; ++n) {
        TSeat& seat = seats_[n - 1];
        if (!InGame(n) || seat.judged || now < seat.deadline) continue;
        session_.ApplyTimeOut(n);
        seat.judged = any = true;
        Settle();
        send_(0, CodeOf(TMessageId::AnswerResult),
              Body(TMessageId::AnswerResult, {std::string("e"), int64_t{session_.Players(n).Id}}));
    }
    if (any) AfterVerdict(now);
}

void TMatch::AfterVerdict(TClock::time_point now) {
    int inGame = 0;
    for (int n = 1; n <= kMaxPlayers; ++n) {
        if (!InGame(n)) continue;
        // The question stays open while any player in the game is unjudged.
        if (!seats_[n - 1].judged) return; // the question is still open for someone
        ++inGame;
    }
    // The match ends when nobody is left, or when a million question leaves one winner.
    if (inGame == 0 || (session_.MillionQuestion() && inGame == 1)) return Finish();
    Ask(now);
}

void TMatch::Finish() {
    // over_ is set before Settle, so Settle treats players still in the game as final too.
    over_ = true;
    Settle(); // those still in the game keep what they have
    std::vector<std::vector<TValue>> triples;
    // The table lists every seat that played, including those already settled earlier.
    for (const auto& r : Results())
        triples.push_back({int64_t{r.id}, int64_t{r.prize}, int64_t{r.questions}});
    send_(0, CodeOf(TMessageId::RoundResults),
          Body(TMessageId::RoundResults, {kConfirmed}, std::move(triples)));
}

void TMatch::Settle() {
    std::vector<TMatchResult> results;
    for (int n = 1; n <= kMaxPlayers; ++n) {
        TSeat& seat = seats_[n - 1];
        // During play, only seats already out of the game qualify. Once over_ is set, every seat
        // that played qualifies, and settled keeps each to one hand-over.
        if (!seat.playing || seat.settled || (!over_ && InGame(n))) continue;
        seat.settled = true;
        results.push_back(ResultOf(n));
    }
    // No call is made when nothing is new or no callback was given.
    if (!results.empty() && settle_) settle_(results);
}

TMatchResult TMatch::ResultOf(int n) const {
    const TPlayerSlot& slot = session_.Players(n);
    return {slot.Id, slot.Prize, slot.Questions};
}

std::vector<TMatchResult> TMatch::Results() const {
    std::vector<TMatchResult> results;
    for (int n = 1; n <= kMaxPlayers; ++n)
        if (seats_[n - 1].playing) results.push_back(ResultOf(n));
    return results;
}
