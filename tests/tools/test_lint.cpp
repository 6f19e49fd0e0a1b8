// The bank's checker, run as the authors run it: quibo-pack lint (QUIBO_PACK) on small banks
// written for each fault, measuring with the question screen's own font.
#include "tools/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writes the files (name -> lines after the category line) into a fresh folder and lints it.
ProcessResult Lint(const std::map<std::string, std::vector<std::string>>& files) {
    const fs::path dir = fs::path(testing::TempDir()) / "lint-bank";
    fs::remove_all(dir);
    fs::create_directories(dir);
    int number = 0;
    for (const auto& [name, lines] : files) {
        std::ofstream out(dir / name);
        out << "categoria: " << ++number << " | Categoria " << number << "\n";
        for (const auto& line : lines)
            out << line << "\n";
    }
    return RunProcess({QUIBO_PACK, "lint", "--content", dir.string()});
}

// The problems the checker gave, one a line, without the figures around them.
std::vector<std::string> Problems(const ProcessResult& r) {
    std::vector<std::string> problems;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (line.find(".txt:") != std::string::npos || line.rfind("level ", 0) == 0) problems.push_back(line);
    return problems;
}

} // namespace

TEST(Lint, EachFaultIsGivenWithItsFileAndLineAndAWaiverLetsItPass) {
    const std::string wide(40, 'M');
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> problems;
    } cases[] = {
        {"a clean question", {"A | Qual é a capital do Peru? | Lima | Quito | Bogotá | La Paz | 1"}, {}},
        {"the same answer twice, whatever its case and blanks",
         {"A | Qual é a capital do Peru? | Lima | Quito | lima  | La Paz | 1"},
         {"a.txt:2: answers 1 and 3 are the same"}},
        {"answers that differ by an accent are two answers",
         {"B | Qual palavra completa “Eu quero ___ sorvete”? | Mas | Más | Mais | Mau | 3"},
         {}},
        {"the right answer written in the question",
         {"A | Qual rio, o Amazonas, é o maior do Brasil? | Paraná | Amazonas | São Francisco | Tietê | 2"},
         {"a.txt:2: the right answer \"Amazonas\" is written in the question"}},
        {"a waived check",
         {"# lint: answer-in-question", "B | Qual é o sujeito de “Os meninos jogam bola”? | Jogam | Bola | "
                                        "Os meninos | Jogam bola | 3"},
         {}},
        {"an answer too wide for its box",
         {"A | Qual é a capital do Peru? | Lima | " + wide + " | Bogotá | La Paz | 1"},
         {"a.txt:2: answer 2 does not fit its box on the screen"}},
        {"a question too long for its box",
         {"A | Qual " + std::string(60, 'x') + " " + std::string(60, 'y') + " " + std::string(60, 'z') + " " +
          std::string(60, 'w') + "? | Lima | Quito | Bogotá | La Paz | 1"},
         {"a.txt:2: the question does not fit its box on the screen"}},
    };
    for (const auto& c : cases) {
        const ProcessResult r = Lint({{"a.txt", c.lines}});
        EXPECT_EQ(Problems(r), c.problems) << c.what << "\n" << r.out << r.err;
        EXPECT_EQ(r.exitCode, c.problems.empty() ? 0 : 1) << c.what;
    }
    const ProcessResult unknown = Lint({{"a.txt", {"# lint: everything", "A | Qual? | 1 | 2 | 3 | 4 | 1"}}});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("a.txt:2: unknown check 'everything'"), std::string::npos) << unknown.err;
}

TEST(Lint, TheSameFactAskedTwiceAnywhereInTheBankIsFound) {
    const std::string piano =
        "A | Qual destes instrumentos tem teclas brancas e pretas? | Violino | Flauta | "
        "Bateria | Piano | 4";
    struct Case {
        const char* what;
        std::string other;
        bool same;
    } cases[] = {
        {"reworded",
         "A | Qual instrumento musical tem teclas pretas e brancas? | Piano | Harpa | Tuba | Oboé | 1", true},
        {"the same answer to another fact",
         "B | Qual instrumento Chopin tocava em seus concertos? | Harpa | Piano | Cravo | Órgão | 2", false},
        {"asked the other way round",
         "A | O piano tem teclas de quais cores? | Azuis e verdes | Brancas e pretas | Só brancas | Só "
         "pretas | 2",
         true},
        {"another fact in the same words",
         "A | Qual destes instrumentos tem cordas? | Violino | Flauta | "
         "Bateria | Piano | 1",
         false},
    };
    for (const auto& c : cases) {
        const ProcessResult r = Lint({{"musica.txt", {piano}}, {"artes.txt", {c.other}}});
        const std::vector<std::string> expected = {"musica.txt:2: asks what artes.txt:2 asks"};
        EXPECT_EQ(Problems(r), c.same ? expected : std::vector<std::string>{}) << c.what << "\n" << r.out;
        // An author who means both waives it on either.
        if (c.same)
            EXPECT_EQ(
                Problems(Lint({{"musica.txt", {piano}}, {"artes.txt", {"# lint: duplicate", c.other}}})),
                std::vector<std::string>{})
                << c.what;
    }
}

TEST(Lint, ALevelKeepsItsRightAnswersSpreadAndNotTheLongest) {
    // Forty questions of level C, the right answer always the first and the longest (alike by
    // design: their likeness is waived).
    std::vector<std::string> lines;
    for (int n = 0; n < 40; ++n) {
        lines.push_back("# lint: duplicate");
        lines.push_back("C | Quanto é " + std::to_string(n) + " vezes " + std::to_string(n) + "? | " +
                        std::to_string(n * n) + " unidades | " + std::to_string(n * n + 1) + " | " +
                        std::to_string(n * n + 2) + " | " + std::to_string(n * n + 3) + " | 1");
    }
    const ProcessResult r = Lint({{"a.txt", lines}});
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> problems = Problems(r);
    EXPECT_EQ(
        problems.front(),
        "level C: the right answer is option 1 in 100% of its questions (18% to 32% keeps it from being "
        "guessed)");
    EXPECT_EQ(problems.back(),
              "level C: the right answer is the longest option in 100% of its questions (at most 35%)");
    EXPECT_NE(r.out.find("C\t40\t100% 0% 0% 0%\t100%"), std::string::npos) << r.out;
}
