// The question database, the question object, package import and the package builder,
// on real embedded databases in temporary folders.
#include "bank.h"
#include "builder.h"
#include "cipher.h"
#include "datamodule.h"
#include "firebird.h"
#include "import.h"
#include "logfile.h"
#include "questionfetch.h"
#include "settings.h"
#include "tools/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string kLocalKey = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";

fs::path Fresh(const std::string& name) {
    const fs::path dir = fs::path(testing::TempDir()) / ("store-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::vector<TBankCategory> FixtureBank() {
    std::vector<std::string> errors;
    auto bank = LoadBank(QUIBO_SOURCE_DIR "/tests/store/bank", &errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return bank;
}

// A database holding the fixture bank as package `number`.
std::string FixtureDatabase(const fs::path& dir, int number = 1, const std::string& localKey = {}) {
    TPackageInfo info;
    info.number = number;
    info.name = "Pacote de teste";
    info.date = TDate{2006, 2, 1};
    info.time = "12:00:00";
    info.localKey = localKey;
    const std::string file = (dir / "qzd.fdb").string();
    std::string error;
    EXPECT_TRUE(BuildDatabase(FixtureBank(), info, file, &error)) << error;
    return file;
}

void Open(fb::Connection& db, const std::string& file) {
    ASSERT_TRUE(db.Open(QuestionDatabase(file))) << db.LastError();
}

fb::Result Query(fb::Connection& db, const std::string& sql, const std::vector<fb::Param>& params = {}) {
    fb::Result result;
    EXPECT_TRUE(db.Execute(sql, params, &result)) << sql << ": " << db.LastError();
    return result;
}

int64_t Count(fb::Connection& db, const std::string& sql, const std::vector<fb::Param>& params = {}) {
    const auto result = Query(db, sql, params);
    return result.rows.empty() ? -1 : std::stoll(result.rows[0][0].value_or("-1"));
}

std::string Encrypted(const std::string& record, const std::string& key) {
    TPakAES cipher;
    cipher.SetKey(key);
    return cipher.EncryptText(record);
}

std::string ReadFile(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(QuestionDatabase, TheShippedBankServesEveryQuestionOnceARoundAcrossRuns) {
    const fs::path dir = Fresh("shipped");
    const std::string file = (dir / "qzd.fdb").string();
    fs::copy_file(QUIBO_BINARY_DIR "/programfolder/database/qzd.fdb", file);
    fb::Connection db;
    Open(db, file);
    EXPECT_GE(Count(db, "SELECT COUNT(*) FROM PERGUNTAS"), 1600);
    EXPECT_GE(Count(db, "SELECT COUNT(*) FROM CATEGORIA"), 14);

    for (const auto& group : Query(db, "SELECT IDGRUPO FROM GRUPOS ORDER BY IDGRUPO").rows) {
        const int id = std::stoi(*group[0]);
        for (char level : {'A', 'B', 'C', 'D'}) {
            const int64_t n = Count(db, "SELECT COUNT(*) FROM PERGUNTAS WHERE IDGRUPO = ? AND NIVEL = ?",
                                    {int64_t{id}, std::string(1, level)});
            ASSERT_GE(n, 25) << "group " << id << " level " << level;
            std::set<std::string> asked;
            for (int64_t i = 0; i < n; ++i) {
                if (i == n / 2) { // the program ends and starts again half way
                    db.Close();
                    Open(db, file);
                }
                TQuestionFetch data(db);
                ASSERT_TRUE(data.FetchQuestion(id, level)) << "group " << id << " level " << level;
                EXPECT_EQ(data.Level, level);
                EXPECT_GE(data.CorrectAnswer, 1);
                EXPECT_LE(data.CorrectAnswer, 4);
                for (const auto& answer : data.Answers)
                    EXPECT_FALSE(answer.empty()) << data.Question;
                asked.insert(data.Question);
            }
            EXPECT_EQ(static_cast<int64_t>(asked.size()), n)
                << "a question repeated in group " << id << level;
            TQuestionFetch data(db);
            EXPECT_TRUE(data.FetchQuestion(id, level)) << "a new round begins";
        }
    }
}

TEST(QuestionDatabase, ServerOnlyGroupsAreReadWithTheInstallationKey) {
    const fs::path dir = Fresh("server-only");
    fb::Connection db;
    Open(db, FixtureDatabase(dir, 5, kLocalKey));
    const int group = GroupNumber(5, 12);
    TQuestionFetch data(db);
    data.LocalKey = kLocalKey;
    ASSERT_TRUE(data.FetchQuestion(group, 'D'));
    EXPECT_EQ(data.Question, "O que d\xe1 a cor amarela ao vatap\xe1?");
    EXPECT_EQ(data.Answers[3], "Azeite de dend\xea");
    EXPECT_EQ(data.CorrectAnswer, 4);
    data.LocalKey = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
    EXPECT_FALSE(data.FetchQuestion(group, 'D'));
}

TEST(QuestionDatabase, FetchFailsForNoOrBlankQuestions) {
    const fs::path dir = Fresh("blank");
    fb::Connection db;
    Open(db, FixtureDatabase(dir));
    ASSERT_TRUE(db.Execute(
        "INSERT INTO GRUPOS (IDGRUPO, SOMENTE_SERVIDOR, IDCATEGORIA, IDPACOTE) VALUES (99, 'F', 11, 1)"));
    TQuestionFetch data(db);
    EXPECT_FALSE(data.FetchQuestion(99, 'A'));   // a group without questions
    EXPECT_FALSE(data.FetchQuestion(4242, 'A')); // no such group
    ASSERT_TRUE(db.Execute(
        "INSERT INTO PERGUNTAS (IDPACOTE, IDGRUPO, NIVEL, LIDA, QUESTAO) VALUES (1, 99, 'A', 'F', ?)",
        {fb::Blob{" \t "}}));
    EXPECT_FALSE(data.FetchQuestion(99, 'A'));
}

TEST(QuestionData, DecodesRecordsByTheirRightAnswerDigit) {
    const struct {
        std::string record;
        bool ok;
        int correct;
    } cases[] = {
        {"Pergunta\tum\tdois\ttr\xeas\tquatro\t2", true, 2},
        {"Pergunta\tum\tdois\ttr\xeas\tquatro\t23", true, 2},
        {"Pergunta\tum\tdois\ttr\xeas\tquatro\t3\textra\tmais", true, 3},
        {"Pergunta\tum\tdois\ttr\xeas\tquatro", false, 0},
        {"Pergunta\tum\tdois\ttr\xeas\tquatro\t", false, 0},
        {"Pergunta\tum\tdois\ttr\xeas\tquatro\tx", false, 0},
        {"Pergunta\tum\tdois\ttr\xeas\tquatro\t0", false, 0},
    };
    fb::Connection none;
    for (const auto& c : cases) {
        TQuestionFetch data(none);
        data.LocalKey = kLocalKey;
        EXPECT_EQ(data.DecodeQuestion(Encrypted(c.record, Secrets().QuestionKey), false), c.ok) << c.record;
        if (c.ok) {
            EXPECT_EQ(data.CorrectAnswer, c.correct);
            EXPECT_EQ(data.Question, "Pergunta");
            EXPECT_EQ(data.Answers[2], "tr\xeas");
        }
        EXPECT_EQ(data.DecodeQuestion(Encrypted(c.record, kLocalKey), true), c.ok) << c.record;
    }
    TQuestionFetch data(none);
    EXPECT_FALSE(data.DecodeQuestion("not base64!", false));
}

TEST(QuestionData, ChosenGroupsTakeTurns) {
    fb::Connection none;
    TQuestionFetch data(none);
    EXPECT_FALSE(data.NextGroup());
    EXPECT_EQ(data.CurrentGroup, -1);
    data.AddGroup(3);
    data.AddGroup(5);
    data.AddGroup(3);
    EXPECT_EQ(data.Groups, (std::vector<std::string>{"3", "5"}));
    std::vector<int> turns;
    for (int i = 0; i < 3 && data.NextGroup(); ++i)
        turns.push_back(data.CurrentGroup);
    EXPECT_EQ(turns, (std::vector<int>{3, 5, 3}));
    data.RemoveGroupAt(0);
    EXPECT_EQ(data.Groups, (std::vector<std::string>{"5"}));
    data.RemoveGroupAt(0);
    EXPECT_FALSE(data.NextGroup());
    EXPECT_EQ(data.CurrentGroup, 3);
}

class PackageImport : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = Fresh(testing::UnitTest::GetInstance()->current_test_info()->name());
        Open(db_, FixtureDatabase(dir_));
        Log = std::make_unique<TLogFile>((dir_ / "quibo.log").string());
    }
    void TearDown() override { Log.reset(); }

    // Writes the package as the updater leaves it and imports it.
    bool Import(const std::string& text) {
        fs::create_directories(dir_ / "updates");
        std::ofstream(dir_ / "updates" / "package.zqp", std::ios::binary) << text;
        TImportProgress progress;
        progress.start = [this](int maximum) { maximum_ = maximum; };
        progress.step = [this](int position) { last_ = position; };
        return ImportPackageFile(db_, (dir_ / "updates" / "package.zqp").string(), progress);
    }

    fs::path dir_;
    fb::Connection db_;
    int maximum_ = -2, last_ = -2;
};

TEST_F(PackageImport, AddsThePackageWithItsAccentsAndRemovesTheFile) {
    const std::string q1 =
        Encrypted("Quem \xe9 o Saci?\tUm menino\tUm boi\tUma ave\tUm peixe\t1", Secrets().QuestionKey);
    const std::string q2 =
        Encrypted("O que \xe9 a Iara?\tSereia\tDrag\xe3o\tFada\tBruxa\t1", Secrets().QuestionKey);
    // Written by hand, with a lone LF, a lone CR, a bare tag, an unknown tag and an
    // unreadable number among the CR LF lines.
    const std::string text = "P#:7\tPacote Hist\xf3rico\r\n"
                             "C#:21\tTradi\xe7\xf5\x65s & Festas\n"
                             "G#:701\t15/03/2006\t10:30:00\t2\tF\t21\r"
                             "G#:702\t\t\t0\tF\t21\r\n"
                             "G#:7x3\t15/03/2006\t10:30:00\t2\tF\t21\r\n"
                             "Q#:\r\n"
                             "X#:701\tA\tignored\r\n"
                             "Q#:701\tA\t" +
                             q1 +
                             "\r\n"
                             "Q#:701\tB\t" +
                             q2 + "\r\n";
    ASSERT_TRUE(Import(text));
    EXPECT_FALSE(fs::exists(dir_ / "updates"));
    EXPECT_EQ(maximum_, 8);
    EXPECT_EQ(last_, 8);
    EXPECT_NE(ReadFile(dir_ / "quibo.log").find("line 5 skipped"), std::string::npos);

    const auto package = Query(db_, "SELECT DESCRICAO FROM PACOTE WHERE IDPACOTE = 7");
    ASSERT_EQ(package.rows.size(), 1u);
    EXPECT_EQ(package.rows[0][0], "Pacote Hist\xf3rico");
    const auto category = Query(db_, "SELECT TRIM(DESCRICAO) FROM CATEGORIA WHERE IDCATEGORIA = 21");
    EXPECT_EQ(category.rows.at(0)[0], "Tradi\xe7\xf5\x65s & Festas");
    const auto groups =
        Query(db_, "SELECT IDGRUPO, DATA_PACOTE, HORA_PACOTE, TOTAL_PERGUNTAS, SOMENTE_SERVIDOR, "
                   "IDCATEGORIA, IDPACOTE FROM GRUPOS WHERE IDPACOTE = 7 ORDER BY IDGRUPO");
    ASSERT_EQ(groups.rows.size(), 2u);
    EXPECT_EQ(groups.rows[0], (fb::Row{"701", "15/03/2006", "10:30:00", "2", "F", "21", "7"}));
    EXPECT_EQ(groups.rows[1][1], std::nullopt);
    const auto questions = Query(db_, "SELECT IDPACOTE, IDGRUPO, NIVEL, LIDA, QUESTAO FROM PERGUNTAS "
                                      "WHERE IDPACOTE = 7 ORDER BY NIVEL");
    ASSERT_EQ(questions.rows.size(), 2u);
    EXPECT_EQ(questions.rows[0], (fb::Row{"7", "701", "A", "F", q1}));
    EXPECT_EQ(questions.rows[1], (fb::Row{"7", "701", "B", "F", q2}));

    TQuestionFetch data(db_);
    ASSERT_TRUE(data.FetchQuestion(701, 'B'));
    EXPECT_EQ(data.Answers[1], "Drag\xe3o");

    // The same package again: its questions are replaced, nothing doubles.
    ASSERT_TRUE(Import(text));
    EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM PERGUNTAS WHERE IDPACOTE = 7"), 2);
    EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM PACOTE WHERE IDPACOTE = 7"), 1);
    EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM CATEGORIA WHERE IDCATEGORIA = 21"), 1);
    EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM GRUPOS WHERE IDPACOTE = 7"), 2);
}

// An imported package is kept; a database that lacks it (an update replaced the database)
// gets it back, and one that has it is left alone.
TEST_F(PackageImport, AKeptPackageComesBackToADatabaseThatLacksIt) {
    const std::string text =
        "P#:7\tPacote Hist\xf3rico\r\nC#:21\tFestas\r\nG#:701\t\t\t1\tF\t21\r\nQ#:701\tA\t" +
        Encrypted("Quem \xe9 o Saci?\tUm menino\tUm boi\tUma ave\tUm peixe\t1", Secrets().QuestionKey) +
        "\r\n";
    const fs::path kept = dir_ / "pacotes";
    fs::create_directories(dir_ / "updates");
    std::ofstream(dir_ / "updates" / "package.zqp", std::ios::binary) << text;
    ASSERT_TRUE(ImportPackageFile(db_, (dir_ / "updates" / "package.zqp").string(), {}, kept.string()));
    EXPECT_EQ(ReadFile(kept / "7.zqp"), text);
    EXPECT_FALSE(fs::exists(dir_ / "updates"));
    EXPECT_EQ(ReimportKeptPackages(db_, kept.string()), 0);

    for (const char* table : {"PERGUNTAS", "GRUPOS", "PACOTE"})
        ASSERT_TRUE(db_.Execute(std::string("DELETE FROM ") + table + " WHERE IDPACOTE = 7"));
    EXPECT_EQ(ReimportKeptPackages(db_, kept.string()), 1);
    EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM PERGUNTAS WHERE IDPACOTE = 7"), 1);
    EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM PACOTE WHERE IDPACOTE = 7"), 1);
    EXPECT_EQ(ReadFile(kept / "7.zqp"), text) << "still kept for the next new database";
    EXPECT_EQ(ReimportKeptPackages(db_, (dir_ / "nothing").string()), 0);
}

TEST_F(PackageImport, QuestionsBeforeAnyPackageLineBelongToPackageZero) {
    ASSERT_TRUE(Import("Q#:11\tA\tAAAA\r\nP#:9\tNove\r\nQ#:11\tA\tBBBB\r\n"));
    EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM PERGUNTAS WHERE IDPACOTE = 0 AND QUESTAO = 'AAAA'"), 1);
    EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM PERGUNTAS WHERE IDPACOTE = 9 AND QUESTAO = 'BBBB'"), 1);
}

TEST_F(PackageImport, BuiltPackagesForOneInstallationImportAndDecrypt) {
    TPackageInfo info;
    info.number = 8;
    info.name = "Culin\xe1ria";
    info.date = TDate{2006, 1, 2};
    info.time = "08:00:00";
    info.localKey = kLocalKey;
    info.categories = {12};
    const auto bank = FixtureBank();
    std::vector<const TBankCategory*> chosen;
    std::string error;
    ASSERT_TRUE(SelectCategories(bank, info, &chosen, &error)) << error;
    const std::string text = PackageText(chosen, info);
    ASSERT_TRUE(Import(text));

    TQuestionFetch data(db_);
    data.LocalKey = kLocalKey;
    ASSERT_TRUE(data.FetchQuestion(GroupNumber(8, 12), 'C'));
    EXPECT_EQ(data.Question, "O tacac\xe1 \xe9 t\xedpico de qual regi\xe3o?");
    EXPECT_EQ(data.CorrectAnswer, 3);
    EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM GRUPOS WHERE IDGRUPO = 812 AND SOMENTE_SERVIDOR = 'T'"), 1);

    const fs::path copy = dir_ / "pacote.zqp";
    std::ofstream(copy, std::ios::binary) << text;
    TCheckReport report;
    EXPECT_TRUE(CheckPackage(copy.string(), kLocalKey, false, &report, &error)) << report.text;
    EXPECT_EQ(report.questions, 4);
    EXPECT_FALSE(CheckPackage(copy.string(), "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", false, &report, &error));
    EXPECT_EQ(report.damaged, 4);
}

// The fixture bank as a package file of package `number` (package 1 re-imports the
// installed one).
std::string FixturePackage(int number) {
    TPackageInfo info;
    info.number = number;
    info.name = "Pacote de teste";
    info.date = TDate{2006, 2, 1};
    info.time = "12:00:00";
    const auto bank = FixtureBank();
    std::vector<const TBankCategory*> chosen;
    std::string error;
    EXPECT_TRUE(SelectCategories(bank, info, &chosen, &error)) << error;
    return PackageText(chosen, info);
}

TEST_F(PackageImport, DamagedPackagesAreRefusedWholeAndKept) {
    const int64_t installed = Count(db_, "SELECT COUNT(*) FROM PERGUNTAS WHERE IDPACOTE = 1");
    ASSERT_GT(installed, 0);
    const std::string whole = FixturePackage(1);
    const std::string cut = whole.substr(0, whole.size() * 6 / 10);
    const struct {
        const char* what;
        std::string text;
        const char* logged;
    } cases[] = {
        {"a package line alone", "P#:1\tPacote de teste\r\n", "package 1 (line 1) holds no questions"},
        {"cut at 60 %", cut, "refused"},
        {"cut inside its last question", whole.substr(0, whole.size() - 7), "not a whole encrypted record"},
        {"a group short of questions", "P#:5\tCinco\r\nG#:501\t\t\t2\tF\t1\r\nQ#:501\tA\tAAAA\r\n",
         "group 501 says 2 questions, the file holds 1"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Import(c.text)) << c.what;
        EXPECT_TRUE(fs::exists(dir_ / "updates" / "package.zqp")) << c.what; // kept for the next start
        EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM PERGUNTAS WHERE IDPACOTE = 1"), installed) << c.what;
        EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM PACOTE"), 1) << c.what;
        const std::string log = ReadFile(dir_ / "quibo.log");
        EXPECT_NE(log.find("PACKAGE IMPORT: "), std::string::npos) << c.what;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << "\n" << log;
    }
    // The whole file replaces the package's questions, nothing doubles.
    EXPECT_TRUE(Import(whole));
    EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM PERGUNTAS WHERE IDPACOTE = 1"), installed);
}

TEST_F(PackageImport, AnOverlongFieldIsASkippedLineNotACrash) {
    const std::string q = Encrypted("Pergunta?\tA\tB\tC\tD\t1", Secrets().QuestionKey);
    for (const size_t size : {size_t{51}, size_t{40000}, size_t{70000}}) {
        const std::string longName(size, 'x');
        ASSERT_TRUE(Import("P#:6\tSeis\r\nC#:61\t" + longName + "\r\nG#:601\t\t" + longName +
                           "\t2\tF\t61\r\nQ#:601\t" + longName + "\t" + q + "\r\nQ#:601\tA\t" + q + "\r\n"))
            << size;
        const std::string log = ReadFile(dir_ / "quibo.log");
        for (const char* line : {"line 2 skipped", "line 3 skipped", "line 4 skipped"})
            EXPECT_NE(log.find(line), std::string::npos) << size << " " << line;
        EXPECT_NE(log.find("a text of " + std::to_string(size) + " bytes is longer than its column's"),
                  std::string::npos);
        // Nothing was cut and stored: the sound lines are in, the long ones are not.
        EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM PERGUNTAS WHERE IDPACOTE = 6"), 1) << size;
        EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM CATEGORIA WHERE IDCATEGORIA = 61"), 0) << size;
    }
}

TEST_F(PackageImport, OnlyARegularFileIsRead) {
    fs::create_directories(dir_ / "updates");
    const fs::path fifo = dir_ / "updates" / "package.zqp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ImportPackageFile(db_, fifo.string())); // returns at once instead of blocking
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_NE(ReadFile(dir_ / "quibo.log").find("is not a regular file; the file is kept"),
              std::string::npos);
}

TEST_F(PackageImport, AnInterruptedImportLeavesTheOldQuestionsWhole) {
    const int64_t installed = Count(db_, "SELECT COUNT(*) FROM PERGUNTAS WHERE IDPACOTE = 1");
    const std::string rows =
        "SELECT IDCONTADOR, QUESTAO FROM PERGUNTAS WHERE IDPACOTE = 1 ORDER BY IDCONTADOR";
    const auto before = Query(db_, rows);
    const std::string text = FixturePackage(1);
    fs::create_directories(dir_ / "updates");
    const fs::path file = dir_ / "updates" / "package.zqp";
    std::ofstream(file, std::ios::binary) << text;
    int lines = 0;
    TImportProgress progress;
    progress.cancelled = [&lines] { return ++lines > 8; }; // a termination request half way
    EXPECT_FALSE(ImportPackageFile(db_, file.string(), progress));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(Query(db_, rows).rows, before.rows); // the same rows, not some deleted and some new
    EXPECT_NE(ReadFile(dir_ / "quibo.log").find("stopped by a termination request; the file is kept"),
              std::string::npos);
    // At the next start it goes through whole.
    EXPECT_TRUE(ImportPackageFile(db_, file.string()));
    EXPECT_EQ(Count(db_, "SELECT COUNT(*) FROM PERGUNTAS WHERE IDPACOTE = 1"), installed);
    EXPECT_NE(Query(db_, rows).rows, before.rows); // replaced
}

TEST(PackageBuilder, BadSourcesAreRefusedWithFileAndLine) {
    const std::string header = "categoria: 30 | Teste\n";
    const std::string good = "A | Pergunta boa? | Um | Dois | Tr\xc3\xaas | Quatro | 1\n";
    const struct {
        std::string body;
        std::string message;
    } cases[] = {
        {"A | Falta uma? | Um | Dois | Tr\xc3\xaas | 1\n", "t.txt:2: expected 7 fields"},
        {"A | Vazia? | Um |  | Tr\xc3\xaas | Quatro | 1\n", "t.txt:2: answer 2 is missing"},
        {"A | Fora? | Um | Dois | Tr\xc3\xaas | Quatro | 5\n", "t.txt:2: right answer '5'"},
        {"E | N\xc3\xadvel? | Um | Dois | Tr\xc3\xaas | Quatro | 1\n", "t.txt:2: unknown level 'E'"},
        {"A | " + std::string(380, 'x') + " | Um | Dois | Tr\xc3\xaas | Quatro | 1\n", "t.txt:2: record of"},
        {good + "\n# comment\nB | pergunta  BOA? | 1 | 2 | 3 | 4 | 2\n",
         "t.txt:5: duplicate question (first at t.txt:2)"},
        {"A | S\xe2\x89\xa0mbolo? | Um | Dois | Tr\xc3\xaas | Quatro | 1\n",
         "t.txt:2: a character that Windows-1252"},
        // A TAB would shift the stored fields: this one would ship with right answer 3.
        {"A | Outra\tcom tab | a | b | c | 3 resposta | 2\n", "t.txt:2: a TAB or another control character"},
        {"A | Outra | a | b\x01"
         "b | c | d | 2\n",
         "t.txt:2: a TAB or another control character"},
    };
    for (const auto& c : cases) {
        const fs::path dir = Fresh("bad-bank");
        std::ofstream(dir / "t.txt") << header << c.body;
        std::vector<std::string> errors;
        LoadBank(dir.string(), &errors);
        ASSERT_FALSE(errors.empty()) << testing::PrintToString(c.body);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }

    // Through the tool: the error names the place, and no database appears.
    const fs::path dir = Fresh("bad-bank-tool");
    std::ofstream(dir / "t.txt") << header << good << "A | Fora? | Um | Dois | Tr\xc3\xaas | Quatro | 5\n";
    const auto run =
        RunProcess({QUIBO_PACK, "build-db", "--content", dir.string(), "--out", (dir / "q.fdb").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("t.txt:3: right answer '5'"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "q.fdb"));
    EXPECT_FALSE(fs::exists(dir / "q.fdb.part"));
}

TEST(PackageBuilder, ChecksAndListsADatabase) {
    const fs::path dir = Fresh("check");
    const std::string file = FixtureDatabase(dir);
    const auto run = RunProcess({QUIBO_PACK, "list", "--file", file});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("11\tA\tQual personagem do folclore tem uma perna só?\tSaci-Pererê"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("group 12 (Culinária)  A: 1  B: 1  C: 1  D: 1"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("9 questions, 0 damaged"), std::string::npos) << run.out;

    fb::Connection db;
    Open(db, file);
    ASSERT_TRUE(db.Execute("UPDATE PERGUNTAS SET QUESTAO = 'AAAA' WHERE NIVEL = 'D' AND IDGRUPO = 12"));
    db.Close();
    const auto damaged = RunProcess({QUIBO_PACK, "check", "--file", file});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.out.find("1 damaged"), std::string::npos) << damaged.out;
}

TEST(PackageBuilder, CheckRefusesWhatTheGameCouldNotInstallOrPlay) {
    const fs::path dir = Fresh("check-package");
    const std::string whole = FixturePackage(7);
    std::string crOnly = whole;
    for (size_t at; (at = crOnly.find("\r\n")) != std::string::npos;)
        crOnly.erase(at + 1, 1);
    const std::string q = Encrypted("Pergunta?\tA\tB\tC\tD\t1", Secrets().QuestionKey);
    const std::string longQuestion =
        Encrypted("Pergunta?\t" + std::string(400, 'a') + "\tB\tC\tD\t1", Secrets().QuestionKey);
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        {"cr-only.zqp", crOnly, "cr-only.zqp:1: the lines end in CR alone"},
        {"garbage.zqp", "\x89PNG\r\n\x1a\n\x00\x01binary", "no questions"},
        {"cut.zqp", whole.substr(0, whole.size() / 2), "says"},
        {"long.zqp", "P#:5\tCinco\r\nG#:501\t\t\t1\tF\t1\r\nQ#:501\tA\t" + longQuestion + "\r\n",
         "long.zqp:3: a stored question of"},
        {"number.zqp", "P#:5\tCinco\r\nG#:5x1\t\t\t1\tF\t1\r\nQ#:501\tA\t" + q + "\r\n", "number.zqp:2: "},
    };
    for (const auto& c : cases) {
        std::ofstream(dir / c.name, std::ios::binary) << c.text;
        const auto run = RunProcess({QUIBO_PACK, "check", "--file", (dir / c.name).string()});
        EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << c.name << "\n"
                                                                       << run.out << run.err;
    }
    // The CR-only file is still read as the game reads it: every question is counted.
    const auto crRun = RunProcess({QUIBO_PACK, "check", "--file", (dir / "cr-only.zqp").string()});
    EXPECT_NE(crRun.out.find("9 questions, 0 damaged"), std::string::npos) << crRun.out;

    fs::create_directories(dir / "folder.zqp");
    const auto folder = RunProcess({QUIBO_PACK, "check", "--file", (dir / "folder.zqp").string()});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_NE(folder.err.find("folder.zqp is not a regular file"), std::string::npos) << folder.err;

    std::ofstream(dir / "good.zqp", std::ios::binary) << whole;
    EXPECT_EQ(RunProcess({QUIBO_PACK, "check", "--file", (dir / "good.zqp").string()}).exitCode, 0);
}
