// The rules of online play that the client and the game server both follow: when a room may
// start its match, and how long the client spends announcing a question before its countdown
// runs, which the server's deadline must cover.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Why a room may not start a match now; None when it may.
enum class TStartRefusal { None, MatchUnderWay, TooFewPlayers, NotAllReady };

// `present`: the players in the room; `ready`: how many of them are ready.
TStartRefusal StartRefusal(int present, int ready, bool matchUnderWay = false);
inline bool RoomMayStart(int present, int ready, bool matchUnderWay = false) {
    return StartRefusal(present, ready, matchUnderWay) == TStartRefusal::None;
}

// The spoken cue that announces a question worth `value`: "100000a", or "100000b" while the
// player has every lifeline left; the value's digits for any other.
std::string ValueCue(int32_t value, bool allLifelinesUnused);

// What the client plays after a question arrives and before its countdown starts, each at
// its longest.
namespace announce {
// The cue of the last verdict ("certa01", "certa02", "errou"), with the pause after a right one.
constexpr std::chrono::milliseconds kVerdictCue{4000};
// The announcement's screen raised and painted before it speaks.
constexpr std::chrono::milliseconds kScreenUp{1000};
// The first question of a match fades the music out, one step of volume (at most 255) per 10 ms.
constexpr std::chrono::milliseconds kMusicFade{3000};
// The longest cue that speaks `value`; a value without a cue of its own waits three seconds.
std::chrono::milliseconds SpokenValue(int32_t value);
} // namespace announce

// How long after a question worth `valueRight` arrives the client may still be announcing it.
std::chrono::milliseconds AnnounceAllowance(int32_t valueRight, bool newMatch);
