#include "codepage.h"
#include "settings.h"
#include "text.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

TEST(CutToken, SplitsFromTheFront) {
    std::string text = "a\tbb\t\tc";
    EXPECT_EQ(CutToken(text, '\t'), "a");
    EXPECT_EQ(CutToken(text, '\t'), "bb");
    EXPECT_EQ(CutToken(text, '\t'), ""); // empty field between two tabs
    EXPECT_EQ(text, "c");
    EXPECT_EQ(CutToken(text, '\t'), "c"); // no separator left: whole text, text empties
    EXPECT_EQ(text, "");
    EXPECT_EQ(CutToken(text, '\t'), "");
}

TEST(CutToken, LeadingSeparatorGivesEmptyToken) {
    std::string text = "|x";
    EXPECT_EQ(CutToken(text, '|'), "");
    EXPECT_EQ(text, "x");
}

TEST(CutTokenInt, ReadsDecimalWithZeroInFront) {
    const struct {
        std::string text;
        int32_t value;
    } cases[] = {{"", 0}, {"0012", 12}, {"7", 7}, {"2147483647", 2147483647}};
    for (const auto& c : cases) {
        std::string text = c.text + "\trest";
        EXPECT_EQ(CutTokenInt(text, '\t'), c.value) << c.text;
        EXPECT_EQ(text, "rest");
    }
}

TEST(CutTokenInt, NonNumbersRaise) {
    for (std::string bad : {"x", "-5", "1 2", " 5", "12a", "2147483648", "0x10"}) {
        std::string text = bad;
        EXPECT_THROW(CutTokenInt(text, '\t'), EConvertError) << bad;
    }
}

TEST(PackNumber, PairsOfDigitsPlus32) {
    const struct {
        int64_t value;
        std::string packed;
    } cases[] = {
        {0, " "},
        {5, std::string(1, char(37))},
        {100, std::string{char(33), char(32)}},
        {2006, std::string{char(52), char(38)}},
        {123456, std::string{char(44), char(66), char(88)}},
        {99, std::string(1, char(131))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackNumber(c.value), c.packed) << c.value;
        EXPECT_EQ(UnpackNumber(c.packed), c.value) << c.value;
    }
}

TEST(PackNumber, RoundTripsEvery32BitMagnitude) {
    for (int64_t v = 1; v <= 4294967295LL; v = v * 3 + 1)
        EXPECT_EQ(UnpackNumber(PackNumber(v)), v);
    EXPECT_EQ(UnpackNumber(PackNumber(4294967295LL)), 4294967295LL);
}

TEST(UnpackNumber, BlankTextIsZeroButTrailingBlankIsADigitPair) {
    EXPECT_EQ(UnpackNumber(""), 0);
    EXPECT_EQ(UnpackNumber("  "), 0);
    EXPECT_EQ(UnpackNumber(std::string{char(33), char(32)}), 100);
    EXPECT_THROW(UnpackNumber(std::string{char(33), char(10)}), EConvertError);
    EXPECT_THROW(UnpackNumber(std::string{char(33), char(132)}), EConvertError);
    EXPECT_THROW(UnpackNumber(std::string(12, char(131))), EConvertError); // beyond 64 bits
}

TEST(PackLength, HighByteFirst) {
    EXPECT_EQ(PackLength(300), (std::string{char(1), char(44)}));
    EXPECT_EQ(UnpackLength(std::string{char(1), char(44), 'x'}), 300);
    EXPECT_EQ(UnpackLength(PackLength(65535)), 65535);
    EXPECT_THROW(UnpackLength("x"), EConvertError);
}

TEST(PadText, Modes) {
    const struct {
        std::string text;
        int width;
        char fill;
        int mode;
        std::string result;
    } cases[] = {
        {"7", 2, '0', 1, "07"},      {"123456789012", 10, '0', 1, "123456789012"},
        {"ab", 5, '.', 2, "ab..."},  {"ab", 2, '.', 2, "ab"},
        {"ab", 6, '*', 0, "**ab**"}, {"ab", 5, '*', 0, "*ab**"}, // the odd fill goes behind
        {"ab", 2, '*', 0, "ab"},     {"abc", 2, '*', 0, "Quantidade menor que a string!"},
        {"", 0, '*', 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PadText(c.text, c.width, c.fill, c.mode), c.result)
            << c.text << " " << c.width << " " << c.mode;
}

TEST(Cp1252, RoundTripsEveryDefinedByteAndMapsTheHighRange) {
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    bool exact = false;
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all), &exact), all);
    EXPECT_TRUE(exact);
    EXPECT_EQ(Cp1252ToUtf8("\x80 S\xe3o Jos\xe9 \x93ok\x94"), "€ São José “ok”");
    EXPECT_EQ(Utf8ToCp1252("Ação ✓", &exact), "A\xe7\xe3o ?");
    EXPECT_FALSE(exact);
    EXPECT_EQ(Utf8ToCp1252("a\xc3(b\xe2\x82", &exact), "a?(b?"); // broken UTF-8
    EXPECT_FALSE(exact);
}

TEST(Cp1252, UpperCaseTurnsTheAccentedLettersToo) {
    const struct {
        const char* text;
        const char* upper;
    } cases[] = {
        {"Por favor, conecte-se \xe0 internet...", "POR FAVOR, CONECTE-SE \xc0 INTERNET..."},
        {"mai\xfasculas s\xe3o diferentes de min\xfasculas",
         "MAI\xdaSCULAS S\xc3O DIFERENTES DE MIN\xdaSCULAS"},
        {"a\xe7\xe3o, p\xf4r, \xe1gua, \xeancora, \xfc"
         "ber, \xf1, \xe6\xf8\xe5\xfe\xf0",
         "A\xc7\xc3O, P\xd4R, \xc1GUA, \xcaNCORA, \xdc"
         "BER, \xd1, \xc6\xd8\xc5\xde\xd0"},
        // No capital of their own in Latin-1, not letters, or capitals already.
        {"\xdf\xff\xf7\xb5\xaa\xba\x9a\x9c\x9e", "\xdf\xff\xf7\xb5\xaa\xba\x9a\x9c\x9e"},
        {"\xc0\xc9\xd7 AZ 09 @[`{", "\xc0\xc9\xd7 AZ 09 @[`{"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp1252Upper(c.text), c.upper) << Cp1252ToUtf8(c.text);
}

TEST(SplitLines, EveryLineEndAndALastLineWithout) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"\n\r", {"", ""}}, // LF then a lone CR: two empty lines
        {"", {}},
        {"only", {"only"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(DayMonthYear, ReadsValidDatesAndRefusesTheRest) {
    EXPECT_EQ(ReadDayMonthYear("01/12/2005"), (TDate{2005, 12, 1}));
    EXPECT_EQ(ReadDayMonthYear("5/3/2026"), (TDate{2026, 3, 5}));
    EXPECT_EQ(ReadDayMonthYear("29/02/2024"), (TDate{2024, 2, 29}));
    EXPECT_EQ(ReadDayMonthYear(""), std::nullopt);
    EXPECT_EQ(ReadDayMonthYear("  "), std::nullopt);
    for (const char* bad : {"31/04/2026", "29/02/2025", "00/01/2000", "1/13/2000", "1/1/0", "1/1/10000",
                            "x/1/2000", "2000-01-01"})
        EXPECT_THROW(ReadDayMonthYear(bad), EConvertError) << bad;
    EXPECT_EQ(FormatDayMonthYear({2026, 3, 5}), "05/03/2026");
}

TEST(Secrets, DefaultsAndOverrides) {
    const TSecrets d = DefaultSecrets();
    EXPECT_EQ(d.DatabasePassword, "plumtoads");
    EXPECT_EQ(d.QuestionKey.size(), 32u);
    EXPECT_EQ(d.RecordsKey.size(), 21u);
    for (unsigned char c : d.RecordsKey)
        EXPECT_LT(c, 32);
    ASSERT_EQ(d.StartupPassphrase.size(), 4u);
    for (char c : d.StartupPassphrase)
        EXPECT_TRUE(c >= 'a' && c <= 'z');
    EXPECT_EQ(d.AccountServerKey.size(), 26u);
    EXPECT_EQ(d.RoomServerKey.size(), 26u);

    const std::string file = testing::TempDir() + "secrets-test.cfg";
    EXPECT_TRUE(LoadSecrets(file + ".missing")); // no file: defaults stay
    std::ofstream(file) << "# operator overrides\nDatabasePassword = hunter2\n"
                           "RoomServerKey=hex:00ff41"
                        << std::string(46, '0') << "\n";
    ASSERT_TRUE(LoadSecrets(file));
    EXPECT_EQ(Secrets().DatabasePassword, "hunter2");
    EXPECT_EQ(Secrets().RoomServerKey, std::string("\x00\xff\x41", 3) + std::string(23, '\0'));
    EXPECT_EQ(Secrets().QuestionKey, d.QuestionKey);

    std::string error;
    const struct {
        std::string line, says;
    } bad[] = {
        {"Nonsense=1", "unknown setting \"Nonsense\""},
        {"QuestionKey=hex:abc", "not valid hex"},
        {"QuestionKey=hex:zz", "not valid hex"},
        {"QuestionKey=hex:" + std::string(131072, 'a'), "QuestionKey must be 32 bytes, not 65536"},
        {"StartupPassphrase=abc", "StartupPassphrase must be 4 bytes, not 3"},
        {"DatabasePassword=", "DatabasePassword must be 1 to 255 bytes, not 0"},
    };
    for (const auto& b : bad) {
        std::ofstream(file) << b.line << "\n";
        EXPECT_FALSE(LoadSecrets(file, &error)) << b.line.substr(0, 40);
        EXPECT_NE(error.find(":1: "), std::string::npos) << error;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
        EXPECT_EQ(Secrets().DatabasePassword, "hunter2"); // a bad file changes nothing
    }

    chmod(file.c_str(), 0600);
    EXPECT_FALSE(SecretsOpenToOthers(file));
    chmod(file.c_str(), 0644);
    EXPECT_TRUE(SecretsOpenToOthers(file));
    std::remove(file.c_str());
}
