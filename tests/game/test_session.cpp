// The prize ladder, the session's bookkeeping and the lifeline draws.
#include "lifelines.h"
#include "random.h"
#include "firebird.h"
#include "zfdata.h"

#include <gtest/gtest.h>

#include <map>

namespace {

fb::Connection& NoDatabase() {
    static fb::Connection none;
    return none;
}

}  // namespace

TEST(Ladder, ClimbsTheTableRowByRow) {
    const struct {
        int level;
        char letter;
        int step;
        int right, stop, wrong;
    } table[] = {
        {1, 'A', 1, 1000, 0, 0},          {1, 'A', 2, 2000, 1000, 500},
        {1, 'A', 3, 3000, 2000, 1000},    {1, 'A', 4, 4000, 3000, 1500},
        {1, 'A', 5, 5000, 4000, 2000},    {2, 'B', 1, 10000, 5000, 2500},
        {2, 'B', 2, 20000, 10000, 5000},  {2, 'B', 3, 30000, 20000, 10000},
        {2, 'B', 4, 40000, 30000, 15000}, {2, 'B', 5, 50000, 40000, 20000},
        {3, 'C', 1, 100000, 50000, 25000}, {3, 'C', 2, 200000, 100000, 50000},
        {3, 'C', 3, 300000, 200000, 100000}, {3, 'C', 4, 400000, 300000, 150000},
        {3, 'C', 5, 500000, 400000, 200000}, {4, 'D', 1, 1000000, 500000, 0},
        {4, 'D', 1, 1000000, 500000, 0},  {4, 'D', 1, 1000000, 500000, 0},
    };
    TZfData data(NoDatabase());
    data.PlayerCount = 1;
    data.ResetSession();
    int question = 1;
    for (const auto& row : table) {
        data.AdvanceLadder();
        EXPECT_EQ(data.LadderLevel, row.level) << "question " << question;
        EXPECT_EQ(data.LevelLetter(), row.letter) << "question " << question;
        EXPECT_EQ(data.LadderStep, row.step) << "question " << question;
        EXPECT_EQ(data.ValueRight, row.right) << "question " << question;
        EXPECT_EQ(data.ValueStop, row.stop) << "question " << question;
        EXPECT_EQ(data.ValueWrong, row.wrong) << "question " << question;
        ++question;
    }
}

TEST(Session, ResetAndEndingRules) {
    TZfData data(NoDatabase());
    data.Online = true;
    data.PlayerCount = 2;
    for (int n = 1; n <= 2; ++n) {
        data.Players(n).Active = data.Players(n).InGame = true;
        data.Players(n).Skips = 0;
        data.Players(n).Prize = 7;
    }
    EXPECT_FALSE(data.AnyPlayerInGame());  // an online match never runs the local rounds
    EXPECT_TRUE(data.SessionFinished());
    data.ResetSession();
    EXPECT_FALSE(data.Online);
    EXPECT_EQ(data.PlayersLeft, 2);
    EXPECT_TRUE(data.Players(1).AllLifelinesUnused());
    EXPECT_EQ(data.Players(2).Prize, 0);
    EXPECT_TRUE(data.AnyPlayerInGame());

    for (int i = 0; i < 16; ++i) data.AdvanceLadder();
    EXPECT_FALSE(data.SessionFinished());  // two still in on the million: another round
    data.PlayersLeft = 1;
    EXPECT_TRUE(data.SessionFinished());
    data.PlayersLeft = 0;
    EXPECT_FALSE(data.SessionFinished());  // nobody left: the rounds simply stop
    data.Players(1).InGame = data.Players(2).InGame = false;
    EXPECT_FALSE(data.AnyPlayerInGame());
}

TEST(Lifelines, PinnedDrawsForAFixedSeed) {
    RandSeed(2006);
    std::array<int, 4> votes{};
    const bool right = CastSigns(3, votes);
    const std::string students = AskStudents(2);
    const int card = DrawCard();
    // The same seed gives the same help, run after run.
    RandSeed(2006);
    std::array<int, 4> again{};
    EXPECT_EQ(CastSigns(3, again), right);
    EXPECT_EQ(again, votes);
    EXPECT_EQ(AskStudents(2), students);
    EXPECT_EQ(DrawCard(), card);
    int cast = 0;
    for (int v : votes) cast += v;
    EXPECT_LE(cast, 12);
}

TEST(Lifelines, SignsFollowTheirOddsAndShowRoundedShares) {
    RandSeed(1);
    const int runs = 20000;
    double rightVotes = 0, noVotes = 0;
    int wins = 0;
    for (int k = 0; k < runs; ++k) {
        const int correct = 1 + k % 4;
        std::array<int, 4> votes{};
        wins += CastSigns(correct, votes);
        rightVotes += votes[static_cast<size_t>(correct - 1)];
        noVotes += 12 - (votes[0] + votes[1] + votes[2] + votes[3]);
    }
    // Vote i draws r from 68 + i .. 99: the right answer gets it for 89..99, nobody for 77
    // (while it can still come up) and 88.
    double expectedRight = 0, expectedNone = 0;
    for (int i = 1; i <= 12; ++i) {
        expectedRight += 11.0 / (32 - i);
        expectedNone += (68 + i <= 77 ? 2.0 : 1.0) / (32 - i);
    }
    EXPECT_NEAR(rightVotes / runs, expectedRight, 0.05);
    EXPECT_NEAR(noVotes / runs, expectedNone, 0.03);
    EXPECT_GT(wins, runs / 2);

    const int shares[] = {SignPercent(11), SignPercent(1), SignPercent(0), SignPercent(0)};
    EXPECT_EQ(std::vector<int>(std::begin(shares), std::end(shares)), (std::vector<int>{92, 8, 0, 0}));
    EXPECT_EQ(SignPercent(2), 17);
    EXPECT_EQ(SignPercent(6), 50);
}

TEST(Lifelines, StudentsAreRightWithTheirOdds) {
    RandSeed(7);
    const int runs = 60000;
    for (int correct = 1; correct <= 4; ++correct) {
        int right[3] = {0, 0, 0};
        for (int k = 0; k < runs / 4; ++k) {
            const std::string answers = AskStudents(correct);
            for (int j = 0; j < 3; ++j) {
                ASSERT_TRUE(answers[static_cast<size_t>(j)] >= '1' && answers[static_cast<size_t>(j)] <= '4');
                right[j] += answers[static_cast<size_t>(j)] - '0' == correct;
            }
        }
        // Made right with 11/30, 10/20, 9/10; otherwise right by chance (10/39, or 9/39 for 4).
        const double chance = correct == 4 ? 9.0 / 39 : 10.0 / 39;
        const double forced[] = {11.0 / 30, 10.0 / 20, 9.0 / 10};
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(right[j] / (runs / 4.0), forced[j] + (1 - forced[j]) * chance, 0.015)
                << "student " << j + 1 << ", right answer " << correct;
    }
}

TEST(Lifelines, CardsTakeAwayNoneOneOrTwo) {
    RandSeed(3);
    std::map<int, int> seen;
    for (int k = 0; k < 3000; ++k) ++seen[DrawCard()];
    EXPECT_EQ(seen.size(), 3u);
    for (const auto& [value, count] : seen) {
        EXPECT_TRUE(value >= 0 && value <= 2);
        EXPECT_NEAR(count, 1000, 120);
    }
}
