// Hostile files in the program folder, each met by the installed client as a player meets
// it: started by an unprivileged user on a real X desktop and driven through the X server.
// Whatever the file, the shipped questions and the ten records stay (or the records are
// kept aside before a new file replaces them), the client neither crashes nor hangs, and
// its log (or, when it cannot write one, its standard error) says what happened.
#include "firebird.h"
#include "layout.h"
#include "records.h"
#include "schema.h"

#include "client/clientrun.h"
#include "client/xdesktop.h"

#include <algorithm>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <regex>
#include <sys/stat.h>

namespace {

// Who plays: the machine's unprivileged user when the tests run as root.
struct TPlayer {
    uid_t uid;
    gid_t gid;
};

bool FindPlayer(TPlayer* player, std::string* why) {
    if (getuid() != 0) {
        *player = {getuid(), getgid()};
        return true;
    }
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
        *why = "the tests run as root and there is no user \"nobody\" to play as";
        return false;
    }
    *player = {nobody->pw_uid, nobody->pw_gid};
    return true;
}

void GiveTo(const fs::path& folder, const TPlayer& player) {
    lchown(folder.c_str(), player.uid, player.gid);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        lchown(entry.path().c_str(), player.uid, player.gid);
}

// The installed client as the player starts it, with a home and a runtime folder of his
// own; its standard error goes to a file.
class TClient {
  public:
    TClient(const fs::path& folder, const fs::path& home, const TPlayer& player, const fs::path& errors) {
        pid_ = fork();
        if (pid_ != 0) return;
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
        unsetenv("FIREBIRD_LOCK");
        if (chdir(home.c_str()) != 0) _exit(126);
        if (getuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(player.gid) != 0 || setuid(player.uid) != 0))
            _exit(126);
        execl((folder / "quibo.vll").c_str(), "quibo.vll", static_cast<char*>(nullptr));
        _exit(127);
    }
    TClient(const TClient&) = delete;
    TClient& operator=(const TClient&) = delete;
    ~TClient() {
        if (Running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Running() {
        if (ended_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        ended_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }

    // Its exit status (128 + signal for a crash) once it has ended, within a minute; -1
    // when it hangs (it is killed then).
    int End() {
        for (int i = 0; i < 1200 && Running(); ++i)
            usleep(50000);
        return Running() ? -1 : status_;
    }
    // The desktop asks it to end, as at log-out.
    int Terminate() {
        if (Running()) kill(pid_, SIGTERM);
        return End();
    }

  private:
    pid_t pid_;
    bool ended_ = false;
    int status_ = -1;
};

// Waits (a bounded while, to catch a hang) until the window manager has `title` on top;
// false when it never comes or the client has ended.
bool WaitOnTop(TClient& client, const std::string& title) {
    for (int i = 0; i < 1200 && client.Running(); ++i) {
        if (TopWindow() == title) return true;
        usleep(50000);
    }
    return false;
}

bool Shown(const std::string& title) {
    return !TDesktop::Output({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"})
                .empty();
}

void Click(const QRect& where) {
    ClickAt(where.center().x(), where.center().y());
}

// Every screen is 800x600 on a screen of that size; the pop-up is centred on it.
const QPoint kPopup(200, 150);

// What the player does once the client is up.
enum class TVisit {
    Menu,        // waits for the main menu
    Game,        // plays one game alone and stops on the first question (the records are written)
    SettingsBox, // reads the settings error and presses Enter
};

bool Visit(TClient& client, TVisit visit) {
    switch (visit) {
    case TVisit::Menu:
        return WaitOnTop(client, "MAIN");
    case TVisit::SettingsBox:
        if (!WaitOnTop(client, "ZANFAR 2006")) return false;
        for (int i = 0; i < 200 && ActiveWindow() != "ZANFAR 2006"; ++i)
            usleep(50000);
        return PressUntil("Return", [&] { return !client.Running(); });
    case TVisit::Game:
        break;
    }
    namespace m = layout::menu;
    if (!WaitOnTop(client, "MAIN")) return false;
    Click(QRect(m::left, m::tops[0], m::width, m::height));
    if (!WaitOnTop(client, "FormPackages")) return false;
    Click(layout::packages::Name(1));
    TDesktop::Output({"/usr/bin/xdotool", "type", "Alice"});
    Click(layout::packages::addAll);
    Click(layout::packages::start);
    if (!WaitOnTop(client, "FormGAME")) return false;
    // PARAR answers once the question's clock runs.
    for (int i = 0; i < 120 && client.Running() && TopWindow() != "FormPOPUP"; ++i) {
        Click(layout::game::stop);
        usleep(500000);
    }
    if (!WaitOnTop(client, "FormPOPUP")) return false;
    Click(layout::popup::yes.translated(kPopup));
    // The session ends back at the selection; a message on the way is read and closed (where
    // its OK sits, the confirmation has no button, so that click never answers it).
    for (int i = 0; i < 1200 && client.Running(); ++i) {
        const std::string top = TopWindow();
        if (top == "FormPOPUP") Click(layout::popup::ok.translated(kPopup));
        if (top == "FormPackages" && !Shown("FormPerguntaValendo")) return true;
        usleep(50000);
    }
    return false;
}

std::vector<std::string> TenRecords() {
    std::vector<std::string> lines;
    const char* names[] = {"Alice", "Bruno", "Carla",  "Diego", "Elisa",
                           "Fabio", "Gilda", "Heitor", "Irene", "Jonas"};
    for (int n = 0; n < 10; ++n)
        lines.push_back(RecordLine(1000 * (n + 1), n + 2, names[n]));
    SortRecords(lines);
    return lines;
}

// The shipped package's questions as stored (what a fetch marks as read left out).
std::vector<fb::Row> ShippedQuestions(const fs::path& folder) {
    fb::Connection db;
    EXPECT_TRUE(db.Open(QuestionDatabase((folder / "database" / "qzd.fdb").string()))) << db.LastError();
    fb::Result rows;
    EXPECT_TRUE(db.Execute("SELECT IDGRUPO, NIVEL, QUESTAO FROM PERGUNTAS WHERE IDPACOTE = 1", {}, &rows))
        << db.LastError();
    std::sort(rows.rows.begin(), rows.rows.end());
    return rows.rows;
}

void Write(const fs::path& file, const std::string& content, unsigned mode = 0644) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    chmod(file.c_str(), mode);
}

std::function<void(const fs::path&)> Package(const std::string& content) {
    return [content](const fs::path& folder) { Write(folder / "updates" / "package.zqp", content); };
}

std::function<void(const fs::path&)> Secrets(const std::string& content) {
    return [content](const fs::path& folder) { Write(folder / "secrets.cfg", content, 0600); };
}

// The shipped package as the server sends it again, cut short in transfer.
void CutPackage(const fs::path& folder) {
    const fs::path file = folder / "updates" / "package.zqp";
    fs::create_directories(file.parent_path());
    const std::string build = QUIBO_PACK " package --content " QUIBO_SOURCE_DIR
                                         "/content/questions --number 1 --name Pacote --out " +
                              file.string() + " > /dev/null";
    ASSERT_EQ(std::system(build.c_str()), 0);
    fs::resize_file(file, fs::file_size(file) * 6 / 10);
}

void DamageRecords(const fs::path& folder) {
    const fs::path file = folder / "zfmg.dat";
    std::string bytes = ReadFile(file);
    char& middle = bytes[bytes.size() / 2];
    middle = middle == 'A' ? 'B' : 'A';
    Write(file, bytes);
}

// What becomes of the records file.
enum class TRecordsEnd {
    Intact,    // as it was laid
    KeptAside, // renamed with the date, and a new whole file written in its place
};

struct THostile {
    const char* name;
    std::function<void(const fs::path&)> lay;
    TVisit visit;
    int exitCode;
    bool logged;                   // said in quibo.log, else on standard error
    std::vector<const char*> says; // what the client says happened
    TRecordsEnd records = TRecordsEnd::Intact;
    // Kept aside: the records still in the new file, at least (a damaged byte garbles the
    // record it falls in and at most the next).
    size_t recordsLeft = 10;
    bool packageKept = true; // a package laid is still there
};

} // namespace

TEST(HostileFiles, NothingIsLostNothingCrashesAndTheClientSaysWhatHappened) {
    TPlayer player{};
    std::string why;
    if (!FindPlayer(&player, &why)) GTEST_SKIP() << why;
    TDesktop desktop;
    if (!desktop.StartServer() || !desktop.StartWindowManager()) GTEST_SKIP() << desktop.Why;

    const std::string longName(40000, 'x');
    const THostile cases[] = {
        {"long-field",
         Package("P#:77\tPacote longo\r\nC#:70\t" + longName +
                 "\r\nG#:7770\t01/01/2007\t10:00:00\t1\tF\t70\r\nQ#:7770\tA\tAAAA\r\n"),
         TVisit::Menu,
         0,
         true,
         {"PACKAGE IMPORT: line 2 skipped: "},
         TRecordsEnd::Intact,
         10,
         false},
        {"package-line-alone",
         Package("P#:1\tPacote 1\r\n"),
         TVisit::Menu,
         0,
         true,
         {"refused, nothing changed: "}},
        {"package-cut-at-60%", CutPackage, TVisit::Menu, 0, true, {"refused, nothing changed: "}},
        {"package-fifo",
         [](const fs::path& folder) {
             fs::create_directories(folder / "updates");
             mkfifo((folder / "updates" / "package.zqp").c_str(), 0644);
         },
         TVisit::Menu,
         0,
         true,
         {"package.zqp is not a regular file; the file is kept"}},
        {"damaged-records",
         DamageRecords,
         TVisit::Game,
         0,
         true,
         {"RECORDS: the old zfmg.dat is kept as zfmg.dat."},
         TRecordsEnd::KeptAside,
         8},
        {"unreadable-records",
         [](const fs::path& folder) { chmod((folder / "zfmg.dat").c_str(), 0); },
         TVisit::Game,
         0,
         true,
         {"RECORDS: the old zfmg.dat is kept as zfmg.dat."},
         TRecordsEnd::KeptAside,
         0},
        {"records-folder",
         [](const fs::path& folder) {
             fs::remove(folder / "zfmg.dat");
             fs::create_directory(folder / "zfmg.dat");
         },
         TVisit::Game,
         0,
         true,
         {"RECORDS: the results were not saved: zfmg.dat is not a regular file"}},
        {"misspelt-setting",
         Secrets("# keys\nDatabasePasword=x\n"),
         TVisit::SettingsBox,
         1,
         false,
         {"SETTINGS: ", "secrets.cfg:2: unknown setting \"DatabasePasword\""}},
        {"over-long-key",
         Secrets("QuestionKey=hex:" + std::string(131072, 'a') + "\n"),
         TVisit::SettingsBox,
         1,
         false,
         {"secrets.cfg:1: QuestionKey must be 32 bytes, not 65536"}},
        {"read-only-folder",
         [](const fs::path& folder) { chmod(folder.c_str(), 0555); },
         TVisit::Game,
         0,
         false,
         {"LOG: quibo.log cannot be written (Permission denied)", "RECORDS: the results were not saved: "}},
    };
    const std::vector<std::string> ten = TenRecords();
    for (const THostile& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = InstalledFolder(std::string("hostile-") + c.name);
        const fs::path home = fs::path(testing::TempDir()) / (std::string("hostile-home-") + c.name);
        const fs::path errors = home.string() + ".stderr";
        fs::remove_all(home);
        fs::create_directories(home / "runtime");
        chmod((home / "runtime").c_str(), 0700);
        GiveTo(home, player);

        const std::vector<fb::Row> shipped = ShippedQuestions(folder);
        ASSERT_FALSE(shipped.empty());
        ASSERT_TRUE(WriteRecords((folder / "zfmg.dat").string(), ten));
        c.lay(folder);
        GiveTo(folder, player);
        const fs::path records = folder / "zfmg.dat", package = folder / "updates" / "package.zqp";
        const std::string laid = ReadFile(records);
        const fs::file_type laidType = fs::symlink_status(records).type();
        const bool packageLaid = fs::exists(fs::symlink_status(package));

        TClient client(folder, home, player, errors);
        EXPECT_TRUE(Visit(client, c.visit)) << "the player's way through the client broke off";
        const int status = c.visit == TVisit::SettingsBox ? client.End() : client.Terminate();
        EXPECT_EQ(status, c.exitCode) << "-1: it hung; above 128: it crashed";

        const std::string said = ReadFile(c.logged ? folder / "quibo.log" : errors);
        for (const char* line : c.says)
            EXPECT_NE(said.find(line), std::string::npos) << line << " is not in:\n" << said;
        EXPECT_EQ(ShippedQuestions(folder), shipped);
        if (packageLaid) {
            EXPECT_EQ(fs::exists(fs::symlink_status(package)), c.packageKept);
        }

        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(folder))
            if (std::regex_match(entry.path().filename().string(), std::regex("zfmg\\.dat\\.\\d{8}-\\d{6}")))
                aside.push_back(entry.path());
        if (c.records == TRecordsEnd::Intact) {
            EXPECT_EQ(fs::symlink_status(records).type(), laidType);
            EXPECT_EQ(ReadFile(records), laid);
            EXPECT_TRUE(aside.empty());
        } else {
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(ReadFile(aside[0]), laid);
            const TRecordsFile now = ReadRecordsFile(records.string());
            EXPECT_EQ(now.state, TRecordsFile::TState::Whole) << now.why;
            EXPECT_GE(now.lines.size(), c.recordsLeft);
            for (const std::string& line : now.lines)
                EXPECT_NE(std::find(ten.begin(), ten.end(), line), ten.end()) << line;
        }
        chmod(folder.c_str(), 0755);
    }
}
