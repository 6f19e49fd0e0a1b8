// What the game server keeps between runs: accounts, the prizes won online for the ranking.
// One small interface, so that another database can stand in for the default SQLite file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A new account as the registration request carries it (texts in Windows-1252).
struct TRegistration {
    std::string login;
    std::string password; // as typed; only a slow salted hash of its digest is kept
    std::string nick;
    std::string sex;       // "F" or "M"
    std::string birthDate; // dd/mm/yyyy
    std::string email;
    std::string city;
    std::string state;   // two upper-case letters
    std::string country; // "BR"
};

struct TAccount {
    int32_t id = 0;
    std::string login;
    std::string nick;
};

class TStore {
  public:
    virtual ~TStore() = default;
    // The new account's id; nothing, with the reason for the player in Portuguese, when
    // the login or the nick is taken or the store fails.
    virtual std::optional<int32_t> Register(const TRegistration& account, std::string* reason) = 0;
    // The account whose login has the digest `loginDigest` (MD5Hex of the login) and whose
    // password has the digest `passwordDigest`; nothing for an unknown login or a wrong
    // password.
    virtual std::optional<TAccount> Login(const std::string& loginDigest,
                                          const std::string& passwordDigest) = 0;
    // A prize won in an online match adds to the player's total.
    virtual bool AddPrize(int32_t player, int64_t prize) = 0;
    // The player's place by total prize won online: 1 for the best; players with nothing
    // won share the last place.
    virtual int32_t Ranking(int32_t player) = 0;
};

// The cost of a password's hash (scrypt's N): about 16 MiB of memory and a few tens of
// milliseconds, slow enough to make guessing from a stolen file expensive, fast enough for a
// login burst. Each account keeps the cost it was made with, so it may be changed.
constexpr uint64_t kPasswordWork = 16384;

// The store in one SQLite file, created with its tables when missing; new accounts' hashes
// cost `work`. Nothing, with the reason, when the file cannot be opened or made.
std::unique_ptr<TStore> OpenSqliteStore(const std::string& fileName, std::string* error,
                                        uint64_t work = kPasswordWork);
