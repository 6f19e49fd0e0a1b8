// The game server under load: a generator of ours, on the protocol library, opens N client
// connections on loopback, seats them in rooms of eight and plays matches with a player's
// thinking time before each answer. It reports, for each N, the time from an answer sent to
// its AnswerResult received by every player of the room (p50, p99), the server's CPU per
// 1,000 messages and its memory per connection; with --abuse, each N again while one person
// floods the logins and reads nothing he asks for (the real players' login times, the
// fan-out and the server's memory around it); then the frame codec's throughput against
// OpenSSL's raw cipher on the same frames.
//   bench_server [--players N,N...] [--seconds S] [--abuse]   (default 1000,10000 and 30 s)
// Built as bench_cluster, the same load on two account servers and three room servers, each a
// process of its own, on a PostgreSQL cluster the benchmark starts, with a generator process
// for each room server; beside today's single process with SQLite as the reference, and the
// registrations and logins a second at the production password cost.
//   bench_cluster [--players N,N...] [--seconds S]   (default 10000,20000 and 30 s)
#include "catalogue.h"
#include "cipher.h"
#include "frame.h"
#include "package.h"
#include "record.h"
#include "settings.h"

#include "server/pgcluster.h"
#include "server/scripted.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using M = TMessageId;

namespace {

constexpr int kRoomSize = 8;

// The servers under test and the database, which a failure must not leave behind.
std::vector<pid_t> serverPids;
pgcluster::Cluster* database = nullptr;

void Die(const std::string& why) {
    std::fprintf(stderr, "bench_server: %s\n", why.c_str());
    for (pid_t pid : serverPids)
        kill(pid, SIGKILL);
    if (database) database->Stop();
    std::exit(1);
}

// --- the server process ------------------------------------------------------------------

// `port`: the account server's; `roomPort`: the room server's.
struct Server {
    pid_t pid = 0;
    uint16_t port = 0, roomPort = 0;
    fs::path dir;
};

// Questions whose text ends with the number of the right answer.
void WritePackage(const fs::path& folder) {
    fs::create_directories(folder);
    using K = TPackageLine::TKind;
    std::string text = WritePackageLine({.kind = K::Package, .number = 9, .name = "Carga"});
    text += WritePackageLine({.kind = K::Category, .number = 90, .name = "Carga"});
    text += WritePackageLine(
        {.kind = K::Group, .number = 91, .time = "00:00:00", .total = 4 * 60, .category = 90});
    for (char level : std::string("ABCD"))
        for (int i = 0; i < 60; ++i) {
            const int right = i % 4 + 1;
            const TQuestionRecord q{std::string("Pergunta de carga ") + level + std::to_string(i) +
                                        ", certa " + std::to_string(right),
                                    {"um", "dois", "tres", "quatro"},
                                    right};
            text += WritePackageLine({.kind = K::Question,
                                      .number = 91,
                                      .level = std::string(1, level),
                                      .stored = EncodeQuestion(q, Secrets().QuestionKey)});
        }
    std::ofstream(folder / "carga.zqp", std::ios::binary) << text;
}

// A server process started with the arguments and a config file of `settings`, in a folder
// of its own named `name`, with the load's question package; up when `port` takes
// connections.
Server StartProcess(const std::string& name, const std::string& settings, std::vector<std::string> arguments,
                    uint16_t port) {
    Server s;
    s.dir = fs::temp_directory_path() / ("bench-server-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(s.dir);
    WritePackage(s.dir / "data" / "packages");
    const fs::path config = s.dir / "server.cfg";
    std::ofstream(config) << settings;
    chmod(config.c_str(), 0600);
    arguments.insert(arguments.begin(), {"--config", config.string(), "--data", (s.dir / "data").string()});
    s.pid = fork();
    if (s.pid == 0) {
        const int log = open((s.dir / "server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(log, 2);
        std::vector<char*> argv{const_cast<char*>(QUIBO_SERVER)};
        for (auto& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(QUIBO_SERVER, argv.data());
        _exit(127);
    }
    serverPids.push_back(s.pid);
    for (int i = 0; i < 400; ++i) {
        const int fd = ConnectLoopback(port);
        if (fd >= 0) {
            close(fd);
            return s;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    Die("the server " + name + " did not start");
    return s;
}

void StopProcess(const Server& s) {
    kill(s.pid, SIGTERM);
    waitpid(s.pid, nullptr, 0);
    std::erase(serverPids, s.pid);
    fs::remove_all(s.dir);
}

// Ports of the servers under test: below the range the system takes the clients' own ports
// from (32768 on), which tens of thousands of connections use up.
uint16_t BasePort() {
    return static_cast<uint16_t>(20000 + getpid() % 1000 * 12);
}

// The limits of a server that all the load's players reach from one address; `realWork`: new
// accounts' passwords cost what they cost on a real server, not the cheapest hash.
std::string LoadSettings(int players, bool realWork) {
    return "ConnectionsPerAddress = " + std::to_string(players + 100) +
           "\nRoomsPerAddress = " + std::to_string(players) +
           "\nRegistrationsPerHour = " + std::to_string(players + 100) +
           "\nMaxConnections = " + std::to_string(players + 500) + "\nFramesPerSecond = 1000\n" +
           (realWork ? "" : "PasswordWork = 1024\n");
}

// Today's single process: the account server and one room server on the next port.
Server StartServer(int players, bool realWork) {
    const uint16_t port = BasePort();
    Server s = StartProcess(std::to_string(players), LoadSettings(players, realWork),
                            {"--port", std::to_string(port)}, port);
    s.port = port;
    s.roomPort = static_cast<uint16_t>(port + 1);
    return s;
}

long ServerRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

double ServerCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stol(field); // utime, stime
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// --- one client --------------------------------------------------------------------------

struct Client {
    int fd = -1;
    TFrameReader reader;
    int64_t id = 0;
    int room = 0; // index
    bool owner = false;
};

const TPakAES& RoomCipher() {
    static const TPakAES* cipher = [] {
        auto* c = new TPakAES;
        c->SetKey(Secrets().RoomServerKey);
        return c;
    }();
    return *cipher;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EAGAIN) {
            std::this_thread::yield();
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SendTo(int fd, const TPakAES& cipher, M id, std::vector<TValue> fields) {
    const auto body = BuildBody({id, std::move(fields), {}});
    const auto frame = body ? EncodeFrame(cipher, CodeOf(id), *body) : std::nullopt;
    return frame && WriteAll(fd, *frame);
}

// Blocking: frames up to the first of `code`.
std::optional<TFrame> AwaitCode(int fd, TFrameReader& reader, const TPakAES& cipher, uint8_t code) {
    for (;;) {
        TFrame frame;
        const auto status = reader.Next(cipher, &frame);
        if (status == TFrameReader::TStatus::Frame) {
            if (frame.code == code) return frame;
            continue;
        }
        if (status != TFrameReader::TStatus::NeedMore) return std::nullopt;
        char buffer[8192];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        reader.Feed(buffer, static_cast<size_t>(n));
    }
}

const TPakAES& AccountCipher() {
    static const TPakAES* cipher = [] {
        auto* c = new TPakAES;
        c->SetKey(Secrets().AccountServerKey);
        return c;
    }();
    return *cipher;
}

std::string LoginOf(const char* prefix, int n) {
    char login[16];
    std::snprintf(login, sizeof login, "%s%05d", prefix, n);
    return login;
}
std::string PasswordOf(int n) {
    char password[16];
    std::snprintf(password, sizeof password, "senha%05d", n);
    return password;
}

// A short exchange with the account server from the address: the reply's first field is OK.
bool AskAccounts(const Server& server, const char* from, M id, std::vector<TValue> fields) {
    const int a = ConnectLoopback(server.port, from);
    if (a < 0) return false;
    TFrameReader reader;
    const bool ok = SendTo(a, AccountCipher(), id, std::move(fields)) && [&] {
        const auto reply = AwaitCode(a, reader, AccountCipher(), 2);
        return reply && !reply->body.empty() && static_cast<uint8_t>(reply->body[0]) == kStatusOk;
    }();
    const linger hard{1, 0}; // no TIME_WAIT for ten thousand short connections
    setsockopt(a, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(a);
    return ok;
}

bool Register(const Server& server, const std::string& login, int n, const char* from) {
    return AskAccounts(server, from, M::RegisterRequest,
                       {std::string("B"), std::string("t"), login, PasswordOf(n), login, std::string("M"),
                        std::string("01/01/1990"), std::string("carga@exemplo.br"), std::string("Recife"),
                        std::string("PE"), std::string("BR"), std::string("k")});
}

// The room server's login, the catalogue read.
bool RoomLogin(const Server& server, const std::string& login, int n, const char* from, Client& c) {
    c.fd = ConnectLoopback(server.roomPort, from);
    c.reader = TFrameReader();
    if (c.fd < 0 || !SendTo(c.fd, RoomCipher(), M::RoomLoginRequest,
                            {std::string("t"), MD5Hex(login), MD5Hex(PasswordOf(n)), std::string("k"),
                             std::string("0"), int64_t{0}}))
        return false;
    const auto reply = AwaitCode(c.fd, c.reader, RoomCipher(), 2);
    const auto login_ = reply ? ReadBody(M::RoomLoginReply, reply->body, false) : std::nullopt;
    if (!login_ || static_cast<uint8_t>(login_->Marker(0)) != kStatusOk) return false;
    c.id = login_->Number(3);
    return AwaitCode(c.fd, c.reader, RoomCipher(), 2).has_value(); // the catalogue
}

// Makes the account and logs it into the room server.
bool Enter(const Server& server, int n, Client& c) {
    const std::string login = LoginOf("carga", n);
    return Register(server, login, n, "127.0.0.1") && RoomLogin(server, login, n, "127.0.0.1", c);
}

// --- one person's abuse beside the load ------------------------------------------------

double Percentile(std::vector<double> values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * static_cast<size_t>(percent) / 100)];
}

// While it runs: 1,000 logins a second with wrong passwords from 50 addresses, 200 players
// of 50 other addresses who ask for the room list 20 times a second and never read (logged in
// again when dropped), and real players who log in four times a second, on the account
// server and then the room server, timed: half from the addresses they played from before,
// half from addresses the server has never seen.
class TAbuse {
  public:
    explicit TAbuse(const Server& server) : server_(server) {
        // Real players who played before: each logged in once from his address.
        for (int n = 0; n < kLegit; ++n)
            if (!Register(server, LoginOf("legit", n), n, From(4, n).c_str()) ||
                !LogIn(LoginOf("legit", n), n, From(4, n)))
                Die("a real player has no account");
        for (int n = 0; n < kSlow; ++n)
            if (!Register(server, LoginOf("lento", n), n, From(2, n).c_str()))
                Die("a slow reader has no account");
    }
    ~TAbuse() { Stop(); }
    void Start() {
        threads_.emplace_back([this] { Flood(); });
        threads_.emplace_back([this] { SlowReaders(); });
        threads_.emplace_back([this] { RealPlayers(); });
    }
    void Stop() {
        stop_ = true;
        for (auto& t : threads_)
            t.join();
        threads_.clear();
    }
    std::vector<double> logins, roomLogins;           // ms, from addresses played from before
    std::vector<double> freshLogins, freshRoomLogins; // from addresses never seen
    long peakRssKb = 0;
    int failedLogins = 0, slowDropped = 0;

  private:
    static constexpr int kLegit = 40, kSlow = 200;
    static std::string From(int block, int n) {
        return "127.0." + std::to_string(block) + "." + std::to_string(1 + n % 50);
    }

    void Flood() {
        std::deque<std::pair<Clock::time_point, int>> open;
        auto next = Clock::now();
        for (int n = 0; !stop_; ++n) {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            const int fd = ConnectLoopback(server_.port, From(3, n).c_str());
            if (fd < 0) continue;
            SendTo(fd, AccountCipher(), M::LoginRequest,
                   {std::string("A"), std::string("t"), MD5Hex("intruso" + std::to_string(n % 500)),
                    MD5Hex("errada" + std::to_string(n)), std::string("k")});
            open.push_back({Clock::now(), fd});
            while (!open.empty() && Clock::now() - open.front().first > std::chrono::seconds(2)) {
                close(open.front().second);
                open.pop_front();
            }
        }
        for (const auto& [at, fd] : open)
            close(fd);
    }

    void SlowReaders() {
        std::vector<Client> readers(kSlow);
        const auto body = BuildBody({M::RoomListRequest, {std::string("c")}, {}});
        const std::string frame = *EncodeFrame(RoomCipher(), CodeOf(M::RoomListRequest), *body);
        while (!stop_) {
            const auto round = Clock::now();
            for (int n = 0; n < kSlow && !stop_; ++n) {
                Client& c = readers[static_cast<size_t>(n)];
                if (c.fd < 0) {
                    if (!RoomLogin(server_, LoginOf("lento", n), n, From(2, n).c_str(), c)) {
                        if (c.fd >= 0) close(c.fd);
                        c.fd = -1;
                        continue;
                    }
                    fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
                }
                // Never read: once the socket's buffers are full the send fails, or the
                // server has let it go.
                if (send(c.fd, frame.data(), frame.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) {
                    close(c.fd);
                    c.fd = -1;
                    ++slowDropped;
                }
            }
            std::this_thread::sleep_until(round + std::chrono::milliseconds(50));
        }
        for (auto& c : readers)
            if (c.fd >= 0) close(c.fd);
    }

    bool LogIn(const std::string& login, int n, const std::string& from) {
        return AskAccounts(
            server_, from.c_str(), M::LoginRequest,
            {std::string("A"), std::string("t"), MD5Hex(login), MD5Hex(PasswordOf(n)), std::string("k")});
    }

    // Every other round a player who comes from an address the server has never seen.
    void RealPlayers() {
        for (int n = 0; !stop_; ++n) {
            const auto round = Clock::now();
            const int who = n % kLegit;
            const bool fresh = n % 2 == 1;
            const std::string login = LoginOf("legit", who);
            const std::string from =
                fresh ? "127.1." + std::to_string(n / 250) + "." + std::to_string(1 + n % 250) : From(4, who);
            auto t0 = Clock::now();
            const bool in = LogIn(login, who, from);
            (fresh ? freshLogins : logins)
                .push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            Client c;
            t0 = Clock::now();
            const bool room = RoomLogin(server_, login, who, from.c_str(), c);
            (fresh ? freshRoomLogins : roomLogins)
                .push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            if (c.fd >= 0) close(c.fd);
            failedLogins += !in + !room;
            peakRssKb = std::max(peakRssKb, ServerRssKb(server_.pid));
            std::this_thread::sleep_until(round + std::chrono::milliseconds(250));
        }
    }

    const Server& server_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// --- the load ----------------------------------------------------------------------------

struct Pending {
    Clock::time_point sent;
    int heard = 0;
};

struct Room {
    std::vector<int> members;
    std::map<int64_t, Pending> answers; // by the answering player's id
};

struct Timer {
    Clock::time_point at;
    int client;
    int choice; // 0: ready
    bool operator>(const Timer& o) const { return at > o.at; }
};

struct Result {
    int players = 0;
    double p50 = 0, p99 = 0;
    size_t answers = 0;
    double cpuPerThousand = 0;
    double kbPerConnection = 0;
    double setupSeconds = 0;
    // Under abuse: the real players' logins, and the server's memory around it (KiB).
    double loginP99 = 0, roomLoginP99 = 0, freshLoginP99 = 0, freshRoomLoginP99 = 0;
    size_t logins = 0;
    int failedLogins = 0, slowDropped = 0;
    long rssBefore = 0, rssPeak = 0, rssAfter = 0;
};

// The players' side of a run: `players` players (the load's logins from `first` on) make their
// accounts on the account server, log into the room server, sit in rooms of eight and play
// matches for `seconds` after a warm-up of 10 s: the time from each answer to its AnswerResult
// at every player of the room, and the messages sent and received meanwhile. `seated` runs
// once everyone sits, `warmedUp` when the measured time begins.
struct Played {
    std::vector<double> latencies; // ms
    size_t messages = 0;
    double setupSeconds = 0;
};

Played Play(const Server& server, int first, int players, int seconds, const std::function<void()>& seated,
            const std::function<void()>& warmedUp) {
    Played played;
    const auto setupStart = Clock::now();
    std::vector<Client> clients(static_cast<size_t>(players));
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int n = t; n < players; n += 4)
                if (!Enter(server, first + n, clients[static_cast<size_t>(n)])) ++failed;
        });
    for (auto& t : threads)
        t.join();
    if (failed > 0) Die(std::to_string(failed) + " players could not log in");

    // Rooms of eight, made in order so that their ids are 1, 2, ...
    std::vector<Room> rooms(static_cast<size_t>((players + kRoomSize - 1) / kRoomSize));
    for (size_t r = 0; r < rooms.size(); ++r) {
        Client& owner = clients[r * kRoomSize];
        owner.owner = true;
        if (!SendTo(
                owner.fd, RoomCipher(), M::CreateRoomRequest,
                {std::string("c"), "Carga " + std::to_string(r + 1), int64_t{kRoomSize}, std::string()}) ||
            !AwaitCode(owner.fd, owner.reader, RoomCipher(), CodeOf(M::CreateRoomReply)) ||
            !SendTo(owner.fd, RoomCipher(), M::AddPackageRequest, {std::string("c"), int64_t{9}}))
            Die("a room could not be made");
    }
    for (int n = 0; n < players; ++n) {
        Client& c = clients[static_cast<size_t>(n)];
        c.room = n / kRoomSize;
        rooms[static_cast<size_t>(c.room)].members.push_back(n);
        if (!c.owner && (!SendTo(c.fd, RoomCipher(), M::JoinRoomRequest,
                                 {std::string("c"), int64_t{c.room + 1}, std::string()}) ||
                         !AwaitCode(c.fd, c.reader, RoomCipher(), CodeOf(M::JoinRoomReply))))
            Die("a player could not join his room");
    }
    played.setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();
    if (seated) seated();

    // Everyone ready; owners start when told they may; answers after some thought.
    const int ep = epoll_create1(0);
    for (int n = 0; n < players; ++n) {
        Client& c = clients[static_cast<size_t>(n)];
        fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
        epoll_event e{EPOLLIN, {.u32 = static_cast<uint32_t>(n)}};
        epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &e);
    }
    std::priority_queue<Timer, std::vector<Timer>, std::greater<>> timers;
    std::mt19937 rng(2006);
    std::uniform_int_distribution<int> think(1000, 6000); // ms
    const auto start = Clock::now();
    for (int n = 0; n < players; ++n)
        timers.push({start + std::chrono::milliseconds(rng() % 2000), n, 0});

    const auto warm = start + std::chrono::seconds(10);
    const auto end = warm + std::chrono::seconds(seconds);
    std::vector<double>& latencies = played.latencies;
    size_t& messages = played.messages;
    bool warmed = false;
    std::vector<epoll_event> events(1024);
    while (Clock::now() < end) {
        const auto now = Clock::now();
        if (!warmed && now >= warm) {
            warmed = true;
            messages = 0;
            latencies.clear();
            if (warmedUp) warmedUp();
        }
        while (!timers.empty() && timers.top().at <= now) {
            const Timer t = timers.top();
            timers.pop();
            Client& c = clients[static_cast<size_t>(t.client)];
            if (t.choice == 0) {
                SendTo(c.fd, RoomCipher(), M::ReadyRequest, {std::string("c")});
            } else {
                rooms[static_cast<size_t>(c.room)].answers[c.id] = {Clock::now(), 0};
                SendTo(c.fd, RoomCipher(), M::AnswerRequest, {std::string("c"), int64_t{t.choice}});
            }
            ++messages;
        }
        const int wait =
            timers.empty()
                ? 50
                : static_cast<int>(std::clamp<long>(
                      std::chrono::duration_cast<std::chrono::milliseconds>(timers.top().at - Clock::now())
                          .count(),
                      0, 50));
        const int ready = epoll_wait(ep, events.data(), static_cast<int>(events.size()), wait);
        for (int i = 0; i < ready; ++i) {
            const int n = static_cast<int>(events[static_cast<size_t>(i)].data.u32);
            Client& c = clients[static_cast<size_t>(n)];
            char buffer[16384];
            for (;;) {
                const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                c.reader.Feed(buffer, static_cast<size_t>(got));
            }
            TFrame frame;
            while (c.reader.Next(RoomCipher(), &frame) == TFrameReader::TStatus::Frame) {
                ++messages;
                Room& room = rooms[static_cast<size_t>(c.room)];
                const auto at = Clock::now();
                if (frame.code == CodeOf(M::QuestionNotice)) {
                    const auto q = ReadBody(M::QuestionNotice, frame.body, false);
                    // One in twenty answers is wrong, so that matches end.
                    const int right =
                        q && !q->Text(1).empty() ? std::clamp(q->Text(1).back() - '0', 1, 4) : 1;
                    const int choice = rng() % 20 == 0 ? right % 4 + 1 : right;
                    timers.push({at + std::chrono::milliseconds(think(rng)), n, choice});
                } else if (frame.code == CodeOf(M::AnswerResult)) {
                    const auto r = ReadBody(M::AnswerResult, frame.body, false);
                    const auto pending = r ? room.answers.find(r->Number(1)) : room.answers.end();
                    if (pending != room.answers.end() &&
                        ++pending->second.heard == static_cast<int>(room.members.size())) {
                        latencies.push_back(
                            std::chrono::duration<double, std::milli>(at - pending->second.sent).count());
                        room.answers.erase(pending);
                    }
                } else if (frame.code == CodeOf(M::RoundResults)) {
                    timers.push({at + std::chrono::milliseconds(500 + rng() % 1000), n, 0});
                } else if (frame.code == CodeOf(M::StartState) && c.owner && frame.body.substr(0, 1) == "c") {
                    SendTo(c.fd, RoomCipher(), M::StartRequest, {std::string("c")});
                    ++messages;
                }
            }
        }
    }
    for (auto& c : clients)
        close(c.fd);
    close(ep);
    return played;
}

Result RunLoad(int players, int seconds, bool abused) {
    Result result;
    result.players = players;
    const Server server = StartServer(players, abused);
    const long rssBefore = ServerRssKb(server.pid);
    std::unique_ptr<TAbuse> abuse;
    double cpuAtWarm = 0;
    Played played = Play(
        server, 0, players, seconds,
        [&] {
            if (abused) abuse = std::make_unique<TAbuse>(server);
            result.kbPerConnection = static_cast<double>(ServerRssKb(server.pid) - rssBefore) / players;
        },
        [&] {
            cpuAtWarm = ServerCpuSeconds(server.pid);
            if (abuse) {
                result.rssBefore = ServerRssKb(server.pid);
                abuse->Start();
            }
        });
    result.setupSeconds = played.setupSeconds;
    std::vector<double>& latencies = played.latencies;
    const size_t messages = played.messages;
    const double cpu = ServerCpuSeconds(server.pid) - cpuAtWarm;
    if (abuse) {
        abuse->Stop();
        result.loginP99 = Percentile(abuse->logins, 99);
        result.roomLoginP99 = Percentile(abuse->roomLogins, 99);
        result.freshLoginP99 = Percentile(abuse->freshLogins, 99);
        result.freshRoomLoginP99 = Percentile(abuse->freshRoomLogins, 99);
        result.logins = abuse->logins.size() + abuse->freshLogins.size();
        result.failedLogins = abuse->failedLogins;
        result.slowDropped = abuse->slowDropped;
        result.rssPeak = abuse->peakRssKb;
        std::this_thread::sleep_for(std::chrono::seconds(10)); // what the abuse left goes
        result.rssAfter = ServerRssKb(server.pid);
    }
    result.answers = latencies.size();
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        result.p50 = latencies[latencies.size() / 2];
        result.p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    }
    result.cpuPerThousand = messages ? cpu * 1000.0 / static_cast<double>(messages) * 1000.0 : 0; // ms
    StopProcess(server);
    return result;
}

// --- the same load on servers of their own and PostgreSQL --------------------------------

pid_t ParentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    return parent;
}

// The database's processes: the postmaster of the cluster and every backend it started.
double DatabaseCpuSeconds(const fs::path& dataFolder) {
    std::ifstream pidFile(dataFolder / "postmaster.pid");
    pid_t postmaster = 0;
    pidFile >> postmaster;
    if (postmaster <= 0) return 0;
    double seconds = ServerCpuSeconds(postmaster);
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid > 0 && ParentOf(pid) == postmaster) seconds += ServerCpuSeconds(pid);
    }
    return seconds;
}

double CpuSeconds(const std::vector<Server>& servers) {
    double seconds = 0;
    for (const auto& s : servers)
        seconds += ServerCpuSeconds(s.pid);
    return seconds;
}

struct Rates {
    double registrations = 0, logins = 0; // a second
};

// New accounts, then logins of them, at the cost of the account servers' hashes: 8 at a time,
// each from an address of its own, spread over the account servers.
Rates MeasureRates(const std::vector<Server>& accounts) {
    constexpr int kThreads = 8, kEach = 8;
    std::atomic<int> failed{0};
    const auto run = [&](bool login) {
        const auto t0 = Clock::now();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    const int n = t * kEach + i;
                    const Server& a = accounts[static_cast<size_t>(n) % accounts.size()];
                    const std::string from = "127.3." + std::to_string(login) + "." + std::to_string(n + 1);
                    const std::string name = LoginOf("taxa", n);
                    const bool ok = login ? AskAccounts(a, from.c_str(), M::LoginRequest,
                                                        {std::string("A"), std::string("t"), MD5Hex(name),
                                                         MD5Hex(PasswordOf(n)), std::string("k")})
                                          : Register(a, name, n, from.c_str());
                    failed += !ok;
                }
            });
        for (auto& t : threads)
            t.join();
        return kThreads * kEach / std::chrono::duration<double>(Clock::now() - t0).count();
    };
    Rates rates;
    rates.registrations = run(false);
    rates.logins = run(true);
    if (failed > 0) Die(std::to_string(failed) + " registrations or logins failed");
    return rates;
}

struct ClusterResult {
    double p50 = 0, p99 = 0;
    size_t answers = 0, messages = 0;
    double kbPerConnection = 0, setupSeconds = 0;
    double serversCpu = 0, databaseCpu = 0; // seconds over the measured time
    double loadCpu = 0;                     // and the generators'
    Rates rates;
};

// Two account servers and three room servers as processes of their own on one PostgreSQL
// cluster, and a generator process for each room server with a third of the players.
ClusterResult RunCluster(int players, int seconds) {
    pgcluster::Cluster pg;
    if (!pg.Ok()) Die(pg.Error());
    database = &pg;
    if (!pg.Sql("CREATE DATABASE carga") ||
        !pg.Sql("REVOKE ALL ON DATABASE carga FROM PUBLIC; GRANT CONNECT ON DATABASE carga TO quibo; "
                "REVOKE CREATE ON SCHEMA public FROM PUBLIC; CREATE SCHEMA quibo AUTHORIZATION quibo; "
                "ALTER DATABASE carga SET search_path = quibo",
                "carga"))
        Die("the database was not made: " + pg.Output());
    const std::string shared = "Database = " + pg.Url("carga") + "\n";
    const uint16_t base = BasePort();
    const auto startAccounts = [&](bool realWork, int first) {
        std::vector<Server> accounts;
        for (int i = 0; i < 2; ++i) {
            const uint16_t port = static_cast<uint16_t>(base + first + i);
            accounts.push_back(StartProcess("conta" + std::to_string(first + i),
                                            LoadSettings(players, realWork) + shared + "Role = account\n",
                                            {"--port", std::to_string(port)}, port));
            accounts.back().port = port;
        }
        return accounts;
    };
    std::vector<Server> accounts = startAccounts(false, 0), rooms;
    constexpr int kRoomServers = 3;
    for (int g = 0; g < kRoomServers; ++g) {
        const uint16_t port = static_cast<uint16_t>(base + 10 + g);
        rooms.push_back(
            StartProcess("salas" + std::to_string(g),
                         LoadSettings(players, false) + shared + "Role = room\nPublicHost = 127.0.0.1\n",
                         {"--name", "Sala " + std::to_string(g + 1), "--port", std::to_string(port)}, port));
        rooms.back().roomPort = port;
    }
    long rssBefore = 0;
    for (const auto& r : rooms)
        rssBefore += ServerRssKb(r.pid);

    // Each generator says when its players sit, and starts playing when told.
    const int each = (players + kRoomServers - 1) / kRoomServers;
    std::vector<pid_t> generators;
    std::vector<std::array<int, 2>> ready(kRoomServers), go(kRoomServers);
    const fs::path results = fs::temp_directory_path() / ("bench-cluster-" + std::to_string(getpid()));
    for (int g = 0; g < kRoomServers; ++g) {
        if (pipe(ready[g].data()) != 0 || pipe(go[g].data()) != 0) Die("no pipe");
        const pid_t pid = fork();
        if (pid == 0) {
            Server target = rooms[static_cast<size_t>(g)];
            target.port = accounts[static_cast<size_t>(g) % accounts.size()].port;
            const int count = std::min(each, players - g * each);
            const Played played = Play(
                target, g * each, count, seconds,
                [&] {
                    char c = 'S';
                    if (write(ready[g][1], &c, 1) != 1 || read(go[g][0], &c, 1) != 1) _exit(1);
                },
                nullptr);
            std::ofstream out(results.string() + "-" + std::to_string(g));
            out << played.messages << " " << played.setupSeconds;
            for (double l : played.latencies)
                out << " " << l;
            out.close();
            _exit(out ? 0 : 1);
        }
        generators.push_back(pid);
    }
    ClusterResult result;
    for (int g = 0; g < kRoomServers; ++g) {
        char c = 0;
        if (read(ready[g][0], &c, 1) != 1) Die("a generator's players could not sit");
    }
    long rssSeated = 0;
    for (const auto& r : rooms)
        rssSeated += ServerRssKb(r.pid);
    result.kbPerConnection = static_cast<double>(rssSeated - rssBefore) / players;
    for (int g = 0; g < kRoomServers; ++g)
        if (write(go[g][1], "G", 1) != 1) Die("a generator is gone");
    std::vector<Server> all = accounts;
    all.insert(all.end(), rooms.begin(), rooms.end());
    std::this_thread::sleep_for(std::chrono::seconds(10));
    std::vector<Server> load;
    for (pid_t pid : generators)
        load.push_back({pid, 0, 0, {}});
    const double servers0 = CpuSeconds(all), database0 = DatabaseCpuSeconds(pg.DataDir()),
                 load0 = CpuSeconds(load);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    result.serversCpu = CpuSeconds(all) - servers0;
    result.databaseCpu = DatabaseCpuSeconds(pg.DataDir()) - database0;
    result.loadCpu = CpuSeconds(load) - load0;
    std::vector<double> latencies;
    for (int g = 0; g < kRoomServers; ++g) {
        int status = 0;
        waitpid(generators[static_cast<size_t>(g)], &status, 0);
        std::ifstream in(results.string() + "-" + std::to_string(g));
        double setup = 0;
        size_t messages = 0;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !(in >> messages >> setup))
            Die("a generator failed");
        result.messages += messages;
        result.setupSeconds = std::max(result.setupSeconds, setup);
        for (double l; in >> l;)
            latencies.push_back(l);
        fs::remove(results.string() + "-" + std::to_string(g));
    }
    std::sort(latencies.begin(), latencies.end());
    result.answers = latencies.size();
    result.p50 = Percentile(latencies, 50);
    result.p99 = Percentile(latencies, 99);

    // Registrations and logins at the production cost, on account servers that make it.
    for (const auto& a : accounts)
        StopProcess(a);
    accounts = startAccounts(true, 2);
    result.rates = MeasureRates(accounts);
    for (const auto& s : accounts)
        StopProcess(s);
    for (const auto& s : rooms)
        StopProcess(s);
    database = nullptr;
    return result;
}

// Registrations and logins at the production cost on today's single process.
Rates SingleProcessRates() {
    const Server server = StartServer(100, true);
    const Rates rates = MeasureRates({server});
    StopProcess(server);
    return rates;
}

// --- the frame codec against the raw cipher ----------------------------------------------

// Frames built and read back through the codec, against OpenSSL's AES-192 CFB-8 keyed once
// and run both ways over the same bytes a frame seals (length, code, body, tag). Five
// rounds; the median ratio.
double CodecRatio() {
    const std::string body =
        "c\tPergunta de carga com um texto de tamanho comum, perto do que o jogo envia?\t"
        "Primeira resposta\tSegunda resposta\tTerceira resposta\tQuarta resposta\t"
        "\x2A\x20\t\x2A\x20\t\x22\x20\x20\t0";
    const TPakAES& cipher = RoomCipher();
    constexpr int kFrames = 20000;
    const size_t sealedBytes = 2 + 1 + body.size() + 16;
    const unsigned char key[24] = {1, 2, 3}, iv[16] = {4, 5, 6};
    EVP_CIPHER* aes = EVP_CIPHER_fetch(nullptr, "AES-192-CFB8", nullptr);
    EVP_CIPHER_CTX* enc = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* dec = EVP_CIPHER_CTX_new();
    const std::string plain = std::string(3, 'x') + body + std::string(16, 'y');
    std::vector<unsigned char> sealed(sealedBytes), opened(sealedBytes);
    std::vector<double> ratios;
    for (int round = 0; round < 5; ++round) {
        auto t0 = Clock::now();
        size_t bytes = 0;
        for (int i = 0; i < kFrames; ++i) {
            TFrameReader reader;
            reader.Feed(*EncodeFrame(cipher, 49, body));
            TFrame frame;
            if (reader.Next(cipher, &frame) != TFrameReader::TStatus::Frame) Die("a frame did not open");
            bytes += frame.body.size();
        }
        const double codec = std::chrono::duration<double>(Clock::now() - t0).count();
        int n = 0;
        t0 = Clock::now();
        for (int i = 0; i < kFrames; ++i) {
            EVP_EncryptInit_ex2(enc, aes, key, iv, nullptr);
            EVP_EncryptUpdate(enc, sealed.data(), &n, reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size()));
            EVP_DecryptInit_ex2(dec, aes, key, iv, nullptr);
            EVP_DecryptUpdate(dec, opened.data(), &n, sealed.data(), static_cast<int>(sealed.size()));
        }
        const double raw = std::chrono::duration<double>(Clock::now() - t0).count();
        if (bytes != body.size() * kFrames || opened[3] != static_cast<unsigned char>(body[0]))
            Die("the cipher failed");
        ratios.push_back(raw / codec);
    }
    EVP_CIPHER_CTX_free(enc);
    EVP_CIPHER_CTX_free(dec);
    EVP_CIPHER_free(aes);
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

} // namespace

// The cluster's run: for each N the single SQLite process as the reference where one
// generator process can hold its players, then the cluster.
void RunClusters(const std::vector<int>& counts, int seconds, rlim_t files) {
    const Rates single = SingleProcessRates();
    std::printf("one process with SQLite, password cost %llu: %.1f registrations/s, %.1f logins/s\n",
                static_cast<unsigned long long>(16384), single.registrations, single.logins);
    std::fflush(stdout);
    for (int players : counts) {
        Result reference;
        if (static_cast<rlim_t>(players) + 64 <= files) {
            reference = RunLoad(players, seconds, false);
            std::printf("players %d, one process with SQLite: %zu answers; fan-out p50 %.1f ms, p99 %.1f ms; "
                        "%.1f KiB per connection\n",
                        players, reference.answers, reference.p50, reference.p99, reference.kbPerConnection);
        } else {
            std::printf(
                "players %d, one process with SQLite: skipped, one process may have %llu open files\n",
                players, static_cast<unsigned long long>(files));
        }
        std::fflush(stdout);
        const ClusterResult c = RunCluster(players, seconds);
        const double cpu = c.serversCpu + c.databaseCpu;
        std::printf("players %d, 2 account + 3 room servers on PostgreSQL: %zu answers; fan-out p50 %.1f ms, "
                    "p99 %.1f ms (goal p99 <= 50 ms); %.1f KiB per connection (goal < 12); CPU %.1f s of "
                    "servers and %.1f s of the database in %d s (database %.0f %%; %.3f ms per 1,000 "
                    "messages; the load generators %.1f s); password cost %llu: %.1f registrations/s, %.1f "
                    "logins/s; set-up %.0f s\n",
                    players, c.answers, c.p50, c.p99, c.kbPerConnection, c.serversCpu, c.databaseCpu, seconds,
                    cpu > 0 ? 100.0 * c.databaseCpu / cpu : 0.0,
                    c.messages ? cpu * 1e6 / static_cast<double>(c.messages) : 0.0, c.loadCpu,
                    static_cast<unsigned long long>(16384), c.rates.registrations, c.rates.logins,
                    c.setupSeconds);
        std::printf("ratio cluster_fanout_p99_goal_vs_measured_%d %.2f goal >= 1.00\n", players,
                    50.0 / std::max(c.p99, 0.1));
        std::printf("ratio cluster_kib_goal_vs_measured_%d %.2f goal >= 1.00\n", players,
                    12.0 / std::max(c.kbPerConnection, 0.1));
        if (reference.answers > 0)
            std::printf("ratio single_vs_cluster_p99_%d %.2f\n", players,
                        reference.p99 / std::max(c.p99, 0.1));
        std::printf("ratio cluster_vs_single_logins %.2f\n", c.rates.logins / std::max(single.logins, 0.1));
        std::fflush(stdout);
    }
}

int main(int argc, char** argv) {
#ifdef QUIBO_BENCH_CLUSTER
    const char* usage = "usage: bench_cluster [--players N,N...] [--seconds S]";
    std::vector<int> counts = {10000, 20000};
#else
    const char* usage = "usage: bench_server [--players N,N...] [--seconds S] [--abuse]";
    std::vector<int> counts = {1000, 10000};
#endif
    int seconds = 30;
    bool abuse = false;
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--abuse") {
            abuse = true;
            --i;
        } else if (i + 1 >= argc) {
            Die(usage);
        } else if (option == "--seconds") {
            seconds = std::max(1, std::atoi(argv[i + 1]));
        } else if (option == "--players") {
            counts.clear();
            std::stringstream list(argv[i + 1]);
            for (std::string n; std::getline(list, n, ',');)
                counts.push_back(std::max(kRoomSize, std::atoi(n.c_str())));
        } else {
            Die(usage);
        }
    }
    signal(SIGPIPE, SIG_IGN);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
#ifdef QUIBO_BENCH_CLUSTER
    RunClusters(counts, seconds, files.rlim_cur);
    return 0;
#endif

    const double ratio = CodecRatio();
    std::printf("frame codec: %.2f of OpenSSL's raw AES-192 CFB-8 on the same frames (goal 0.80)\n", ratio);
    std::printf("ratio frame_codec %.2f goal 0.80\n", ratio);
    std::fflush(stdout);
    for (int players : counts) {
        if (static_cast<rlim_t>(players) + 64 > files.rlim_cur) {
            std::printf("players %d: skipped, %llu open files allowed\n", players,
                        static_cast<unsigned long long>(files.rlim_cur));
            continue;
        }
        const Result r = RunLoad(players, seconds, false);
        std::printf("players %d: %zu answers in %d s; answer to every AnswerResult p50 %.1f ms, p99 %.1f ms "
                    "(goal p99 <= 50 ms); server CPU %.3f ms per 1,000 messages; %.1f KiB per connection; "
                    "set-up %.0f s\n",
                    r.players, r.answers, seconds, r.p50, r.p99, r.cpuPerThousand, r.kbPerConnection,
                    r.setupSeconds);
        std::fflush(stdout);
        if (!abuse) continue;
        const Result a = RunLoad(players, seconds, true);
        std::printf(
            "players %d under abuse: %zu answers; fan-out p50 %.1f ms, p99 %.1f ms (goal p99 <= 50 ms); "
            "%zu real logins, p99 %.0f ms, room login p99 %.0f ms (from an address never seen: %.0f ms, %.0f "
            "ms; "
            "goal <= 1000 ms), %d failed; "
            "%d slow readers dropped; server memory %.1f MB before, %.1f MB at most, %.1f MB after "
            "(goal after within 10%% of before)\n",
            players, a.answers, a.p50, a.p99, a.logins, a.loginP99, a.roomLoginP99, a.freshLoginP99,
            a.freshRoomLoginP99, a.failedLogins, a.slowDropped, a.rssBefore / 1024.0, a.rssPeak / 1024.0,
            a.rssAfter / 1024.0);
        // The fan-out's goal is the same with abuse as without (50 ms); the memory is against
        // itself before the abuse, in this run.
        std::printf("ratio fanout_p99_goal_vs_abused %.2f goal >= 1.00\n", 50.0 / std::max(a.p99, 0.1));
        std::printf("ratio login_p99_goal_vs_abused %.2f goal >= 1.00\n",
                    1000.0 /
                        std::max({a.loginP99, a.roomLoginP99, a.freshLoginP99, a.freshRoomLoginP99, 0.1}));
        std::printf("ratio memory_before_vs_after_abuse %.2f goal >= 0.90\n",
                    static_cast<double>(a.rssBefore) / static_cast<double>(std::max(a.rssAfter, 1L)));
        std::fflush(stdout);
    }
    return 0;
}
