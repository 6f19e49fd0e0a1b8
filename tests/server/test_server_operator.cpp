// The game server as its operator meets it, a real process on 127.0.0.1: nicks and logins
// that would break the log or every player's screen are refused, the log is UTF-8 that no
// client can add a line to, the data files are the server user's alone, and --help.
#include "store.h"

#include "server/serverrun.h"

#include <cstdio>
#include <map>

using namespace serverrun;

namespace {

// The first thing in the log that no line of it may hold: a line that is not the server's,
// a control character (other than the line ends), a byte that is not UTF-8. Empty when
// there is none.
std::string Unclean(const std::string& log) {
    size_t line = 0;
    for (size_t i = 0; i < log.size();) {
        if (i == line && log.compare(i, 14, "quibo-server: ") != 0)
            return "a line not of the server: " + log.substr(i, log.find('\n', i) - i);
        const auto byte = [&](size_t k) { return k < log.size() ? static_cast<unsigned char>(log[k]) : 0; };
        const unsigned char lead = byte(i);
        const std::string where = " at " + std::to_string(i) + ": " + log.substr(line, i - line);
        if (lead == '\n') {
            line = ++i;
            continue;
        }
        if (lead < 0x20 || lead == 0x7F) return "control byte " + std::to_string(lead) + where;
        const int extra = lead < 0x80                   ? 0
                          : lead >= 0xC2 && lead < 0xE0 ? 1
                          : lead >= 0xE0 && lead < 0xF0 ? 2
                          : lead >= 0xF0 && lead < 0xF5 ? 3
                                                        : -1;
        if (extra < 0) return "not UTF-8" + where;
        char32_t c = lead & (0x7F >> (extra + (extra > 0)));
        for (int k = 1; k <= extra; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return "not UTF-8" + where;
            c = (c << 6) | (byte(i + k) & 0x3F);
        }
        if (c >= 0x80 && c < 0xA0) return "C1 control" + where;
        i += 1 + extra;
    }
    return {};
}

std::string RegisterReason(const Server& server, const std::vector<TValue>& fields) {
    const auto answer = Ask(server.port, TMessageId::RegisterRequest, fields);
    const auto reply = ReadBody(TMessageId::RegisterReply, answer.second, false);
    if (!reply) return "no reply: " + answer.second;
    return reply->Marker(0) == kOk ? std::string("accepted") : reply->Text(1);
}

// The server's exit status and what it wrote to standard output.
std::pair<int, std::string> RunServer(const std::string& arguments) {
    FILE* out = popen((std::string(QUIBO_SERVER) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!out) return {-1, ""};
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, n);
    const int status = pclose(out);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// The files of the store in `data` and their modes.
std::map<std::string, mode_t> StoreFiles(const fs::path& data) {
    std::map<std::string, mode_t> files;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().rfind("quibo-server.db", 0) == 0)
            files[entry.path().filename().string()] = ModeOf(entry.path());
    return files;
}

} // namespace

TEST(ServerOperator, NicksAndLoginsOfAnythingButPrintableWindows1252AreRefused) {
    Server server;
    const std::string invalidNick = "O apelido tem caracteres inv\xe1lidos";
    const std::string blankEnds = "O apelido n\xe3o pode come\347ar nem terminar com espa\xe7o";
    const std::string invalidLogin = "A conta tem caracteres inv\xe1lidos";
    const struct {
        std::string login, nick, says;
    } cases[] = {
        {"forjador1", "ev\r\nquibo-x: ", invalidNick}, // a line of its own in the log
        {"forjador2", std::string("Ana\0Maria", 9), invalidNick},
        {"forjador3", "\x1b[31mVermelho", invalidNick},
        {"forjador4", "Jo\x81o Silva", invalidNick},
        {"forjador5", "Jo\x8do Silva", invalidNick},
        {"forjador6", "Jo\x8fo Silva", invalidNick},
        {"forjador7", "Jo\x90o Silva", invalidNick},
        {"forjador8", "Jo\x9do Silva", invalidNick},
        {"forjador9", "Ana\x7fMaria", invalidNick},
        {"forjador10", " Aninha", blankEnds},
        {"forjador11", "Aninha ", blankEnds},
        {"forjador12", "Aninha\xa0", blankEnds}, // a no-break space
        {"ana\r\nmaria", "Aninha", invalidLogin},
        {std::string("ana\0maria", 9), "Aninha", invalidLogin},
        {"ana\x1b[2Jmaria", "Aninha", invalidLogin},
    };
    for (const auto& c : cases) {
        const std::string reason = RegisterReason(server, Registration(c.login, c.nick, "segredo1"));
        EXPECT_EQ(reason, c.says) << "nick \"" << c.nick << "\", login \"" << c.login << "\": " << reason;
    }
    // What the code page prints still makes accounts: accented letters, the euro sign.
    EXPECT_EQ(RegisterReason(server, Registration("anamaria", "Mar\355a_\x80\xe7\xe3", "segredo1")),
              "accepted");
    const std::string log = server.Log();
    EXPECT_EQ(Unclean(log), "");
    EXPECT_EQ(log.find("\nquibo-x"), std::string::npos) << log;
}

TEST(ServerOperator, TheLogIsUtf8AndEscapesWhatAClientSent) {
    // An account made before the nicks were checked, its nick as it came.
    const std::string forged = "ev\r\nquibo-x: forjada \x1b[2J\x81";
    Server server({}, [&](const fs::path& data) {
        std::string error;
        const auto store = OpenSqliteStore((data / "quibo-server.db").string(), &error, 1024);
        ASSERT_TRUE(store) << error;
        std::string reason;
        ASSERT_TRUE(store->Register(
            {"antigo1", "segredo1", forged, "M", "01/02/1990", "antigo@exemplo.br", "Natal", "RN", "BR"},
            &reason))
            << reason;
    });
    ASSERT_EQ(RegisterReason(server, Registration("joaosilva", "Jo\xe3o", "segredo1")), "accepted");
    for (const auto& [login, nick] :
         {std::pair{"joaosilva", "Jo\xe3o"}, std::pair{"antigo1", forged.c_str()}}) {
        const auto in = Ask(server.port, TMessageId::LoginRequest, Login(login, "segredo1"));
        const auto reply = ReadBody(TMessageId::LoginReply, in.second, false);
        ASSERT_TRUE(reply) << login;
        EXPECT_EQ(reply->Text(2), nick); // the players still see the nick as it is kept
    }
    const std::string log = server.Log();
    EXPECT_EQ(Unclean(log), "") << log;
    EXPECT_NE(log.find("new account Jo\xc3\xa3o ("), std::string::npos) << log;
    EXPECT_NE(log.find("login of Jo\xc3\xa3o ("), std::string::npos) << log;
    EXPECT_NE(log.find("login of ev\\x0d\\x0aquibo-x: forjada \\x1b[2J\\x81 ("), std::string::npos) << log;
}

TEST(ServerOperator, TheDataFilesAreTheServerUsersAlone) {
    // What the server makes must not depend on a careful umask.
    const struct TUmask {
        mode_t before = umask(022);
        ~TUmask() { umask(before); }
    } usual;
    const fs::path root = fs::path(testing::TempDir()) / ("server-operator-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    {
        // A data folder the server makes.
        const fs::path data = root / "new" / "data";
        Server server({"--data", data.string()});
        ASSERT_EQ(RegisterReason(server, Registration("anamaria", "Aninha", "segredo1")), "accepted");
        EXPECT_EQ(ModeOf(data), 0700u);
        const auto files = StoreFiles(data);
        EXPECT_TRUE(files.count("quibo-server.db") && files.count("quibo-server.db-wal")) << files.size();
        for (const auto& [name, mode] : files)
            EXPECT_EQ(mode, 0600u) << name;
    }
    {
        // A store an earlier server left readable by everyone.
        const fs::path data = root / "old";
        fs::create_directories(data);
        {
            std::string error;
            ASSERT_TRUE(OpenSqliteStore((data / "quibo-server.db").string(), &error, 1024)) << error;
        }
        for (const auto& [name, mode] : StoreFiles(data))
            chmod((data / name).c_str(), 0644);
        std::ofstream(data / "quibo-server.db-journal");
        chmod((data / "quibo-server.db-journal").c_str(), 0644);
        Server server({"--data", data.string()});
        ASSERT_EQ(RegisterReason(server, Registration("anamaria", "Aninha", "segredo1")), "accepted");
        const auto files = StoreFiles(data);
        EXPECT_TRUE(files.count("quibo-server.db") && files.count("quibo-server.db-wal")) << files.size();
        for (const auto& [name, mode] : files)
            EXPECT_EQ(mode, 0600u) << name;
        EXPECT_EQ(ModeOf(data), 0755u); // the operator's own folder is left as it is
    }
}

TEST(ServerOperator, HelpPrintsTheUsageAndEnds) {
    const auto [status, usage] = RunServer("--help");
    EXPECT_EQ(status, 0) << usage;
    // Every option and every setting of the config file.
    for (const char* word : {"quibo-server",     "--config FILE",      "--data DIR",
                             "--port N",         "--check-config",     "--help",
                             "PublicHost",       "AccountPort",        "RoomServer",
                             "DataFolder",       "PackagesFolder",     "OfferPackage",
                             "OfferFolder",      "OfferSigningKey",    "AccountServerKey",
                             "RoomServerKey",    "QuestionKey",        "ConnectionsPerAddress",
                             "MaxConnections",   "RoomsPerAddress",    "RegistrationsPerHour",
                             "FramesPerSecond",  "PasswordWork",       "--role ROLE",
                             "--name NAME",      "--public-host HOST", "--database URL",
                             "--migrate-to URL", "Database",           "Role"})
        EXPECT_NE(usage.find(word), std::string::npos) << word << " in:\n" << usage;
    // An unknown option is still refused.
    EXPECT_EQ(RunServer("--hepl").first, 2);
}
