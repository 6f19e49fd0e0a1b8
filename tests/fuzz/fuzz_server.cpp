// The room server's handling of requests: four logged-in players send whatever the input
// says, in any order, while the clock moves on. Every reply must be a message of the
// catalogue that reads back, and a player the hall drops is gone as the server would see it.
#include "catalogue.h"
#include "hall.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct TChecked : THallOutput {
    THall* hall = nullptr;
    std::vector<TClient> dropped;
    void Send(TClient, uint8_t code, const std::string& body) override {
        // Replies of the room browser, or notices of the lobby and the match.
        const bool browser = code == 21 || code == 23 || code == 25;
        if (!browser && !NoticeByCode(code)) std::abort();
        if (code != 23 && NoticeByCode(code) && !ReadBody(*NoticeByCode(code), body, false)) std::abort();
    }
    void Drop(TClient client) override { dropped.push_back(client); }
    void MatchOver(uint64_t, const std::vector<TMatchResult>& results) override {
        for (const auto& r : results)
            if (r.prize < 0 || r.prize > kMillion) std::abort();
    }
};

const TQuestionPool& Pool() {
    static const TQuestionPool* pool = [] {
        auto* p = new TQuestionPool;
        for (char level : std::string("ABCD"))
            for (int i = 0; i < 6; ++i)
                p->Add(1 + i % 2, "Pacote", level, {"Pergunta", {"um", "dois", "tres", "quatro"}, 1 + i % 4});
        return p;
    }();
    return *pool;
}

} // namespace

// Each request: a byte for the player (0-3) and the seconds that pass before it, a code
// byte, a length byte and the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TChecked output;
    THall hall("fuzz", Pool(), output, 2006);
    const int clients[4] = {};
    const auto client = [&](int n) { return static_cast<TClient>(&clients[n]); };
    for (int n = 0; n < 4; ++n)
        hall.Enter(client(n), {n + 1, "login" + std::to_string(n), "Nick" + std::to_string(n)});
    TClock::time_point now{};
    size_t at = 0;
    while (at + 3 <= size) {
        const int who = data[at] & 3;
        now += std::chrono::seconds(data[at] >> 2);
        const uint8_t code = data[at + 1];
        const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
        const std::string body(reinterpret_cast<const char*>(data) + at + 3, length);
        at += 3 + length;
        hall.Tick(now);
        hall.Request(client(who), code, body, now);
        for (TClient gone : output.dropped)
            hall.Leave(gone, now);
        output.dropped.clear();
    }
    return 0;
}
