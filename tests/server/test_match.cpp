// Rooms, lobbies and whole matches on the game server, played by scripted players on real
// sockets. The questions come from a package of the test whose question texts say which
// answer is right, so the players can be right or wrong on purpose.
#include "gamesession.h"
#include "online.h"
#include "server/matchplay.h"
#include "server/serverrun.h"

#include <set>
#include <thread>
#include <tuple>

using namespace serverrun;
using namespace matchplay;
using namespace std::chrono_literals;
using M = TMessageId;

namespace {

bool CreateRoom(RoomPlayer& p, const std::string& name, int64_t limit, const std::string& password) {
    EXPECT_TRUE(p.tcp.Send(M::CreateRoomRequest, {std::string("c"), name, limit, password}));
    const auto reply = p.tcp.Await(M::CreateRoomReply);
    return reply && reply->Marker(0) != '\x01';
}

// The answer to the player's own leave, after any other player's.
std::optional<TMessage> OwnLeave(RoomPlayer& p) {
    EXPECT_TRUE(p.tcp.Send(M::LeaveRequest, Confirm()));
    std::optional<TMessage> reply;
    do
        reply = p.tcp.Await(M::PlayerLeft);
    while (reply && reply->Number(2) != 2);
    return reply;
}

// What the owner hears back on his start request: the reason of a refusal, "question" when
// the match's first question comes, "nothing" when nothing does.
std::string StartAnswer(RoomPlayer& owner) {
    while (const auto frame = owner.tcp.Next()) {
        if (frame->code == CodeOf(M::QuestionNotice)) return "question";
        const auto state =
            frame->code == CodeOf(M::StartState) ? ReadBody(M::StartState, frame->body, false) : std::nullopt;
        if (state && state->Marker(0) == kStartRefused) return state->Text(1);
    }
    return "nothing";
}

// How long after a question arrives its shown countdown is in its 39th second.
std::chrono::milliseconds LastSecond(int32_t value, bool newMatch) {
    return AnnounceAllowance(value, newMatch) + std::chrono::seconds(kQuestionSeconds - 1);
}

// Kills the server's process outright (SIGKILL), as a crash would: it finishes nothing.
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

TEST(Match, StopsTimeOutsADroppedPlayerAndTheServersOwnClock) {
    Server server({}, WriteTestPackage);
    RoomPlayer ana, bruno, carla, davi;
    ASSERT_TRUE(EnterRoomServer(server, ana, "anamaria", "Aninha"));
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));
    ASSERT_TRUE(EnterRoomServer(server, carla, "carlasouza", "Carla"));
    ASSERT_TRUE(EnterRoomServer(server, davi, "davilima", "Davi"));
    OpenRoom({&ana, &bruno, &carla, &davi}, "Sala de Quatro");
    ASSERT_TRUE(ana.tcp.Send(M::AddPackageRequest, {std::string("c"), kTestPackage}));
    AllReady({&ana, &bruno, &carla, &davi});
    ASSERT_TRUE(ana.tcp.Send(M::StartRequest, Confirm()));

    // 1000: Davi drops before he answers and is out with nothing; the others are right.
    auto q = AllGet({&ana, &bruno, &carla, &davi}, M::QuestionNotice);
    ASSERT_TRUE(q);
    davi.tcp.Close();
    const auto left = AllGet({&ana, &bruno, &carla}, M::PlayerLeft);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->Number(1), davi.id);
    EXPECT_EQ(left->Number(2), 0);
    for (RoomPlayer* p : {&ana, &bruno, &carla}) {
        ASSERT_TRUE(p->tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
        ASSERT_TRUE(AllGet({&ana, &bruno, &carla}, M::AnswerResult));
    }

    // 2000: Bruno stops with 1000, Carla's countdown runs out (out with her 1000), Ana skips
    // and answers the further question.
    q = AllGet({&ana, &bruno, &carla}, M::QuestionNotice);
    ASSERT_TRUE(q);
    ASSERT_TRUE(bruno.tcp.Send(M::AnswerRequest, Choice(50)));
    const auto stopped = AllGet({&ana, &bruno, &carla}, M::PlayerStopped);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->Number(1), bruno.id);
    ASSERT_TRUE(carla.tcp.Send(M::AnswerRequest, Choice(99)));
    auto verdict = AllGet({&ana, &bruno, &carla}, M::AnswerResult);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->Number(1), carla.id);
    EXPECT_NE(verdict->Marker(0), 'c');
    // Skips until the further question's right answer differs from the first one's (three
    // skips make that all but certain), so that the verdict shows which question it judged.
    std::string further = q->Text(1);
    for (int skips = 0; skips < 3 && RightOf(further) == RightOf(q->Text(1)); ++skips) {
        ASSERT_TRUE(ana.tcp.Send(M::LifelineRequest, {std::string("c"), std::string("e")}));
        const auto skip = ana.tcp.Await(M::LifelineResult);
        ASSERT_TRUE(skip && skip->Marker(1) == 'c' && skip->groups.size() == 5);
        further = std::get<std::string>(skip->groups[0][0]);
        EXPECT_NE(further, q->Text(1));
    }
    ASSERT_TRUE(ana.tcp.Send(M::AnswerRequest, Choice(RightOf(further))));
    verdict = AllGet({&ana, &bruno, &carla}, M::AnswerResult);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->Marker(0), 'c');

    // 3000: Ana says nothing; once her countdown would be over, the server's clock puts her
    // out with her 2000.
    q = AllGet({&ana, &bruno, &carla}, M::QuestionNotice);
    ASSERT_TRUE(q);
    const auto silence = LastSecond(3000, false) + 20s;
    verdict = AllGet({&ana, &bruno, &carla}, M::AnswerResult, static_cast<int>(silence.count()));
    ASSERT_TRUE(verdict);
    EXPECT_EQ(verdict->Number(1), ana.id);
    EXPECT_NE(verdict->Marker(0), 'c');
    const auto results = AllGet({&ana, &bruno, &carla}, M::RoundResults);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->groups,
              (std::vector<std::vector<TValue>>{Result(ana, 2000, 3), Result(bruno, 1000, 2),
                                                Result(carla, 1000, 2), Result(davi, 0, 1)}));
    // The silence was long enough for the server's ping, which the players answered.
    EXPECT_GE(ana.tcp.pings, 1);
}

// A player's prize is kept as soon as his result is final, not only at the match's end: a stop
// or a wrong answer he was told of survives the server killed in the middle of the match. The
// end keeps only what was not kept yet, so no prize counts twice.
TEST(Match, APrizeIsKeptOnceAsSoonAsItIsFinal) {
    Server first({}, WriteTestPackage);
    RoomPlayer ana, bruno, carla;
    ASSERT_TRUE(EnterRoomServer(first, ana, "anamaria", "Aninha"));
    ASSERT_TRUE(EnterRoomServer(first, bruno, "brunosilva", "Bruno"));
    ASSERT_TRUE(EnterRoomServer(first, carla, "carlasouza", "Carla"));
    const std::vector<RoomPlayer*> room = {&ana, &bruno, &carla};
    OpenRoom(room, "Sala da Queda");
    ASSERT_TRUE(ana.tcp.Send(M::AddPackageRequest, {std::string("c"), kTestPackage}));
    AllReady(room);
    ASSERT_TRUE(ana.tcp.Send(M::StartRequest, Confirm()));
    auto q = AllGet(room, M::QuestionNotice);
    ASSERT_TRUE(q);
    for (RoomPlayer* p : room) {
        ASSERT_TRUE(p->tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
        ASSERT_TRUE(AllGet(room, M::AnswerResult));
    }
    // 2000: Bruno stops with 1000 and Carla is wrong with 500, and they are told so; Ana is
    // still thinking when the server is killed.
    q = AllGet(room, M::QuestionNotice);
    ASSERT_TRUE(q);
    ASSERT_TRUE(bruno.tcp.Send(M::AnswerRequest, Choice(kChoiceStop)));
    ASSERT_TRUE(AllGet(room, M::PlayerStopped));
    ASSERT_TRUE(carla.tcp.Send(M::AnswerRequest, Choice(WrongOf(q->Text(1)))));
    ASSERT_TRUE(AllGet(room, M::AnswerResult));
    KillOutright(first);
    Server again({"--data", (first.dir / "data").string()});
    EXPECT_EQ(Rankings(again, {"anamaria", "brunosilva", "carlasouza"}), (std::vector<int64_t>{3, 1, 2}));

    // A whole match on the server started again: Davi stops with 1000 on the second question,
    // Elisa goes on and ends the match wrong on the fourth with 1500. Davi's 1000 kept twice
    // would put him ahead of Elisa; everything kept twice would put both ahead of Bruno.
    RoomPlayer davi, elisa;
    ASSERT_TRUE(EnterRoomServer(again, davi, "davilima", "Davi"));
    ASSERT_TRUE(EnterRoomServer(again, elisa, "elisaramos", "Elisa"));
    const std::vector<RoomPlayer*> pair = {&davi, &elisa};
    OpenRoom(pair, "Sala da Volta");
    ASSERT_TRUE(davi.tcp.Send(M::AddPackageRequest, {std::string("c"), kTestPackage}));
    AllReady(pair);
    ASSERT_TRUE(davi.tcp.Send(M::StartRequest, Confirm()));
    for (const int64_t worth : {1000, 2000, 3000, 4000}) {
        q = AllGet(pair, M::QuestionNotice);
        ASSERT_TRUE(q);
        ASSERT_EQ(q->Number(8), worth);
        if (worth <= 2000) {
            ASSERT_TRUE(
                davi.tcp.Send(M::AnswerRequest, Choice(worth == 1000 ? RightOf(q->Text(1)) : kChoiceStop)));
            ASSERT_TRUE(AllGet(pair, worth == 1000 ? M::AnswerResult : M::PlayerStopped));
        }
        ASSERT_TRUE(elisa.tcp.Send(M::AnswerRequest,
                                   Choice(worth == 4000 ? WrongOf(q->Text(1)) : RightOf(q->Text(1)))));
        ASSERT_TRUE(AllGet(pair, M::AnswerResult));
    }
    const auto results = AllGet(pair, M::RoundResults);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->groups,
              (std::vector<std::vector<TValue>>{Result(davi, 1000, 2), Result(elisa, 1500, 4)}));
    // Elisa 1500, Davi and Bruno 1000, Carla 500, Ana nothing.
    EXPECT_EQ(Rankings(again, {"elisaramos", "davilima", "brunosilva", "carlasouza", "anamaria"}),
              (std::vector<int64_t>{1, 2, 2, 4, 5}));
}

TEST(Match, RoomsOpenCloseAndChangeHands) {
    Server server({}, WriteTestPackage);
    RoomPlayer ana, bruno, carla;
    ASSERT_TRUE(EnterRoomServer(server, ana, "anamaria", "Aninha"));
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));
    ASSERT_TRUE(EnterRoomServer(server, carla, "carlasouza", "Carla"));
    const auto join = [](RoomPlayer& p, int64_t room, const std::string& password) {
        EXPECT_TRUE(p.tcp.Send(M::JoinRoomRequest, {std::string("c"), room, password}));
        const auto reply = p.tcp.Await(M::JoinRoomReply);
        return reply ? reply->Marker(1) : '?';
    };

    // What a room may hold (its names are the next test's).
    for (const int64_t limit : {1, 9})
        EXPECT_FALSE(CreateRoom(ana, "Sala boa", limit, "")) << limit;
    ASSERT_TRUE(CreateRoom(ana, "Sala Fechada", 2, "abcd"));
    ASSERT_TRUE(ana.tcp.Send(M::RoomListRequest, Confirm()));
    const auto list = ana.tcp.Await(M::RoomList);
    ASSERT_TRUE(list && list->groups.size() == 1);
    EXPECT_EQ(list->groups[0][1], TValue{std::string("1")}); // has a password
    const int64_t room = std::get<int64_t>(list->groups[0][4]);
    EXPECT_FALSE(CreateRoom(ana, "Outra Sala", 4, "")); // one room at a time

    EXPECT_EQ(join(bruno, room, "errada"), 'g');
    EXPECT_EQ(join(bruno, room + 100, ""), 'h');
    EXPECT_EQ(join(bruno, room, "abcd"), kOk);
    EXPECT_EQ(join(bruno, room, "abcd"), 'i'); // already in it
    EXPECT_EQ(join(carla, room, "abcd"), 'f');

    // Kicked: out at once, and not let in again.
    ASSERT_TRUE(bruno.tcp.Send(M::KickRequest, {std::string("c"), ana.id})); // not his room to kick from
    ASSERT_TRUE(ana.tcp.Send(M::KickRequest, {std::string("c"), bruno.id}));
    const auto kicked = AllGet({&ana, &bruno}, M::KickNotice);
    ASSERT_TRUE(kicked);
    EXPECT_EQ(kicked->Number(1), bruno.id);
    // His client leaves on the notice: that leave is done, once. Carla, never in a room, has
    // nothing to leave.
    for (const auto& [p, result] :
         std::vector<std::pair<RoomPlayer*, std::string>>{{&bruno, "c"}, {&bruno, "e"}, {&carla, "e"}}) {
        const auto gone = OwnLeave(*p);
        ASSERT_TRUE(gone && !gone->groups.empty()) << p->nick;
        EXPECT_EQ(
            std::make_tuple(gone->Number(1), gone->Number(2), std::get<std::string>(gone->groups[0][0])),
            std::make_tuple(p->id, int64_t{2}, result))
            << p->nick;
    }
    EXPECT_EQ(join(bruno, room, "abcd"), 'j');

    // The owner leaves: the room passes to Carla, who may now choose its packages.
    EXPECT_EQ(join(carla, room, "abcd"), kOk);
    const auto own = OwnLeave(ana);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Number(2), 2);
    EXPECT_EQ(std::get<std::string>(own->groups.at(0)[0]), "c");
    const auto handedOver = carla.tcp.Await(M::PlayerLeft);
    ASSERT_TRUE(handedOver);
    EXPECT_EQ(handedOver->Number(1), ana.id);
    EXPECT_EQ(handedOver->Number(2), 1);
    EXPECT_EQ(UnpackNumber(std::get<std::string>(handedOver->groups.at(0)[0])), carla.id);
    ASSERT_TRUE(carla.tcp.Send(M::AddPackageRequest, {std::string("c"), kTestPackage}));
    ASSERT_TRUE(carla.tcp.Await(M::PackagesAdded));
    ASSERT_TRUE(carla.tcp.Send(M::RemovePackageRequest, {std::string("c"), kTestPackage}));
    ASSERT_TRUE(carla.tcp.Await(M::PackagesRemoved));

    // With no package chosen the room plays the server's default one; meanwhile nobody joins.
    EXPECT_EQ(join(ana, room, "abcd"), kOk);
    AllReady({&carla, &ana});
    ASSERT_TRUE(carla.tcp.Send(M::StartRequest, Confirm()));
    const auto q = AllGet({&carla, &ana}, M::QuestionNotice);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Text(1).find("Pergunta"), std::string::npos); // a question of the bank
    RoomPlayer davi;
    ASSERT_TRUE(EnterRoomServer(server, davi, "davilima", "Davi"));
    EXPECT_EQ(join(davi, room, "abcd"), 'e');

    // The last one out closes the room.
    for (RoomPlayer* p : {&carla, &ana})
        ASSERT_TRUE(OwnLeave(*p));
    ASSERT_TRUE(bruno.tcp.Send(M::RoomListRequest, Confirm()));
    const auto none = bruno.tcp.Await(M::RoomList);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->groups.empty());
    EXPECT_NE(server.Log().find("closed"), std::string::npos);
}

TEST(Match, RoomNamesLoseTheBlanksAtTheirEndsThenFitOrNot) {
    Server server({}, WriteTestPackage);
    RoomPlayer ana, bruno;
    ASSERT_TRUE(EnterRoomServer(server, ana, "anamaria", "Aninha"));
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));
    // The name as typed, the password, and the room's name once created (none: refused).
    const struct {
        std::string typed;
        std::string password;
        std::optional<std::string> name;
    } cases[] = {
        {" Sala Um ", "", "Sala Um"},
        {"   Sala Dois", "", "Sala Dois"},
        {"Sala5", "", "Sala5"},
        {"  Sala5  ", "", "Sala5"},
        {"Sala de vinte letras", "", "Sala de vinte letras"},
        {" Sala de vinte letras ", "", "Sala de vinte letras"},
        {"Sala de vinte e uma l", "", std::nullopt},
        {"  Sala  ", "", std::nullopt}, // four characters once trimmed
        {"Sala", "", std::nullopt},
        {"          ", "", std::nullopt},
        {"Sala\x01Um", "", std::nullopt},
        {"Sala Trancada", "abcd", "Sala Trancada"},
        {"Sala Trancada", std::string(20, 'x'), "Sala Trancada"},
        {"Sala Trancada", "abc", std::nullopt},
        {"Sala Trancada", std::string(21, 'x'), std::nullopt},
        {"Sala Trancada",
         "ab\x7f"
         "d",
         std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string what = "\"" + c.typed + "\" / \"" + c.password + "\"";
        EXPECT_EQ(CreateRoom(ana, c.typed, 4, c.password), c.name.has_value()) << what;
        ASSERT_TRUE(bruno.tcp.Send(M::RoomListRequest, Confirm()));
        const auto list = bruno.tcp.Await(M::RoomList);
        ASSERT_TRUE(list) << what;
        std::optional<std::string> listed;
        if (!list->groups.empty()) listed = std::get<std::string>(list->groups[0][0]);
        EXPECT_EQ(listed, c.name) << what;
        if (listed) {
            ASSERT_TRUE(OwnLeave(ana)) << what; // the room closes with her
        }
    }
}

TEST(Match, EveryStartRequestOfTheOwnerIsAnswered) {
    Server server({}, [](const fs::path& data) {
        WriteTestPackage(data);
        WritePackage(data, 9, "sem_nivel_a.zqp", {0, 5, 5, 1});
    });
    RoomPlayer ana, bruno;
    ASSERT_TRUE(EnterRoomServer(server, ana, "anamaria", "Aninha"));
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));
    OpenRoom({&ana}, "Sala da Ana");
    const auto choose = [&](M id, int64_t package) {
        ASSERT_TRUE(ana.tcp.Send(id, {std::string("c"), package}));
        ASSERT_TRUE(AllGet({&ana}, id == M::AddPackageRequest ? M::PackagesAdded : M::PackagesRemoved));
    };
    // The reasons go out in Windows-1252, for the owner to read.
    const struct {
        const char* what;
        std::function<void()> before;
        std::string answer;
    } steps[] = {
        {"alone in her room", [] {}, "S\xe3o necess\xe1rios pelo menos dois jogadores na sala."},
        {"Bruno in, not ready",
         [&] {
             ASSERT_TRUE(bruno.tcp.Send(M::RoomListRequest, Confirm()));
             const auto list = bruno.tcp.Await(M::RoomList);
             ASSERT_TRUE(list && list->groups.size() == 1);
             ASSERT_TRUE(
                 bruno.tcp.Send(M::JoinRoomRequest, {std::string("c"), list->groups[0][4], std::string()}));
             ASSERT_TRUE(bruno.tcp.Await(M::JoinRoomReply));
         },
         "Nem todos os jogadores est\xe3o prontos."},
        {"both ready, a package without first-level questions",
         [&] {
             choose(M::AddPackageRequest, 9);
             AllReady({&ana, &bruno});
         },
         "Os pacotes escolhidos n\xe3o t\xeam perguntas para come\xe7"
         "ar."},
        {"both still ready, a package to play",
         [&] {
             choose(M::AddPackageRequest, kTestPackage);
             choose(M::RemovePackageRequest, 9);
         },
         "question"},
        {"a match under way", [] {}, "Uma partida j\xe1 est\xe1 em andamento."},
    };
    for (const auto& step : steps) {
        step.before();
        ASSERT_TRUE(ana.tcp.Send(M::StartRequest, Confirm())) << step.what;
        EXPECT_EQ(StartAnswer(ana), step.answer) << step.what;
    }
    // Bruno may not ask: nothing answers him.
    ASSERT_TRUE(bruno.tcp.Send(M::StartRequest, Confirm()));
    EXPECT_FALSE(bruno.tcp.Await(M::StartState, 300).has_value());
}

TEST(Match, HostileClientsChangeNothing) {
    Server server({}, [](const fs::path& data) {
        WriteTestPackage(data);
        const fs::path config = data / "server.cfg";
        std::ofstream(config) << "ConnectionsPerAddress = 6\nFramesPerSecond = 20\n";
        chmod(config.c_str(), 0600);
    });
    RoomPlayer ana, bruno;
    ASSERT_TRUE(EnterRoomServer(server, ana, "anamaria", "Aninha"));
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));
    const uint16_t rooms = static_cast<uint16_t>(server.port + 1);

    // Six connections from one address, and no more.
    {
        std::vector<std::unique_ptr<TScripted>> crowd;
        for (int i = 0; i < 4; ++i) {
            crowd.push_back(std::make_unique<TScripted>());
            ASSERT_TRUE(crowd.back()->Connect(rooms, Secrets().RoomServerKey));
        }
        for (auto& c : crowd)
            EXPECT_TRUE(c->Quiet(100));
        TScripted one;
        ASSERT_TRUE(one.Connect(rooms, Secrets().RoomServerKey));
        EXPECT_TRUE(one.ClosedWithin(3000));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // their places are given back

    // Whatever breaks the protocol ends that connection and nothing else.
    RoomPlayer carla;
    ASSERT_TRUE(EnterRoomServer(server, carla, "carlasouza", "Carla"));
    const std::vector<std::pair<const char*, std::function<bool(TScripted&)>>> breaking = {
        {"an unknown request", [](TScripted& t) { return t.SendRaw(99, "c"); }},
        {"a choice that is no number", [](TScripted& t) { return t.SendRaw(50, "c\t\x01"); }},
        {"a request without its fields", [](TScripted& t) { return t.SendRaw(24, "c"); }},
        {"a negative length", [](TScripted& t) { return t.Write(std::string("\x80\x00garbage", 9)); }},
        {"an oversize length",
         [](TScripted& t) { return t.Write(std::string("\x7f\xff") + std::string(100, 'A')); }},
        {"a frame under another key",
         [](TScripted& t) {
             return t.Write(std::string("\x00\x08"
                                        "AAAAAAAA",
                                        10));
         }},
        {"a flood",
         [](TScripted& t) {
             std::string many;
             for (int i = 0; i < 200; ++i)
                 many += t.FrameOf(5, "K");
             return t.Write(many);
         }},
    };
    for (const auto& [what, send] : breaking) {
        ASSERT_TRUE(EnterRoomServer(server, carla, "carlasouza", "Carla", false)) << what;
        ASSERT_TRUE(send(carla.tcp)) << what;
        EXPECT_TRUE(carla.tcp.ClosedWithin(3000)) << what;
    }

    // In a match: answers twice, out of the game or out of range, lifelines after the
    // verdict and a start by a player who does not own the room change nothing.
    OpenRoom({&ana, &bruno}, "Sala Segura");
    ASSERT_TRUE(ana.tcp.Send(M::AddPackageRequest, {std::string("c"), kTestPackage}));
    AllReady({&ana, &bruno});
    ASSERT_TRUE(bruno.tcp.Send(M::StartRequest, Confirm()));
    EXPECT_TRUE(bruno.tcp.Quiet(300));
    ASSERT_TRUE(ana.tcp.Send(M::StartRequest, Confirm()));
    auto q = AllGet({&ana, &bruno}, M::QuestionNotice);
    ASSERT_TRUE(q);
    ASSERT_TRUE(ana.tcp.Send(M::AnswerRequest, Choice(7)));
    ASSERT_TRUE(ana.tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
    ASSERT_TRUE(ana.tcp.Send(M::AnswerRequest, Choice(WrongOf(q->Text(1)))));
    ASSERT_TRUE(ana.tcp.Send(M::LifelineRequest, {std::string("c"), std::string("g")}));
    ASSERT_TRUE(ana.tcp.Send(M::LifelineRequest, {std::string("c"), std::string("x")}));
    auto verdict = AllGet({&ana, &bruno}, M::AnswerResult);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(std::make_pair(verdict->Marker(0), verdict->Number(1)), std::make_pair('c', ana.id));
    // Her requests are handled in order: once the room list is back, all of them were.
    ASSERT_TRUE(ana.tcp.Send(M::RoomListRequest, Confirm()));
    ASSERT_TRUE(ana.tcp.Await(M::RoomList));
    ASSERT_TRUE(bruno.tcp.Send(M::AnswerRequest, Choice(WrongOf(q->Text(1)))));
    verdict = AllGet({&ana, &bruno}, M::AnswerResult);
    ASSERT_TRUE(verdict);
    EXPECT_EQ(std::make_pair(verdict->Marker(0), verdict->Number(1)), std::make_pair('e', bruno.id));
    q = AllGet({&ana, &bruno}, M::QuestionNotice);
    ASSERT_TRUE(q);
    ASSERT_TRUE(bruno.tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
    ASSERT_TRUE(bruno.tcp.Send(M::LifelineRequest, {std::string("c"), std::string("h")}));
    EXPECT_TRUE(bruno.tcp.Quiet(300));
    EXPECT_EQ(std::count(ana.tcp.passed.begin(), ana.tcp.passed.end(), "LifelineResult"), 0);

    // A termination request in the middle of it: everyone is told, the server ends cleanly.
    // A notice already on its way as the server went down may come first.
    EXPECT_EQ(server.Stop(), 0);
    for (RoomPlayer* p : {&ana, &bruno}) {
        auto down = p->tcp.Next();
        while (down && down->code != 7)
            down = p->tcp.Next();
        ASSERT_TRUE(down) << "no notice that the server is going down";
    }
    EXPECT_NE(server.Log().find("too many connections"), std::string::npos);
    EXPECT_NE(server.Log().find("faster than allowed"), std::string::npos);
}

// A question's deadline covers what the client plays before the countdown it shows: a player
// who answers or asks for help in the 39th second of his clock is judged on what he did. Two
// rooms play at once, as each waits out most of a minute.
TEST(MatchClock, TheLastSecondOfTheShownClockCounts) {
    Server server({}, [](const fs::path& data) {
        WriteTestPackage(data);
        WritePackage(data, 8, "uma_inicial.zqp", {1, 0, 0, 0}); // one first-level question only
    });
    RoomPlayer ana, bruno, carla, davi;
    ASSERT_TRUE(EnterRoomServer(server, ana, "anamaria", "Aninha"));
    ASSERT_TRUE(EnterRoomServer(server, bruno, "brunosilva", "Bruno"));
    ASSERT_TRUE(EnterRoomServer(server, carla, "carlasouza", "Carla"));
    ASSERT_TRUE(EnterRoomServer(server, davi, "davilima", "Davi"));
    const std::vector<RoomPlayer*> first = {&ana, &bruno}, second = {&carla, &davi};
    OpenRoom(first, "Sala Um");
    OpenRoom(second, "Sala Dois");
    ASSERT_TRUE(ana.tcp.Send(M::AddPackageRequest, {std::string("c"), int64_t{8}}));
    ASSERT_TRUE(carla.tcp.Send(M::AddPackageRequest, {std::string("c"), kTestPackage}));
    AllReady(first);
    AllReady(second);
    using Clock = std::chrono::steady_clock;
    const auto judged = [](std::vector<RoomPlayer*> room, const RoomPlayer& p) {
        const auto verdict = AllGet(room, M::AnswerResult);
        ASSERT_TRUE(verdict) << p.nick;
        EXPECT_EQ(std::make_pair(verdict->Marker(0), verdict->Number(1)), std::make_pair('c', p.id))
            << p.nick;
    };

    // The first question of a new match, after the music's fade. Ana answers in her last
    // second; Bruno asks to skip ten seconds into his clock, is refused for want of another
    // question, and answers in the last second of the clock that starts over.
    const auto newMatch = [&] {
        ASSERT_TRUE(ana.tcp.Send(M::StartRequest, Confirm()));
        const auto q = AllGet(first, M::QuestionNotice);
        const auto asked = Clock::now();
        ASSERT_TRUE(q);
        ASSERT_EQ(std::make_pair(q->Number(8), q->Number(9)), std::make_pair(int64_t{1000}, int64_t{1}));
        std::this_thread::sleep_until(asked + AnnounceAllowance(1000, true) + 10s);
        ASSERT_TRUE(bruno.tcp.Send(M::LifelineRequest, {std::string("c"), std::string("e")}));
        const auto skip = bruno.tcp.Await(M::LifelineResult);
        const auto restarted = Clock::now();
        ASSERT_TRUE(skip);
        EXPECT_NE(skip->Marker(1), 'c');
        std::this_thread::sleep_until(asked + LastSecond(1000, true));
        ASSERT_TRUE(ana.tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
        judged(first, ana);
        std::this_thread::sleep_until(restarted + std::chrono::seconds(kQuestionSeconds - 1));
        ASSERT_TRUE(bruno.tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
        judged(first, bruno);
    };

    // Quickly up to the question worth 100000, the longest to announce. Davi asks for the
    // cards half a second before his last one and answers once they are dealt; Carla answers
    // in her last second.
    const auto hundredThousand = [&] {
        ASSERT_TRUE(carla.tcp.Send(M::StartRequest, Confirm()));
        auto q = AllGet(second, M::QuestionNotice);
        for (; q && q->Number(8) < 100000; q = AllGet(second, M::QuestionNotice))
            for (RoomPlayer* p : second) {
                ASSERT_TRUE(p->tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
                judged(second, *p);
            }
        const auto asked = Clock::now();
        ASSERT_TRUE(q);
        ASSERT_EQ(q->Number(8), 100000);
        std::this_thread::sleep_until(asked + LastSecond(100000, false) - 500ms);
        ASSERT_TRUE(davi.tcp.Send(M::LifelineRequest, {std::string("c"), std::string("f")}));
        const auto cards = davi.tcp.Await(M::LifelineResult);
        ASSERT_TRUE(cards);
        EXPECT_EQ(cards->Marker(1), 'c');
        ASSERT_TRUE(davi.tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
        judged(second, davi);
        std::this_thread::sleep_until(asked + LastSecond(100000, false));
        ASSERT_TRUE(carla.tcp.Send(M::AnswerRequest, Choice(RightOf(q->Text(1)))));
        judged(second, carla);
    };

    std::thread other(hundredThousand);
    newMatch();
    other.join();
}
