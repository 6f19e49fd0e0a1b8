// The default store: one SQLite file, one connection behind a mutex. The server calls it
// from a few worker threads only, so a single connection is enough and keeps every write
// in one order; the slow password hash runs outside the lock.
#include "store.h"

#include "cipher.h"
#include "storecommon.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

using namespace storecommon;

const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    login TEXT NOT NULL,
    login_digest TEXT NOT NULL UNIQUE,
    nick TEXT NOT NULL,
    nick_key TEXT NOT NULL UNIQUE,
    salt BLOB NOT NULL,
    password_hash BLOB NOT NULL,
    work INTEGER NOT NULL,
    sex TEXT NOT NULL,
    birth_date TEXT NOT NULL,
    email TEXT NOT NULL,
    city TEXT NOT NULL,
    state TEXT NOT NULL,
    country TEXT NOT NULL,
    created TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now'))
);
CREATE TABLE IF NOT EXISTS prizes (
    player INTEGER PRIMARY KEY REFERENCES accounts(id),
    total INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS prizes_by_total ON prizes(total);
CREATE TABLE IF NOT EXISTS prizes_kept (
    key TEXT PRIMARY KEY,
    player INTEGER NOT NULL REFERENCES accounts(id),
    prize INTEGER NOT NULL,
    kept TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now'))
);
)";

class TStatement {
  public:
    TStatement(sqlite3* db, const char* sql) {
        ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
    }
    ~TStatement() { sqlite3_finalize(stmt_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TStatement& Bind(const std::string& text) {
        if (ok_)
            ok_ = sqlite3_bind_text(stmt_, ++next_, text.data(), static_cast<int>(text.size()),
                                    SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    TStatement& BindBlob(const std::string& bytes) {
        if (ok_)
            ok_ = sqlite3_bind_blob(stmt_, ++next_, bytes.data(), static_cast<int>(bytes.size()),
                                    SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    TStatement& Bind(int64_t value) {
        if (ok_) ok_ = sqlite3_bind_int64(stmt_, ++next_, value) == SQLITE_OK;
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or the error code.
    int Step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }

    int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string Bytes(int column) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return data ? std::string(data, sqlite3_column_bytes(stmt_, column)) : std::string();
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
    int next_ = 0;
};

class TSqliteStore : public TStore {
  public:
    TSqliteStore(sqlite3* db, uint64_t work) : db_(db), work_(work) {}
    ~TSqliteStore() override { sqlite3_close_v2(db_); }

    std::optional<int32_t> Register(const TRegistration& account, std::string* reason) override {
        auto fail = [&](const char* why) -> std::optional<int32_t> {
            if (reason) *reason = why;
            return std::nullopt;
        };
        const auto password = NewPassword(account.password, work_);
        if (!password) return fail(kStoreFailed);

        const std::string loginDigest = MD5Hex(account.login);
        const std::string nickKey = NickKey(account.nick);
        std::lock_guard lock(mutex_);
        TStatement insert(db_,
                          "INSERT INTO accounts (login, login_digest, nick, nick_key, salt, password_hash, "
                          "work, sex, birth_date, email, city, state, country) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.Bind(account.login)
            .Bind(loginDigest)
            .Bind(account.nick)
            .Bind(nickKey)
            .BindBlob(password->salt);
        insert.BindBlob(password->hash)
            .Bind(static_cast<int64_t>(work_))
            .Bind(account.sex)
            .Bind(account.birthDate)
            .Bind(account.email);
        insert.Bind(account.city).Bind(account.state).Bind(account.country);
        const int rc = insert.Step();
        if (rc == SQLITE_DONE) return static_cast<int32_t>(sqlite3_last_insert_rowid(db_));
        if ((rc & 0xFF) != SQLITE_CONSTRAINT) return fail(kStoreFailed);
        // The unique indexes decide, also against another process on the same file; only
        // which one refused is looked up.
        if (Exists("SELECT 1 FROM accounts WHERE login_digest = ?", loginDigest)) return fail(kLoginTaken);
        if (Exists("SELECT 1 FROM accounts WHERE nick_key = ?", nickKey)) return fail(kNickTaken);
        return fail(kStoreFailed);
    }

    std::optional<TAccount> Login(const std::string& loginDigest, const std::string& passwordDigest,
                                  bool* failed) override {
        std::optional<TStoredLogin> found;
        {
            std::lock_guard lock(mutex_);
            TStatement select(
                db_,
                "SELECT id, login, nick, salt, password_hash, work FROM accounts WHERE login_digest = ?");
            select.Bind(UpperHex(loginDigest));
            const int rc = select.Step();
            if (rc == SQLITE_ROW)
                found = TStoredLogin{{static_cast<int32_t>(select.Int(0)), select.Bytes(1), select.Bytes(2)},
                                     select.Bytes(3),
                                     select.Bytes(4),
                                     static_cast<uint64_t>(select.Int(5))};
            else if (rc != SQLITE_DONE && failed)
                *failed = true;
        }
        return CheckPassword(found, passwordDigest, work_);
    }

    TWritten AddPrizes(const std::vector<TPrize>& prizes) override {
        for (const auto& p : prizes)
            if (p.prize < 0) return TWritten::Refused;
        std::lock_guard lock(mutex_);
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return TWritten::Failed;
        TWritten written = TWritten::Kept;
        for (const auto& p : prizes) {
            // The key's row first: a prize kept before adds nothing.
            TStatement keep(db_, "INSERT OR IGNORE INTO prizes_kept (key, player, prize) VALUES (?, ?, ?)");
            int rc = keep.Bind(p.key).Bind(p.player).Bind(p.prize).Step();
            if (rc == SQLITE_DONE && sqlite3_changes(db_) == 1) {
                TStatement upsert(db_, "INSERT INTO prizes (player, total) VALUES (?, ?) "
                                       "ON CONFLICT(player) DO UPDATE SET total = total + excluded.total");
                rc = upsert.Bind(p.player).Bind(p.prize).Step();
            }
            if (rc != SQLITE_DONE) {
                written = (rc & 0xFF) == SQLITE_CONSTRAINT ? TWritten::Refused : TWritten::Failed;
                break;
            }
        }
        const char* end = written == TWritten::Kept ? "COMMIT" : "ROLLBACK";
        if (sqlite3_exec(db_, end, nullptr, nullptr, nullptr) != SQLITE_OK && written == TWritten::Kept) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            written = TWritten::Failed;
        }
        return written;
    }

    int32_t Ranking(int32_t player) override {
        std::lock_guard lock(mutex_);
        // Ties share a place; a player without a prize row or with nothing won counts as 0
        // and so lands after everyone who won something.
        TStatement rank(db_, "SELECT 1 + COUNT(*) FROM prizes WHERE total > "
                             "COALESCE((SELECT total FROM prizes WHERE player = ?), 0)");
        rank.Bind(player);
        return rank.Step() == SQLITE_ROW ? static_cast<int32_t>(rank.Int(0)) : 0;
    }

  private:
    bool Exists(const char* sql, const std::string& key) {
        TStatement select(db_, sql);
        return select.Bind(key).Step() == SQLITE_ROW;
    }

    sqlite3* db_;
    uint64_t work_;
    std::mutex mutex_;
};

// The file holds every account's personal data and password hash: it is the server user's
// alone, and so are its companions, which SQLite makes with the mode of the file itself. So
// the file is made owner-only before SQLite opens it, and what an earlier run left open to
// others is closed to them.
bool MakeOwnerOnly(const std::string& fileName, std::string* error) {
    const auto fail = [&](const std::string& name) {
        if (error) *error = name + ": cannot make it readable by its owner only: " + std::strerror(errno);
        return false;
    };
    const int fd = open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail(fileName);
    const bool made = fchmod(fd, 0600) == 0;
    const int why = errno;
    close(fd);
    errno = why;
    if (!made) return fail(fileName);
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        const std::string name = fileName + companion;
        if (chmod(name.c_str(), 0600) != 0 && errno != ENOENT) return fail(name);
    }
    return true;
}

} // namespace

std::unique_ptr<TStore> OpenSqliteStore(const std::string& fileName, std::string* error, uint64_t work) {
    if (!MakeOwnerOnly(fileName, error)) return nullptr;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(fileName.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        // Another server process may hold the file for a moment; wait rather than fail.
        sqlite3_busy_timeout(db, 5000);
        rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;", nullptr, nullptr,
                          nullptr);
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = fileName + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    return std::make_unique<TSqliteStore>(db, work);
}

bool ReadSqliteAccounts(const std::string& fileName, std::vector<TStoredAccount>* accounts,
                        std::string* error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(fileName.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const auto fail = [&] {
        if (error) *error = fileName + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return false;
    };
    if (rc != SQLITE_OK) return fail();
    sqlite3_busy_timeout(db, 5000);
    {
        TStatement select(db, "SELECT a.id, a.login, a.nick, a.sex, a.birth_date, a.email, a.city, a.state, "
                              "a.country, a.salt, a.password_hash, a.work, a.created, COALESCE(p.total, 0) "
                              "FROM accounts a LEFT JOIN prizes p ON p.player = a.id ORDER BY a.id");
        while ((rc = select.Step()) == SQLITE_ROW) {
            TStoredAccount a;
            a.id = static_cast<int32_t>(select.Int(0));
            a.data = {select.Bytes(1), {},
                      select.Bytes(2), select.Bytes(3),
                      select.Bytes(4), select.Bytes(5),
                      select.Bytes(6), select.Bytes(7),
                      select.Bytes(8)};
            a.salt = select.Bytes(9);
            a.passwordHash = select.Bytes(10);
            a.work = static_cast<uint64_t>(select.Int(11));
            a.created = select.Bytes(12);
            a.total = select.Int(13);
            accounts->push_back(std::move(a));
        }
        if (rc != SQLITE_DONE) return fail();
    }
    sqlite3_close_v2(db);
    return true;
}
