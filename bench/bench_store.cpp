// The question store under load:
//  - FetchQuestion with 100,000 questions in the database: p50 and p99, beside a plain
//    one-row read by key with its own commit through the same connection (the floor of
//    any fetch);
//  - importing a 10,000-question package, against isql-fb running the same statements
//    with a commit after each, on copies of the same empty database.
// Prints "ratio NAME VALUE goal ..." lines for bench/run.sh.
#include "builder.h"
#include "datamodule.h"
#include "firebird.h"
#include "import.h"
#include "questionfetch.h"
#include "schema.h"
#include "settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// 10 groups x 4 levels x 2500 makes 100,000 rows, the range the keyed read draws IDCONTADOR from.
constexpr int kGroups = 10, kPerLevel = 2500; // 10 x 4 x 2500 = 100,000
const char kLevels[] = {'A', 'B', 'C', 'D'};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * (v.size() - 1))];
}

// Any old file is removed first so Create starts fresh. A failing schema statement returns false,
// and the caller then skips its benchmark.
bool EmptyDatabase(const std::string& file) {
    fs::remove(file);
    fb::Connection db;
    if (!db.Create(QuestionDatabase(file))) return false;
    for (const auto& s : SchemaStatements())
        if (!db.Execute(s)) return false;
    return true;
}

// The third field cycles 1, 2, 3, 4 as i runs 0 to 3. The text is encoded with QuestionKey, so
// rows have the same stored form as real questions.
std::string Record(int group, char level, int i) {
    return EncodeQuestion(
        {"Pergunta " + std::to_string(i) + " do grupo " + std::to_string(group) + " n\xedvel " + level,
         {"Primeira", "Segunda", "Terceira", "Quarta"},
         1 + i % 4},
        Secrets().QuestionKey);
}

void BenchFetch(const fs::path& dir) {
    const std::string file = (dir / "fetch.fdb").string();
    std::printf("building a database of %d questions...\n", kGroups * 4 * kPerLevel);
    if (!EmptyDatabase(file)) return;
    fb::Connection db;
    db.Open(QuestionDatabase(file));
    // All 100,000 inserts run in one transaction with a single commit. If that commit fails, the
    // error is printed and the fetch benchmark is abandoned.
    db.Begin();
    db.Execute("INSERT INTO PACOTE (IDPACOTE, DESCRICAO) VALUES (1, 'Bench')");
    for (int g = 1; g <= kGroups; ++g) {
        db.Execute(
            "INSERT INTO GRUPOS (IDGRUPO, SOMENTE_SERVIDOR, IDCATEGORIA, IDPACOTE) VALUES (?, 'F', ?, 1)",
            {int64_t{g}, int64_t{g}});
        for (char level : kLevels)
            for (int i = 0; i < kPerLevel; ++i)
                db.Execute("INSERT INTO PERGUNTAS (IDPACOTE, IDGRUPO, NIVEL, LIDA, QUESTAO) VALUES (1, ?, ?, "
                           "'F', ?)",
                           {int64_t{g}, std::string(1, level), fb::Blob{Record(g, level, i)}});
    }
    if (!db.Commit()) {
        std::printf("build failed: %s\n", db.LastError().c_str());
        return;
    }

    // A fixed seed gives the same sequence of groups, levels and keys on every run.
    std::mt19937 rng(2006);
    const int rounds = 3000;
    std::vector<double> fetch, floor;
    TQuestionFetch data(db);
    for (int i = 0; i < rounds; ++i) {
        const int group = 1 + static_cast<int>(rng() % kGroups);
        const char level = kLevels[rng() % 4];
        auto t0 = Clock::now();
        // Only the FetchQuestion call falls inside the timed span, and a failed fetch ends the
        // benchmark.
        if (!data.FetchQuestion(group, level)) {
            std::printf("fetch failed: %s\n", db.LastError().c_str());
            return;
        }
        fetch.push_back(Ms(Clock::now() - t0));
        fb::Result row;
        t0 = Clock::now();
        // The floor uses the same connection, so it pays the same per-statement cost as a fetch.
        db.Execute("SELECT QUESTAO FROM PERGUNTAS WHERE IDCONTADOR = ?", {int64_t(1 + rng() % 100000)}, &row,
                   512);
        floor.push_back(Ms(Clock::now() - t0));
    }
    const double p50 = Percentile(fetch, 0.5), p99 = Percentile(fetch, 0.99);
    std::printf("FetchQuestion over %d fetches: p50 %.3f ms, p99 %.3f ms (goal p99 <= 5 ms: %s)\n", rounds,
                p50, p99, p99 <= 5 ? "ok" : "MISSED");
    std::printf("one-row read by key with commit: p50 %.3f ms, p99 %.3f ms\n", Percentile(floor, 0.5),
                Percentile(floor, 0.99));
    // This is the ratio of medians; for example, 0.8 ms against 0.4 ms prints 2.00.
    std::printf("ratio fetch-p50/keyed-read-p50 %.2f (lower is better)\n", p50 / Percentile(floor, 0.5));
}

void BenchImport(const fs::path& dir, const std::string& isql) {
    const int questions = 10000;
    const std::string empty = (dir / "empty.fdb").string();
    if (!EmptyDatabase(empty)) return;

    // Fields are tab-separated and lines end in CRLF. The header rows declare package 50, category
    // 50 and group 5000 with 10000 questions.
    std::string package =
        "P#:50\tBench\r\nC#:50\tCategoria\r\nG#:5000\t01/01/2006\t00:00:00\t10000\tF\t50\r\n";
    // The script mirrors the package row for row, with a COMMIT after every statement.
    std::string script =
        "INSERT INTO PACOTE (IDPACOTE, DESCRICAO) VALUES (50, 'Bench');\nCOMMIT;\n"
        "INSERT INTO CATEGORIA (IDCATEGORIA, DESCRICAO) VALUES (50, 'Categoria');\nCOMMIT;\n"
        "INSERT INTO GRUPOS (IDGRUPO, DATA_PACOTE, HORA_PACOTE, TOTAL_PERGUNTAS, SOMENTE_SERVIDOR, "
        "IDCATEGORIA, IDPACOTE) VALUES (5000, '2006-01-01', '00:00:00', 10000, 'F', 50, 50);\nCOMMIT;\n";
    for (int i = 0; i < questions; ++i) {
        // The level cycles A, B, C, D, giving 2500 questions at each level.
        const char level = kLevels[i % 4];
        // The same encoded record goes into both the package and the script, so both imports store
        // identical data.
        const std::string stored = Record(5000, level, i);
        package += "Q#:5000\t" + std::string(1, level) + "\t" + stored + "\r\n";
        script += "INSERT INTO PERGUNTAS (IDPACOTE, IDGRUPO, NIVEL, LIDA, QUESTAO) VALUES (50, 5000, '" +
                  std::string(1, level) + "', 'F', '" + stored + "');\nCOMMIT;\n";
    }
    // This is the 10000 questions plus the package, category and group rows, 10003 in total.
    const int rows = questions + 3;

    // isql-fb, the same statements, a commit after each.
    const std::string theirs = (dir / "isql.fdb").string();
    // Both imports start from byte-identical copies of the same empty database.
    fs::copy_file(empty, theirs, fs::copy_options::overwrite_existing);
    std::ofstream(dir / "import.sql") << script;
    const std::string command = isql + " -q -user " + Secrets().DatabaseUser + " -password x -i " +
                                (dir / "import.sql").string() + " " + theirs + " > /dev/null";
    auto t0 = Clock::now();
    // isql-fb's time includes process startup. A nonzero exit only prints a warning, and its time
    // still counts.
    if (std::system(command.c_str()) != 0) std::printf("isql-fb reported errors\n");
    const double isqlSeconds = Ms(Clock::now() - t0) / 1000;

    const std::string ours = (dir / "ours.fdb").string();
    fs::copy_file(empty, ours, fs::copy_options::overwrite_existing);
    fb::Connection db;
    db.Open(QuestionDatabase(ours));
    fs::create_directories(dir / "updates");
    // The file is written in binary mode so the CRLF line ends reach the importer unchanged.
    std::ofstream(dir / "updates" / "package.zqp", std::ios::binary) << package;
    t0 = Clock::now();
    ImportPackageFile(db, (dir / "updates" / "package.zqp").string());
    const double ourSeconds = Ms(Clock::now() - t0) / 1000;

    fb::Result count;
    // The count shows how many questions actually landed; it is printed from the first column as
    // text.
    db.Execute("SELECT COUNT(*) FROM PERGUNTAS", {}, &count);
    std::printf(
        "import of %d rows: ours %.0f rows/s (%.1f s, %s questions stored), isql-fb %.0f rows/s (%.1f s)\n",
        rows, rows / ourSeconds, ourSeconds, count.rows.at(0)[0]->c_str(), rows / isqlSeconds, isqlSeconds);
    // rows/ourSeconds divided by rows/isqlSeconds reduces to isqlSeconds/ourSeconds. For example,
    // isql-fb at 20 s against ours at 16 s gives 1.25, which prints ok.
    const double ratio = isqlSeconds / ourSeconds;
    std::printf("ratio import-rows-per-second/isql-fb %.3f goal>=0.90 %s\n", ratio,
                ratio >= 0.9 ? "ok" : "BELOW");
}

} // namespace

int main(int argc, char** argv) {
    const fs::path dir = fs::temp_directory_path() / "quibo-bench-store";
    // Clears anything left by an earlier run before the benchmark databases are created.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // "fetch" or "import" selects one benchmark; any other argument runs neither.
    const std::string what = argc > 1 ? argv[1] : "all";
    if (what == "all" || what == "fetch") BenchFetch(dir);
    if (what == "all" || what == "import") BenchImport(dir, "isql-fb");
    fs::remove_all(dir);
    return 0;
}
