// What scripted players do in a room of the game server: open it, declare themselves ready,
// hear the same notices, answer; and what the ranking says of them afterwards.
#pragma once

#include "server/serverrun.h"

namespace matchplay {

using namespace serverrun;
using M = TMessageId;

inline std::vector<TValue> Confirm() {
    return {std::string("c")};
}

// The players ready in a room of the first one, which the others joined.
inline void OpenRoom(std::vector<RoomPlayer*> players, const std::string& name, int64_t limit = 8) {
    RoomPlayer& owner = *players[0];
    ASSERT_TRUE(owner.tcp.Send(M::CreateRoomRequest, {std::string("c"), name, limit, std::string()}));
    const auto created = owner.tcp.Await(M::CreateRoomReply);
    ASSERT_TRUE(created && created->Marker(0) != '\x01');
    ASSERT_TRUE(owner.tcp.Await(M::PlayerInfo));
    ASSERT_TRUE(owner.tcp.Send(M::RoomListRequest, Confirm()));
    const auto list = owner.tcp.Await(M::RoomList);
    ASSERT_TRUE(list);
    const auto named = std::find_if(list->groups.begin(), list->groups.end(), [&](const auto& group) {
        return std::get<std::string>(group[0]) == name;
    });
    ASSERT_NE(named, list->groups.end());
    const int64_t room = std::get<int64_t>((*named)[4]);
    for (size_t i = 1; i < players.size(); ++i) {
        ASSERT_TRUE(players[i]->tcp.Send(M::JoinRoomRequest, {std::string("c"), room, std::string()}));
        const auto joined = players[i]->tcp.Await(M::JoinRoomReply);
        ASSERT_TRUE(joined && joined->Marker(1) == kOk);
    }
}

inline void AllReady(std::vector<RoomPlayer*> players) {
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
inline std::optional<TMessage> AllGet(std::vector<RoomPlayer*> players, M id, int timeoutMs = 5000) {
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

inline std::vector<TValue> Result(const RoomPlayer& p, int64_t prize, int64_t questions) {
    return {p.id, prize, questions};
}

inline std::vector<TValue> Choice(int64_t n) {
    return {std::string("c"), n};
}

// A room of the player's, with the name as typed; false when it was not created.
inline void KillOutright(Server& server) {
    EXPECT_EQ(server.Stop(SIGKILL), 128 + SIGKILL);
}

// Each player's place in the ranking, as a new room login tells him.
inline std::vector<int64_t> Rankings(const Server& server, const std::vector<std::string>& logins) {
    std::vector<int64_t> places;
    for (const auto& login : logins) {
        RoomPlayer p;
        places.push_back(EnterRoomServer(server, p, login, "", false) ? p.ranking : -1);
    }
    return places;
}

} // namespace matchplay
