// The package list's entries, the language folders they may be in, where a mirror keeps
// their archives; and the probe times and order that choose the mirror.
#include "mirrors.h"
#include "packlist.h"

#include <gtest/gtest.h>

namespace {

const std::string kDigest = "0123456789ABCDEF0123456789ABCDEF";

TEST(PackList, EntriesTellTheFileItsFolderAndWhatToDo) {
    const struct {
        std::string line, folder, fileName;
        TPackOperation operation;
        long long archiveBytes = 0;
    } cases[] = {
        {"quibo.vll=" + kDigest + "+", "", "quibo.vll", TPackOperation::Install},
        {"IMAGES\\Fundo.JPG=" + kDigest + "#", "IMAGES\\", "fundo.jpg", TPackOperation::Install},
        {"lang\\pt-br\\menu.txt=" + kDigest + "-", "lang\\pt-br\\", "menu.txt", TPackOperation::Delete},
        {"old.txt=" + kDigest + "=", "", "old.txt", TPackOperation::Keep},
        {"a/b.txt=" + kDigest + "+", "a\\", "b.txt", TPackOperation::Install},
        // Our publisher gives the archive's size before the operation; anything else there
        // gives none.
        {"quibo.vll=" + kDigest + " 2345+", "", "quibo.vll", TPackOperation::Install, 2345},
        {"quibo.vll=" + kDigest + " +", "", "quibo.vll", TPackOperation::Install},
        {"quibo.vll=" + kDigest + " 12a+", "", "quibo.vll", TPackOperation::Install},
        {"quibo.vll=" + kDigest + " -5+", "", "quibo.vll", TPackOperation::Install},
        {"quibo.vll=" + kDigest + " 99999999999999999999+", "", "quibo.vll", TPackOperation::Install},
        {"quibo.vll=" + kDigest + "2345+", "", "quibo.vll", TPackOperation::Install},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto entry = ParsePackEntry(c.line);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Folder, c.folder);
        EXPECT_EQ(entry->FileName, c.fileName);
        EXPECT_EQ(entry->Operation, c.operation);
        EXPECT_EQ(entry->ArchiveBytes, c.archiveBytes);
        EXPECT_EQ(entry->Value.substr(0, 32), kDigest);
    }
    EXPECT_EQ(FileArchiveAddress("http://m/", *ParsePackEntry("lang\\pt-br\\Menu.txt=" + kDigest + "+")),
              "http://m/quibo/lang/pt-br/_menu.txt");
    EXPECT_EQ(FileArchiveAddress("http://m/", *ParsePackEntry("quibo.vll=" + kDigest + "+")),
              "http://m/quibo/_quibo.vll");
    EXPECT_EQ(PackListName("upquibo101_102.vpx"), "packlist.102");
}

TEST(PackList, NamesThatLeaveTheProgramFolderAreRefused) {
    for (const std::string name : {"../../etc/x", "..\\x", "images\\..\\..\\x", "/etc/passwd", "\\x", "C:\\x",
                                   "c:x", "a\\\\b", "a\\", ".", "", "a\\.\\b", "bad\nname"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ParsePackEntry(name + "=" + kDigest + "+"));
    }
    EXPECT_FALSE(ParsePackEntry("no equals sign+"));
}

TEST(PackList, LanguageFoldersOfOtherLanguagesAreLeftAlone) {
    const struct {
        const char* name;
        int language;
        bool allowed;
    } cases[] = {
        {"lang\\pt-br\\menu.txt", 1, true}, {"lang\\en-us\\menu.txt", 1, false},
        {"LANG\\EN-US\\menu.txt", 2, true}, {"lang\\ge-de\\menu.txt", 2, false},
        {"lang\\ge-de\\menu.txt", 3, true}, {"lang\\fr-fr\\menu.txt", 1, true},
        {"images\\fundo.jpg", 2, true},     {"x\\lang\\en-us\\y\\z.txt", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LanguageAllows(*ParsePackEntry(std::string(c.name) + "=" + kDigest + "+"), c.language),
                  c.allowed);
    }
}

TEST(Mirrors, ProbeTimesKeysAndOrder) {
    const struct {
        double ms;
        const char* text;
    } times[] = {{123, "0123"}, {1400, "0400"}, {62500, "1500"}, {0.6, "0000"}, {59999, "0999"}};
    for (const auto& t : times)
        EXPECT_EQ(ProbeTimeText(t.ms), t.text) << t.ms;

    EXPECT_EQ(ProbeEntry("0400", "http://a"), " 0400) http://a");
    EXPECT_EQ(ProbeEntry("0000", "http://a"), "-----) http://a");
    EXPECT_EQ(ProbeEntry("0", "http://a"), "-----) http://a");
    EXPECT_EQ(ProbeAddress(" 0400) http://a"), "http://a");

    // 0.4 s and 1.2 s give 400 and 200: the slower sorts first. Equal keys go by address;
    // failed mirrors are dropped.
    std::vector<std::string> entries = {
        ProbeEntry(ProbeTimeText(400), "http://fast"), ProbeEntry(ProbeTimeText(1200), "http://slow/"),
        ProbeEntry("0", "http://down"), ProbeEntry("0250", "http://b"), ProbeEntry("0250", "http://A")};
    EXPECT_EQ(OrderMirrors(entries),
              (std::vector<std::string>{"http://slow/", "http://A/", "http://b/", "http://fast/"}));

    EXPECT_EQ(NormalizeHost("MIRROR.Example.com/Up"), "http://mirror.example.com/up");
    EXPECT_EQ(NormalizeHost("http://a.b"), "http://a.b");
    EXPECT_EQ(NormalizeHost("HTTP://a.b"), "http://a.b");
}

} // namespace
