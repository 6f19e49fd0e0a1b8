// The referee's rules without a network: a TMatch on a pool of the test, with a clock of the
// test's own, and what it tells each player read back through the catalogue.
#include "catalogue.h"
#include "referee.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <tuple>

namespace {

using M = TMessageId;

// Eight questions of each level; question i's text ends in its right answer, i % 4 + 1.
TQuestionPool Pool() {
    TQuestionPool pool;
    for (char level : std::string("ABCD"))
        for (int i = 0; i < 8; ++i)
            pool.Add(1, "Pacote", level,
                     {"Pergunta " + std::to_string(i % 4 + 1), {"um", "dois", "tres", "quatro"}, i % 4 + 1});
    return pool;
}

// A match, what it said, in order, to whom (0: the whole room), and the results it handed
// over as final, each with how much had been said by then.
struct TReferee {
    std::vector<std::pair<int, TMessage>> said;
    std::vector<std::pair<TMatchResult, size_t>> settled;
    TMatch match;

    TReferee(const TQuestionPool& pool, uint32_t seed)
        : match(
              pool, {1},
              [this](int slot, uint8_t code, const std::string& body) {
                  const auto id = NoticeByCode(code);
                  const auto message = id ? ReadBody(*id, body, false) : std::nullopt;
                  ASSERT_TRUE(message) << int{code};
                  said.emplace_back(slot, *message);
              },
              [this](const std::vector<TMatchResult>& results) {
                  for (const auto& r : results)
                      settled.emplace_back(r, said.size());
              },
              seed) {}

    // The last message of the kind, as sent.
    const TMessage& Last(M id) const {
        for (auto it = said.rbegin(); it != said.rend(); ++it)
            if (it->second.id == id) return it->second;
        static const TMessage none{};
        ADD_FAILURE() << "no " << Spec(id).name;
        return none;
    }
};

} // namespace

// Online the cards must not tell the right answer by the gaps they leave: they blank wrong
// answers only, as many as the card says, and which of them is left to chance.
TEST(MatchRules, CardsBlankWrongAnswersDrawnAtRandom) {
    const TQuestionPool pool = Pool();
    const TClock::time_point now{};
    std::mt19937 seeds(2006);
    // By the right answer and the card's value: how many cards, and how often each answer
    // was blanked.
    std::map<std::pair<int, int>, int> cards;
    std::map<std::tuple<int, int, int>, int> blanked;
    for (int m = 0; m < 60; ++m) {
        TReferee referee(pool, seeds());
        std::map<int, int32_t> players;
        for (int n = 1; n <= kMaxPlayers; ++n)
            players[n] = 100 + n;
        ASSERT_TRUE(referee.match.Start(players, now));
        const std::string& question = referee.Last(M::QuestionNotice).Text(1);
        const int right = question.back() - '0';
        for (int n = 1; n <= kMaxPlayers; ++n) {
            ASSERT_TRUE(referee.match.Lifeline(n, 'f', now));
            ASSERT_EQ(referee.said.back().first, n);
            const TMessage& dealt = referee.said.back().second;
            ASSERT_EQ(dealt.id, M::LifelineResult);
            ASSERT_EQ(dealt.Marker(1), 'c');
            ASSERT_FALSE(dealt.groups.empty());
            const int value = std::stoi(std::get<std::string>(dealt.groups[0][0]));
            ASSERT_EQ(dealt.groups.size(), static_cast<size_t>(value) + 1) << "as many as the card says";
            ++cards[{right, value}];
            std::set<int> gone;
            for (size_t g = 1; g < dealt.groups.size(); ++g) {
                const int answer = std::stoi(std::get<std::string>(dealt.groups[g][0]));
                EXPECT_TRUE(answer >= 1 && answer <= 4 && answer != right) << answer << " of right " << right;
                EXPECT_TRUE(gone.insert(answer).second) << "blanked twice: " << answer;
                ++blanked[{right, value, answer}];
            }
        }
    }
    // Every wrong answer is sometimes blanked and sometimes left standing, whatever the right
    // one and whether the card takes one or two.
    for (int right = 1; right <= 4; ++right)
        for (int value = 1; value <= 2; ++value) {
            const int dealt = cards[{right, value}];
            ASSERT_GT(dealt, 0) << right << "/" << value;
            for (int answer = 1; answer <= 4; ++answer) {
                if (answer == right) continue;
                const int times = blanked[{right, value, answer}];
                EXPECT_TRUE(times > 0 && times < dealt)
                    << "right " << right << ", card " << value << ": answer " << answer << " blanked "
                    << times << " times of " << dealt;
            }
        }
}

// A result is handed over as final the moment the player is out of the game, before anyone
// is told, and never again; the match's end hands over only those still in the game.
TEST(MatchRules, EachResultIsHandedOverOnceWhenFinal) {
    const TQuestionPool pool = Pool();
    const TClock::time_point start{};
    // How Ana (slot 1) leaves the game on the question worth 2000, what she keeps, and what
    // the room is told of it (nothing when she left the room).
    const struct {
        const char* how;
        std::function<void(TMatch&, int right, TClock::time_point)> out;
        int32_t prize;
        std::optional<M> told;
    } cases[] = {
        {"stops", [](TMatch& m, int, auto now) { m.Answer(1, kChoiceStop, now); }, 1000, M::PlayerStopped},
        {"is wrong", [](TMatch& m, int right, auto now) { m.Answer(1, right % 4 + 1, now); }, 500,
         M::AnswerResult},
        {"runs out of time", [](TMatch& m, int, auto now) { m.Answer(1, kChoiceTimeOut, now); }, 1000,
         M::AnswerResult},
        {"is silent past her deadline",
         [](TMatch& m, int, auto now) { m.Tick(now + TMatch::AnswerTime(2000, false)); }, 1000,
         M::AnswerResult},
        {"leaves", [](TMatch& m, int, auto now) { m.Leave(1, now); }, 1000, std::nullopt},
    };
    for (const auto& c : cases) {
        TReferee referee(pool, 7);
        ASSERT_TRUE(referee.match.Start({{1, 101}, {2, 102}}, start)) << c.how;
        const auto right = [&] { return referee.Last(M::QuestionNotice).Text(1).back() - '0'; };
        for (int n : {1, 2})
            ASSERT_TRUE(referee.match.Answer(n, right(), start)) << c.how;
        // 2000: Bruno is right first, so that only Ana's fate is open.
        ASSERT_TRUE(referee.match.Answer(2, right(), start)) << c.how;
        const size_t before = referee.said.size();
        c.out(referee.match, right(), start);
        ASSERT_EQ(referee.settled.size(), 1u) << c.how;
        const auto& [ana, when] = referee.settled[0];
        EXPECT_EQ(std::make_tuple(ana.id, ana.prize, ana.questions), std::make_tuple(101, c.prize, 2))
            << c.how;
        EXPECT_EQ(when, before) << c.how << ": handed over after the room was told";
        if (c.told) {
            ASSERT_GT(referee.said.size(), before) << c.how;
            EXPECT_EQ(referee.said[before].second.id, *c.told) << c.how;
        }
        // Bruno alone on 3000: he stops, which ends the match; only his result is new.
        ASSERT_EQ(referee.Last(M::QuestionNotice).Number(8), 3000) << c.how;
        ASSERT_TRUE(referee.match.Answer(2, kChoiceStop, start)) << c.how;
        ASSERT_TRUE(referee.match.Over()) << c.how;
        ASSERT_EQ(referee.settled.size(), 2u) << c.how;
        EXPECT_EQ(std::make_pair(referee.settled[1].first.id, referee.settled[1].first.prize),
                  std::make_pair(102, 2000))
            << c.how;
        // Nothing a finished match is asked for hands anything over again.
        referee.match.Leave(1, start);
        referee.match.Leave(2, start);
        referee.match.Tick(start + std::chrono::hours(1));
        EXPECT_EQ(referee.settled.size(), 2u) << c.how;
    }

    // The packages run out with both players in the game: the end hands over both, once.
    TQuestionPool two;
    for (int i = 0; i < 2; ++i)
        two.Add(1, "Pacote", 'A', {"Pergunta 1", {"um", "dois", "tres", "quatro"}, 1});
    TReferee referee(two, 7);
    ASSERT_TRUE(referee.match.Start({{1, 101}, {2, 102}}, start));
    for (int question = 0; question < 2; ++question)
        for (int n : {1, 2}) {
            EXPECT_TRUE(referee.settled.empty());
            ASSERT_TRUE(referee.match.Answer(n, 1, start));
        }
    ASSERT_TRUE(referee.match.Over());
    ASSERT_EQ(referee.settled.size(), 2u);
    for (const auto& [r, when] : referee.settled)
        EXPECT_EQ(r.prize, 2000) << r.id;
    EXPECT_EQ(referee.said.back().second.id, M::RoundResults);
}
