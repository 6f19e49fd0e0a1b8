#include "online.h"

#include "gamesession.h"

TStartRefusal StartRefusal(int present, int ready, bool matchUnderWay) {
    if (matchUnderWay) return TStartRefusal::MatchUnderWay;
    if (present < 2) return TStartRefusal::TooFewPlayers;
    if (ready < present) return TStartRefusal::NotAllReady;
    return TStartRefusal::None;
}

std::string ValueCue(int32_t value, bool allLifelinesUnused) {
    const std::string digits = std::to_string(value);
    return value == 100000 ? digits + (allLifelinesUnused ? "b" : "a") : digits;
}

namespace announce {

std::chrono::milliseconds SpokenValue(int32_t value) {
    using std::chrono::milliseconds;
    // "100000b" adds that every lifeline is left; the million has its own longer sting.
    if (value == 100000) return milliseconds{8000};
    if (value == kMillion) return milliseconds{5500};
    return milliseconds{4000};
}

} // namespace announce

std::chrono::milliseconds AnnounceAllowance(int32_t valueRight, bool newMatch) {
    return announce::kVerdictCue + announce::kScreenUp + announce::SpokenValue(valueRight) +
           (newMatch ? announce::kMusicFade : std::chrono::milliseconds{0});
}
