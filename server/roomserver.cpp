/*
 * Carries each connection of a room server from its first frame to its close. Watch registers it.
 * A login request's texts 1 and 2 go to the login desk, and LoggedIn either refuses with the
 * desk's reason or records the account and hands the connection to the hall, which then gets every
 * later frame. lock_ guards the connection maps, and the hall's output callbacks run while it is
 * held. A self-rearming timer drives the hall's clock, pings, and the dropping of silent or
 * stalled peers. TAnnouncer keeps the servers listed in the store from its own thread.
 */
#include "roomserver.h"

#include "account.h"
#include "catalogue.h"
#include "codepage.h"
#include "serverlog.h"

#include <cstdio>
#include <random>

TRoomServer::TRoomServer(asio::io_context& io, const TRoomServerConfig& config, const std::string& key,
                         TStore& store, TPrizeOutbox& prizes, const TQuestionPool& pool, TLoginDesk& desk,
                         const THallLimits& limits)
    : config_(config), store_(store), prizes_(prizes), pool_(pool), desk_(desk), timer_(io),
      hall_(config.name, pool, *this, std::random_device{}(), limits) {
    std::random_device random;
    char run[17];
    // Two 32-bit draws make sixteen hex digits, which fill `run` along with its terminator.
    std::snprintf(run, sizeof run, "%08x%08x", random(), random());
    run_ = run;
    cipher_.SetKey(key);
    // Arms the first tick. Each tick arms the next.
    Tick();
}

void TRoomServer::Log(const std::string& line) const {
    ServerLog(Cp1252ToUtf8(config_.name + ": " + line)); // nicks and room names travel in Windows-1252
}

void TRoomServer::Watch(const TConnectionPtr& connection) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        connections_[connection.get()] = connection;
    }
    // This limit is set after the connection is registered, so OnClosed finds it in connections_
    // if it fires.
    connection->CloseAfter(kLoginTime);
}

int TRoomServer::Players() const {
    std::lock_guard<std::mutex> lock(lock_);
    // Counted by account, so an account counts once even while an older connection of it is being
    // replaced.
    return static_cast<int>(byAccount_.size());
}

std::string TRoomServer::Catalogue() const {
    std::string lines;
    for (const auto& p : pool_.Packages())
        lines += (lines.empty() ? "" : "\r\n") + std::to_string(p.number) + ")" + p.name;
    return BuildBody({TMessageId::PackageCatalogue, {int64_t(pool_.Packages().size()), lines}, {}})
        .value_or("");
}

void TRoomServer::OnFrame(const TConnectionPtr& connection, const TFrame& frame) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Only a connection that has finished logging in reaches the hall, and it does so under
        // the lock. Every other frame goes on to Login outside it.
        if (loggedIn_.count(connection.get()))
            return hall_.Request(connection.get(), frame.code, frame.body, TClock::now());
    }
    Login(connection, frame);
}

void TRoomServer::Login(const TConnectionPtr& connection, const TFrame& frame) {
    const auto request = frame.code == CodeOf(TMessageId::RoomLoginRequest)
                             ? ReadBody(TMessageId::RoomLoginRequest, frame.body, true)
                             : std::nullopt;
    if (!request) { // a frame that is no login is not told why
        connection->Send(CodeOf(TMessageId::InvalidReply), "");
        connection->CloseAfterSending();
        Log("room login refused (" + connection->Peer() + ")");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        // A login frame that arrives while the first is still being checked is ignored silently.
        if (!checking_.insert(connection.get()).second) return; // one login at a time
    }
    // The callback holds its own copy of `connection` and may run after this call has returned.
    desk_.Check(connection, request->Text(1), request->Text(2),
                [this, connection](std::optional<TAccount> account, const std::string& refusal) {
                    LoggedIn(connection, account, refusal);
                });
}

void TRoomServer::LoggedIn(const TConnectionPtr& connection, const std::optional<TAccount>& account,
                           const std::string& refusal) {
    if (!account) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            checking_.erase(connection.get());
        }
        // A refused login is told why, which the client shows.
        connection->Send(CodeOf(TMessageId::RoomLoginReply),
                         BuildBody({TMessageId::RoomLoginReply,
                                    {std::string("N"), refusal, std::string(), int64_t{0}, int64_t{0}},
                                    {}})
                             .value_or(""));
        connection->CloseAfterSending();
        Log("room login refused (" + connection->Peer() + ")");
        return;
    }
    // The store is read before the lock is taken, so the lock is not held during that call.
    const int32_t ranking = store_.Ranking(account->id);
    std::lock_guard<std::mutex> lock(lock_);
    checking_.erase(connection.get());
    if (!connections_.count(connection.get())) return; // gone meanwhile
    connection->Settled();
    // The same account logged in again: the older connection is the stale one.
    const auto older = byAccount_.find(account->id);
    // A repeated login on the same connection does not evict itself.
    if (older != byAccount_.end() && older->second != connection.get()) {
        hall_.Leave(older->second, TClock::now());
        connections_.at(older->second)->Close();
        // The older connection's loggedIn_ entry goes here, so its later OnClosed does not make
        // the hall Leave a second time.
        loggedIn_.erase(older->second);
        byAccount_.erase(older);
    }
    const std::string ok(1, static_cast<char>(kStatusOk));
    connection->Send(CodeOf(TMessageId::RoomLoginReply),
                     BuildBody({TMessageId::RoomLoginReply,
                                {ok, Utf8ToCp1252("Conectado à ") + config_.name, account->nick,
                                 int64_t{account->id}, int64_t{ranking}},
                                {}})
                         .value_or(""));
    connection->Send(CodeOf(TMessageId::PackageCatalogue), Catalogue());
    // Both maps are filled only after the reply and the catalogue are queued, so they reach the
    // client before anything the hall sends on Enter.
    byAccount_[account->id] = connection.get();
    loggedIn_[connection.get()] = account->id;
    hall_.Enter(connection.get(), *account, connection->Address());
    Log(account->nick + " logged in (" + connection->Peer() + ")");
}

void TRoomServer::OnClosed(const TConnectionPtr& connection) {
    std::lock_guard<std::mutex> lock(lock_);
    TClient client = connection.get();
    const auto account = loggedIn_.find(client);
    if (account != loggedIn_.end()) {
        hall_.Leave(client, TClock::now());
        byAccount_.erase(account->second);
        loggedIn_.erase(account);
    }
    connections_.erase(client);
    // Clearing checking_ here lets a pending desk callback find the connection gone.
    checking_.erase(client);
}

void TRoomServer::Send(TClient client, uint8_t code, const std::string& body) {
    const auto found = connections_.find(client);
    // Sends to a client that has already closed are dropped silently.
    if (found != connections_.end()) found->second->Send(code, body);
}

void TRoomServer::SendEach(const std::vector<TClient>& clients, uint8_t code, const std::string& body) {
    // Sealed once for all of them.
    const auto frame = EncodeFrame(cipher_, code, body);
    // A frame that cannot be encoded is dropped for every recipient.
    if (!frame) return;
    for (TClient client : clients) {
        const auto found = connections_.find(client);
        if (found != connections_.end()) found->second->SendFrame(*frame);
    }
}

void TRoomServer::Drop(TClient client) {
    const auto found = connections_.find(client);
    if (found != connections_.end()) found->second->Close();
}

void TRoomServer::MatchOver(uint64_t match, const std::vector<TMatchResult>& results) {
    std::vector<TPrize> prizes;
    for (const auto& r : results)
        if (r.prize > 0)
            prizes.push_back(
                {run_ + "." + std::to_string(match) + "." + std::to_string(r.id), r.id, r.prize});
    prizes_.Add(prizes);
}

void TRoomServer::Tick() {
    timer_.expires_after(kTick);
    timer_.async_wait([this](std::error_code ec) {
        // An error, such as the cancel in GoingDown, ends the loop, because no new tick is armed.
        if (ec) return;
        const auto now = TClock::now();
        std::vector<TConnectionPtr> ping, drop;
        {
            std::lock_guard<std::mutex> lock(lock_);
            hall_.Tick(now);
            if (now - lastPing_ >= kPingEvery) {
                lastPing_ = now;
                for (const auto& [client, connection] : connections_)
                    (now - connection->LastHeard() > kSilentLimit ? drop : ping).push_back(connection);
            }
            // A peer that stopped reading holds its writes, and everything queued after them.
            for (const auto& [client, connection] : connections_)
                if (connection->WriteWaiting(now) > kWriteStall) {
                    Log(connection->Peer() + " reads nothing it is sent; disconnected");
                    drop.push_back(connection);
                }
        }
        // The pings and closes run after lock_ is released, so Send and Close never run while
        // holding the lock that OnClosed takes.
        for (const auto& c : ping)
            c->Send(CodeOf(TMessageId::Ping), kConfirmed);
        for (const auto& c : drop)
            c->Close();
        Tick();
    });
}

void TRoomServer::GoingDown() {
    // The timer is cancelled first, so no tick pings or drops connections during the shutdown.
    timer_.cancel();
    std::vector<TConnectionPtr> all;
    {
        std::lock_guard<std::mutex> lock(lock_);
        for (const auto& [client, connection] : connections_)
            all.push_back(connection);
    }
    for (const auto& c : all) {
        c->Send(CodeOf(TMessageId::ServerDown), "");
        c->CloseAfterSending();
    }
}

TAnnouncer::TAnnouncer(TStore& store, std::vector<std::function<TLiveRoomServer()>> servers)
    : store_(store), servers_(std::move(servers)), thread_([this] { Run(); }) {}

TAnnouncer::~TAnnouncer() {
    Stop();
}

void TAnnouncer::Run() {
    bool failing = false;
    std::unique_lock lock(lock_);
    while (!stopping_) {
        lock.unlock();
        bool announced = true;
        for (const auto& server : servers_)
            announced = store_.Announce(server()) && announced;
        // Only a change between success and failure is logged, not every round.
        if (announced != !failing)
            ServerLog(announced
                          ? "the room servers are in the server list again"
                          : "the room servers cannot be announced in the store; players do not see them");
        failing = !announced;
        lock.lock();
        // Waits up to kEvery, but wakes at once when Stop sets stopping_.
        wake_.wait_for(lock, kEvery, [this] { return stopping_; });
    }
}

void TAnnouncer::Stop() {
    {
        std::lock_guard lock(lock_);
        // A repeated Stop returns here, so an explicit Stop followed by the destructor's call does
        // no harm.
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    // The thread is joined before the withdrawals, so no announcement can follow them.
    thread_.join();
    for (const auto& server : servers_)
        store_.Withdraw(server());
}
