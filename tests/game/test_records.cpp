// The records file and the records screen's bookkeeping.
#include "cipher.h"
#include "firebird.h"
#include "logfile.h"
#include "platform.h"
#include "ranking.h"
#include "settings.h"
#include "sound.h"
#include "speaker.h"

#include <QApplication>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

TEST(Records, LinesSortByPrizeThenQuestionsThenNameIgnoringCase) {
    EXPECT_EQ(RecordLine(1000, 3, "Ana"), "      1000|03|Ana");
    EXPECT_EQ(RecordLine(1000000, 123, "Bia"), "   1000000|123|Bia");
    std::vector<std::string> lines = {RecordLine(5000, 5, "zeca"), RecordLine(5000, 7, "Ana"),
                                      RecordLine(5000, 5, "Bruno"), RecordLine(300000, 13, "Caio"),
                                      RecordLine(500, 2, "Davi")};
    SortRecords(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{RecordLine(500, 2, "Davi"), RecordLine(5000, 5, "Bruno"),
                                               RecordLine(5000, 5, "zeca"), RecordLine(5000, 7, "Ana"),
                                               RecordLine(300000, 13, "Caio")}));
}

TEST(Records, TheFileIsOneEncryptedLineThatReadsBack) {
    const fs::path file = fs::path(testing::TempDir()) / "zfmg-test.dat";
    const std::vector<std::string> lines = {RecordLine(1000, 1, "Jo\xe3o"), RecordLine(2000, 2, "Ana")};
    ASSERT_TRUE(WriteRecords(file.string(), lines));
    std::ifstream in(file, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(content.size(), 2u);
    EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
    EXPECT_EQ(content.find('\n'), content.size() - 1); // a single line
    TPakAES cipher;
    cipher.SetKey(Secrets().RecordsKey);
    EXPECT_EQ(cipher.DecryptText(content.substr(0, content.size() - 2)),
              RecordLine(1000, 1, "Jo\xe3o") + "\r\n" + RecordLine(2000, 2, "Ana") + "\r\n");
    EXPECT_EQ(ReadRecords(file.string()), lines);
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
    EXPECT_TRUE(ReadRecords((file.string() + ".missing")).empty());
}

TEST(Records, ASessionKeepsTheTenBestAndOnlyPrizesAboveZero) {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    const fs::path dir = fs::path(testing::TempDir()) / "records-folder";
    fs::remove_all(dir);
    fs::create_directories(dir);
    SetAppPath(dir.string());
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back(RecordLine(i * 1000, i, "Jogador" + std::to_string(i)));
    ASSERT_TRUE(WriteRecords((dir / "zfmg.dat").string(), ten));

    fb::Connection none;
    TGameSession session;
    FormRanking = new TFormRanking(nullptr);
    session.PlayerCount = 1;
    session.Players(1) = {};
    session.Players(1).Name = "Solo";
    session.Players(1).Prize = 0;
    FormRanking->ShowRecords(&session); // one player with nothing: stored (unchanged), no screen
    EXPECT_EQ(ReadRecords((dir / "zfmg.dat").string()), ten);

    session.Players(1).Prize = 50000;
    session.Players(1).Questions = 10;
    FormRanking->ShowRecords(&session);
    session.Players(1).Prize = 4500;
    session.Players(1).Questions = 5;
    FormRanking->ShowRecords(&session);
    const auto kept = ReadRecords((dir / "zfmg.dat").string());
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.front(), RecordLine(3000, 3, "Jogador3")); // the two lowest of twelve went
    EXPECT_EQ(kept.back(), RecordLine(50000, 10, "Solo"));
    EXPECT_NE(std::find(kept.begin(), kept.end(), RecordLine(4500, 5, "Solo")), kept.end());
    delete FormRanking;
    FormRanking = nullptr;
}

TEST(Records, WithSpeechOnTheLineMovedToIsSaid) {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    FormRanking = new TFormRanking(nullptr);
    FormRanking->ShowLines({RecordLine(1000, 1, "Bruno"), RecordLine(50000, 10, "Ana")});
    TSpeaker speaker(nullptr);
    Speaker = &speaker;
    speaker.On = true;
    TSoundRecorder recorder;
    SoundRecorder = &recorder;
    const auto heard = [&](size_t count) {
        return QTest::qWaitFor([&] { return recorder.Effects.size() >= count; });
    };
    // A line the table moves to while the player is elsewhere is not said.
    FormRanking->sgdScore->setCurrentCell(3, 0);
    QTest::qWait(300);
    EXPECT_TRUE(recorder.Effects.empty());
    FormRanking->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormRanking));
    FormRanking->sgdScore->setFocus();
    FormRanking->sgdScore->setCurrentCell(1, 0);
    EXPECT_TRUE(heard(1));
    // Moved on at once, only the line arrived at is said.
    FormRanking->sgdScore->setCurrentCell(0, 0);
    FormRanking->sgdScore->setCurrentCell(2, 0);
    EXPECT_TRUE(heard(2));
    QTest::qWait(200);
    EXPECT_EQ(recorder.Effects, (std::vector<std::string>{"fala: Lugar 2: Bruno, 1000 reais, 1 pergunta.",
                                                          "fala: Lugar 3: vazio."}));
    SoundRecorder = nullptr;
    Speaker = nullptr;
    delete FormRanking;
    FormRanking = nullptr;
}

namespace {

std::string Content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(Records, AFileThatCannotBeReadIsKeptAsideAndWhatStillDecodesStays) {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    std::vector<std::string> ten;
    for (int i = 1; i <= 10; ++i)
        ten.push_back(RecordLine(i * 1000, i, "Jogador" + std::to_string(i)));
    const struct {
        const char* what;
        std::function<void(const fs::path&)> damage;
        size_t least; // of the ten, at least this many come through
        bool saved;
    } cases[] = {
        {"one byte changed",
         [](const fs::path& f) {
             std::string c = Content(f);
             c[c.size() / 2] = c[c.size() / 2] == 'Q' ? 'R' : 'Q';
             std::ofstream(f, std::ios::binary) << c;
         },
         8, true},
        {"one byte outside Base64",
         [](const fs::path& f) {
             std::string c = Content(f);
             c[c.size() / 3] = '!';
             std::ofstream(f, std::ios::binary) << c;
         },
         8, true},
        {"a pipe",
         [](const fs::path& f) {
             fs::remove(f);
             mkfifo(f.c_str(), 0600);
         },
         0, false},
        {"a folder",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directories(f / "inside");
         },
         0, false},
    };
    for (const auto& c : cases) {
        const fs::path dir = fs::path(testing::TempDir()) / "records-damaged";
        fs::remove_all(dir);
        fs::create_directories(dir);
        SetAppPath(dir.string() + "/");
        Log = std::make_unique<TLogFile>((dir / "quibo.log").string());
        const fs::path file = dir / "zfmg.dat";
        ASSERT_TRUE(WriteRecords(file.string(), ten));
        c.damage(file);

        fb::Connection none;
        TGameSession session;
        FormRanking = new TFormRanking(nullptr);
        session.PlayerCount = 1;
        session.Players(1) = {};
        session.Players(1).Name = "Nova";
        session.Players(1).Prize = 500;
        session.Players(1).Questions = 2;
        FormRanking->ShowRecords(&session); // a single player: stored without a screen
        Log.reset();
        const std::string log = Content(dir / "quibo.log");
        EXPECT_NE(log.find("RECORDS: zfmg.dat "), std::string::npos) << c.what << "\n" << log;

        if (c.saved) {
            // The old file is kept aside under a date, and the new one is whole.
            std::vector<fs::path> aside;
            for (const auto& e : fs::directory_iterator(dir))
                if (e.path().filename().string().rfind("zfmg.dat.", 0) == 0) aside.push_back(e.path());
            ASSERT_EQ(aside.size(), 1u) << c.what;
            EXPECT_NE(log.find("kept as " + aside[0].filename().string()), std::string::npos) << log;
            const TRecordsFile now = ReadRecordsFile(file.string());
            EXPECT_EQ(now.state, TRecordsFile::TState::Whole) << c.what;
            size_t survived = 0;
            for (const auto& line : ten)
                survived += std::count(now.lines.begin(), now.lines.end(), line);
            EXPECT_GE(survived, c.least) << c.what;
            EXPECT_NE(std::find(now.lines.begin(), now.lines.end(), RecordLine(500, 2, "Nova")),
                      now.lines.end())
                << c.what;
        } else {
            EXPECT_FALSE(fs::is_regular_file(file)) << c.what; // nothing thrown, nothing moved or replaced
            EXPECT_NE(log.find("RECORDS: the results were not saved"), std::string::npos) << log;
        }
        delete FormRanking;
        FormRanking = nullptr;
    }
}
