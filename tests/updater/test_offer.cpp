// A question package offered by our server, from the login to the question played, with real
// processes on a real desktop (Xvfb and openbox): the game server offers package 7 and
// publishes it for the installation in a folder a real HTTP server serves; the installed
// client logs in by clicks, takes the offer and ends; its hand-off runs quibo.exe /pkg, which
// fetches and checks the signed archive, leaves the package and starts a fresh quibo.exe,
// answered no; the client that starts then installs the package, and its questions come out
// of the installation's database keyed to the installation alone. When an update run later
// brings a new database without it, the client imports the package it kept again.
#include "cipher.h"
#include "layout.h"
#include "questionfetch.h"
#include "schema.h"

#include "client/xdesktop.h"
#include "server/serverrun.h"
#include "updater/mirror.h"

#include <fcntl.h>
#include <spawn.h>

using serverrun::Server;

namespace {

const std::string kToken = "OFFER0123456789ABCDEF0123456789A";
const QPoint kSmall(200, 150); // where the 400x300 screens sit on the 800x600 desktop
// The updater's online question, centred on the desktop: its yes and no buttons.
const QPoint kYes(231 + 16 + 69, 161 + 224 + 10), kNo(231 + 184 + 69, 161 + 224 + 10);

void Write(const fs::path& file, const std::string& bytes, fs::perms perms = fs::perms(0644)) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    fs::permissions(file, perms);
}

// Waits a bounded while for the condition, saying what it waited for when it never holds.
bool Await(const std::string& what, int seconds, const std::function<bool()>& holds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (holds()) return true;
        usleep(50000);
    }
    // What the desktop showed then, for whoever reads the failure.
    const std::string grab = testing::TempDir() + "offer-never.png";
    std::system(("ffmpeg -loglevel error -y -f x11grab -video_size 800x600 -i " +
                 std::string(getenv("DISPLAY")) + " -frames:v 1 " + grab)
                    .c_str());
    ADD_FAILURE() << "never: " << what << " (on top: \"" << TopWindow() << "\"; the screen: " << grab << ")";
    return false;
}

// The installed program started in its folder, as a launcher starts it, its output into a file.
// posix_spawn rather than fork: the test runs threads of its own (the web server's).
pid_t Start(const fs::path& folder, const std::string& program, const std::vector<std::string>& arguments,
            const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const std::string file = (folder / program).string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Some process runs the program file.
bool Runs(const fs::path& program) {
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::error_code ec;
        if (fs::read_symlink(e.path() / "exe", ec) == program) return true;
    }
    return false;
}

void Click(const QRect& where, QPoint offset = {}) {
    ClickAt(offset.x() + where.center().x(), offset.y() + where.center().y());
    usleep(150000);
}

void Fill(const QRect& where, const std::string& text) {
    Click(where, kSmall);
    PressKey("ctrl+a");
    PressKey("BackSpace");
    TDesktop::Output({"/usr/bin/xdotool", "type", "--delay", "30", text});
}

void Answer(const QPoint& button) {
    ASSERT_TRUE(Await("the updater's online question", 60, [] { return TopWindow() == "Mossgate Studios"; }));
    usleep(300000);
    ClickAt(button.x(), button.y());
}

} // namespace

TEST(Offer, TheServersPackageReachesThePlayersGameThroughTheUpdater) {
    TDesktop desktop;
    if (!desktop.StartServer() || !desktop.StartWindowManager()) GTEST_SKIP() << desktop.Why;
    const fs::path root = fs::path(testing::TempDir()) / ("offer-" + std::to_string(getpid()));
    fs::remove_all(root);
    const fs::path program = root / "program", offers = root / "ofertas";
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all);
    const std::string install =
        "cmake --install " QUIBO_BINARY_DIR " --prefix " + program.string() + " > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    fs::copy_file(program / "database" / "qzd.fdb", root / "qzd-shipped.fdb"); // as a release ships it

    // The keys, made as an operator makes them; the installation trusts the root's public
    // half, and the offers' web folder serves the key list beside the packages.
    fs::create_directories(root / "offline");
    const ProcessResult keys =
        RunProcess({QUIBO_PACK, "keys", "init", "--root", (root / "offline" / "root.pem").string(), "--out",
                    (root / "online").string()});
    ASSERT_EQ(keys.exitCode, 0) << keys.err;
    const std::string publicKey = keys.out.substr(keys.out.find("RootPublicKey=hex:") + 18, 64);
    fs::create_directories(offers);
    fs::copy(root / "online" / "keys", offers / "keys");
    Write(program / "nosound.plz", "");
    Write(program / "lang.bin", "pt-br\r\n");
    Write(program / "version.bin", std::string("\x65\0\0\0", 4));

    TMirror web(offers);
    Write(program / "secrets.cfg", "RootPublicKey=hex:" + publicKey + "\nUpdateBase=" + web.Base() + "\n",
          fs::perms(0600));
    Server server({}, [&](const fs::path& data) {
        serverrun::WriteTestPackage(data);
        Write(data / "server.cfg",
              "OfferPackage = 7 | " + web.Base() + "\nOfferFolder = " + offers.string() +
                  "\nOfferSigningKey = " + (root / "online" / "offers.pem").string() + "\n",
              fs::perms(0600));
    });
    ASSERT_EQ(serverrun::Ask(server.port, TMessageId::RegisterRequest,
                             serverrun::Registration("anamaria", "Aninha", "segredo1"))
                  .first,
              2);

    // The desktop's programs run with these, the updater and the client it starts alike.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    const pid_t client =
        Start(program, "quibo.vll", {"127.0.0.1:" + std::to_string(server.port) + "|" + kToken},
              root / "programs.txt");
    ASSERT_GT(client, 0);

    // The player logs in and takes the offer; the client ends at once.
    using namespace layout;
    ASSERT_TRUE(Await("the main menu", 60, [] { return TopWindow() == "MAIN"; }));
    Click(QRect(menu::left, menu::tops[1], menu::width, menu::height));
    ASSERT_TRUE(Await("the login", 30, [] { return TopWindow() == "FormLogin"; }));
    Fill(login::account, "anamaria");
    Fill(login::password, "segredo1");
    Click(login::connect, kSmall);
    ASSERT_TRUE(Await("the offer", 30, [] { return TopWindow() == "FormPOPUP"; }));
    Click(popup::yes, kSmall);
    int status = -1;
    ASSERT_TRUE(Await("the client's end", 60, [&] { return waitpid(client, &status, WNOHANG) == client; }));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // The server published one archive for this installation, named as the client names it.
    std::vector<std::string> published;
    for (const auto& e : fs::directory_iterator(offers))
        if (e.is_regular_file()) published.push_back(e.path().filename()); // the key lists are served beside
    std::sort(published.begin(), published.end());
    ASSERT_EQ(published.size(), 2u) << serverrun::ReadFile(root / "programs.txt");
    const std::string name = published[0];
    ASSERT_EQ(published[1], name + ".sig");
    ASSERT_EQ(name.size(), 32u + 6u);
    ASSERT_EQ(name.substr(32), "_7.zqx");
    std::string localKey(name.rbegin() + 6, name.rend());
    for (char& c : localKey)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(server.Log().find("offer: package 7 published as " + name), std::string::npos) << server.Log();

    // quibo.exe /pkg asks first, like every run, then fetches the archive with its signature,
    // leaves the package and starts a fresh updater, which is told no.
    Answer(kYes);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Await("the package left for the client", 60,
                      [&] { return fs::exists(program / "updates" / "package.zqp"); }));
    EXPECT_EQ(web.Count("/" + name), 1);
    EXPECT_EQ(web.Count("/" + name + ".sig"), 1);
    Answer(kNo);
    if (HasFatalFailure()) return;

    // The client starts without a server, installs the package before its menu and is quit.
    ASSERT_TRUE(Await("the next client's menu", 60, [&] {
        return TopWindow() == "MAIN" && !fs::exists(program / "updates" / "package.zqp");
    }));
    Click(QRect(menu::left, menu::tops[4], menu::width, menu::height));
    ASSERT_TRUE(Await("every program's end", 60,
                      [&] { return !Runs(program / "quibo.vll") && !Runs(program / "quibo.exe"); }));
    EXPECT_FALSE(fs::exists(program / "updates"));
    EXPECT_NE(serverrun::ReadFile(program / "quibo.log").find("Main Menu Return"), std::string::npos);

    // Its questions are in the database, and the game's own fetch opens them with this
    // installation's key only.
    fb::Connection db;
    ASSERT_TRUE(db.Open(QuestionDatabase((program / "database" / "qzd.fdb").string()))) << db.LastError();
    fb::Result rows;
    ASSERT_TRUE(db.Execute("SELECT P.DESCRICAO, G.SOMENTE_SERVIDOR, COUNT(*) FROM PERGUNTAS Q "
                           "JOIN PACOTE P ON P.IDPACOTE = Q.IDPACOTE JOIN GRUPOS G ON G.IDGRUPO = Q.IDGRUPO "
                           "WHERE Q.IDPACOTE = 7 GROUP BY P.DESCRICAO, G.SOMENTE_SERVIDOR",
                           {}, &rows))
        << db.LastError();
    EXPECT_EQ(rows.rows, (std::vector<fb::Row>{{"Pacote de Teste", "T", "60"}}));
    TQuestionFetch fetch(db);
    fetch.LocalKey = localKey;
    for (char level : std::string("ABCD")) {
        ASSERT_TRUE(fetch.FetchQuestion(71, level)) << level;
        EXPECT_EQ(fetch.Question.rfind(std::string("Pergunta ") + level, 0), 0u) << fetch.Question;
        EXPECT_EQ(fetch.Answers, (std::array<std::string, 4>{"um", "dois", "tres", "quatro"}));
    }
    fetch.LocalKey = std::string(32, '0');
    EXPECT_FALSE(fetch.FetchQuestion(71, 'A')); // another installation cannot open them
    db.Close();

    // Release 102 brings a new database, which lacks the package. It is published from the
    // folders as the operator has them: 101 as it shipped, 102 beside it (hard links but for
    // the two files that change).
    EXPECT_TRUE(fs::exists(program / "pacotes" / "7.zqp"));
    const fs::path old = root / "old", fresh = root / "new", tree = root / "tree";
    for (const fs::path& folder : {old, fresh}) {
        ASSERT_EQ(std::system(("cp -al " + program.string() + " " + folder.string()).c_str()), 0);
        fs::remove(folder / "database" / "qzd.fdb");
        fs::copy_file(root / "qzd-shipped.fdb", folder / "database" / "qzd.fdb");
    }
    fs::remove(fresh / "version.bin");
    Write(fresh / "version.bin", std::string("\x66\0\0\0", 4));
    ASSERT_TRUE(db.Open(QuestionDatabase((fresh / "database" / "qzd.fdb").string()))) << db.LastError();
    ASSERT_TRUE(db.Execute("UPDATE PACOTE SET DESCRICAO = DESCRICAO || ' '", {}, nullptr)) << db.LastError();
    db.Close();
    TMirror mirror(tree, 5); // a probe under 1 ms reads as a failed mirror
    const ProcessResult release = RunProcess({QUIBO_PACK,      "release",
                                              "--old",         old.string(),
                                              "--new",         fresh.string(),
                                              "--old-version", "101",
                                              "--new-version", "102",
                                              "--links",       mirror.Base(),
                                              "--servers",     "127.0.0.1:" + std::to_string(server.port),
                                              "--switches",    "011110",
                                              "--keys",        (root / "online" / "keys").string(),
                                              "--index-key",   (root / "online" / "index.pem").string(),
                                              "--files-key",   (root / "online" / "files.pem").string(),
                                              "--news-key",    (root / "online" / "news.pem").string(),
                                              "--out",         tree.string()});
    ASSERT_EQ(release.exitCode, 0) << release.err;
    Write(program / "secrets.cfg",
          "RootPublicKey=hex:" + publicKey + "\nNewsAddress=" + mirror.Base() +
              "/news_quibo.txt\nUpdateBase=" + mirror.Base() + "\n",
          fs::perms(0600));

    // The player starts the updater and says yes: the new database comes, the installation
    // checks, and the client it starts imports the package it kept again, before its menu.
    ASSERT_GT(Start(program, "quibo.exe", {"/ufx", mirror.Base()}, root / "programs.txt"), 0);
    Answer(kYes);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Await("the updated client's menu", 120, [&] { return TopWindow() == "MAIN"; }))
        << serverrun::ReadFile(root / "programs.txt");
    EXPECT_EQ(mirror.Count("/quibo/database/_qzd.fdb"), 1);
    EXPECT_EQ(serverrun::ReadFile(program / "version.bin"), std::string("\x66\0\0\0", 4));
    Click(QRect(menu::left, menu::tops[4], menu::width, menu::height));
    ASSERT_TRUE(Await("every program's end", 60,
                      [&] { return !Runs(program / "quibo.vll") && !Runs(program / "quibo.exe"); }));
    EXPECT_NE(
        serverrun::ReadFile(program / "quibo.log").find("7.zqp is missing from the database; imported again"),
        std::string::npos);
    EXPECT_FALSE(fs::exists(program / "updates")); // nothing left, so the client took it away
    ASSERT_TRUE(db.Open(QuestionDatabase((program / "database" / "qzd.fdb").string()))) << db.LastError();
    fb::Result back;
    ASSERT_TRUE(db.Execute("SELECT COUNT(*) FROM PERGUNTAS WHERE IDPACOTE = 7", {}, &back)) << db.LastError();
    EXPECT_EQ(back.rows, (std::vector<fb::Row>{{"60"}}));
    ASSERT_TRUE(db.Execute("SELECT COUNT(*) FROM PACOTE WHERE DESCRICAO LIKE '% '", {}, &back))
        << db.LastError();
    EXPECT_NE(back.rows, (std::vector<fb::Row>{{"0"}})); // it is release 102's database
    db.Close();
    if (!HasFailure()) fs::remove_all(root);
}
