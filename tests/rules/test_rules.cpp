// The game's rules without a screen or a database: the prize ladder, what each way of
// ending a turn leaves in the slots, the course of a session, the turn's states and the
// lifeline draws.
#include "draws.h"
#include "gamesession.h"
#include "random.h"
#include "turn.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A session of `players` players, started and in its first round.
TGameSession Started(int players) {
    TGameSession s;
    s.PlayerCount = static_cast<uint8_t>(players);
    for (int n = 1; n <= players; ++n) {
        s.Players(n).Active = s.Players(n).InGame = true;
        s.Players(n).Name = "P" + std::to_string(n);
    }
    EXPECT_TRUE(s.Start());
    return s;
}

} // namespace

TEST(Ladder, ClimbsTheTableRowByRow) {
    const struct {
        int level;
        char letter;
        int step;
        int right, stop, wrong;
    } table[] = {
        {1, 'A', 1, 1000, 0, 0},
        {1, 'A', 2, 2000, 1000, 500},
        {1, 'A', 3, 3000, 2000, 1000},
        {1, 'A', 4, 4000, 3000, 1500},
        {1, 'A', 5, 5000, 4000, 2000},
        {2, 'B', 1, 10000, 5000, 2500},
        {2, 'B', 2, 20000, 10000, 5000},
        {2, 'B', 3, 30000, 20000, 10000},
        {2, 'B', 4, 40000, 30000, 15000},
        {2, 'B', 5, 50000, 40000, 20000},
        {3, 'C', 1, 100000, 50000, 25000},
        {3, 'C', 2, 200000, 100000, 50000},
        {3, 'C', 3, 300000, 200000, 100000},
        {3, 'C', 4, 400000, 300000, 150000},
        {3, 'C', 5, 500000, 400000, 200000},
        {4, 'D', 1, 1000000, 500000, 0},
        {4, 'D', 1, 1000000, 500000, 0},
        {4, 'D', 1, 1000000, 500000, 0},
    };
    TGameSession data;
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
    TGameSession data;
    data.Online = true;
    data.PlayerCount = 2;
    for (int n = 1; n <= 2; ++n) {
        data.Players(n).Active = data.Players(n).InGame = true;
        data.Players(n).Skips = 0;
        data.Players(n).Prize = 7;
    }
    EXPECT_FALSE(data.AnyPlayerInGame()); // an online match never runs the local rounds
    EXPECT_TRUE(data.SessionFinished());
    data.ResetSession();
    EXPECT_FALSE(data.Online);
    EXPECT_EQ(data.PlayersLeft, 2);
    EXPECT_TRUE(data.Players(1).AllLifelinesUnused());
    EXPECT_EQ(data.Players(2).Prize, 0);
    EXPECT_TRUE(data.AnyPlayerInGame());

    for (int i = 0; i < 16; ++i)
        data.AdvanceLadder();
    EXPECT_FALSE(data.SessionFinished()); // two still in on the million: another round
    data.PlayersLeft = 1;
    EXPECT_TRUE(data.SessionFinished());
    data.PlayersLeft = 0;
    EXPECT_FALSE(data.SessionFinished()); // nobody left: the rounds simply stop
    data.Players(1).InGame = data.Players(2).InGame = false;
    EXPECT_FALSE(data.AnyPlayerInGame());
}

TEST(Lifelines, PinnedDrawsForAFixedSeed) {
    // The program's generator seeded with 2006, and a generator of the caller's own: the
    // same help, exactly, on every build and run.
    RandSeed(2006);
    std::array<int, 4> votes{};
    EXPECT_TRUE(CastSigns(3, votes));
    EXPECT_EQ(votes, (std::array<int, 4>{2, 1, 7, 1}));
    EXPECT_EQ(AskStudents(2), "322");
    EXPECT_EQ(DrawCard(), 2);

    std::mt19937 own(7);
    EXPECT_TRUE(CastSigns(1, votes, own));
    EXPECT_EQ(votes, (std::array<int, 4>{5, 4, 1, 2}));
    EXPECT_EQ(AskStudents(4, own), "211");
    EXPECT_EQ(DrawCard(own), 1);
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
    for (int k = 0; k < 3000; ++k)
        ++seen[DrawCard()];
    EXPECT_EQ(seen.size(), 3u);
    for (const auto& [value, count] : seen) {
        EXPECT_TRUE(value >= 0 && value <= 2);
        EXPECT_NEAR(count, 1000, 120);
    }
}

TEST(Outcomes, EachWayOfEndingATurnLeavesItsRecord) {
    // Question 11 (100000): right keeps 100000, wrong 25000, stop 50000; a time-out keeps
    // what the player had (3000 won before) and his last outcome.
    const struct {
        const char* how;
        bool (*apply)(TGameSession&, int);
        int32_t prize;
        TOutcome outcome;
        bool inGame;
    } table[] = {
        {"right", [](TGameSession& s, int n) { return s.ApplyAnswer(n, true); }, 100000, TOutcome::Right,
         true},
        {"wrong", [](TGameSession& s, int n) { return s.ApplyAnswer(n, false); }, 25000, TOutcome::Wrong,
         false},
        {"stop", [](TGameSession& s, int n) { return s.ApplyStop(n); }, 50000, TOutcome::Stopped, false},
        {"time-out", [](TGameSession& s, int n) { return s.ApplyTimeOut(n); }, 3000, TOutcome::Right, false},
        {"tampered clock", [](TGameSession& s, int n) { return s.ApplyForfeit(n); }, 0, TOutcome::Right,
         false},
    };
    for (const auto& row : table) {
        TGameSession s = Started(2);
        for (int i = 0; i < 11; ++i)
            s.AdvanceLadder();
        s.Players(2).Prize = 3000;
        s.Players(2).Outcome = TOutcome::Right;
        EXPECT_TRUE(row.apply(s, 2)) << row.how;
        EXPECT_EQ(s.Players(2).Prize, row.prize) << row.how;
        EXPECT_EQ(s.Players(2).Outcome, row.outcome) << row.how;
        EXPECT_EQ(s.Players(2).InGame, row.inGame) << row.how;
        EXPECT_EQ(s.PlayersLeft, row.inGame ? 2 : 1) << row.how;
        // A verdict for a turn that has ended changes nothing, and nor does a slot outside 1..8.
        if (!row.inGame) {
            const TPlayerSlot before = s.Players(2);
            EXPECT_FALSE(s.ApplyAnswer(2, true)) << row.how;
            EXPECT_FALSE(s.ApplyStop(2)) << row.how;
            EXPECT_FALSE(s.ApplyTimeOut(2)) << row.how;
            EXPECT_EQ(s.Players(2).Prize, before.Prize) << row.how;
            EXPECT_EQ(s.PlayersLeft, 1) << row.how;
        }
        EXPECT_FALSE(row.apply(s, 0)) << row.how;
        EXPECT_FALSE(row.apply(s, 9)) << row.how;
    }
}

TEST(Outcomes, TheMillionQuestionLeavesNothingForAWrongAnswer) {
    TGameSession s = Started(1);
    for (int i = 0; i < 16; ++i)
        s.AdvanceLadder();
    TGameSession stopped = s;
    EXPECT_TRUE(s.ApplyAnswer(1, false));
    EXPECT_EQ(s.Players(1).Prize, 0);
    EXPECT_TRUE(stopped.ApplyStop(1));
    EXPECT_EQ(stopped.Players(1).Prize, 500000);
}

// Plays a whole local session: `answer` decides each turn by slot and round.
struct Course {
    std::vector<std::string> events;
    int winner = 0;
};
template <typename Answer> Course Play(TGameSession& s, Answer answer) {
    Course course;
    for (int round = 1; s.BeginRound(); ++round) {
        course.events.push_back("round " + std::to_string(round) + " " + std::to_string(s.ValueRight));
        while (const int n = s.BeginTurn()) {
            EXPECT_EQ(s.CurrentPlayer, n);
            answer(s, n, round);
            EXPECT_TRUE(s.EndTurn());
            if (!s.Players(n).InGame) course.events.push_back("P" + std::to_string(n) + " out");
        }
        EXPECT_LT(round, 40) << "the session must end";
        if (round >= 40) break;
    }
    EXPECT_EQ(s.State(), TGameSession::TState::Finished);
    course.winner = s.MillionWinner();
    return course;
}

TEST(Course, OnePlayerRightToTheMillion) {
    TGameSession s = Started(1);
    const Course c = Play(s, [](TGameSession& s, int n, int) { s.ApplyAnswer(n, true); });
    ASSERT_EQ(c.events.size(), 16u);
    EXPECT_EQ(c.events.back(), "round 16 1000000");
    EXPECT_EQ(c.winner, 1);
    EXPECT_EQ(s.Players(1).Prize, kMillion);
    EXPECT_EQ(s.Players(1).Questions, 16);
    EXPECT_EQ(s.PlayersLeft, 1);
}

TEST(Course, TwoPlayersRightOnTheMillionPlayAnotherMillionRound) {
    TGameSession s = Started(2);
    // Both right up to the first million; in the next million round player 2 is wrong.
    const Course c =
        Play(s, [](TGameSession& s, int n, int round) { s.ApplyAnswer(n, !(round == 17 && n == 2)); });
    EXPECT_EQ(c.events[c.events.size() - 2], "round 17 1000000");
    EXPECT_EQ(c.events.back(), "P2 out");
    EXPECT_EQ(s.Players(2).Prize, 0);
    EXPECT_EQ(c.winner, 1);
    EXPECT_EQ(s.Players(1).Questions, 17);
}

TEST(Course, RoundsGoInSlotOrderAndSkipThoseOut) {
    TGameSession s = Started(3);
    std::vector<int> turns;
    // Player 2 stops at once; player 1 is wrong in round 2; player 3 times out in round 3.
    const Course c = Play(s, [&](TGameSession& s, int n, int round) {
        turns.push_back(n);
        if (n == 2)
            s.ApplyStop(n);
        else if (n == 1 && round == 2)
            s.ApplyAnswer(n, false);
        else if (n == 3 && round == 3)
            s.ApplyTimeOut(n);
        else
            s.ApplyAnswer(n, true);
    });
    EXPECT_EQ(turns, (std::vector<int>{1, 2, 3, 1, 3, 3}));
    EXPECT_EQ(c.winner, 0);
    EXPECT_EQ(s.Players(1).Prize, 500);  // wrong on 2000
    EXPECT_EQ(s.Players(2).Prize, 0);    // stopped on the first question
    EXPECT_EQ(s.Players(3).Prize, 2000); // timed out on 3000
    EXPECT_EQ(s.PlayersLeft, 0);
}

TEST(Course, ASessionIsNeverEnteredTwice) {
    TGameSession s = Started(2);
    EXPECT_FALSE(s.Start()); // started, not yet in a round
    ASSERT_TRUE(s.BeginRound());
    EXPECT_FALSE(s.BeginRound()); // a round is under way
    ASSERT_EQ(s.BeginTurn(), 1);
    s.Players(1).Prize = 1000;
    EXPECT_FALSE(s.Start());
    EXPECT_EQ(s.Players(1).Prize, 1000); // nothing was reset under the running turn
    EXPECT_FALSE(s.BeginTurn());         // one turn at a time
    EXPECT_TRUE(s.EndTurn());
    EXPECT_FALSE(s.EndTurn());
    s.Abandon();
    EXPECT_TRUE(s.Start()); // a finished session can be followed by a new one
    EXPECT_EQ(s.Players(1).Prize, 0);
}

TEST(Lifelines, CountedPerPlayerAndNeverOnTheMillion) {
    TGameSession s = Started(2);
    s.AdvanceLadder();
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(s.UseLifeline(1, TLifeline::Skip));
    EXPECT_FALSE(s.LifelineAvailable(1, TLifeline::Skip));
    EXPECT_FALSE(s.UseLifeline(1, TLifeline::Skip));
    EXPECT_EQ(s.Players(1).Skips, 0);
    for (TLifeline kind : {TLifeline::Cards, TLifeline::Signs, TLifeline::Students}) {
        EXPECT_TRUE(s.UseLifeline(1, kind));
        EXPECT_FALSE(s.UseLifeline(1, kind));
        EXPECT_TRUE(s.LifelineAvailable(2, kind));
    }
    EXPECT_FALSE(s.Players(1).AllLifelinesUnused());
    EXPECT_TRUE(s.Players(2).AllLifelinesUnused());
    for (int i = 0; i < 15; ++i)
        s.AdvanceLadder();
    for (TLifeline kind : {TLifeline::Skip, TLifeline::Cards, TLifeline::Signs, TLifeline::Students})
        EXPECT_FALSE(s.LifelineAvailable(2, kind));
}

TEST(Turn, PickConfirmAndRefusedEvents) {
    TTurn t;
    EXPECT_EQ(t.Pick(1), TTurn::TPick::Refused); // no question shown
    t.Begin(true, 0x5a5a);
    EXPECT_EQ(t.TimeLeft, kQuestionSeconds);
    EXPECT_FALSE(t.Confirm()); // nothing picked
    EXPECT_EQ(t.Pick(5), TTurn::TPick::Refused);
    EXPECT_EQ(t.Pick(2), TTurn::TPick::Picked);
    EXPECT_EQ(t.Pick(3), TTurn::TPick::Picked); // another answer: picked anew
    EXPECT_EQ(t.SelectedAnswer, 3);
    EXPECT_EQ(t.Pick(3), TTurn::TPick::Confirm); // a second click on it confirms
    EXPECT_TRUE(t.Confirm());
    EXPECT_FALSE(t.Confirm()); // a second confirmation
    EXPECT_EQ(t.Pick(1), TTurn::TPick::Refused);
    EXPECT_FALSE(t.Stop());
    EXPECT_FALSE(t.BeginLifeline());
    EXPECT_EQ(t.Tick(), TTurn::TTick::Idle); // the clock has stopped
    EXPECT_TRUE(t.Ended());
}

TEST(Turn, TheClockRunsOutAndNothingCountsAfterIt) {
    TTurn t;
    t.Begin(true, 77);
    ASSERT_EQ(t.Pick(4), TTurn::TPick::Picked);
    for (int k = 1; k < kQuestionSeconds; ++k)
        ASSERT_EQ(t.Tick(), TTurn::TTick::Running);
    EXPECT_EQ(t.TimeLeft, 1);
    EXPECT_EQ(t.Tick(), TTurn::TTick::TimeOut);
    EXPECT_EQ(t.State(), TTurn::TState::TimedOut);
    EXPECT_FALSE(t.Confirm()); // an answer after the time-out
    EXPECT_FALSE(t.Stop());    // the stop confirmed after the clock ran out counts as no
    EXPECT_EQ(t.Tick(), TTurn::TTick::Idle);
}

TEST(Turn, ATamperedClockLosesTheTurn) {
    TTurn t;
    t.Begin(true, 0xdeadbeef);
    t.Tick();
    t.TimeLeft = 99; // changed from outside
    EXPECT_EQ(t.Tick(), TTurn::TTick::Tampered);
    EXPECT_EQ(t.State(), TTurn::TState::Forfeited);
}

TEST(Turn, LifelinesHoldTheClockAndASkipClearsThePick) {
    TTurn t;
    t.Begin(true, 1);
    t.Tick();
    ASSERT_EQ(t.Pick(2), TTurn::TPick::Picked);
    ASSERT_TRUE(t.BeginLifeline());
    EXPECT_FALSE(t.BeginLifeline()); // one at a time
    EXPECT_EQ(t.Tick(), TTurn::TTick::Idle);
    EXPECT_EQ(t.Pick(1), TTurn::TPick::Refused);
    EXPECT_TRUE(t.EndLifeline(false)); // cards, signs, students: the clock and the pick go on
    EXPECT_EQ(t.TimeLeft, kQuestionSeconds - 1);
    EXPECT_EQ(t.State(), TTurn::TState::Picked);
    EXPECT_FALSE(t.EndLifeline(false));

    ASSERT_TRUE(t.BeginLifeline());
    EXPECT_TRUE(t.EndLifeline(true)); // a skip: a new question with the clock at 40, nothing picked
    EXPECT_EQ(t.TimeLeft, kQuestionSeconds);
    EXPECT_EQ(t.SelectedAnswer, 0);
    EXPECT_EQ(t.State(), TTurn::TState::Waiting);
    EXPECT_FALSE(t.Confirm());                  // the old pick is not armed
    EXPECT_EQ(t.Pick(2), TTurn::TPick::Picked); // and a click on it is a first pick
    EXPECT_TRUE(t.Cancel());
    EXPECT_TRUE(t.Stop());
}

TEST(Turn, APlayerOutOfTheGameOnlyWatchesTheClock) {
    TTurn t;
    t.Begin(false, 3);
    EXPECT_EQ(t.Pick(1), TTurn::TPick::Refused);
    EXPECT_FALSE(t.Stop());
    EXPECT_FALSE(t.BeginLifeline());
    for (int k = 1; k < kQuestionSeconds; ++k)
        ASSERT_EQ(t.Tick(), TTurn::TTick::Running);
    EXPECT_EQ(t.Tick(), TTurn::TTick::Expired);
    EXPECT_EQ(t.Tick(), TTurn::TTick::Idle);
}

TEST(Turn, TheVerdictLightsThePickAndNeverGivesTheRightAnswerAway) {
    using L = TAnswerLight;
    struct Case {
        const char* what;
        int pick;
        bool right;
        std::array<L, 4> lights;
    } cases[] = {
        {"right", 2, true, {L::None, L::Right, L::None, L::None}},
        {"wrong: the pick alone, in red", 1, false, {L::Wrong, L::None, L::None, L::None}},
        {"wrong, another pick", 3, false, {L::None, L::None, L::Wrong, L::None}},
        {"no pick: a time-out lights nothing", 0, false, {L::None, L::None, L::None, L::None}},
        {"out of range", 5, false, {L::None, L::None, L::None, L::None}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerdictLights(c.pick, c.right), c.lights) << c.what;
}
