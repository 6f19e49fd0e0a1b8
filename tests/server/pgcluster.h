// A PostgreSQL cluster of the test's (or the benchmark's) own: made by initdb in a temporary folder, run by
// an unprivileged user (the tests may run as root, which PostgreSQL refuses) on a free port of 127.0.0.1, and
// removed when the test ends. The server's user logs in with a password, as on a real host.
#pragma once

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pgcluster {

namespace fs = std::filesystem;

inline const std::string kBin = "/usr/lib/postgresql/15/bin/";

inline uint16_t FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    close(fd);
    return ntohs(a.sin_port);
}

class Cluster {
  public:
    Cluster() {
        dir_ =
            fs::temp_directory_path() / ("pg-" + std::to_string(getpid()) + "-" + std::to_string(++count_));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        port_ = FreePort();
        std::ofstream(dir_ / "pw") << kSuperPassword << "\n";
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody) {
                error_ = "no user \"nobody\" to run PostgreSQL as";
                return;
            }
            as_ = "runuser -u nobody -- ";
            fs::permissions(dir_, fs::perms::all);
            chown((dir_ / "pw").c_str(), nobody->pw_uid, nobody->pw_gid);
        }
        if (!Shell(as_ + kBin + "initdb -D " + (dir_ / "db").string() +
                   " -U postgres --auth-local=trust --auth-host=scram-sha-256 --pwfile=" +
                   (dir_ / "pw").string() + " -E UTF8 --locale=C.UTF-8")) {
            error_ = "initdb failed: " + Output();
            return;
        }
        if (!Start()) return;
        ok_ = Sql("CREATE ROLE quibo LOGIN PASSWORD '" + std::string(kPassword) + "'") &&
              Sql("CREATE DATABASE quibo OWNER quibo");
        if (!ok_) error_ = "the test database was not made: " + Output();
    }
    ~Cluster() {
        Stop();
        fs::remove_all(dir_);
    }
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    bool Ok() const { return ok_; }
    // Why it is not.
    const std::string& Error() const { return error_; }
    uint16_t Port() const { return port_; }
    fs::path DataDir() const { return dir_ / "db"; }
    // The server's address of database `db`.
    std::string Url(const std::string& db = "quibo") const {
        return "postgresql://quibo:" + std::string(kPassword) + "@127.0.0.1:" + std::to_string(port_) + "/" +
               db;
    }
    // Only on 127.0.0.1, no socket file; pg_ctl waits until it takes connections.
    bool Start() {
        const bool started = Shell(as_ + kBin + "pg_ctl -w -t 60 -D " + (dir_ / "db").string() + " -l " +
                                   (dir_ / "log").string() + " -o \"-p " + std::to_string(port_) +
                                   " -c listen_addresses=127.0.0.1 -c unix_socket_directories=''\" start");
        if (!started) error_ = "PostgreSQL did not start: " + Output() + Log();
        return started;
    }
    // Connections are cut at once, as when the database host goes down.
    bool Stop() { return Shell(as_ + kBin + "pg_ctl -w -D " + (dir_ / "db").string() + " -m fast stop"); }
    // Runs SQL as the superuser in database `db`; true when psql succeeded. `Output()` holds
    // what it printed (unaligned, tuples only).
    bool Sql(const std::string& sql, const std::string& db = "postgres") {
        std::ofstream(dir_ / "query.sql") << sql << ";\n";
        return Shell("PGPASSWORD=" + std::string(kSuperPassword) + " " + kBin +
                     "psql -X -q -tA -v ON_ERROR_STOP=1 -h 127.0.0.1 -p " + std::to_string(port_) +
                     " -U postgres -d " + db + " -f " + (dir_ / "query.sql").string());
    }
    // One value: the first line psql printed.
    std::string Value(const std::string& sql, const std::string& db = "quibo") {
        if (!Sql(sql, db)) return "(" + Output() + ")";
        std::string out = Output();
        return out.substr(0, out.find('\n'));
    }
    std::string Output() const {
        std::ifstream in(dir_ / "out");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Log() const {
        std::ifstream in(dir_ / "log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    static constexpr const char* kSuperPassword = "super-da-prova";
    static constexpr const char* kPassword = "senha-da-prova";

    bool Shell(const std::string& command) {
        return std::system((command + " > " + (dir_ / "out").string() + " 2>&1").c_str()) == 0;
    }

    fs::path dir_;
    uint16_t port_ = 0;
    std::string as_;
    bool ok_ = false;
    std::string error_;
    static inline int count_ = 0;
};

} // namespace pgcluster
