// What the game server keeps between runs: accounts, the prizes won online for the ranking.
// One small interface, so that another database can stand in for the default SQLite file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// A prize won in an online match, named once for good (`key`: the match and the player), so
// that writing it again after a failure never adds it twice.
struct TPrize {
    std::string key;
    int32_t player = 0;
    int64_t prize = 0;
};

// A room server as it announces itself in a store several hosts share.
struct TLiveRoomServer {
    std::string name; // Windows-1252, as the server list carries it
    std::string host;
    uint16_t port = 0;
    int32_t players = 0;
    int32_t capacity = 0;
};

// An account as a store keeps it, to move it to another store whole.
struct TStoredAccount {
    int32_t id = 0;
    TRegistration data; // the password left empty: only its hash is kept
    std::string salt, passwordHash;
    uint64_t work = 0;
    std::string created; // yyyy-mm-dd hh:mm:ss, UTC
    int64_t total = 0;   // the prizes won online
};

class TStore {
  public:
    virtual ~TStore() = default;
    // The new account's id; nothing, with the reason for the player in Portuguese, when
    // the login or the nick is taken or the store fails.
    virtual std::optional<int32_t> Register(const TRegistration& account, std::string* reason) = 0;
    // The account whose login has the digest `loginDigest` (MD5Hex of the login) and whose
    // password has the digest `passwordDigest`; nothing for an unknown login or a wrong
    // password, and nothing with `failed` set when the store could not be asked.
    virtual std::optional<TAccount> Login(const std::string& loginDigest, const std::string& passwordDigest,
                                          bool* failed = nullptr) = 0;
    // Prizes won online add to their players' totals, all of them or none. A prize whose key
    // was kept before is not added again. `Refused`: a player that does not exist, or a
    // negative prize; `Failed`: the store could not be written, and may be tried again.
    enum class TWritten { Kept, Refused, Failed };
    virtual TWritten AddPrizes(const std::vector<TPrize>& prizes) = 0;
    // The player's place by total prize won online: 1 for the best; players with nothing
    // won share the last place. 0 when the store cannot be asked.
    virtual int32_t Ranking(int32_t player) = 0;

    // Room servers of other processes, for a store that several hosts share; a store of one
    // process has none to tell (nothing). Each announcement holds for 30 s.
    virtual bool Announce(const TLiveRoomServer&) { return false; }
    virtual void Withdraw(const TLiveRoomServer&) {}
    // The room servers announced in the last 30 s, in a stable order; nothing when the store
    // cannot be asked.
    virtual std::optional<std::vector<TLiveRoomServer>> LiveRoomServers() { return std::nullopt; }
    // Whether other processes share the store, and so announce their room servers in it.
    virtual bool Shared() const { return false; }
};

// The cost of a password's hash (scrypt's N): about 16 MiB of memory and a few tens of
// milliseconds, slow enough to make guessing from a stolen file expensive, fast enough for a
// login burst. Each account keeps the cost it was made with, so it may be changed.
constexpr uint64_t kPasswordWork = 16384;

// The store in one SQLite file, created with its tables when missing; new accounts' hashes
// cost `work`. Nothing, with the reason, when the file cannot be opened or made.
std::unique_ptr<TStore> OpenSqliteStore(const std::string& fileName, std::string* error,
                                        uint64_t work = kPasswordWork);

// Every account of a SQLite store, with its total, in the order of their ids; false with the
// reason when the file cannot be read.
bool ReadSqliteAccounts(const std::string& fileName, std::vector<TStoredAccount>* accounts,
                        std::string* error);

// The store on a PostgreSQL database (`url`: postgresql://...), its tables made or brought up
// to date. Nothing, with the reason, when the database cannot be reached or used.
std::unique_ptr<TStore> OpenPostgresStore(const std::string& url, std::string* error,
                                          uint64_t work = kPasswordWork);

// Copies the accounts, with their ids, hashes and totals, into a PostgreSQL database that
// holds none yet, in one transaction. False with the reason otherwise.
bool ImportIntoPostgres(const std::string& url, const std::vector<TStoredAccount>& accounts,
                        std::string* error);

// The address of a database for the log: the password left out.
std::string DatabaseForLog(const std::string& url);
