// The account server and the desk where both kinds of server check passwords.
#pragma once

#include "catalogue.h"
#include "config.h"
#include "connection.h"
#include "guard.h"
#include "offer.h"
#include "store.h"

#include <chrono>
#include <functional>
#include <string>

// Password checks off the network threads, under the attempt guard.
class TLoginDesk {
  public:
    TLoginDesk(TStore& store, TWorkers& workers, TAttemptGuard& guard);
    // The account, or nothing with what the player is told (Windows-1252): a wrong password,
    // a delay to wait after too many, or a server too busy to check it now.
    using TChecked = std::function<void(std::optional<TAccount> account, const std::string& refusal)>;
    // `then` runs on a worker once the hash is made, or at once when it will not be; never
    // for a connection that closed before its turn came.
    void Check(const TConnectionPtr& connection, const std::string& loginDigest,
               const std::string& passwordDigest, TChecked then);
    // Other slow work for the connection (a new account's hash) on the workers; false when
    // their queue is full.
    bool Hash(const TConnectionPtr& connection, std::function<void()> job);

  private:
    void Refused(const char* why);

    TStore& store_;
    TWorkers& workers_;
    TAttemptGuard& guard_;
    std::mutex lock_;
    int refused_ = 0;
    TAttemptGuard::TClock::time_point lastSaid_{};
};

// The account server: one request and one reply per connection, a login or a new account.
class TAccountServer : public TFrameHandler {
  public:
    // `playersOn(i)`: the players now on room server i, the figure of the server list.
    // `offer`: publishes the offered package for each installation that logs in; without it
    // the offer goes out as configured.
    TAccountServer(const TServerConfig& config, TStore& store, TLoginDesk& desk, TAttemptGuard& guard,
                   std::function<int(size_t)> playersOn, TPackageOffer* offer = nullptr);

    void OnFrame(const TConnectionPtr& connection, const TFrame& frame) override;
    void OnClosed(const TConnectionPtr&) override {}

    // The whole exchange, from the connection to the reply.
    static constexpr auto kExchangeTime = std::chrono::seconds(10);

  private:
    void Login(const TConnectionPtr& connection, uint8_t code, const TMessage& request);
    void Register(const TConnectionPtr& connection, uint8_t code, const TMessage& request);
    static void Answer(const TConnectionPtr& connection, uint8_t code, const std::string& body);

    const TServerConfig& config_;
    TStore& store_;
    TLoginDesk& desk_;
    TAttemptGuard& guard_;
    std::function<int(size_t)> playersOn_;
    TPackageOffer* offer_;
};

// What a refused login tells the player, on the account server and the room servers alike
// (Windows-1252, as it travels).
std::string LoginRefusedText();

// What the registration form checks, checked again: the first field that does not do,
// named for the player in Portuguese (Windows-1252, as it travels); empty when all do.
std::string RegistrationProblem(const TRegistration& account);
