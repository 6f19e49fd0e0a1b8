// The local game played without a screen, on the shipped question bank: what it reports to
// its view, turn by turn, and what it leaves in the players' slots.
#include "draws.h"
#include "firebird.h"
#include "localgame.h"
#include "schema.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// What the game told its view, one line per call.
struct Recorder : TMatchView {
    std::vector<std::string> calls;
    void Say(std::string line) { calls.push_back(std::move(line)); }
    void Question(bool first) override { Say(first ? "question (first)" : "question"); }
    void Verdict(int slot, bool right, bool own) override {
        Say("verdict " + std::to_string(slot) + (right ? " right" : " wrong") + (own ? "" : " (other)"));
    }
    void Stopped(int slot, bool) override { Say("stopped " + std::to_string(slot)); }
    void TimedOut(int slot) override { Say("time-out " + std::to_string(slot)); }
    void SkipAnswered(bool granted) override { Say(granted ? "skip" : "skip refused"); }
    void CardsAnswered(bool, int value, const std::vector<int>& blanked) override {
        cards.emplace_back(value, blanked);
        Say("cards");
    }
    void SignsMisleading() override { Say("signs mislead"); }
    void SignsAnswered(bool, const std::array<int, 4>& votes) override {
        signs.push_back(votes);
        Say("signs");
    }
    void StudentsAnswered(bool, const std::string& answers) override { Say("students " + answers); }
    void MatchOver(bool results) override { Say(results ? "over" : "abandoned"); }
    void RoundBegins(int32_t value, bool) override { Say("round " + std::to_string(value)); }
    void TurnOver() override { Say("turn over"); }
    void PlayerOut(int slot) override { Say("out " + std::to_string(slot)); }
    void QuestionMissing() override { Say("no question"); }
    std::vector<std::pair<int, std::vector<int>>> cards;
    std::vector<std::array<int, 4>> signs;
};

class LocalGame : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        const fs::path dir = fs::path(testing::TempDir()) / "localgame";
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy_file(fs::path(QUIBO_BINARY_DIR) / "programfolder" / "database" / "qzd.fdb", dir / "qzd.fdb");
        db = new fb::Connection;
        ASSERT_TRUE(db->Open(QuestionDatabase((dir / "qzd.fdb").string())));
    }
    static void TearDownTestSuite() {
        delete db;
        db = nullptr;
    }

    void SetUp() override {
        game = std::make_unique<TLocalGame>(*db, std::string(),
                                            [this](std::function<void()> step) { steps.push_back(step); });
        game->Questions.AddGroup(1);
        game->SetView(&view);
    }

    // The players in slots 1, 2, ...
    void Players(std::initializer_list<const char*> names) {
        TGameSession& s = game->Session;
        s.PlayerCount = 0;
        for (const char* name : names) {
            TPlayerSlot& slot = s.Players(++s.PlayerCount);
            slot.Active = slot.InGame = true;
            slot.Name = name;
        }
    }
    // Runs the posted steps until the game waits for the player or is over.
    void Drain() {
        while (!steps.empty()) {
            auto step = std::move(steps.front());
            steps.pop_front();
            step();
        }
    }
    int Right() const { return game->Questions.CorrectAnswer; }
    int Wrong() const { return game->Questions.CorrectAnswer % 4 + 1; }
    // Plays turns while the game runs: `act` decides each one.
    void Play(std::function<void(int slot, int question)> act) {
        Drain();
        while (game->Running()) {
            const TGameSession& s = game->Session;
            act(s.CurrentPlayer, s.Current().Questions);
            Drain();
        }
    }
    size_t Count(const std::string& call) const {
        return std::count(view.calls.begin(), view.calls.end(), call);
    }

    static fb::Connection* db;
    std::deque<std::function<void()>> steps;
    Recorder view;
    std::unique_ptr<TLocalGame> game;
};

fb::Connection* LocalGame::db = nullptr;

} // namespace

TEST_F(LocalGame, OnePlayerClimbsTheWholeLadderAndEndsOnTheMillion) {
    Players({"Ana"});
    ASSERT_TRUE(game->Start());
    EXPECT_FALSE(game->Start());     // one session at a time
    EXPECT_TRUE(view.calls.empty()); // nothing happens before the first posted step
    Play([this](int, int) { game->Answer(Right()); });
    const TPlayerSlot& ana = game->Session.Players(1);
    EXPECT_EQ(ana.Prize, 1000000);
    EXPECT_EQ(ana.Questions, 16);
    EXPECT_EQ(game->Session.MillionWinner(), 1);
    // Each round: its value, the question, the verdict lit, the turn's screen done with.
    ASSERT_GE(view.calls.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(view.calls.begin(), view.calls.begin() + 4),
              (std::vector<std::string>{"round 1000", "question (first)", "verdict 1 right", "turn over"}));
    EXPECT_EQ(Count("question") + Count("question (first)"), 16u);
    EXPECT_EQ(Count("verdict 1 right"), 16u);
    EXPECT_EQ(view.calls.back(), "over");
    EXPECT_EQ(Count("out 1"), 0u); // the million winner is not a player who left
}

TEST_F(LocalGame, EachWayOfLeavingKeepsItsPrize) {
    const struct {
        const char* what;
        int question; // the question he leaves on
        std::function<void(TLocalGame&, int wrong)> leave;
        int32_t prize;
        TOutcome outcome;
        const char* call;
    } cases[] = {
        {"wrong at 100000", 11, [](TLocalGame& g, int wrong) { g.Answer(wrong); }, 25000, TOutcome::Wrong,
         "verdict 1 wrong"},
        {"stop at 100000", 11, [](TLocalGame& g, int) { g.Stop(); }, 50000, TOutcome::Stopped, "stopped 1"},
        {"stop at the million", 16, [](TLocalGame& g, int) { g.Stop(); }, 500000, TOutcome::Stopped,
         "stopped 1"},
        {"wrong on the million", 16, [](TLocalGame& g, int wrong) { g.Answer(wrong); }, 0, TOutcome::Wrong,
         "verdict 1 wrong"},
        // The clock out keeps what was won, and the outcome of the last answer.
        {"time-out at 4000", 4, [](TLocalGame& g, int) { g.TimeOut(); }, 3000, TOutcome::Right, "time-out 1"},
        {"a tampered clock", 4, [](TLocalGame& g, int) { g.Forfeit(); }, 0, TOutcome::Right, nullptr},
    };
    for (const auto& c : cases) {
        SetUp();
        view.calls.clear();
        Players({"Ana"});
        ASSERT_TRUE(game->Start());
        Play([&](int, int question) {
            if (question < c.question) return game->Answer(Right());
            c.leave(*game, Wrong());
        });
        const TPlayerSlot& ana = game->Session.Players(1);
        EXPECT_EQ(ana.Prize, c.prize) << c.what;
        EXPECT_EQ(ana.Questions, c.question) << c.what;
        EXPECT_FALSE(ana.InGame) << c.what;
        if (c.outcome != TOutcome::Right || std::string(c.what) == "time-out at 4000")
            EXPECT_EQ(ana.Outcome, c.outcome) << c.what;
        // The end: the verdict, the screen done with, the player's outcome, the records.
        ASSERT_GE(view.calls.size(), 4u) << c.what;
        const std::vector<std::string> last(view.calls.end() - 3, view.calls.end());
        EXPECT_EQ(last, (std::vector<std::string>{"turn over", "out 1", "over"})) << c.what;
        if (c.call) EXPECT_EQ(Count(c.call), 1u) << c.what;
    }
}

TEST_F(LocalGame, PlayersTakeTurnsAndAnActionOutsideATurnIsIgnored) {
    Players({"Ana", "Bia", "Caio"});
    ASSERT_TRUE(game->Start());
    std::vector<int> order;
    Play([&](int slot, int question) {
        order.push_back(slot);
        if (slot == 2 && question == 2) return game->Answer(Wrong()); // Bia leaves on her second
        if (slot == 3 && question == 3) return game->Stop();          // Caio stops on his third
        if (slot == 1 && question == 4) return game->TimeOut();       // Ana's clock runs out
        game->Answer(Right());
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 3, 1}));
    EXPECT_EQ(game->Session.Players(1).Prize, 3000);
    EXPECT_EQ(game->Session.Players(2).Prize, 500); // wrong on 2000 leaves 500
    EXPECT_EQ(game->Session.Players(3).Prize, 2000);
    EXPECT_EQ(Count("round 1000") + Count("round 2000") + Count("round 3000") + Count("round 4000"), 4u);
    // Between turns and after the end, what the screen might still send counts for nothing.
    const auto before = game->Session.Players(1);
    game->Answer(Right());
    game->Stop();
    game->TimeOut();
    game->Lifeline(TLifeline::Skip);
    Drain();
    EXPECT_EQ(game->Session.Players(1).Prize, before.Prize);
    EXPECT_EQ(view.calls.back(), "over");
}

TEST_F(LocalGame, LifelinesGiveTheirHelpAndTheTurnGoesOn) {
    // Every question unread again: once a level's are all read, a draw may bring the one on
    // screen back.
    ASSERT_TRUE(db->Execute("UPDATE PERGUNTAS SET LIDA = 'F'"));
    Players({"Ana"});
    ASSERT_TRUE(game->Start());
    Drain();
    const std::string first = game->Questions.Question;
    game->Lifeline(TLifeline::Skip);
    EXPECT_EQ(view.calls.back(), "skip");
    EXPECT_NE(game->Questions.Question, first); // another question of the level
    game->Lifeline(TLifeline::Cards);
    ASSERT_EQ(view.cards.size(), 1u);
    const auto& [value, blanked] = view.cards[0];
    EXPECT_EQ(blanked, AnswersToBlank(Right(), value)); // never the right one
    game->Lifeline(TLifeline::Signs);
    ASSERT_EQ(view.signs.size(), 1u);
    int votes = 0;
    for (int v : view.signs[0])
        votes += v;
    EXPECT_LE(votes, 12);
    game->Lifeline(TLifeline::Students);
    EXPECT_EQ(view.calls.back().size(), std::string("students 123").size());
    // The help does not end the turn: the player still answers.
    EXPECT_TRUE(game->Running());
    EXPECT_TRUE(steps.empty());
    game->Answer(Right());
    Drain();
    EXPECT_EQ(game->Session.Players(1).Prize, 1000);
}

TEST_F(LocalGame, AMissingQuestionEndsTheTurnAsATimeOut) {
    game->Questions.Groups = {"4242"}; // a category without questions
    Players({"Ana"});
    ASSERT_TRUE(game->Start());
    Play([](int, int) { FAIL() << "no question to answer"; });
    EXPECT_EQ(view.calls, (std::vector<std::string>{"round 1000", "no question", "out 1", "over"}));
    EXPECT_EQ(game->Session.Players(1).Questions, 1);
    EXPECT_EQ(game->Session.Players(1).Prize, 0);
}

TEST_F(LocalGame, AbandonedItShowsAndStoresNothingMore) {
    Players({"Ana"});
    bool ending = false;
    game->Ending = [&ending] { return ending; };
    ASSERT_TRUE(game->Start());
    Play([&](int, int question) {
        if (question < 3) return game->Answer(Right());
        ending = true; // the program ends while the third question is shown
        game->Answer(Right());
    });
    EXPECT_FALSE(game->Running());
    EXPECT_EQ(view.calls.back(), "abandoned");
    EXPECT_EQ(Count("over"), 0u);
    EXPECT_EQ(game->Session.Players(1).Questions, 3);

    // Abandoned while a turn is shown: that turn is not decided after all.
    SetUp();
    view.calls.clear();
    Players({"Ana"});
    ASSERT_TRUE(game->Start());
    Drain();
    game->Abandon();
    game->Answer(Right());
    Drain();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"round 1000", "question (first)", "abandoned"}));
    EXPECT_EQ(game->Session.Players(1).Prize, 0);
}
