// A room server: the long conversation of a player from the room-server login on. The
// login and the package catalogue are here; rooms, lobbies and matches are the hall's.
#pragma once

#include "account.h"
#include "config.h"
#include "connection.h"
#include "hall.h"
#include "outbox.h"
#include "pool.h"
#include "store.h"

#include <asio.hpp>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class TRoomServer : public TFrameHandler, private THallOutput {
  public:
    // Prizes go to the store through `prizes`; the ranking is read from `store`.
    TRoomServer(asio::io_context& io, const TRoomServerConfig& config, const std::string& key, TStore& store,
                TPrizeOutbox& prizes, const TQuestionPool& pool, TLoginDesk& desk,
                const THallLimits& limits = {});

    void OnFrame(const TConnectionPtr& connection, const TFrame& frame) override;
    void OnClosed(const TConnectionPtr& connection) override;
    // Players logged in now.
    int Players() const;
    // Every connection is told the server goes down, then closed.
    void GoingDown();
    void Watch(const TConnectionPtr& connection);

    static constexpr auto kPingEvery = std::chrono::seconds(30);
    static constexpr auto kSilentLimit = std::chrono::seconds(300);
    static constexpr auto kTick = std::chrono::milliseconds(250);
    // A connection logs in this soon, and a peer reads what it is sent at least this often.
    static constexpr auto kLoginTime = std::chrono::seconds(30);
    static constexpr auto kWriteStall = std::chrono::seconds(30);

  private:
    void Login(const TConnectionPtr& connection, const TFrame& frame);
    // The password checked: the player enters the hall, or is told why not.
    void LoggedIn(const TConnectionPtr& connection, const std::optional<TAccount>& account,
                  const std::string& refusal);
    void Tick();
    void Log(const std::string& line) const;
    std::string Catalogue() const;
    // The hall's output, called under the lock.
    void Send(TClient client, uint8_t code, const std::string& body) override;
    void SendEach(const std::vector<TClient>& clients, uint8_t code, const std::string& body) override;
    void Drop(TClient client) override;
    void MatchOver(uint64_t match, const std::vector<TMatchResult>& results) override;

    const TRoomServerConfig& config_;
    TStore& store_;
    TPrizeOutbox& prizes_;
    std::string run_; // this run of the server, random: the first part of its prizes' keys
    const TQuestionPool& pool_;
    TLoginDesk& desk_;
    TPakAES cipher_; // every connection of a room server speaks under the same key
    asio::steady_timer timer_;
    TClock::time_point lastPing_ = TClock::now();
    mutable std::mutex lock_;
    std::map<TClient, TConnectionPtr> connections_; // every open one, logged in or not
    std::map<int32_t, TClient> byAccount_;          // the logged-in ones by account
    std::map<TClient, int32_t> loggedIn_;           // and their accounts
    std::set<TClient> checking_;                    // whose password is being checked
    THall hall_;
};

// Room servers' places in a shared store's list: announced at once, every 10 s after, and
// taken out when they stop, from a thread of its own since the store may be slow or away.
class TAnnouncer {
  public:
    TAnnouncer(TStore& store, std::vector<std::function<TLiveRoomServer()>> servers);
    ~TAnnouncer();
    TAnnouncer(const TAnnouncer&) = delete;
    TAnnouncer& operator=(const TAnnouncer&) = delete;
    // The servers leave the list.
    void Stop();

    static constexpr auto kEvery = std::chrono::seconds(10);

  private:
    void Run();

    TStore& store_;
    std::vector<std::function<TLiveRoomServer()>> servers_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};
