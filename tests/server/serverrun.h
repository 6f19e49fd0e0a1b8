// The game server as a real process on 127.0.0.1 with a data folder of its own, and what a
// test needs to speak to it: accounts made through the account server, players logged into
// the room server.
#pragma once

#include "catalogue.h"
#include "cipher.h"
#include "package.h"
#include "record.h"
#include "settings.h"

#include "server/scripted.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace serverrun {

// A free port pair: the account server on the first, the room server on the next. They lie
// below the range the system hands out to outgoing connections, so a client of another test
// cannot take one between this look and the server's bind.
inline uint16_t FreePorts() {
    static int tries = 0;
    for (int left = 50; left > 0; --left, ++tries) {
        const uint16_t port = static_cast<uint16_t>(10000 + (getpid() * 7 + tries * 131) % 22000);
        bool free = true;
        for (uint16_t p : {port, static_cast<uint16_t>(port + 1)}) {
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(p);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            free = free && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(fd);
        }
        if (free) return port;
    }
    return 0;
}

inline std::string ReadFile(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// quibo-server started with the arguments, stopped (SIGTERM) when the test ends.
class Server {
  public:
    // `prepare` puts what the test needs into the data folder before the server starts.
    // `openFiles`: what the system lets the process have open (its hard limit too); 0 leaves
    // the test's own.
    explicit Server(std::vector<std::string> arguments = {},
                    const std::function<void(const fs::path& data)>& prepare = nullptr,
                    rlim_t openFiles = 0) {
        dir = fs::path(testing::TempDir()) /
              ("server-" + std::to_string(getpid()) + "-" + std::to_string(++count_));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        if (prepare) prepare(dir / "data");
        if (fs::exists(dir / "data" / "server.cfg"))
            arguments.insert(arguments.end(), {"--config", (dir / "data" / "server.cfg").string()});
        // A room server alone takes the port given; otherwise the room server is on the next.
        const auto role = std::find(arguments.begin(), arguments.end(), "--role");
        const bool roomOnly = role != arguments.end() && role + 1 != arguments.end() && role[1] == "room";
        arguments.insert(arguments.begin(), {"--data", (dir / "data").string(), "--port", ""});
        // Another process may still bind the port between the look and the server's bind: then
        // the server tries again on another.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = FreePorts();
            roomPort = roomOnly ? port : static_cast<uint16_t>(port + 1);
            arguments[3] = std::to_string(port);
            if (Launch(arguments, roomOnly, openFiles) ||
                Log().find("bind: Address already in use") == std::string::npos)
                break;
        }
        if (pid_ == 0) ADD_FAILURE() << "the server did not start: " << Log();
    }
    ~Server() {
        Stop();
        if (!testing::Test::HasFailure()) {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    }

    // Asks it to end as a service manager would (or kills it outright with SIGKILL); its exit
    // status.
    int Stop(int signal = SIGTERM) {
        if (pid_ <= 0) return status_;
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Built with the sanitizers, the server reports into its log whatever they find.
        const std::string log = Log();
        for (const char* finding : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
            if (log.find(finding) != std::string::npos) ADD_FAILURE() << "the server: " << log;
        return status_;
    }
    std::string Log() const { return ReadFile(dir / "server.log"); }

    fs::path dir;
    uint16_t port = 0, roomPort = 0;

  private:
    // Starts the process; true once its first port takes a connection, false (and no process)
    // when it ended first or never answered.
    bool Launch(std::vector<std::string>& arguments, bool roomOnly, rlim_t openFiles) {
        pid_ = fork();
        if (pid_ == 0) {
            const int log = open((dir / "server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(log, 2);
            if (openFiles > 0) {
                const rlimit files{openFiles, openFiles};
                setrlimit(RLIMIT_NOFILE, &files);
            }
            std::vector<char*> argv{const_cast<char*>(QUIBO_SERVER)};
            for (auto& a : arguments)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(QUIBO_SERVER, argv.data());
            _exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            TScripted probe;
            if (probe.Connect(port, roomOnly ? Secrets().RoomServerKey : Secrets().AccountServerKey))
                return true;
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        Stop(SIGKILL);
        return false;
    }

    pid_t pid_ = 0;
    int status_ = -1;
    static inline int count_ = 0;
};

// One request to the account server, as the login form makes it: the reply's code and body.
inline std::pair<int, std::string> Ask(uint16_t port, TMessageId id, const std::vector<TValue>& fields,
                                       const char* from = "127.0.0.1") {
    TScripted tcp;
    if (!tcp.Connect(port, Secrets().AccountServerKey, from)) return {-1, "no connection"};
    if (!tcp.Send(id, fields)) return {-1, "not sent"};
    const auto reply = tcp.Next(30000);
    if (!reply) return {-1, "no reply"};
    return {reply->code, reply->body};
}

inline std::vector<TValue> Registration(const std::string& login, const std::string& nick,
                                        const std::string& password) {
    return {std::string("B"),
            std::string("token"),
            login,
            password,
            nick,
            std::string("F"),
            std::string("05/03/1990"),
            std::string("ana@exemplo.br"),
            std::string("Recife"),
            std::string("PE"),
            std::string("BR"),
            std::string("0F1E2D3C4B5A69788796A5B4C3D2E1F0")};
}

inline std::vector<TValue> Login(const std::string& login, const std::string& password) {
    return {std::string("A"), std::string("token"), MD5Hex(login), MD5Hex(password),
            std::string("0F1E2D3C4B5A69788796A5B4C3D2E1F0")};
}

inline const char kOk = static_cast<char>(kStatusOk);

// A player with an account, logged into the room server, the catalogue read.
struct RoomPlayer {
    TScripted tcp;
    int64_t id = 0;
    std::string nick;
    int64_t ranking = 0;
    bool created = false; // the room he asked for was opened
};

// Makes the account (when `make`) and logs it into the room server.
// Makes the account on the account server of `accounts` (when `make`) and logs it into the
// room server of `rooms`.
inline bool EnterRoomServerOf(const Server& accounts, const Server& rooms, RoomPlayer& p,
                              const std::string& login, const std::string& nick, bool make = true,
                              const char* from = "127.0.0.1") {
    const std::string password = login.substr(0, 8) + "#1";
    if (make &&
        Ask(accounts.port, TMessageId::RegisterRequest, Registration(login, nick, password), from).first != 2)
        return false;
    if (!p.tcp.Connect(rooms.roomPort, Secrets().RoomServerKey, from)) return false;
    p.tcp.Send(TMessageId::RoomLoginRequest,
               {std::string("token"), MD5Hex(login), MD5Hex(password),
                std::string("0F1E2D3C4B5A69788796A5B4C3D2E1F0"), std::string("0"), int64_t{0}});
    const auto reply = p.tcp.Next();
    const auto login_ = reply ? ReadBody(TMessageId::RoomLoginReply, reply->body, false) : std::nullopt;
    if (!login_ || login_->Marker(0) != kOk) return false;
    p.id = login_->Number(3);
    p.nick = login_->Text(2);
    p.ranking = login_->Number(4);
    return p.tcp.Next().has_value(); // the catalogue
}

inline bool EnterRoomServer(const Server& server, RoomPlayer& p, const std::string& login,
                            const std::string& nick, bool make = true, const char* from = "127.0.0.1") {
    return EnterRoomServerOf(server, server, p, login, nick, make, from);
}

// A package of the tests whose question texts say which answer is right, so players can be
// right or wrong on purpose.
inline constexpr int64_t kTestPackage = 7;

// Package `number` in the file `file`, with `perLevel` questions of the levels A to D; question
// "B4" has answer (4 % 4) + 1 right, or every question the answer `right` when it is given.
inline void WritePackage(const fs::path& data, int64_t number, const std::string& file,
                         const std::array<int, 4>& perLevel, int right = 0) {
    fs::create_directories(data / "packages");
    const int64_t category = number * 10, group = number * 10 + 1;
    const std::string name = number == kTestPackage ? "Pacote de Teste" : "Pacote " + std::to_string(number);
    std::string text =
        WritePackageLine({.kind = TPackageLine::TKind::Package, .number = number, .name = name});
    text += WritePackageLine({.kind = TPackageLine::TKind::Category, .number = category, .name = "Teste"});
    text += WritePackageLine({.kind = TPackageLine::TKind::Group,
                              .number = group,
                              .time = "00:00:00",
                              .total = perLevel[0] + perLevel[1] + perLevel[2] + perLevel[3],
                              .category = category});
    for (size_t l = 0; l < perLevel.size(); ++l)
        for (int i = 1; i <= perLevel[l]; ++i) {
            const char level = static_cast<char>('A' + l);
            const int answer = right ? right : i % 4 + 1;
            TQuestionRecord q{std::string("Pergunta ") + level + std::to_string(i) + ": a certa e a " +
                                  std::to_string(answer),
                              {"um", "dois", "tres", "quatro"},
                              answer};
            text += WritePackageLine({.kind = TPackageLine::TKind::Question,
                                      .number = group,
                                      .level = std::string(1, level),
                                      .stored = EncodeQuestion(q, Secrets().QuestionKey)});
        }
    std::ofstream(data / "packages" / file, std::ios::binary) << text;
}

// Package 7: fifteen questions of each level.
inline void WriteTestPackageWith(const fs::path& data, int right) {
    WritePackage(data, kTestPackage, "teste.zqp", {15, 15, 15, 15}, right);
}

inline int RightOf(const std::string& question) {
    return question.empty() ? 0 : question.back() - '0';
}
inline int WrongOf(const std::string& question) {
    return RightOf(question) % 4 + 1;
}

inline void WriteTestPackage(const fs::path& data) {
    WriteTestPackageWith(data, 0);
}

} // namespace serverrun
