// The account server: one request and one reply per connection, a login or a new account.
#pragma once

#include "catalogue.h"
#include "config.h"
#include "connection.h"
#include "offer.h"
#include "store.h"

#include <atomic>
#include <functional>
#include <string>

class TAccountServer : public TFrameHandler {
  public:
    // `playersOn(i)`: the players now on room server i, the figure of the server list.
    // `offer`: publishes the offered package for each installation that logs in; without it
    // the offer goes out as configured.
    TAccountServer(const TServerConfig& config, TStore& store, std::function<int(size_t)> playersOn,
                   TPackageOffer* offer = nullptr);

    void OnFrame(const TConnectionPtr& connection, const TFrame& frame) override;
    void OnClosed(const TConnectionPtr&) override {}

  private:
    // The reply, or nothing when the request cannot be read; `localKey`: the key of a
    // successful login.
    std::optional<TMessage> Login(const TFrame& frame, std::string* logLine,
                                  std::optional<std::string>* localKey);
    std::optional<TMessage> Register(const TFrame& frame, std::string* logLine);

    const TServerConfig& config_;
    TStore& store_;
    std::function<int(size_t)> playersOn_;
    TPackageOffer* offer_;
};

// What a refused login tells the player, on the account server and the room servers alike
// (Windows-1252, as it travels).
std::string LoginRefusedText();

// What the registration form checks, checked again: the first field that does not do,
// named for the player in Portuguese (Windows-1252, as it travels); empty when all do.
std::string RegistrationProblem(const TRegistration& account);
