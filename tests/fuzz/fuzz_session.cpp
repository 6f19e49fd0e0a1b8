// What a room server says to a player: any run of messages, each a code byte and a body up
// to the next line break, handled by the session in whatever state the run leaves it (in
// a room, or outside one with a request of the room browser waiting). Nothing it holds may
// leave the eight slots, whatever arrives.
#include "onlinesession.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TOnlineSession session([](uint8_t, const std::string&) { return true; });
    const TGameSession& game = session.Game;
    session.PlayerId = 5;
    session.Nick = "Aninha";
    session.ServerPackages = {{1, "1)Pacote"}, {7, "7)Teste"}};
    session.EnterRoom("Sala");
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at < input.size();) {
        const auto code = static_cast<uint8_t>(input[at++]);
        const size_t end = std::min(input.find('\n', at), input.size());
        session.Receive(code, input.substr(at, end - at));
        at = end + 1;
        // The player acts between the notices, as the screens let him.
        session.StartPossible();
        session.AskLifeline(static_cast<TLifeline>(code % 4));
        // Outside a room the browser asks again: the rooms, a join or a new room.
        if (!session.Open()) session.Begin();
        if (session.State() == TOnlineSession::TState::Outside &&
            session.Pending() == TOnlineSession::TRequest::None) {
            if (code % 3 == 0) session.ListRooms();
            if (code % 3 == 1) session.JoinRoom({"Sala", true, 1, 8, 9}, "abcd");
            if (code % 3 == 2) session.CreateRoom("Sala", 8, "");
        }
    }
    if (!TGameSession::ValidSlot(game.CurrentPlayer) || game.PlayerCount > kMaxPlayers) __builtin_trap();
    return 0;
}
