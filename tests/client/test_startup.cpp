// The client's start-up and shutdown, run for real: the installed program and this
// test's own copy of the client, each in a process of its own on the offscreen platform.
#include "datamodule.h"
#include "firebird.h"
#include "mainmenu.h"
#include "picturebutton.h"
#include "platform.h"
#include "program.h"

#include "client/clientrun.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The user reads the box on screen (kept in `seen`) and presses OK.
std::function<void()> AnswerMessageBox(const fs::path& seen) {
    return [seen] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::ofstream(seen) << box->text().toStdString();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    };
}

std::vector<std::string> LogMessages(const std::string& log) {
    std::vector<std::string> messages;
    const std::regex line("(\\d{8} - \\d{6}): (.*)");
    std::string rest = log;
    for (size_t end; (end = rest.find("\r\n")) != std::string::npos; rest.erase(0, end + 2)) {
        std::smatch m;
        const std::string text = rest.substr(0, end);
        EXPECT_TRUE(std::regex_match(text, m, line)) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos);
        messages.push_back(m[2]);
    }
    EXPECT_EQ(rest, "") << "the log must end with CR LF";
    return messages;
}

const std::vector<std::string> kSilentSession = {">>> LOG FILE - OPEN!",
                                                 "Randomize",
                                                 "MIDAS.DLL Registered",
                                                 "Open Connection",
                                                 "Close DataSets",
                                                 "Open Package",
                                                 "Open Group",
                                                 "Open Questions",
                                                 "OGG and WAV Channels Openned",
                                                 "ZFDATA Created/Connected",
                                                 "PLAYING \"tema.ogg\"",
                                                 "TCP Openned",
                                                 "Main Menu Call",
                                                 "Main Menu Return",
                                                 "TCP Closed",
                                                 "Wav and OGG Slide Down",
                                                 "OGG and WAV Closed",
                                                 "ZFDATA Released",
                                                 "Database All Closed",
                                                 "MIDAS.DLL Unregistered",
                                                 "Close Signal Sent",
                                                 "<<< LOG FILE - CLOSE!"};

} // namespace

TEST(Startup, RunsTheSessionAndQuitsThroughTheMainMenu) {
    const fs::path folder = InstalledFolder("session");
    std::ofstream(folder / "quibo.log") << "last session's log\n";
    // A package waiting from the updater is installed before the menu.
    fs::create_directories(folder / "updates");
    std::ofstream(folder / "updates" / "package.zqp") << "P#:77\tPacote novo\r\nC#:70\tNova\r\n"
                                                         "G#:7770\t01/01/2007\t10:00:00\t1\tF\t70\r\n"
                                                         "Q#:7770\tA\tAAAA\r\n";
    bool clicked = false;
    const int status = RunClient(folder, 800, 600, [&clicked] {
        if (!clicked && FormMain && FormMain->isVisible()) {
            clicked = true;
            QTest::mouseClick(FormMain->pnbSair, Qt::LeftButton);
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(LogMessages(ReadFile(folder / "quibo.log")), kSilentSession);
    EXPECT_FALSE(fs::exists(folder / "updates"));
    fb::Connection db;
    ASSERT_TRUE(db.Open(QuestionDatabase((folder / "database" / "qzd.fdb").string()))) << db.LastError();
    fb::Result rows;
    ASSERT_TRUE(db.Execute("SELECT IDPACOTE, LIDA, QUESTAO FROM PERGUNTAS WHERE IDGRUPO = 7770", {}, &rows));
    EXPECT_EQ(rows.rows, (std::vector<fb::Row>{{"77", "F", "AAAA"}}));
}

TEST(Startup, AMissingDatabaseEndsTheClientWithAnErrorBox) {
    const fs::path folder = InstalledFolder("no-database");
    fs::remove(folder / "database" / "qzd.fdb");
    EXPECT_EQ(RunClient(folder, 800, 600, AnswerMessageBox(folder / "seen.txt")), 0);
    EXPECT_EQ(ReadFile(folder / "seen.txt"), "Ocorreu um erro ao acessar o banco de perguntas!");
    auto messages = LogMessages(ReadFile(folder / "quibo.log"));
    // The engine's own reason comes before the failure line.
    ASSERT_EQ(messages.size(), 7u);
    EXPECT_EQ(messages[3].rfind("DATABASE: ", 0), 0u) << messages[3];
    EXPECT_NE(messages[3].find("qzd.fdb"), std::string::npos) << messages[3];
    messages.erase(messages.begin() + 3);
    EXPECT_EQ(messages,
              (std::vector<std::string>{">>> LOG FILE - OPEN!", "Randomize", "MIDAS.DLL Registered",
                                        "DB OPEN FAIL", "Close Signal Sent", "<<< LOG FILE - CLOSE!"}));
}

// The installed client started as a process of its own, stopped when the test ends.
struct RunningClient {
    pid_t pid;
    explicit RunningClient(const fs::path& folder) {
        pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl((folder / "quibo.vll").c_str(), "quibo.vll", nullptr);
            _exit(127);
        }
    }
    // Asks it to end as the desktop would; true when it ended cleanly.
    bool Stop() {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = 0;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~RunningClient() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST(Startup, ASecondCopyIsRefusedAndLeavesTheLogAlone) {
    const fs::path folder = InstalledFolder("second-copy");
    // The first copy starts by installing a whole package, so the database engine is busy
    // with it when the copy is later asked to end.
    fs::create_directories(folder / "updates");
    const std::string build = QUIBO_PACK " package --content " QUIBO_SOURCE_DIR
                                         "/content/questions --number 3 "
                                         "--name Todas --out " +
                              (folder / "updates" / "package.zqp").string();
    ASSERT_EQ(std::system(build.c_str()), 0);
    RunningClient first(folder);
    for (int i = 0; i < 600 && ReadFile(folder / "quibo.log").find("Main Menu Call") == std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string logBefore = ReadFile(folder / "quibo.log");
    ASSERT_NE(logBefore.find("Main Menu Call"), std::string::npos);

    EXPECT_EQ(RunClient(folder, 800, 600, AnswerMessageBox(folder / "seen.txt")), 0);
    EXPECT_EQ(ReadFile(folder / "seen.txt"), "Já há uma versão do ZANFAR rodando!\n\n"
                                             "Se esta é uma mensagem inesperada, é possível que\n"
                                             "o sistema tenha travado o software na memória...\n"
                                             "Uma das soluções é reiniciar o seu computador.\n\n"
                                             "Obrigado!");
    EXPECT_EQ(ReadFile(folder / "quibo.log"), logBefore);

    // The first copy is still at its menu; asked to end, it shuts down in order.
    EXPECT_TRUE(first.Stop());
    EXPECT_EQ(LogMessages(ReadFile(folder / "quibo.log")), kSilentSession);
}

TEST(Startup, AScreenBelow800x600IsRefused) {
    for (const auto& [width, height] : {std::pair{800, 599}, std::pair{799, 600}}) {
        const fs::path folder = InstalledFolder("small-screen");
        EXPECT_EQ(RunClient(folder, width, height, AnswerMessageBox(folder / "seen.txt")), 0);
        EXPECT_EQ(ReadFile(folder / "seen.txt"),
                  "O requisito mínimo de resolução para jogar ZF 2006 é 800x600 pixels.\n"
                  "Por favor, altere sua configuração de vídeo e tente novamente!\n\nObrigado!")
            << width << "x" << height;
        EXPECT_FALSE(fs::exists(folder / "quibo.log"));
    }
}

TEST(Startup, SettingsThatCannotBeReadStopTheStartWithTheFileAndLine) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> write;
        const char* where;
    } cases[] = {
        {"unknown-setting", [](const fs::path& f) { std::ofstream(f) << "# keys\nDatabasePasword=x\n"; },
         "secrets.cfg:2: unknown setting \"DatabasePasword\""},
        {"bad-hex", [](const fs::path& f) { std::ofstream(f) << "QuestionKey=hex:4g\n"; },
         "secrets.cfg:1: the value is not valid hex"},
        {"folder", [](const fs::path& f) { fs::create_directories(f); }, "secrets.cfg is not a regular file"},
    };
    for (const auto& c : cases) {
        const fs::path folder = InstalledFolder(std::string("settings-") + c.name);
        c.write(folder / "secrets.cfg");
        EXPECT_EQ(RunClient(folder, 800, 600, AnswerMessageBox(folder / "seen.txt")), 1) << c.name;
        const std::string seen = ReadFile(folder / "seen.txt");
        EXPECT_EQ(seen.rfind("As configurações não puderam ser lidas:\n", 0), 0u) << seen;
        EXPECT_NE(seen.find(c.where), std::string::npos) << seen;
        EXPECT_FALSE(fs::exists(folder / "quibo.log")) << c.name; // nothing ran on the built-in keys
    }
}

TEST(Startup, WithSoundTheLogoFilmsPlayOrTheirPicturesStandIn) {
    for (const bool playable : {true, false}) {
        const fs::path folder = InstalledFolder(playable ? "films" : "no-films");
        fs::remove(folder / "nosound.plz");
        if (!playable) // films the player cannot decode, as without their codec
            for (const auto& film : fs::directory_iterator(folder / "videos"))
                std::ofstream(film.path(), std::ios::trunc) << "not a film";
        bool clicked = false;
        EXPECT_EQ(RunClient(
                      folder, 800, 600,
                      [&clicked] {
                          if (!clicked && FormMain && FormMain->isVisible()) {
                              clicked = true;
                              QTest::mouseClick(FormMain->pnbSair, Qt::LeftButton);
                          }
                      },
                      120),
                  0);
        auto messages = LogMessages(ReadFile(folder / "quibo.log"));
        const auto from = std::find(messages.begin(), messages.end(), "OGG and WAV Channels Openned");
        const auto to = std::find(messages.begin(), messages.end(), "ZFDATA Created/Connected");
        ASSERT_TRUE(from != messages.end() && to != messages.end());
        std::vector<std::string> films(from + 2, to); // after the audio output's line
        const std::vector<std::string> played = {"TVNET VIDEO OK!", "BRIMLOW VIDEO OK!",
                                                 "MOSSGATE STUDIOS VIDEO OK!", "OPENING VIDEO OK!"};
        EXPECT_EQ(films, playable ? played : std::vector<std::string>{"CODEC VXMG ERROR!"});
        EXPECT_EQ(messages.back(), "<<< LOG FILE - CLOSE!");
    }
}
