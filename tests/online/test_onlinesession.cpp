// The room's session without a screen: which notice each state takes and which it
// refuses, what the handlers leave in the slots, and what the player's actions send.
#include "onlinesession.h"

#include "text.h"

#include <gtest/gtest.h>

using M = TMessageId;

namespace {

// What the session reported, one word per call.
struct TRecorder : TOnlineView {
    // Each override appends one entry per call, so a test can compare the whole sequence of
    // reports or just the last one.
    std::vector<std::string> said;
    void PlayersChanged() override { said.push_back("players"); }
    void ReadyNoticed() override { said.push_back("ready"); }
    void ChatLine(const std::string& line) override { said.push_back("chat " + line); }
    void PackagesChanged() override { said.push_back("packages"); }
    void StartRefused(const std::string& reason) override { said.push_back("refused " + reason); }
    void Removed() override { said.push_back("removed"); }
    void LeftRoom(bool failed) override { said.push_back(failed ? "leave failed" : "left"); }
    void ServerDown() override { said.push_back("down"); }
    void ProtocolError(bool quiet) override { said.push_back(quiet ? "error quiet" : "error"); }
    void UnknownMessage() override { said.push_back("unknown"); }
    void Question(bool newMatch) override { said.push_back(newMatch ? "new match" : "question"); }
    // Joins the slot, the verdict and the owner flag into one entry: slot 2, wrong, not the
    // player's own gives "verdict 2 wrong".
    void Verdict(int slot, bool right, bool own) override {
        said.push_back("verdict " + std::to_string(slot) + (right ? " right" : " wrong") +
                       (own ? " own" : ""));
    }
    void Stopped(int slot, bool own) override {
        said.push_back("stopped " + std::to_string(slot) + (own ? " own" : ""));
    }
    void SkipAnswered(bool granted) override { said.push_back(granted ? "skip" : "skip refused"); }
    // A granted answer puts the value first and then each blanked number, so value 2 with {1, 3}
    // reads "cards 2 1 3"; a refusal drops the numbers.
    void CardsAnswered(bool granted, int value, const std::vector<int>& blanked) override {
        std::string line = granted ? "cards " + std::to_string(value) : "cards refused";
        for (int n : blanked)
            line += " " + std::to_string(n);
        said.push_back(line);
    }
    // Only the first of the four votes is kept, which is all these tests compare.
    void SignsAnswered(bool granted, const std::array<int, 4>& votes) override {
        said.push_back(granted ? "signs " + std::to_string(votes[0]) : "signs refused");
    }
    void StudentsAnswered(bool granted, const std::string& answers) override {
        said.push_back(granted ? "students " + answers : "students refused");
    }
    void MatchOver(bool hadResults) override { said.push_back(hadResults ? "over" : "over empty"); }
    // Indexes the five words by the enum's underlying value, so the array must follow
    // TRequestAnswer's order: Done gives "done", Refused gives "refused".
    static std::string Word(TRequestAnswer answer) {
        static const char* words[] = {"done", "refused", "not a reply", "unconfirmed", "no answer"};
        return words[static_cast<int>(answer)];
    }
    void RoomsListed(TRequestAnswer answer) override { said.push_back("rooms " + Word(answer)); }
    // The server's result letter is added only to a refusal, as in "join refused g"; every other
    // answer is the word alone.
    void JoinAnswered(TRequestAnswer answer, char result) override {
        said.push_back("join " + Word(answer) +
                       (answer == TRequestAnswer::Refused ? " " + std::string(1, result) : ""));
    }
    // "after the reply" marks a room the server made even though the answer was not Done. For
    // example, 23 "c" followed by 21 "c" gives "create not a reply after the reply".
    void CreateAnswered(TRequestAnswer answer, bool created) override {
        const bool late = created && answer != TRequestAnswer::Done;
        said.push_back("create " + Word(answer) + (late ? " after the reply" : ""));
    }
    void ConnectionLost(bool quiet) override { said.push_back(quiet ? "lost quiet" : "lost"); }
};

// Packs an id, its fields and its repeated groups into a body with BuildBody and uses the result
// directly, so each message the tests build must be one BuildBody accepts.
std::string Body(M id, std::vector<TValue> fields, std::vector<std::vector<TValue>> groups = {}) {
    return *BuildBody({id, std::move(fields), std::move(groups)});
}

// Leading field of most notices. Cases that put "x" there expect an error, and "e" in its place
// marks a wrong answer or a failed leave.
const std::string c = "c";

// Aninha (id 5, slot 1) and the owner Bruno (id 6, slot 2) in a room.
struct Room : testing::Test {
    // Every message the session hands to its send function, as code and body, in the order sent.
    std::vector<std::pair<int, std::string>> sent;
    // The send function records and returns true, so every send succeeds here; the Browser tests
    // show that a false return means the request is not made.
    TOnlineSession session{[this](uint8_t code, const std::string& body) {
        sent.emplace_back(code, body);
        return true;
    }};
    // A reference into the session's own game, so slot changes made by the handlers can be read
    // through it.
    TGameSession& game = session.Game;
    TRecorder view;

    // Tests call this again to start over in a freshly entered room. The packages are set before
    // the room is entered, the view is attached before the two players arrive, and the view's
    // reports are cleared at the end so each test sees only its own.
    void SetUp() override {
        session.PlayerId = 5;
        session.Nick = "Aninha";
        session.ServerPackages = {{1, "1)Pacote Básico"}, {7, "7)Pacote de Teste"}};
        session.EnterRoom("Sala Um");
        session.SetView(&view);
        // Fields after "c": slot, player id, nick, then two numbers that are 0, 0 for Aninha and
        // 1, 1 for the owner Bruno.
        ASSERT_EQ(Receive(M::PlayerInfo,
                          {c, int64_t{1}, int64_t{5}, std::string("Aninha"), int64_t{0}, int64_t{0}}),
                  TOnlineSession::TResult::Handled);
        ASSERT_EQ(
            Receive(M::PlayerInfo, {c, int64_t{2}, int64_t{6}, std::string("Bruno"), int64_t{1}, int64_t{1}}),
            TOnlineSession::TResult::Handled);
        view.said.clear();
    }
    // Turns the message id into its wire code with CodeOf, so the session receives a notice in the
    // same form the server's code and body would take.
    TOnlineSession::TResult Receive(M id, std::vector<TValue> fields,
                                    std::vector<std::vector<TValue>> groups = {}) {
        return session.Receive(CodeOf(id), Body(id, std::move(fields), std::move(groups)));
    }
    // A question notice starts a match. TheMatchIsAppliedToTheSlots shows that it resets every
    // slot and makes slot 1 the current player.
    void NewMatch() {
        ASSERT_EQ(Receive(M::QuestionNotice, {c, std::string("Quanto é 2+2?"), std::string("um"),
                                              std::string("dois"), std::string("tres"), std::string("quatro"),
                                              int64_t{0}, int64_t{0}, int64_t{1000}, int64_t{1}}),
                  TOnlineSession::TResult::Handled);
    }
};

} // namespace

// Each case gives the result expected for the same notice in the lobby and in a match.
TEST_F(Room, EachStateTakesItsNoticesAndIgnoresTheRest) {
    using R = TOnlineSession::TResult;
    struct Case {
        M id;
        std::vector<TValue> fields;
        R lobby, match;
    };
    const std::vector<Case> cases = {
        {M::ChatLine, {std::string("Bruno"), std::string("Oi")}, R::Handled, R::Handled},
        {M::ReadyNotice, {c, int64_t{6}, std::string("0")}, R::Handled, R::OutOfState},
        {M::StartState, {std::string("n"), std::string()}, R::Handled, R::Handled},
        {M::PackagesAdded, {c}, R::Handled, R::OutOfState},
        {M::PackagesRemoved, {c}, R::Handled, R::OutOfState},
        {M::AnswerResult, {c, int64_t{6}}, R::OutOfState, R::Handled},
        {M::PlayerStopped, {c, int64_t{6}}, R::OutOfState, R::Handled},
        {M::LifelineResult, {std::string("g"), std::string("n")}, R::OutOfState, R::Handled},
        {M::RoundResults, {c}, R::OutOfState, R::Handled},
    };
    // SetUp runs before each half so a notice from the previous step cannot carry over; a round
    // result, for instance, would put a match back in the lobby.
    for (const Case& k : cases) {
        SetUp();
        EXPECT_EQ(Receive(k.id, k.fields), k.lobby) << Spec(k.id).name << " in the lobby";
        SetUp();
        NewMatch();
        EXPECT_EQ(Receive(k.id, k.fields), k.match) << Spec(k.id).name << " in a match";
    }
    // A code of no notice is unknown in a room; outside one, with nothing asked, nothing
    // is the session's.
    EXPECT_EQ(session.Receive(99, "c"), R::Unknown);
    // An unknown code inside a room is still reported to the view.
    EXPECT_EQ(view.said.back(), "unknown");
    // Outside a room, room notices and unknown codes alike come back OutOfState, and nothing is
    // reported.
    session.LeaveRoomState();
    view.said.clear();
    EXPECT_EQ(Receive(M::ChatLine, {std::string("Bruno"), std::string("Oi")}), R::OutOfState);
    EXPECT_EQ(session.Receive(99, "c"), R::OutOfState);
    EXPECT_TRUE(view.said.empty());
}

TEST_F(Room, BrokenNoticesAreRefusedBeforeTheirState) {
    using R = TOnlineSession::TResult;
    // Raw code, body, expected result and the last report ("" for none). Unreadable comes back
    // before any state check, because the packed number cannot be read.
    const std::vector<std::tuple<int, std::string, R, std::string>> cases = {
        {29, "c\t\xF0", R::Unreadable, ""},               // not a packed number
        {11, "x\t" + PackNumber(6), R::Handled, "error"}, // no "c"
        {43, "x", R::Handled, "error"},                   // no "c", in the lobby too
        {51, "c\t" + PackNumber(0), R::OutOfState, ""},   // a verdict outside a match
        {31, "", R::Handled, "error"},                    // a start state without status
        {7, "c", R::Handled, "down"},
        {255, "", R::Handled, "down"},
    };
    // SetUp before each case means every raw notice arrives in a freshly entered room, in the
    // lobby.
    for (const auto& [code, body, result, said] : cases) {
        SetUp();
        EXPECT_EQ(session.Receive(static_cast<uint8_t>(code), body), result) << code;
        EXPECT_EQ(view.said.empty() ? "" : view.said.back(), said) << code;
    }
    // The verdict that was OutOfState in the lobby is read in a match, where its missing id is an
    // error.
    SetUp();
    NewMatch();
    EXPECT_EQ(session.Receive(51, "c\t" + PackNumber(0)), R::Handled);
    EXPECT_EQ(view.said.back(), "error");
    // A lifeline result with an unknown letter is reported as a quiet error.
    EXPECT_EQ(Receive(M::LifelineResult, {std::string("z"), c}), R::Handled);
    EXPECT_EQ(view.said.back(), "error quiet");
}

// This notice has Bruno leave with id 5 in its group, and afterwards Aninha owns the room.
TEST_F(Room, TheStartIsOfferedAndAnsweredAsTheServerDecides) {
    // Bruno owns the room; Aninha alone would never see it offered.
    Receive(M::PlayerLeft, {c, int64_t{6}, int64_t{1}}, {{PackNumber(5)}});
    EXPECT_TRUE(session.OwnsRoom());
    EXPECT_FALSE(session.StartPossible()) << "one player";
    Receive(M::ReadyNotice, {c, int64_t{5}, std::string("1")});
    // Only 7 is among ServerPackages, so 9 never reaches ChosenPackages.
    Receive(M::PackagesAdded, {c}, {{int64_t{7}}, {int64_t{9}}});
    EXPECT_EQ(session.ChosenPackages, std::vector<int64_t>{7}) << "9 is not offered";
    EXPECT_FALSE(session.StartPossible()) << "a lone owner, ready, with a package";
    // Carla takes slot 2, the one Bruno left.
    Receive(M::PlayerInfo, {c, int64_t{2}, int64_t{8}, std::string("Carla"), int64_t{0}, int64_t{0}});
    EXPECT_FALSE(session.StartPossible()) << "Carla is not ready";
    Receive(M::ReadyNotice, {c, int64_t{8}, std::string("1")});
    EXPECT_FALSE(session.StartPossible()) << "the server has not said it would start";
    // "n" holds the start back; a later "c" allows it once everyone is ready and a package is
    // chosen.
    Receive(M::StartState, {std::string("n")});
    EXPECT_FALSE(session.StartPossible()) << "the server says not yet";
    Receive(M::StartState, {c});
    EXPECT_TRUE(session.StartPossible());
    // Only a ready notice gives the player his ready button back, not a player coming in.
    view.said.clear();
    // A player arriving reports only "players".
    Receive(M::PlayerInfo, {c, int64_t{3}, int64_t{9}, std::string("Duda"), int64_t{0}, int64_t{0}});
    EXPECT_EQ(view.said, std::vector<std::string>{"players"});
    // A ready notice reports "players" and then "ready".
    Receive(M::ReadyNotice, {c, int64_t{9}, std::string("1")});
    EXPECT_EQ(view.said, (std::vector<std::string>{"players", "players", "ready"}));
    Receive(M::StartState, {c});

    // Start sends code 32 with body "c" and stays pending, so a second call is refused until an
    // answer comes.
    ASSERT_TRUE(session.Start());
    EXPECT_FALSE(session.Start()) << "one start request at a time";
    EXPECT_EQ(sent.back(), std::make_pair(32, std::string("c")));
    // A refusal reports its reason and clears the pending start.
    Receive(M::StartState, {std::string(1, kStartRefused), std::string("Nem todos prontos")});
    EXPECT_EQ(view.said.back(), "refused Nem todos prontos");
    EXPECT_FALSE(session.StartPending());
    ASSERT_TRUE(session.Start());
    // The match starting also clears the pending start.
    NewMatch();
    EXPECT_FALSE(session.StartPending());
    EXPECT_FALSE(session.StartPossible()) << "a match is under way";
}

TEST_F(Room, TheMatchIsAppliedToTheSlots) {
    // These values are set before the match so the reset in NewMatch shows.
    game.Players(1).Skips = 0;
    game.Players(2).Prize = 5000;
    NewMatch();
    for (int n : {1, 2}) {
        const TPlayerSlot& slot = game.Players(n);
        EXPECT_TRUE(slot.InGame && !slot.Ready && slot.Prize == 0 && slot.Skips == 3 && slot.Cards == 1) << n;
    }
    EXPECT_EQ(game.CurrentPlayer, 1);
    EXPECT_EQ(session.Question, "Quanto é 2+2?");

    // One lifeline request at a time, each with its letter.
    EXPECT_TRUE(session.AskLifeline(TLifeline::Cards));
    EXPECT_FALSE(session.AskLifeline(TLifeline::Signs));
    EXPECT_EQ(sent.back(), std::make_pair(40, std::string("c\tf")));
    Receive(M::LifelineResult, {std::string("f"), c},
            {{std::string("2")}, {std::string("1")}, {std::string("3")}});
    EXPECT_EQ(view.said.back(), "cards 2 1 3");
    // A refused skip leaves slot 1 with Skips at 0.
    EXPECT_TRUE(session.AskLifeline(TLifeline::Skip));
    Receive(M::LifelineResult, {std::string("e"), std::string("n")});
    EXPECT_EQ(view.said.back(), "skip refused");
    EXPECT_EQ(game.Players(1).Skips, 0);
    EXPECT_TRUE(session.AskLifeline(TLifeline::Skip));
    // A granted skip brings a new question and its four answers in the groups.
    Receive(M::LifelineResult, {std::string("e"), c},
            {{std::string("Outra?")},
             {std::string("a")},
             {std::string("b")},
             {std::string("c")},
             {std::string("d")}});
    EXPECT_EQ(session.Question, "Outra?");
    EXPECT_EQ(session.Answers[3], "d");

    // Another player's wrong answer is silent; the player's own stop is his.
    Receive(M::AnswerResult, {std::string("e"), int64_t{6}});
    EXPECT_EQ(view.said.back(), "verdict 2 wrong");
    EXPECT_FALSE(game.Players(2).InGame);
    EXPECT_EQ(game.Players(2).Cards, 0);
    // An id that matches no slot adds no report.
    Receive(M::AnswerResult, {c, int64_t{77}}); // nobody's
    EXPECT_EQ(view.said.back(), "verdict 2 wrong");
    Receive(M::PlayerStopped, {c, int64_t{5}});
    EXPECT_EQ(view.said.back(), "stopped 1 own");
    EXPECT_FALSE(game.Players(1).InGame);

    // The round result for id 5 gives slot 1 its prize and returns the session to the lobby.
    Receive(M::RoundResults, {c}, {{int64_t{5}, int64_t{1000}, int64_t{2}}});
    EXPECT_EQ(view.said.back(), "over");
    EXPECT_EQ(game.Players(1).Prize, 1000);
    EXPECT_EQ(session.State(), TOnlineSession::TState::Lobby);
}

TEST_F(Room, LeavingAndBeingRemoved) {
    // Another player removed: his slot emptied and the room told.
    Receive(M::KickNotice, {c, int64_t{6}});
    EXPECT_EQ(view.said,
              (std::vector<std::string>{"chat Servidor> \"Bruno\" foi expulso da sala!", "players"}));
    EXPECT_FALSE(game.Players(2).Active);
    // The player removed: he asks to leave, and the confirmation ends the room.
    Receive(M::KickNotice, {c, int64_t{5}});
    EXPECT_EQ(view.said.back(), "removed");
    EXPECT_EQ(sent.back(), std::make_pair(26, std::string("c")));
    // A confirmed leave for the player's own id closes the room; an "e" in the group reports the
    // failure instead.
    Receive(M::PlayerLeft, {c, int64_t{5}, int64_t{2}}, {{c}});
    EXPECT_EQ(view.said.back(), "left");
    EXPECT_EQ(session.State(), TOnlineSession::TState::Outside);
    SetUp();
    Receive(M::PlayerLeft, {c, int64_t{5}, int64_t{2}}, {{std::string("e")}});
    EXPECT_EQ(view.said.back(), "leave failed");
}

// Refused calls send nothing, so exactly six messages reach the send function. Answer, Stop and
// TimeOut share code 50 and differ only in the packed number: 3, 50 and 99.
TEST_F(Room, WhatThePlayerDoesGoesOutThroughTheCatalogue) {
    EXPECT_TRUE(session.SendChat("Oi"));
    EXPECT_FALSE(session.SendChat("a\tb")) << "a TAB would split the fields";
    EXPECT_TRUE(session.Kick(6));
    EXPECT_FALSE(session.Kick(5)) << "not himself";
    EXPECT_TRUE(session.Answer(3));
    EXPECT_TRUE(session.Stop());
    EXPECT_TRUE(session.TimeOut());
    EXPECT_TRUE(session.AddPackage(7));
    EXPECT_EQ(sent, (std::vector<std::pair<int, std::string>>{{8, "c\tAninha\tOi"},
                                                              {10, "c\t" + PackNumber(6)},
                                                              {50, "c\t" + PackNumber(3)},
                                                              {50, "c\t" + PackNumber(50)},
                                                              {50, "c\t" + PackNumber(99)},
                                                              {54, "c\t" + PackNumber(7)}}));
}

// The room browser's requests: each is answered once, by its reply, by another message in
// its place or by the clock; the room just left may still speak, and is not an answer.
TEST(Browser, EachRequestIsAnsweredOnce) {
    using Q = TOnlineSession::TRequest;
    using Arrival = std::pair<int, std::string>;
    // Join confirmation body, reused unchanged in every join case.
    const std::string joined = "c\t\xC7";
    const std::string ana =
        Body(M::PlayerInfo, {c, int64_t{1}, int64_t{5}, std::string("Aninha"), int64_t{1}, int64_t{0}});
    const std::string bruno =
        Body(M::PlayerInfo, {c, int64_t{2}, int64_t{6}, std::string("Bruno"), int64_t{0}, int64_t{1}});
    const std::string chat = Body(M::ChatLine, {std::string("Bruno"), std::string("tchau")});
    const std::string oneRoom =
        Body(M::RoomList, {c}, {{std::string("Sala"), std::string("1"), int64_t{1}, int64_t{4}, int64_t{9}}});
    const struct {
        const char* what;
        Q request;
        std::vector<Arrival> arrivals;
        std::string said;
        TOnlineSession::TState state;
    } cases[] = {
        {"listed", Q::Rooms, {{9, chat}, {21, oneRoom}}, "rooms done", TOnlineSession::TState::Outside},
        {"another reply", Q::Rooms, {{22, "c"}}, "rooms not a reply", TOnlineSession::TState::Outside},
        {"unconfirmed list", Q::Rooms, {{21, "x"}}, "rooms unconfirmed", TOnlineSession::TState::Outside},
        {"joined",
         Q::Join,
         {{63, ana}, {63, bruno}, {25, joined}},
         "join done",
         TOnlineSession::TState::Lobby},
        {"wrong password", Q::Join, {{25, "c\tg"}}, "join refused g", TOnlineSession::TState::Outside},
        {"a strange player list", Q::Join, {{30, "c"}}, "join not a reply", TOnlineSession::TState::Outside},
        {"an unconfirmed player", Q::Join, {{63, "x"}}, "join unconfirmed", TOnlineSession::TState::Outside},
        {"created",
         Q::Create,
         {{23, "c"}, {9, chat}, {63, ana}},
         "create done",
         TOnlineSession::TState::Lobby},
        {"not created", Q::Create, {{23, "\x01"}}, "create refused", TOnlineSession::TState::Outside},
        {"no owner",
         Q::Create,
         {{23, "c"}, {21, "c"}},
         "create not a reply after the reply",
         TOnlineSession::TState::Outside},
    };
    // A fresh session and view for each case, so a pending request or a state cannot carry over.
    for (const auto& k : cases) {
        std::vector<std::pair<int, std::string>> sent;
        TOnlineSession session([&](uint8_t code, const std::string& body) {
            sent.emplace_back(code, body);
            return true;
        });
        TRecorder view;
        session.SetView(&view);
        session.PlayerId = 5;
        ASSERT_TRUE(k.request == Q::Rooms  ? session.ListRooms()
                    : k.request == Q::Join ? session.JoinRoom({"Sala", true, 1, 4, 9}, "abcd")
                                           : session.CreateRoom("Sala", 4, ""))
            << k.what;
        // While a request is pending another is refused, and only the first request is sent.
        EXPECT_FALSE(session.ListRooms()) << k.what << ": one request at a time";
        EXPECT_EQ(sent.size(), 1u) << k.what;
        // Messages that are not the answer, such as a chat line during a room list, are read
        // without ending the request.
        for (const auto& [code, body] : k.arrivals)
            session.Receive(static_cast<uint8_t>(code), body);
        EXPECT_EQ(view.said, std::vector<std::string>{k.said}) << k.what;
        EXPECT_EQ(session.Pending(), Q::None) << k.what;
        EXPECT_EQ(session.State(), k.state) << k.what;
        // Answered once: the clock has nothing left to give up.
        session.Expire(std::chrono::steady_clock::now() + std::chrono::minutes(1));
        EXPECT_EQ(view.said.size(), 1u) << k.what;
    }
}

// A join or a room not answered in time, which the server grants after all, is left at
// once: the server does not keep a player in a room his screen does not show. A refusal that
// comes late, and anything asked meanwhile, changes nothing.
TEST(Browser, ASeatGivenAfterTheTimeOutIsLeft) {
    using Arrival = std::pair<int, std::string>;
    const std::string ana =
        Body(M::PlayerInfo, {c, int64_t{1}, int64_t{5}, std::string("Aninha"), int64_t{1}, int64_t{0}});
    const struct {
        const char* what;
        bool join;
        std::vector<Arrival> late;
        bool leaves;
    } cases[] = {
        {"a join granted late", true, {{63, ana}, {25, "c\t\xC7"}}, true},
        {"a join refused late", true, {{25, "c\tf"}}, false},
        {"a room made late", false, {{23, "c"}, {63, ana}}, true},
        {"a room refused late", false, {{23, "\x01"}}, false},
    };
    // Each case lets the request expire first, so every arrival is late.
    for (const auto& k : cases) {
        std::vector<std::pair<int, std::string>> sent;
        TOnlineSession session([&](uint8_t code, const std::string& body) {
            sent.emplace_back(code, body);
            return true;
        });
        TRecorder view;
        session.SetView(&view);
        session.PlayerId = 5;
        ASSERT_TRUE(k.join ? session.JoinRoom({"Sala", false, 1, 4, 9}, "")
                           : session.CreateRoom("Sala", 4, ""));
        // The time-out is reported once, as "no answer".
        session.Expire(std::chrono::steady_clock::now() + std::chrono::minutes(1));
        EXPECT_EQ(view.said.back(), k.join ? "join no answer" : "create no answer") << k.what;
        for (const auto& [code, body] : k.late)
            session.Receive(static_cast<uint8_t>(code), body);
        EXPECT_EQ(session.State(), TOnlineSession::TState::Outside) << k.what;
        EXPECT_EQ(view.said.size(), 1u) << k.what;
        // Only a late grant makes the session send a second message, the leave request. A late
        // refusal sends nothing, and the session stays outside either way.
        EXPECT_EQ(sent.size() == 2 && sent[1].first == CodeOf(M::LeaveRequest), k.leaves) << k.what;
    }
}

// Expire compares against kAnswerTime from when the request was made: one second short reports
// nothing, one second over reports the time-out.
TEST(Browser, TheClockAndTheConnectionEndRequests) {
    TOnlineSession session([](uint8_t, const std::string&) { return true; });
    TRecorder view;
    session.SetView(&view);
    const auto now = std::chrono::steady_clock::now();
    ASSERT_TRUE(session.ListRooms());
    session.Expire(now + TOnlineSession::kAnswerTime - std::chrono::seconds(1));
    EXPECT_TRUE(view.said.empty()) << "still in time";
    session.Expire(now + TOnlineSession::kAnswerTime + std::chrono::seconds(1));
    EXPECT_EQ(view.said, std::vector<std::string>{"rooms no answer"});
    // The server going down ends the conversation: its closing is no news, nothing more is asked.
    ASSERT_TRUE(session.JoinRoom({"Sala", false, 1, 4, 9}, ""));
    // Code 7 reports the server down, and the lost connection that follows adds no report. The
    // conversation is closed and no new request is taken.
    session.Receive(7, "");
    session.ConnectionLost(false);
    EXPECT_EQ(view.said.back(), "down");
    EXPECT_FALSE(session.Open());
    EXPECT_FALSE(session.ListRooms());
    // A fresh conversation: a lost connection is told once.
    session.Begin();
    ASSERT_TRUE(session.ListRooms());
    session.ConnectionLost(false);
    session.ConnectionLost(false);
    EXPECT_EQ(view.said, (std::vector<std::string>{"rooms no answer", "down", "lost"}));
    EXPECT_EQ(session.Pending(), TOnlineSession::TRequest::None);
    // A session that cannot send asks nothing.
    TOnlineSession mute([](uint8_t, const std::string&) { return false; });
    EXPECT_FALSE(mute.ListRooms());
    EXPECT_EQ(mute.Pending(), TOnlineSession::TRequest::None);
}
