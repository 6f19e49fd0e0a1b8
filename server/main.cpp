// quibo-server: the account server and the room servers of the game in one process.
//   quibo-server [--config FILE] [--data DIR] [--port N] [--check-config] [--help]
#include "account.h"
#include "codepage.h"
#include "config.h"
#include "connection.h"
#include "guard.h"
#include "offer.h"
#include "outbox.h"
#include "pool.h"
#include "roomserver.h"
#include "serverlog.h"
#include "store.h"

#include <asio.hpp>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

void Log(const std::string& line) {
    ServerLog(line);
}

// The data folder holds the accounts: one the server makes is its user's alone. One that is
// there already is left as the operator made it.
void MakeDataFolder(const std::string& folder, std::error_code& ec) {
    std::filesystem::path path(folder);
    if (!path.has_filename()) path = path.parent_path(); // "data/"
    if (std::filesystem::exists(path, ec) || ec) return;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (!ec && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) ec.assign(errno, std::generic_category());
}

// Takes connections on a port and hands each to `start`. Out of file descriptors, it pauses
// instead of trying again at once (which would spin on both threads), and says so once.
class TListener {
  public:
    TListener(asio::io_context& io, uint16_t port, std::function<void(asio::ip::tcp::socket)> start)
        : acceptor_(io), pause_(io), start_(std::move(start)) {
        const asio::ip::tcp::endpoint endpoint(asio::ip::tcp::v4(), port);
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen();
        Accept();
    }
    void Stop() {
        std::error_code ec;
        acceptor_.close(ec);
        pause_.cancel();
    }

  private:
    void Accept() {
        acceptor_.async_accept([this](std::error_code ec, asio::ip::tcp::socket socket) {
            if (ec == asio::error::operation_aborted) return;
            if (!ec) {
                if (paused_) Log("accepting connections again");
                paused_ = false;
                start_(std::move(socket));
                return Accept();
            }
            if (!paused_) Log("cannot accept connections (" + ec.message() + "); trying again every second");
            paused_ = true;
            pause_.expires_after(std::chrono::seconds(1));
            pause_.async_wait([this](std::error_code waited) {
                if (!waited) Accept();
            });
        });
    }
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer pause_;
    bool paused_ = false;
    std::function<void(asio::ip::tcp::socket)> start_;
};

// Memory a burst of connections or hashes used goes back to the system when they end. A
// password hash takes 16 MiB: with glibc's sliding threshold the blocks that big come from the
// heap of the thread after the first one, and each hashing thread would keep its 16 MiB for
// good. With the threshold fixed they are mapped for the hash and unmapped after it; what the
// heaps hold free is handed back every few seconds.
class TMemoryReturn {
  public:
    explicit TMemoryReturn(asio::io_context& io) : timer_(io) {
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
        Wait();
    }
    void Stop() { timer_.cancel(); }

  private:
    void Wait() {
        timer_.expires_after(std::chrono::seconds(5));
        timer_.async_wait([this](std::error_code ec) {
            if (ec) return;
            malloc_trim(0);
            Wait();
        });
    }
    asio::steady_timer timer_;
};

// Copies the accounts of the data folder's SQLite file into a PostgreSQL database.
int Migrate(const TServerConfig& config) {
    const std::string file = config.dataFolder + "/quibo-server.db";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        Log(file + ": no such file; there is nothing to copy");
        return 1;
    }
    std::vector<TStoredAccount> accounts;
    std::string error;
    if (!ReadSqliteAccounts(file, &accounts, &error)) {
        Log("cannot read the accounts: " + error);
        return 1;
    }
    if (!ImportIntoPostgres(config.migrateTo, accounts, &error)) {
        Log("cannot copy the accounts: " + error);
        return 1;
    }
    size_t ranked = 0;
    for (const auto& a : accounts)
        ranked += a.total != 0;
    std::printf("copied %zu accounts and %zu ranking totals from %s to %s\n", accounts.size(), ranked,
                file.c_str(), DatabaseForLog(config.migrateTo).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    TServerConfig config;
    std::string error;
    if (!ReadServerConfig(std::vector<std::string>(argv + 1, argv + argc), &config, &error)) {
        Log(error);
        return 2;
    }
    if (config.helpOnly) {
        std::fputs(ServerUsage().c_str(), stdout);
        return 0;
    }
    if (!config.migrateTo.empty()) return Migrate(config);
    std::error_code ec;
    MakeDataFolder(config.dataFolder, ec);
    if (!ec) std::filesystem::create_directories(config.packagesFolder, ec);
    if (ec) {
        Log("cannot make the data folder " + config.dataFolder + ": " + ec.message());
        return 1;
    }
    // The packages of the data folder, and those installed with the program (the question
    // bank as package 1): beside it in a folder of its own, or under share/ when installed
    // into bin/ of a system's tree.
    const std::filesystem::path programs = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    const TQuestionPool pool =
        TQuestionPool::Read({config.packagesFolder, (programs / "packages").string(),
                             (programs.parent_path() / "share" / "quibo-server" / "packages").string()},
                            config.questionKey);
    const auto& packages = pool.Packages();
    std::unique_ptr<TPackageOffer> offer;
    if (!config.offerFolder.empty() && !(offer = TPackageOffer::Open(config, pool, &error))) {
        Log(error);
        return 2;
    }
    if (config.checkOnly) {
        if (config.role != TServerConfig::TRole::Room)
            std::printf("account server: port %u\n", config.accountPort);
        for (const auto& room : config.rooms)
            std::printf("room server \"%s\": port %u\n", room.name.c_str(), room.port);
        std::printf("public host: %s\ndata folder: %s\npackages folder: %s\n", config.publicHost.c_str(),
                    config.dataFolder.c_str(), config.packagesFolder.c_str());
        std::printf("accounts: %s\n", config.database.empty() ? "quibo-server.db in the data folder"
                                                              : DatabaseForLog(config.database).c_str());
        for (const auto& p : packages)
            std::printf("package %lld: %s\n", static_cast<long long>(p.number), Cp1252ToUtf8(p.name).c_str());
        std::printf("questions: %zu\n", pool.Size());
        if (config.offerNumber > 0)
            std::printf("offer: package %d at %s%s%s\n", config.offerNumber, config.offerLocation.c_str(),
                        offer ? ", published in " : "", offer ? config.offerFolder.c_str() : "");
        return 0;
    }
    std::unique_ptr<TStore> store;
    if (config.database.empty()) {
        store = OpenSqliteStore(config.dataFolder + "/quibo-server.db", &error, config.passwordWork);
        if (!store) {
            Log("cannot open the store: " + error);
            return 1;
        }
    } else {
        store = OpenPostgresStore(config.database, &error, config.passwordWork);
        if (!store) {
            Log("cannot use the database: " + error);
            return 1;
        }
        Log("accounts in the database " + DatabaseForLog(config.database));
    }
    // Prizes wait in the data folder until the store has them.
    TPrizeOutbox prizes(*store, config.dataFolder + "/prizes-waiting");
    if (!prizes.Open(&error)) {
        Log("cannot keep prizes: " + error);
        return 1;
    }

    asio::io_context io;
    // Every connection is a file descriptor: as many as the system lets the server have, and
    // some kept for the store and the files it reads.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        getrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < config.maxConnections + 64) {
            config.maxConnections = files.rlim_cur > 128 ? files.rlim_cur - 64 : files.rlim_cur / 2;
            Log("the system allows " + std::to_string(files.rlim_cur) + " open files: at most " +
                std::to_string(config.maxConnections) + " connections");
        }
    }
    TAddressLimit limit(config.connectionsPerAddress, config.maxConnections);
    // A connection past its address's limit, or the server's, is closed at once.
    const auto open = [&limit, &config](asio::ip::tcp::socket socket, const std::string& key,
                                        TFrameHandler& handler) -> TConnectionPtr {
        auto connection =
            std::make_shared<TConnection>(std::move(socket), key, handler,
                                          TConnectionLimits{config.framesPerSecond, config.queuedKiB * 1024});
        std::string why;
        auto place = limit.Take(connection->Address(), &why);
        if (!place) {
            Log(connection->Peer() + ": " + why);
            connection->Close();
            return nullptr;
        }
        connection->Keep(std::move(place));
        return connection;
    };
    // The password hashes: two at a time beside the network threads, a short queue.
    TWorkers workers(2, 256);
    TAttemptGuard::TRules rules;
    rules.registrationsPerHour = config.registrationsPerHour;
    TAttemptGuard guard(rules);
    workers.StandingNow = [&guard](const std::string& address) { return guard.Standing({}, address); };
    TLoginDesk desk(*store, workers, guard);
    std::vector<std::unique_ptr<TRoomServer>> rooms;
    std::vector<std::unique_ptr<TListener>> listeners;
    try {
        for (const auto& room : config.rooms) {
            rooms.push_back(std::make_unique<TRoomServer>(io, room, config.roomKey, *store, prizes, pool,
                                                          desk, THallLimits{config.roomsPerAddress}));
            TRoomServer* server = rooms.back().get();
            listeners.push_back(
                std::make_unique<TListener>(io, room.port, [server, &config, &open](asio::ip::tcp::socket s) {
                    if (auto connection = open(std::move(s), config.roomKey, *server)) {
                        server->Watch(connection);
                        connection->Start();
                    }
                }));
            Log("room server \"" + room.name + "\" on port " + std::to_string(room.port));
        }
        std::unique_ptr<TAccountServer> accounts;
        if (config.role != TServerConfig::TRole::Room) {
            accounts = std::make_unique<TAccountServer>(
                config, *store, desk, guard,
                [&rooms](size_t i) { return i < rooms.size() ? rooms[i]->Players() : 0; }, offer.get());
            listeners.push_back(std::make_unique<TListener>(
                io, config.accountPort, [&accounts, &config, &open](asio::ip::tcp::socket s) {
                    if (auto connection = open(std::move(s), config.accountKey, *accounts)) {
                        connection->CloseAfter(TAccountServer::kExchangeTime);
                        connection->Start();
                    }
                }));
            Log("account server on port " + std::to_string(config.accountPort) + ", " +
                std::to_string(packages.size()) + " question packages");
        }
        if (offer)
            Log("offer: package " + std::to_string(config.offerNumber) +
                " published for each installation in " + config.offerFolder + ", fetched from " +
                config.offerLocation);
        // In a shared store the room servers say where they are, for every account server's list.
        std::unique_ptr<TAnnouncer> announcer;
        if (store->Shared() && !rooms.empty()) {
            std::vector<std::function<TLiveRoomServer()>> announced;
            for (size_t i = 0; i < rooms.size(); ++i)
                announced.push_back([&config, &rooms, i] {
                    return TLiveRoomServer{config.rooms[i].name, config.publicHost, config.rooms[i].port,
                                           rooms[i]->Players(), static_cast<int32_t>(config.maxConnections)};
                });
            announcer = std::make_unique<TAnnouncer>(*store, std::move(announced));
        }

        TMemoryReturn memory(io);
        // A termination request tells every player the server goes down, then ends.
        asio::signal_set signals(io, SIGTERM, SIGINT);
        signals.async_wait([&](std::error_code, int) {
            Log("going down");
            for (auto& l : listeners)
                l->Stop();
            for (auto& r : rooms)
                r->GoingDown();
            if (announcer) announcer->Stop(); // out of the list at once
            memory.Stop();
            asio::steady_timer* grace = new asio::steady_timer(io, std::chrono::milliseconds(500));
            grace->async_wait([&io, grace](std::error_code) {
                delete grace;
                io.stop();
            });
        });
        std::vector<std::thread> threads;
        for (int i = 1; i < 2; ++i)
            threads.emplace_back([&io] { io.run(); });
        io.run();
        for (auto& t : threads)
            t.join();
        workers.Stop(); // before the servers its jobs answer for go
        prizes.Stop(std::chrono::seconds(3));
    } catch (const std::exception& e) {
        Log(std::string("cannot serve: ") + e.what());
        return 1;
    }
    Log("stopped");
    return 0;
}
