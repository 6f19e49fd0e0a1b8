// Rooms, lobbies and whole matches on the game server, played by scripted players on real
// sockets. The questions come from a package of the test whose question texts say which
// answer is right, so the players can be right or wrong on purpose.
#include "package.h"
#include "record.h"

#include "server/serverrun.h"

#include <set>

using namespace serverrun;
using M = TMessageId;

namespace {

constexpr int64_t kTestPackage = 7;

// Package 7: fifteen questions of each level; question "B4" has answer (4 % 4) + 1 right.
void WriteTestPackage(const fs::path& data) {
    fs::create_directories(data / "packages");
    std::string text = WritePackageLine(
        {.kind = TPackageLine::TKind::Package, .number = kTestPackage, .name = "Pacote de Teste"});
    text += WritePackageLine({.kind = TPackageLine::TKind::Category, .number = 70, .name = "Teste"});
    text += WritePackageLine(
        {.kind = TPackageLine::TKind::Group, .number = 71, .time = "00:00:00", .total = 60, .category = 70});
    for (char level : std::string("ABCD"))
        for (int i = 1; i <= 15; ++i) {
            const int right = i % 4 + 1;
            TQuestionRecord q{std::string("Pergunta ") + level + std::to_string(i) + ": a certa e a " +
                                  std::to_string(right),
                              {"um", "dois", "tres", "quatro"},
                              right};
            text += WritePackageLine({.kind = TPackageLine::TKind::Question,
                                      .number = 71,
                                      .level = std::string(1, level),
                                      .stored = EncodeQuestion(q, Secrets().QuestionKey)});
        }
    std::ofstream(data / "packages" / "teste.zqp", std::ios::binary) << text;
}

int RightOf(const std::string& question) {
    return question.empty() ? 0 : question.back() - '0';
}
int WrongOf(const std::string& question) {
    return RightOf(question) % 4 + 1;
}

std::vector<TValue> Confirm() {
    return {std::string("c")};
}

// The players ready in a room of the first one, which the others joined.
void OpenRoom(std::vector<RoomPlayer*> players, const std::string& name, int64_t limit = 8) {
    RoomPlayer& owner = *players[0];
    ASSERT_TRUE(owner.tcp.Send(M::CreateRoomRequest, {std::string("c"), name, limit, std::string()}));
    const auto created = owner.tcp.Await(M::CreateRoomReply);
    ASSERT_TRUE(created && created->Marker(0) != '\x01');
    ASSERT_TRUE(owner.tcp.Await(M::PlayerInfo));
    ASSERT_TRUE(owner.tcp.Send(M::RoomListRequest, Confirm()));
    const auto list = owner.tcp.Await(M::RoomList);
    ASSERT_TRUE(list && !list->groups.empty());
    const int64_t room = std::get<int64_t>(list->groups.back()[4]);
    for (size_t i = 1; i < players.size(); ++i) {
        ASSERT_TRUE(players[i]->tcp.Send(M::JoinRoomRequest, {std::string("c"), room, std::string()}));
        const auto joined = players[i]->tcp.Await(M::JoinRoomReply);
        ASSERT_TRUE(joined && joined->Marker(1) == kOk);
    }
}

void AllReady(std::vector<RoomPlayer*> players) {
    for (RoomPlayer* p : players)
        ASSERT_TRUE(p->tcp.Send(M::ReadyRequest, Confirm()));
    for (RoomPlayer* p : players)
        for (size_t i = 0; i < players.size(); ++i)
            ASSERT_TRUE(p->tcp.Await(M::ReadyNotice));
    // The owner is told the room may start once everyone is ready.
    std::optional<TMessage> state;
    do
        state = players[0]->tcp.Await(M::StartState);
    while (state && state->Marker(0) != 'c');
    ASSERT_TRUE(state);
}

// Every player gets the same notice.
std::optional<TMessage> AllGet(std::vector<RoomPlayer*> players, M id, int timeoutMs = 5000) {
    std::optional<TMessage> first;
    for (RoomPlayer* p : players) {
        auto got = p->tcp.Await(id, timeoutMs);
        if (!got) {
            ADD_FAILURE() << p->nick << " did not get " << Spec(id).name;
            return std::nullopt;
        }
        if (first && (got->fields != first->fields || got->groups != first->groups))
            ADD_FAILURE() << p->nick << " got another " << Spec(id).name;
        if (!first) first = got;
    }
    return first;
}

std::vector<TValue> Result(const RoomPlayer& p, int64_t prize, int64_t questions) {
    return {p.id, prize, questions};
}

std::vector<TValue> Choice(int64_t n) {
    return {std::string("c"), n};
}

} // namespace

TEST(Match, TwoPlayersPlayAWholeMatchToTheMillion) {
    Server server({}, WriteTestPackage);
    RoomPlayer ana, bruno;
    ASSERT_TRUE(EnterRoomServer(server, ana, "anamaria", "Aninha"));
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));

    // The room browser and the lobby, in the order of the conversation.
    ASSERT_TRUE(ana.tcp.Send(M::CreateRoomRequest,
                             {std::string("c"), std::string("Sala da Ana"), int64_t{4}, std::string()}));
    ASSERT_TRUE(ana.tcp.Await(M::CreateRoomReply));
    const auto creator = ana.tcp.Await(M::PlayerInfo);
    ASSERT_TRUE(creator);
    EXPECT_EQ(creator->Number(1), 1);
    EXPECT_EQ(creator->Number(4), 1); // owns the room
    ASSERT_TRUE(bruno.tcp.Send(M::RoomListRequest, Confirm()));
    const auto list = bruno.tcp.Await(M::RoomList);
    ASSERT_TRUE(list && list->groups.size() == 1);
    EXPECT_EQ(list->groups[0][0], TValue{std::string("Sala da Ana")});
    EXPECT_EQ(list->groups[0][1], TValue{std::string("0")});
    EXPECT_EQ(list->groups[0][2], TValue{int64_t{1}});
    ASSERT_TRUE(bruno.tcp.Send(M::JoinRoomRequest, {std::string("c"), list->groups[0][4], std::string()}));
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        const auto frame = bruno.tcp.Next();
        ASSERT_TRUE(frame);
        order.push_back(frame->code == 63
                            ? "PlayerInfo " + std::to_string(UnpackNumber(frame->body.substr(2, 1)))
                            : std::to_string(frame->code) + " " + frame->body);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"PlayerInfo 1", "PlayerInfo 2", "25 c\t\xC7"}));
    const auto joined = ana.tcp.Await(M::PlayerInfo);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->Text(3), "Bruno");

    // A chat line goes out under the sender's own nick, whatever it claims.
    ASSERT_TRUE(
        bruno.tcp.Send(M::ChatRequest, {std::string("c"), std::string("Aninha"), std::string(" Oi! ")}));
    const auto line = AllGet({&ana, &bruno}, M::ChatLine);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Text(0), "Bruno");
    EXPECT_EQ(line->Text(1), "Oi!");

    // Only the owner chooses packages and starts.
    ASSERT_TRUE(bruno.tcp.Send(M::AddPackageRequest, {std::string("c"), int64_t{1}}));
    ASSERT_TRUE(ana.tcp.Send(M::AddPackageRequest, {std::string("c"), kTestPackage}));
    const auto added = AllGet({&ana, &bruno}, M::PackagesAdded);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->groups, (std::vector<std::vector<TValue>>{{kTestPackage}}));
    AllReady({&ana, &bruno});
    ASSERT_TRUE(bruno.tcp.Send(M::StartRequest, Confirm()));
    EXPECT_TRUE(ana.tcp.Quiet(300));
    ASSERT_TRUE(ana.tcp.Send(M::StartRequest, Confirm()));

    // 1000: both right, Bruno after a skip.
    auto q = AllGet({&ana, &bruno}, M::QuestionNotice);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Number(9), 1); // a new match
    EXPECT_EQ((std::vector<int64_t>{q->Number(6), q->Number(7), q->Number(8)}),
              (std::vector<int64_t>{0, 0, 1000}));
    ASSERT_TRUE(ana.tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
    auto verdict = AllGet({&ana, &bruno}, M::AnswerResult);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->Marker(0), 'c');
    EXPECT_EQ(verdict->Number(1), ana.id);
    ASSERT_TRUE(bruno.tcp.Send(M::LifelineRequest, {std::string("c"), std::string("e")}));
    auto skip = bruno.tcp.Await(M::LifelineResult);
    ASSERT_TRUE(skip);
    EXPECT_EQ(skip->Marker(1), 'c');
    ASSERT_EQ(skip->groups.size(), 5u);
    const std::string skipped = std::get<std::string>(skip->groups[0][0]);
    EXPECT_NE(skipped, q->Text(1));
    EXPECT_EQ(skipped.substr(0, 10), "Pergunta A"); // the same level
    ASSERT_TRUE(bruno.tcp.Send(M::AnswerRequest, Choice(RightOf(skipped))));
    verdict = AllGet({&ana, &bruno}, M::AnswerResult);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->Marker(0), 'c');

    // 2000: Ana's cards and signs, Bruno wrong and out.
    q = AllGet({&ana, &bruno}, M::QuestionNotice);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Number(9), 0);
    EXPECT_EQ((std::vector<int64_t>{q->Number(6), q->Number(7), q->Number(8)}),
              (std::vector<int64_t>{500, 1000, 2000}));
    const int right = RightOf(q->Text(1));
    ASSERT_TRUE(ana.tcp.Send(M::LifelineRequest, {std::string("c"), std::string("f")}));
    const auto cards = ana.tcp.Await(M::LifelineResult);
    ASSERT_TRUE(cards && cards->Marker(0) == 'f' && cards->Marker(1) == 'c' && !cards->groups.empty());
    const int value = std::stoi(std::get<std::string>(cards->groups[0][0]));
    ASSERT_EQ(cards->groups.size(), static_cast<size_t>(value) + 1);
    for (size_t i = 1; i < cards->groups.size(); ++i)
        EXPECT_NE(std::stoi(std::get<std::string>(cards->groups[i][0])), right) << "the right answer blanked";
    ASSERT_TRUE(ana.tcp.Send(M::LifelineRequest, {std::string("c"), std::string("g")}));
    const auto signs = ana.tcp.Await(M::LifelineResult);
    ASSERT_TRUE(signs && signs->Marker(1) == 'c' && signs->groups.size() == 4);
    int votes = 0;
    for (const auto& g : signs->groups)
        votes += static_cast<int>(UnpackNumber(std::get<std::string>(g[0])));
    EXPECT_LE(votes, 12);
    // A second signs on the same match is refused.
    ASSERT_TRUE(ana.tcp.Send(M::LifelineRequest, {std::string("c"), std::string("g")}));
    const auto again = ana.tcp.Await(M::LifelineResult);
    ASSERT_TRUE(again);
    EXPECT_NE(again->Marker(1), 'c');
    ASSERT_TRUE(ana.tcp.Send(M::AnswerRequest, Choice(right)));
    ASSERT_TRUE(AllGet({&ana, &bruno}, M::AnswerResult));
    ASSERT_TRUE(bruno.tcp.Send(M::AnswerRequest, Choice(WrongOf(q->Text(1)))));
    verdict = AllGet({&ana, &bruno}, M::AnswerResult);
    ASSERT_TRUE(verdict);
    EXPECT_NE(verdict->Marker(0), 'c');
    EXPECT_EQ(verdict->Number(1), bruno.id);

    // Ana alone up the ladder; Bruno watches the questions and may not answer them.
    const std::vector<int64_t> ladder = {3000,  4000,   5000,   10000,  20000,  30000,  40000,
                                         50000, 100000, 200000, 300000, 400000, 500000, 1000000};
    for (int64_t worth : ladder) {
        q = AllGet({&ana, &bruno}, M::QuestionNotice);
        ASSERT_TRUE(q);
        EXPECT_EQ(q->Number(8), worth);
        if (worth == 3000) {
            ASSERT_TRUE(ana.tcp.Send(M::LifelineRequest, {std::string("c"), std::string("h")}));
            const auto students = ana.tcp.Await(M::LifelineResult);
            ASSERT_TRUE(students && students->Marker(1) == 'c' && students->groups.size() == 3);
            for (const auto& g : students->groups)
                EXPECT_NE(std::string("1234").find(std::get<std::string>(g[0]).substr(0, 1)),
                          std::string::npos);
        }
        if (worth == 1000000) {
            EXPECT_EQ(q->Number(6), 0); // nothing kept for a wrong million
            EXPECT_EQ(q->Number(7), 500000);
            ASSERT_TRUE(ana.tcp.Send(M::LifelineRequest, {std::string("c"), std::string("e")}));
            const auto none = ana.tcp.Await(M::LifelineResult);
            ASSERT_TRUE(none);
            EXPECT_NE(none->Marker(1), 'c'); // no lifeline on the million question
        }
        ASSERT_TRUE(bruno.tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
        ASSERT_TRUE(ana.tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
        verdict = AllGet({&ana, &bruno}, M::AnswerResult);
        ASSERT_TRUE(verdict);
        EXPECT_EQ(verdict->Number(1), ana.id);
    }
    const auto results = AllGet({&ana, &bruno}, M::RoundResults);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->groups,
              (std::vector<std::vector<TValue>>{Result(ana, 1000000, 16), Result(bruno, 500, 2)}));
    EXPECT_EQ(std::count(bruno.tcp.passed.begin(), bruno.tcp.passed.end(), "AnswerResult"), 0);

    // The prizes count for the ranking at the next login.
    RoomPlayer anaAgain, brunoAgain;
    ASSERT_TRUE(EnterRoomServer(server, anaAgain, "anamaria", "Aninha", false));
    ASSERT_TRUE(EnterRoomServer(server, brunoAgain, "brunosilva", "Bruno", false));
    EXPECT_EQ(anaAgain.ranking, 1);
    EXPECT_EQ(brunoAgain.ranking, 2);
    const std::string log = server.Log();
    EXPECT_NE(log.find("a match of 2 players began"), std::string::npos) << log;
    EXPECT_NE(log.find("the match ended"), std::string::npos) << log;
}
