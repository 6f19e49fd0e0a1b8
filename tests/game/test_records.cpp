// The records file and the records screen's bookkeeping.
#include "cipher.h"
#include "firebird.h"
#include "platform.h"
#include "ranking.h"
#include "settings.h"
#include "zfdata.h"

#include <QApplication>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    EXPECT_EQ(content.find('\n'), content.size() - 1);  // a single line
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
    for (int i = 1; i <= 10; ++i) ten.push_back(RecordLine(i * 1000, i, "Jogador" + std::to_string(i)));
    ASSERT_TRUE(WriteRecords((dir / "zfmg.dat").string(), ten));

    fb::Connection none;
    ZfData = std::make_unique<TZfData>(none);
    FormRanking = new TFormRanking(nullptr);
    ZfData->PlayerCount = 1;
    ZfData->Players(1) = {};
    ZfData->Players(1).Name = "Solo";
    ZfData->Players(1).Prize = 0;
    FormRanking->ShowRecords(true);  // one player with nothing: stored (unchanged), no screen
    EXPECT_EQ(ReadRecords((dir / "zfmg.dat").string()), ten);

    ZfData->Players(1).Prize = 50000;
    ZfData->Players(1).Questions = 10;
    FormRanking->ShowRecords(true);
    ZfData->Players(1).Prize = 4500;
    ZfData->Players(1).Questions = 5;
    FormRanking->ShowRecords(true);
    const auto kept = ReadRecords((dir / "zfmg.dat").string());
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.front(), RecordLine(3000, 3, "Jogador3"));  // the two lowest of twelve went
    EXPECT_EQ(kept.back(), RecordLine(50000, 10, "Solo"));
    EXPECT_NE(std::find(kept.begin(), kept.end(), RecordLine(4500, 5, "Solo")), kept.end());
    delete FormRanking;
    FormRanking = nullptr;
    ZfData.reset();
}
