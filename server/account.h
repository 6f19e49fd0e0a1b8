// The account server: one request and one reply per connection, a login or a new account.
#pragma once

#include "config.h"
#include "connection.h"
#include "store.h"

#include <atomic>
#include <functional>
#include <string>

class TAccountServer : public TFrameHandler {
  public:
    // `playersOn(i)`: the players now on room server i, the figure of the server list.
    TAccountServer(const TServerConfig& config, TStore& store, std::function<int(size_t)> playersOn);

    void OnFrame(const TConnectionPtr& connection, const TFrame& frame) override;
    void OnClosed(const TConnectionPtr&) override {}

  private:
    std::string Login(const TFrame& frame, std::string* logLine);
    std::string Register(const TFrame& frame, std::string* logLine);

    const TServerConfig& config_;
    TStore& store_;
    std::function<int(size_t)> playersOn_;
};

// What the registration form checks, checked again: the first field that does not do,
// named for the player in Portuguese (Windows-1252, as it travels); empty when all do.
std::string RegistrationProblem(const TRegistration& account);
