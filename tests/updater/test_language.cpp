// The language chosen in "lang.bin" and the words of the updater in it.
#include "configfile.h"
#include "language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(Language, TheFileChoosesOneOfThree) {
    const fs::path file = fs::path(testing::TempDir()) / ("lang-" + std::to_string(getpid()) + ".bin");
    const struct {
        const char* content;
        int index;
    } cases[] = {
        {"pt-br", 1}, {"  EN-US \r\n", 2}, {"ge-de\n", 3}, {"pt-br\r\nen-us\r\n", 0},
        {"", 0},      {"fr-fr", 0},        {"pt_br", 0},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        EXPECT_EQ(SelectLanguage(file.string(), true), c.index) << c.content;
    }
    fs::remove(file);
    EXPECT_EQ(SelectLanguage(file.string(), false), 0); // the helper writes none
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(SelectLanguage(file.string(), true), 1); // the updater writes "pt-br"
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    // Only the first five characters are compared, so whatever line ending follows does not
    // matter.
    EXPECT_EQ(first.substr(0, 5), "pt-br");
    fs::remove(file);
}

TEST(Language, EveryKeyInEveryLanguage) {
    // The pieces carry their own spaces: TXT_RECEIVED is "recebidos " and TXT_OF is " de ", placed
    // around the numbers.
    EXPECT_EQ(LangText(1, "TXT_RECEIVED") + "12" + LangText(1, "TXT_OF") + "40 KBytes",
              "recebidos 12 de 40 KBytes");
    EXPECT_EQ(LangText(2, "txt_of"), " of "); // keys in any case
    EXPECT_EQ(LangText(3, "MSG_DONE"), "Done!");
    EXPECT_EQ(LangText(1, "MSG_DONE"), "Concluído!");
    EXPECT_EQ(LangText(1, "CMP_LINKURL"), kProductAddress);
    // An unknown key gives "LANG_ERROR: " followed by the key, not an empty string.
    EXPECT_EQ(LangText(2, "MSG_NOSUCHKEY"), "LANG_ERROR: MSG_NOSUCHKEY");
    // Each listed key must exist in languages 1 through 3.
    for (const char* key : {"MSG_WARNERROR", "MSG_INDEXNOTFOUND", "MSG_TOAUTOUPDATE", "CMP_CANCELDOWNLOAD"})
        for (int language = 1; language <= 3; ++language)
            EXPECT_EQ(LangText(language, key).find("LANG_ERROR"), std::string::npos)
                << key << " " << language;
    // Languages 2 and 3 share this text.
    EXPECT_EQ(LangText(2, "MSG_TOAUTOUPDATE"), LangText(3, "MSG_TOAUTOUPDATE"));
}

TEST(Settings, TheProxyFileKeepsItsSettingsSorted) {
    const fs::path file = fs::path(testing::TempDir()) / ("updater-" + std::to_string(getpid()) + ".prx");
    fs::remove(file);
    TConfigFile config;
    // Opening a missing file returns false, yet the writes that follow are kept, and closing
    // creates the file.
    EXPECT_FALSE(config.OpenConfig(file.string(), true));
    config.WriteString("server", "proxy.exemplo.br");
    config.WriteString("port", "3128");
    config.WriteBool("authentication", true, false);
    config.WriteString("login", "ana");
    // CR and LF are dropped, so the value cannot start a line of its own. It is saved as
    // "segredoport=1".
    config.WriteString("password", "segredo\r\nport=1"); // stays one line
    // A second write to a key replaces the first.
    config.WriteString("port", "8080");
    EXPECT_TRUE(config.CloseConfig());
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Keys come out sorted, one per line ending in CR LF, and a true bool is written as 1.
    EXPECT_EQ(text.str(), "authentication=1\r\nlogin=ana\r\npassword=segredoport=1\r\nport=8080\r\n"
                          "server=proxy.exemplo.br\r\n");
    // Only the owner may read and write the file, mode 0600.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    std::ofstream(file, std::ios::binary | std::ios::trunc) << "authentication=TRUE\r\nport=3128\r\n";
    ASSERT_TRUE(config.OpenConfig(file.string(), false));
    // "TRUE" reads as true, and a missing key reads as false.
    EXPECT_TRUE(config.ReadBool("authentication"));
    EXPECT_FALSE(config.ReadBool("missing"));
    EXPECT_EQ(config.ReadString("port"), "3128");
    // Keys must match exactly; "por" does not find "port".
    EXPECT_EQ(config.ReadString("por"), "");
    // The file was opened with false, so closing does not write back and this change is lost.
    config.WriteString("port", "1");
    EXPECT_TRUE(config.CloseConfig()); // not written back
    std::ifstream again(file, std::ios::binary);
    std::stringstream kept;
    kept << again.rdbuf();
    EXPECT_EQ(kept.str(), "authentication=TRUE\r\nport=3128\r\n");
    fs::remove(file);
}

// The messages use \r between lines. The token "Updater v" keeps its first seven characters,
// "Updater", upper-cased to "UPDATER" after the opening given as the third argument.
TEST(Language, TheMessageOfARunningCopyNamesItsToken) {
    EXPECT_EQ(RunningCopyText(1, " quibo"),
              "Já há uma versão do QUIBO rodando!\r\rSe esta é uma mensagem "
              "inesperada, é possível que\ro sistema tenha travado o software na "
              "memória...\rUma das soluções é reiniciar o seu computador.\r\rObrigado!");
    // The helper's own English, with the token's first seven characters.
    EXPECT_EQ(
        RunningCopyText(3, "Updater v", "There is alread a version of "),
        "There is alread a version of UPDATER running!\r\rIf this is an unexpected message, it is possible "
        "the\rsystem has locked the software in the memory...\rOne of the solutions is to restart the "
        "computer.\r\rThank you!");
}
