// The update index: its envelope both ways and the sections of its text.
#include "index.h"
#include "settings.h"

#include "text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string Hex(const std::string& bytes) {
    // Each byte becomes two upper-case hex digits, high half first; for example, 'K' (0x4B)
    // becomes "4B".
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes)
        out += std::string{digits[c >> 4], digits[c & 15]};
    return out;
}

// The index has four list sections. [FILES] ends in a blank line before [SERVERS], and the tests
// check that this blank line is kept.
const std::vector<std::string> kIndex = {"[VERSION]",
                                         "102",
                                         "[SWITCH]",
                                         "011110",
                                         "[LINKS]",
                                         "espelho1.exemplo.br/quibo",
                                         "http://espelho2.exemplo.br",
                                         "[TARGET]",
                                         "quibo.vll=0123456789ABCDEF0123456789ABCDEF",
                                         "[FILES]",
                                         "images\\fundo.jpg=FEDCBA9876543210FEDCBA9876543210",
                                         "",
                                         "[SERVERS]",
                                         "jogo.exemplo.br:7770"};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    // Every line ends in CR LF, the last one included.
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

TEST(Index, TheEnvelopeBothWays) {
    EXPECT_EQ(Hex(Rc4("Key", "Plaintext")), "BBF316E8D940AF0AD3"); // the cipher's published vector
    // A second known vector checks a longer key and message.
    EXPECT_EQ(Hex(Rc4("Secret", "Attack at dawn")), "459448701A190F4FA514250A38D4");
    EXPECT_EQ(IndexPassphrase("QUIBO"), "quiboWr4ith K1t");

    const std::string phrase = IndexPassphrase("quibo");
    const std::string line = SealIndex(Joined(kIndex), phrase);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos); // one line
    const auto opened = OpenIndex({line}, phrase);
    ASSERT_TRUE(opened);
    // The opened lines equal kIndex exactly. So the CR LF after the last line adds no empty entry,
    // while the blank line inside survives.
    EXPECT_EQ(*opened, kIndex);

    // A file sealed by another implementation of the same envelope (the fuzz seed).
    std::ifstream seed(QUIBO_SOURCE_DIR "/tests/fuzz/corpus/fuzz_index/sealed.ufp", std::ios::binary);
    std::stringstream file;
    file << seed.rdbuf();
    // The seed file is read whole, split into lines and opened with the same phrase. This shows
    // both implementations agree on the cipher and the phrase.
    const auto seeded = OpenIndex(SplitLines(file.str()), phrase);
    ASSERT_TRUE(seeded);
    TUpdateIndex fromSeed;
    EXPECT_EQ(ParseIndex(*seeded, fromSeed), TIndexProblem::None);
    EXPECT_EQ(fromSeed.Servers, std::vector<std::string>{"jogo.exemplo.br:7770"});

    // Text that is not Base64 gives no result at all.
    EXPECT_FALSE(OpenIndex({"isto não é Base64!"}, phrase));
    // A wrong phrase still opens, because opening does not check the key. The garbled text is only
    // caught when parsed, as Corrupt.
    const auto wrongKey = OpenIndex({line}, "outra frase");
    ASSERT_TRUE(wrongKey);
    TUpdateIndex index;
    EXPECT_EQ(ParseIndex(*wrongKey, index), TIndexProblem::Corrupt);
}

TEST(Index, TheSectionsOfItsText) {
    TUpdateIndex index;
    ASSERT_EQ(ParseIndex(kIndex, index), TIndexProblem::None);
    EXPECT_EQ(index.ServerVersion, "102");
    EXPECT_EQ(index.Hosts,
              (std::vector<std::string>{"espelho1.exemplo.br/quibo", "http://espelho2.exemplo.br"}));
    // Entries from [TARGET] and [FILES] go into one list in file order, and the blank line that
    // ends [FILES] is kept as an entry.
    EXPECT_EQ(index.FilesMd5,
              (std::vector<std::string>{"quibo.vll=0123456789ABCDEF0123456789ABCDEF",
                                        "images\\fundo.jpg=FEDCBA9876543210FEDCBA9876543210", ""}));
    EXPECT_EQ(index.Servers, std::vector<std::string>{"jogo.exemplo.br:7770"});
    // Switch(n) reads the nth character of "011110", counting from 1. Position 1 is '0' (false), 2
    // and 5 are '1' (true), 6 is '0' (false), and 7 is past the end (false).
    EXPECT_FALSE(index.Switch(1));
    EXPECT_TRUE(index.Switch(2));
    EXPECT_TRUE(index.Switch(5));
    EXPECT_FALSE(index.Switch(6));
    EXPECT_FALSE(index.Switch(7));

    // A header counts only in upper case at the very start of its line. A list body ends at any
    // header, known or not, so [OUTRO] takes b.br away from [LINKS] and leaves no mirror.
    const struct {
        const char* what;
        std::vector<std::string> lines;
        TIndexProblem problem;
    } cases[] = {
        {"empty", {}, TIndexProblem::Corrupt},
        {"lower case", {"[version]", "102"}, TIndexProblem::Corrupt},
        {"a blank before", {" [VERSION]", "102"}, TIndexProblem::Corrupt},
        {"no mirrors", {"[VERSION]", "102", "[TARGET]", "quibo.vll=0"}, TIndexProblem::NoUrl},
        {"no files", {"[VERSION]", "102", "[LINKS]", "a.br"}, TIndexProblem::NoFiles},
        {"a body ends at any header",
         {"[VERSION]", "102", "[LINKS]", "[OUTRO]", "b.br", "[TARGET]", "x=1"},
         TIndexProblem::NoUrl},
        {"a release that is no number",
         {"[VERSION]", "102", "[LINKS]", "a.br", "[TARGET]", "x=1", "[RELEASE]", "-5", "2027-01-01"},
         TIndexProblem::Corrupt},
    };
    for (const auto& c : cases) {
        TUpdateIndex parsed;
        EXPECT_EQ(ParseIndex(c.lines, parsed), c.problem) << c.what;
    }

    // Headers may repeat: the lists add up and the last version wins.
    TUpdateIndex twice;
    ASSERT_EQ(ParseIndex({"[VERSION]", "101", "[LINKS]", "a.br", "[VERSION]", "103", "[LINKS]", "b.br",
                          "[FILES]", "x=1", "[TARGET]", "y=2"},
                         twice),
              TIndexProblem::None);
    EXPECT_EQ(twice.ServerVersion, "103");
    EXPECT_EQ(twice.Hosts, (std::vector<std::string>{"a.br", "b.br"}));
    // [FILES] comes before [TARGET] in the text, so x=1 comes before y=2 in the combined list.
    EXPECT_EQ(twice.FilesMd5, (std::vector<std::string>{"x=1", "y=2"}));

    // The release section, which a reader of the older format skips as unknown.
    TUpdateIndex released;
    ASSERT_EQ(ParseIndex({"[VERSION]", "102", "[LINKS]", "a.br", "[TARGET]", "x=1", "[RELEASE]", "102",
                          "2027-01-12"},
                         released),
              TIndexProblem::None);
    // The first line after [RELEASE] is parsed as a number and the second is kept as text in
    // Expires. Neither reaches FilesMd5.
    EXPECT_EQ(released.Release, 102);
    EXPECT_EQ(released.Expires, "2027-01-12");
    EXPECT_EQ(released.FilesMd5, std::vector<std::string>{"x=1"});
    EXPECT_EQ(index.Release, 0) << "an index without it";
}
