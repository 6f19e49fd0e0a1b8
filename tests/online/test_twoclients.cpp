// Two players on two computers: two installed game clients, each on an X desktop of its own
// (Xvfb and openbox), against the game server as a real process, driven by clicks and keys
// through the X servers from the main menu to the end of a match. At each step the window
// manager says which screen is in front; the clients' logs and the server's log tell what
// happened.
#include "layout.h"

#include "client/clientrun.h"
#include "client/xdesktop.h"
#include "server/serverrun.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using serverrun::Server;

const std::string kToken = "E2E0123456789ABCDEF0123456789ABC";
const QPoint kSmall(200, 150); // where the 400x300 screens sit on the 800x600 desktop

// One computer: its desktop, its program folder and the client running on it.
struct Seat {
    explicit Seat(std::string who) : name(std::move(who)) {}
    std::string name;
    TDesktop desktop;
    fs::path folder;
    pid_t pid = -1;

    void On() const { setenv("DISPLAY", desktop.Display.c_str(), 1); }

    void Start(uint16_t port) {
        pid = fork();
        if (pid != 0) return;
        const int log = open((folder / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, STDERR_FILENO);
        dup2(log, STDOUT_FILENO);
        setenv("DISPLAY", desktop.Display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        const std::string argument = "127.0.0.1:" + std::to_string(port) + "|" + kToken;
        execl((folder / "quibo.vll").c_str(), "quibo.vll", argument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }

    bool Running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

    // Asks it to end as the desktop does at log-out; its exit status, -1 when it hangs.
    int Stop() {
        if (pid <= 0) return -1;
        kill(pid, SIGTERM);
        for (int i = 0; i < 400; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(50000);
        }
        if (fs::exists("/usr/bin/gdb")) // where it hangs, for the failure's report
            std::ofstream(folder / "hang.txt") << TDesktop::Output(
                {"/usr/bin/gdb", "-p", std::to_string(pid), "-batch", "-ex", "thread apply all bt 30"});
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        return -1;
    }
    ~Seat() {
        if (pid > 0) Stop();
    }

    std::string Log() const { return ReadFile(folder / "quibo.log"); }

    // The desktop as it looks now, to a picture in the program folder.
    std::string Grab() const {
        static int count = 0;
        const std::string file = (folder / ("screen-" + std::to_string(++count) + ".png")).string();
        TDesktop::Output({"/usr/bin/ffmpeg", "-loglevel", "quiet", "-y", "-f", "x11grab", "-video_size",
                          "800x600", "-i", desktop.Display, "-frames:v", "1", file});
        return file;
    }

    std::string Top() const {
        On();
        return TopWindow();
    }
    // Waits, a bounded while, for `title` to come to the front.
    bool WaitTop(const std::string& title, int seconds = 30) const {
        for (int i = 0; i < seconds * 20 && Running(); ++i) {
            if (Top() == title) return true;
            usleep(50000);
        }
        ADD_FAILURE() << name << ": \"" << title << "\" never came to the front; on top: \"" << Top()
                      << "\" (the screen is in " << Grab() << ")";
        return false;
    }
    bool WaitLog(const std::string& line, int seconds = 30) const {
        for (int i = 0; i < seconds * 20; ++i) {
            if (Log().find(line) != std::string::npos) return true;
            usleep(50000);
        }
        ADD_FAILURE() << name << ": the log never said \"" << line << "\"\n" << Log();
        return false;
    }
    void Click(const QRect& where, QPoint offset = {}) const {
        On();
        ClickAt(offset.x() + where.center().x(), offset.y() + where.center().y());
        usleep(150000);
    }
    void Key(const char* key) const {
        On();
        PressKey(key);
        usleep(100000);
    }
    void Type(const std::string& text) const {
        On();
        TDesktop::Output({"/usr/bin/xdotool", "type", "--delay", "30", text});
        usleep(100000);
    }
    // A field emptied and typed into.
    void Fill(const QRect& where, const std::string& text, QPoint offset = {}) const {
        Click(where, offset);
        Key("ctrl+a");
        Key("BackSpace");
        Type(text);
    }
    // The pop-up's OK.
    void Ok() const {
        WaitTop("FormPOPUP");
        Click(layout::popup::ok, kSmall);
    }
};

// From the main menu to the room browser: a new account, then the login with it.
void Enter(Seat& s, const std::string& login, const std::string& nick, bool remember, bool roomsOpen) {
    using namespace layout;
    ASSERT_TRUE(s.WaitTop("MAIN", 60));
    s.Click(QRect(menu::left, menu::tops[1], menu::width, menu::height));
    ASSERT_TRUE(s.WaitTop("FormLogin"));
    s.Click(login::newAccount, kSmall);
    ASSERT_TRUE(s.WaitTop("FormNovaConta"));
    const std::string password = login.substr(0, 8) + "#1";
    const auto field = [](int row) { return registration::Field(row, registration::widths[row]); };
    s.Fill(field(0), login);
    s.Fill(field(1), nick);
    s.Fill(field(2), password);
    s.Fill(field(3), password);
    s.Key("Tab"); // the sex: the first of the list
    s.Key("Down");
    s.Key("Tab");
    s.Type("05031990");
    s.Key("Tab");
    s.Type(login + "@exemplo.br");
    s.Key("Tab");
    s.Type("Recife");
    s.Key("Tab"); // the state: the first of the list
    s.Key("Down");
    s.Click(registration::submit);
    s.Ok(); // "PARABÉNS!!! ..."
    ASSERT_TRUE(s.WaitTop("FormLogin"));
    s.Fill(login::account, login, kSmall);
    s.Fill(login::password, password, kSmall);
    if (remember) s.Click(login::remember, kSmall);
    s.Click(login::connect, kSmall);
    ASSERT_TRUE(s.WaitTop("FormServersList"));
    s.Click(servers::connect); // the first server is chosen already
    if (!roomsOpen) s.Ok();    // "Não há salas"
    ASSERT_TRUE(s.WaitTop("FormLobbyJoin"));
}

// The next question on both: the screens that come to the front, watched on both desktops
// at once, are the prize screen and then the question screen over it.
void NextQuestion(std::vector<Seat*> seats, const std::string& worth, const Seat* watcher = nullptr) {
    std::vector<std::vector<std::string>> tops(seats.size());
    for (int i = 0; i < 600; ++i) {
        bool all = true;
        for (size_t k = 0; k < seats.size(); ++k) {
            if (seats[k]->Log().find("ONLINE: a question worth " + worth) == std::string::npos) {
                all = false;
                continue;
            }
            const std::string top = seats[k]->Top();
            if (tops[k].empty() || tops[k].back() != top) tops[k].push_back(top);
            if (top != "FormGAME") all = false;
        }
        if (all) break;
        usleep(20000);
    }
    for (size_t k = 0; k < seats.size(); ++k) {
        const auto& seen = tops[k];
        if (seats[k] == watcher) {
            // Out of the match: no value is announced to him, he watches the question.
            EXPECT_TRUE(!seen.empty() && seen.back() == "FormGAME")
                << watcher->name << " at " << worth << ": " << testing::PrintToString(seen);
            EXPECT_TRUE(watcher->WaitLog("ONLINE: out of the match, watching"));
            continue;
        }
        const auto prize = std::find(seen.begin(), seen.end(), "FormPerguntaValendo");
        EXPECT_TRUE(prize != seen.end() && !seen.empty() && seen.back() == "FormGAME" &&
                    std::find(prize, seen.end(), "FormGAME") != seen.end())
            << seats[k]->name << " at " << worth << ": " << testing::PrintToString(seen);
    }
}

void Answer(const Seat& s, int n) {
    s.Click(layout::game::AnswerText(n));
    s.Click(layout::game::yes);
}

} // namespace

TEST(TwoClients, MeetInARoomAndPlayAMatch) {
    if (!fs::exists("/usr/bin/xdotool") || !fs::exists("/usr/bin/openbox")) GTEST_SKIP() << "no X tools";
    Seat ana{"Ana"}, bruno{"Bruno"};
    for (Seat* s : {&ana, &bruno}) {
        ASSERT_TRUE(s->desktop.StartServer()) << s->desktop.Why;
        ASSERT_TRUE(s->desktop.StartWindowManager()) << s->desktop.Why;
        s->folder = InstalledFolder("twoclients-" + s->name, false); // with its sounds: cues take their time
    }
    // Every question's first answer is the right one.
    Server server({}, [](const fs::path& data) { serverrun::WriteTestPackageWith(data, 1); });
    for (Seat* s : {&ana, &bruno})
        s->Start(server.port);

    Enter(ana, "anamaria", "Aninha", true, false);
    if (HasFatalFailure()) return;
    struct stat saved {};
    ASSERT_EQ(stat((ana.folder / "quibo.set").c_str(), &saved), 0) << "the remember box kept the login";
    EXPECT_EQ(saved.st_mode & 0777, 0600);

    // Ana opens a room with a password.
    using namespace layout;
    ana.Click(rooms::create);
    ASSERT_TRUE(ana.WaitTop("FormCriarPartida"));
    ana.Fill(createroom::name, "Sala da Ana", kSmall);
    ana.Fill(createroom::password, "abcd", kSmall);
    ana.Click(createroom::create, kSmall);
    ASSERT_TRUE(ana.WaitTop("FormLobby"));

    Enter(bruno, "brunosilva", "Bruno", false, true);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(fs::exists(bruno.folder / "quibo.set"));

    // Bruno finds it; a wrong password first, then the right one.
    const QRect firstRoom(rooms::grid.left(), rooms::grid.top(), rooms::grid.width(), 24);
    for (const char* password : {"errada", "abcd"}) {
        bruno.Click(rooms::refresh);
        usleep(500000);
        bruno.Click(firstRoom);
        bruno.Click(rooms::join);
        ASSERT_TRUE(bruno.WaitTop("FormSenha"));
        bruno.Fill(layout::password::field, password, kSmall);
        bruno.Click(layout::password::ok, kSmall);
        if (std::string(password) == "errada") {
            usleep(1500000); // past the join's own "Conectando..." note
            bruno.Ok();      // "Desculpe mas a senha está incorreta!"
            ASSERT_TRUE(bruno.WaitTop("FormLobbyJoin"));
        }
    }
    ASSERT_TRUE(bruno.WaitTop("FormLobby"));
    ASSERT_TRUE(ana.WaitLog("ONLINE: Bruno is in the room"));

    // A word from each, seen in both lobbies.
    for (auto [s, text] : {std::pair{&ana, "Oi, Bruno!"}, std::pair{&bruno, "Oi, Ana! Vamos?"}}) {
        s->Click(lobby::chatEdit);
        s->Type(text);
        s->Key("Return");
    }
    for (Seat* s : {&ana, &bruno}) {
        EXPECT_TRUE(s->WaitLog("ONLINE: a chat line from Aninha"));
        EXPECT_TRUE(s->WaitLog("ONLINE: a chat line from Bruno"));
    }

    // Both ready; the owner chooses the test package and starts.
    ana.Click(lobby::ready);
    bruno.Click(lobby::ready);
    ASSERT_TRUE(ana.WaitLog("ONLINE: Bruno is ready"));
    ana.Click(QRect(lobby::serverPacks.left() + 8, lobby::serverPacks.top() + 24, 200, 16)); // "7)..."
    ana.Click(lobby::add);
    usleep(500000);
    ana.Click(lobby::start);

    // 1000: Ana skips, then both are right.
    NextQuestion({&ana, &bruno}, "1000, a new match");
    ana.Click(game::skip1);
    ASSERT_TRUE(ana.WaitLog("ONLINE: lifeline \"e\" granted"));
    EXPECT_EQ(ana.Top(), "FormGAME");
    Answer(ana, 1);
    Answer(bruno, 1);
    ASSERT_TRUE(bruno.WaitLog("ONLINE: Aninha answered right"));
    ASSERT_TRUE(ana.WaitLog("ONLINE: Bruno answered right"));

    // 2000: Ana turns a card and is right; Bruno asks the audience and is wrong.
    NextQuestion({&ana, &bruno}, "2000");
    ana.Click(game::cards);
    ASSERT_TRUE(ana.WaitTop("FormPOPUP"));
    ana.Click(popup::Card(1), kSmall);
    ASSERT_TRUE(ana.WaitLog("ONLINE: lifeline \"f\" granted"));
    ASSERT_TRUE(ana.WaitTop("FormGAME"));
    bruno.Click(game::signs);
    ASSERT_TRUE(bruno.WaitTop("FormPOPUP"));
    ASSERT_TRUE(bruno.WaitLog("ONLINE: lifeline \"g\" granted"));
    ASSERT_TRUE(bruno.WaitTop("FormGAME", 15));
    Answer(ana, 1);
    Answer(bruno, 2);
    ASSERT_TRUE(ana.WaitLog("ONLINE: Bruno answered wrong"));

    // 3000: Ana asks the students and stops; both see the results, then the lobby again.
    NextQuestion({&ana, &bruno}, "3000", &bruno);
    ana.Click(game::students);
    ASSERT_TRUE(ana.WaitTop("FormPOPUP"));
    ASSERT_TRUE(ana.WaitLog("ONLINE: lifeline \"h\" granted"));
    ASSERT_TRUE(ana.WaitTop("FormGAME", 15));
    ana.Click(game::stop);
    ASSERT_TRUE(ana.WaitTop("FormPOPUP"));
    ana.Click(popup::yes, kSmall);
    for (Seat* s : {&ana, &bruno}) {
        EXPECT_TRUE(s->WaitLog("ONLINE: Aninha stopped"));
        EXPECT_TRUE(s->WaitLog("ONLINE: result of Aninha: 2000 in 3 questions"));
        EXPECT_TRUE(s->WaitLog("ONLINE: result of Bruno: 500 in 2 questions"));
        EXPECT_TRUE(s->WaitTop("FormRanking"));
    }
    for (Seat* s : {&ana, &bruno})
        EXPECT_TRUE(s->WaitTop("FormLobby", 20));

    // Ana leaves; Bruno owns the room.
    ana.Click(lobby::back);
    ASSERT_TRUE(ana.WaitTop("FormLobbyJoin"));
    EXPECT_TRUE(bruno.WaitLog("ONLINE: Aninha left the room"));
    EXPECT_TRUE(bruno.WaitLog("ONLINE: Bruno owns the room"));

    // The server shuts down: Ana in her room browser and Bruno in his lobby are told at
    // once, nothing pressed, and are back at the main menu once they have read it.
    const std::string log = server.Log();
    EXPECT_EQ(server.Stop(), 0);
    for (Seat* s : {&ana, &bruno}) {
        EXPECT_TRUE(s->WaitLog("ONLINE: the server went down"));
        EXPECT_TRUE(s->WaitTop("FormPOPUP"));
        s->Ok();
        EXPECT_TRUE(s->WaitTop("MAIN"));
    }

    for (Seat* s : {&ana, &bruno})
        EXPECT_EQ(s->Stop(), 0) << s->name << "\n" << ReadFile(s->folder / "stderr.txt");
    EXPECT_NE(log.find("a match of 2 players began"), std::string::npos) << log;
    EXPECT_NE(log.find("the match ended"), std::string::npos) << log;
    for (Seat* s : {&ana, &bruno})
        EXPECT_NE(s->Log().find("ONLINE: out of the room"), std::string::npos) << s->Log();
}
