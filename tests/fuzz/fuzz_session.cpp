// What a room server says to a player in a room: any run of notices, each a code byte and a
// body up to the next line break, handled by the room's session in whatever state the run
// leaves it. Nothing it holds may leave the eight slots, whatever arrives.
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
        if (session.State() == TOnlineSession::TState::Outside) session.EnterRoom("Sala");
    }
    if (!TGameSession::ValidSlot(game.CurrentPlayer) || game.PlayerCount > kMaxPlayers) __builtin_trap();
    return 0;
}
