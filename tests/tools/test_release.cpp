// quibo-pack's keys, release and offer run as real processes (QUIBO_PACK) on real folders;
// what they write is read back with the updater's own readers: the archive extraction, the
// index envelope and sections, the key lists and the signed statements.
#include "cipher.h"
#include "codepage.h"
#include "extract.h"
#include "filebytes.h"
#include "index.h"
#include "packlist.h"
#include "signature.h"
#include "statement.h"
#include "text.h"
#include "tools/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>

namespace fs = std::filesystem;

namespace {

ProcessResult Pack(std::vector<std::string> args) {
    args.insert(args.begin(), QUIBO_PACK);
    return RunProcess(args);
}

testing::AssertionResult Succeeded(const ProcessResult& r) {
    if (r.exitCode == 0 && r.err.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "exit " << r.exitCode << ", stderr: " << r.err;
}

std::string Le32(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF), 0, 0};
}

// Every regular file below the folder, by its path relative to it ("/" separators).
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) files[fs::relative(e.path(), folder).generic_string()] = ReadAll(e.path());
    return files;
}

std::string Lower(std::string text) {
    return AsciiLower(std::move(text));
}

using Files = std::map<std::string, std::string>; // path with "/" -> bytes

const std::string kNews = "Versão 102: perguntas novas e o placar de volta!\n";

// An installed program folder and the new one: a changed, an added (in a sub-folder, named in
// mixed case), a removed and an unchanged file, language files, a changed updater and the
// files an installation keeps for itself.
Files OldFolder(const std::string& fundo) {
    return {{"quibo.vll", "cliente 101"},
            {"quibo.exe", "atualizador 101"},
            {"quibo.vau", "renovo"},
            {"images/fundo.jpg", fundo},
            {"images/logo.png", "logo 101"},
            {"sfx/antigo.wav", "som que sai"},
            {"lang/pt-br/menu.txt", "Menu 101"},
            {"lang/en-us/menu.txt", "Menu 101 en"},
            {"database/qzd.fdb", "base 101"},
            {"version.bin", Le32(101)},
            {"news.txt", "Notícias velhas\r\n\r\n[www.mossgate-studios.com.br]\r\n"},
            {"lang.bin", "pt-br\r\n"},
            {"secrets.cfg", "MirrorUser=outro\n"},
            {"quibo.log", "sessão"},
            {"zfmg.dat", "recordes"},
            {"updates/package.zqp", "pacote à espera"}};
}

Files NewFolder(const std::string& fundo, const std::string& novo) {
    return {{"quibo.vll", "cliente 102"},
            {"quibo.exe", "atualizador 102"},
            {"quibo.vau", "renovo"},
            {"images/fundo.jpg", fundo},
            {"images/logo.png", "logo 102"},
            {"images/sub/Novo.PNG", novo},
            {"vazio.txt", ""},
            {"lang/pt-br/Menu.txt", "Menu 102"},
            {"lang/en-us/menu.txt", "Menu 102 en"},
            {"database/qzd.fdb", "base 102"},
            {"lang.bin", "en-us\r\n"},
            {"secrets.cfg", "MirrorPassword=x\n"},
            {"quibo.set", "conta"},
            {"updater.prx", "server=proxy"},
            {"web_news.txt", "notícias baixadas"},
            {"nosound.plz", ""},
            {"Quibo.LOG", "sessão"},
            {"images/debug.log", "depuração"},
            {"patch/quibo.exe", "atualizador à espera"}};
}

class Release : public testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(testing::TempDir()) / ("release-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        std::mt19937 random(3);
        fundo.resize(50000);
        novo.resize(120000);
        for (std::string* bytes : {&fundo, &novo})
            for (char& c : *bytes)
                c = static_cast<char>(random());
        for (const auto& [name, bytes] : OldFolder(fundo))
            WriteAll(root / "old" / name, bytes);
        for (const auto& [name, bytes] : NewFolder(fundo, novo))
            WriteAll(root / "new" / name, bytes);
        WriteAll(root / "news.txt", kNews);
        rootKey = root / "offline" / "root.pem";
        online = root / "online";
        fs::create_directories(rootKey.parent_path());
        ASSERT_TRUE(Succeeded(Pack({"keys", "init", "--root", rootKey.string(), "--out", online.string()})));
        std::string error;
        const auto list = NewestKeyList((online / "keys").string(), &error);
        ASSERT_TRUE(list) << error;
        keys = *list;
    }
    std::string Key(const char* role) const { return (online / (std::string(role) + ".pem")).string(); }
    // The statement of a file of the tree, checked as the updater checks it.
    std::optional<TStatement> Verified(const fs::path& file, const TExpected& expected) const {
        return VerifySigned(keys, UtcDate(std::time(nullptr)), expected, BytesIdOf(ReadAll(file)),
                            ReadAll(file.string() + ".sig"));
    }
    void TearDown() override { fs::remove_all(root); }

    std::map<std::string, std::string> Options(const fs::path& out) const {
        return {{"--old", (root / "old").string()},
                {"--new", (root / "new").string()},
                {"--old-version", "101"},
                {"--new-version", "102"},
                {"--links", "http://espelho1.exemplo.br/quibo,espelho2.exemplo.br"},
                {"--servers", "jogo.exemplo.br:7770"},
                {"--switches", "011110"},
                {"--keys", (online / "keys").string()},
                {"--index-key", Key("index")},
                {"--files-key", Key("files")},
                {"--news-key", Key("news")},
                {"--out", out.string()},
                {"--news", (root / "news.txt").string()}};
    }
    static ProcessResult Publish(const std::map<std::string, std::string>& options) {
        std::vector<std::string> args = {"release"};
        for (const auto& [name, value] : options) {
            args.push_back(name);
            args.push_back(value);
        }
        return Pack(args);
    }

    // The one member of a downloaded archive, taken out as the updater does.
    std::string MemberOf(const fs::path& archive, const std::string& member) {
        const fs::path folder = root / "extracted";
        fs::remove_all(folder);
        TMGCompress compress;
        EXPECT_EQ(compress.Extract(archive.string(), folder.string(), "*"), TExtractResult::Extracted)
            << archive << ": " << compress.Why;
        const Files inside = Tree(folder);
        EXPECT_EQ(inside.size(), 1u) << archive;
        EXPECT_EQ(inside.count(member), 1u) << archive << " has no " << member;
        return inside.count(member) ? inside.at(member) : "";
    }

    fs::path root, rootKey, online;
    TKeyList keys;
    std::string fundo, novo;
};

TEST_F(Release, TheMirrorTreeReadsBackWithTheUpdatersReaders) {
    const fs::path out = root / "mirror";
    const ProcessResult published = Publish(Options(out));
    ASSERT_TRUE(Succeeded(published));
    EXPECT_NE(published.out.find("upquibo101_102.vpx: 10 file(s) to fetch, 1 to delete"), std::string::npos)
        << published.out;

    const std::string news = Utf8ToCp1252(kNews);
    const Files delivered = {{"database/qzd.fdb", "base 102"},
                             {"images/logo.png", "logo 102"},
                             {"images/sub/Novo.PNG", novo},
                             {"lang/en-us/menu.txt", "Menu 102 en"},
                             {"lang/pt-br/Menu.txt", "Menu 102"},
                             {"news.txt", news},
                             {"quibo.exe", "atualizador 102"},
                             {"quibo.vll", "cliente 102"},
                             {"vazio.txt", ""},
                             {"version.bin", Le32(102)}};
    const auto entry = [](std::string name, const std::string& bytes) {
        std::replace(name.begin(), name.end(), '/', '\\');
        return name + "=" + MD5Hex(bytes);
    };

    // The tree holds exactly this: nothing unchanged, nothing of an installation's own.
    std::set<std::string> expectedFiles = {"quibo.ufx", "upquibo101_102.vpx", "test.sfp", "news_quibo.txt",
                                           "keys/1.txt"};
    std::map<std::string, std::pair<std::string, std::string>> archives; // archive -> member, bytes
    for (const auto& [name, bytes] : delivered) {
        const size_t slash = name.rfind('/');
        const std::string member = Lower(name.substr(slash == std::string::npos ? 0 : slash + 1));
        const std::string archive =
            "quibo/" + (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + "_" + member;
        archives[archive] = {member, bytes};
        expectedFiles.insert(archive);
    }
    for (const std::string& name : std::set<std::string>(expectedFiles))
        if (name != "test.sfp") expectedFiles.insert(name + ".sig"); // the news is signed too
    std::set<std::string> files;
    for (const auto& [name, bytes] : Tree(out))
        files.insert(name);
    EXPECT_EQ(files, expectedFiles);
    EXPECT_TRUE(archives.count("quibo/lang/pt-br/_menu.txt") && archives.count("quibo/_quibo.vll"));

    // The index: one Base64 line and CR LF in the only member, sections as the updater parses them.
    const std::string ufp = MemberOf(out / "quibo.ufx", "quibo.ufp");
    ASSERT_GE(ufp.size(), 2u);
    EXPECT_EQ(ufp.substr(ufp.size() - 2), "\r\n");
    EXPECT_EQ(ufp.find_first_of("\r\n"), ufp.size() - 2);
    const auto lines = OpenIndex(SplitLines(ufp), IndexPassphrase("quibo"));
    ASSERT_TRUE(lines);
    std::vector<std::string> expectedIndex = {"[VERSION]",
                                              "102",
                                              "[SWITCH]",
                                              "011110",
                                              "[LINKS]",
                                              "http://espelho1.exemplo.br/quibo",
                                              "espelho2.exemplo.br",
                                              "[TARGET]",
                                              entry("quibo.vll", "cliente 102"),
                                              "[FILES]"};
    for (const auto& [name, bytes] : std::map<std::string, std::string>{{"images/fundo.jpg", fundo},
                                                                        {"images/logo.png", "logo 102"},
                                                                        {"images/sub/Novo.PNG", novo},
                                                                        {"quibo.exe", "atualizador 102"},
                                                                        {"quibo.vau", "renovo"},
                                                                        {"vazio.txt", ""},
                                                                        {"version.bin", Le32(102)}})
        expectedIndex.push_back(entry(name, bytes));
    // The package list it vouches for; the release and the day it stops being good: 30 days
    // from today unless told.
    const TBytesId listId = BytesIdOf(ReadAll(out / "upquibo101_102.vpx"));
    expectedIndex.insert(expectedIndex.end(),
                         {"[SERVERS]", "jogo.exemplo.br:7770", "[PACKAGES]",
                          "upquibo101_102.vpx=" + listId.Sha256 + " " + std::to_string(listId.Size),
                          "[RELEASE]", "102", UtcDate(std::time(nullptr) + 30 * 86400)});
    EXPECT_EQ(*lines, expectedIndex);
    TUpdateIndex index;
    ASSERT_EQ(ParseIndex(*lines, index), TIndexProblem::None);
    EXPECT_EQ(index.ServerVersion, "102");
    EXPECT_TRUE(index.Switch(2) && index.Switch(5) && !index.Switch(6));
    EXPECT_EQ(index.FilesMd5.front(), entry("quibo.vll", "cliente 102"));
    EXPECT_EQ(index.Servers, std::vector<std::string>{"jogo.exemplo.br:7770"});

    // The package list: what changed, was added or was removed, nothing else.
    // Each fetched file's line gives the size of its archive, which no mirror may exceed, and
    // the file's SHA-256 and size.
    std::vector<std::string> expectedList;
    for (const auto& [name, bytes] : delivered) {
        const size_t slash = name.rfind('/') + 1; // 0 without one
        const fs::path archive = out / "quibo" / (name.substr(0, slash) + "_" + Lower(name.substr(slash)));
        expectedList.push_back(entry(name, bytes) + " " + std::to_string(fs::file_size(archive)) + " " +
                               Sha256Hex(bytes) + " " + std::to_string(bytes.size()) + "+");
    }
    expectedList.push_back("sfx\\antigo.wav=" + std::string(32, '0') + "-");
    std::sort(expectedList.begin(), expectedList.end(),
              [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    const std::string list = MemberOf(out / "upquibo101_102.vpx", PackListName("upquibo101_102.vpx"));
    EXPECT_EQ(SplitLines(list), expectedList);
    EXPECT_EQ(list.find('\n'), list.find("\r\n") + 1); // CR LF line ends

    // Each archive gives the new bytes; the list applied to the installed folder with the
    // updater's own reading of it gives an installation every index digest checks against.
    for (const auto& [archive, content] : archives)
        EXPECT_EQ(MemberOf(out / archive, content.first), content.second) << archive;
    Files installed;
    for (const auto& [name, bytes] : Tree(root / "old"))
        installed[Lower(name)] = bytes;
    const auto key = [](std::string name) {
        std::replace(name.begin(), name.end(), '\\', '/');
        return Lower(name);
    };
    for (const std::string& line : SplitLines(list)) {
        const auto entry = ParsePackEntry(line);
        ASSERT_TRUE(entry) << line;
        if (entry->Operation == TPackOperation::Delete) installed.erase(key(entry->Name));
        if (entry->Operation == TPackOperation::Install)
            installed[key(entry->Name)] =
                MemberOf(FileArchiveAddress(out.string() + "/", *entry), entry->FileName);
    }
    for (const std::string& digest : index.FilesMd5) {
        const std::string name = key(digest.substr(0, digest.find('=')));
        ASSERT_TRUE(installed.count(name)) << name;
        EXPECT_EQ(MD5Hex(installed.at(name)), digest.substr(digest.find('=') + 1)) << name;
    }
    EXPECT_EQ(installed.at("news.txt"), news);
    EXPECT_EQ(installed.at("zfmg.dat"), "recordes"); // the player's own files are left alone

    EXPECT_EQ(fs::file_size(out / "test.sfp"), 16384u);
    EXPECT_EQ(ReadAll(out / "news_quibo.txt"), news);
}

// Every file is signed by its role's key, as a statement of what it is: a signature vouches
// for that kind, name and release of these bytes, and for nothing else.
TEST_F(Release, EveryFileIsSignedByItsRolesKeyForWhatItIs) {
    const fs::path out = root / "mirror";
    ASSERT_TRUE(Succeeded(Publish(Options(out))));
    int signedFiles = 0;
    for (const auto& [name, bytes] : Tree(out)) {
        if (name.ends_with(".sig") || name == "test.sfp" || name.starts_with("keys/")) continue;
        ++signedFiles;
        const TExpected expected = name == "quibo.ufx"        ? TExpected{TKind::Index, name, 102}
                                   : name == "news_quibo.txt" ? TExpected{TKind::News, name, 102}
                                   : name == "upquibo101_102.vpx"
                                       ? TExpected{TKind::PackList, name, 102, "101"}
                                       : TExpected{TKind::File, name, 102};
        EXPECT_TRUE(Verified(out / name, expected)) << name;
        // Another kind, name, release or step, or other bytes: refused.
        for (TExpected other : {expected, expected, expected, expected}) {
            static int n = 0;
            switch (n++ % 4) {
            case 0:
                other.Kind = other.Kind == TKind::File ? TKind::Index : TKind::File;
                break;
            case 1:
                other.Name += "x";
                break;
            case 2:
                other.Release = 103;
                break;
            case 3:
                other.From = other.From.empty() ? "100" : "";
            }
            EXPECT_FALSE(Verified(out / name, other)) << name;
        }
        std::string tampered = bytes;
        tampered[tampered.size() / 2] ^= 0x20;
        EXPECT_FALSE(VerifySigned(keys, UtcDate(std::time(nullptr)), expected, BytesIdOf(tampered),
                                  ReadAll(out / (name + ".sig"))))
            << name;
    }
    EXPECT_EQ(signedFiles, 13);
    // The key lists beside them are the ones the keys came from.
    EXPECT_EQ(ReadAll(out / "keys" / "1.txt"), ReadAll(online / "keys" / "1.txt"));
}

// The expiry is the operator's to set, and to renew without a new release: the index is
// sealed and signed again with the same release.
TEST_F(Release, TheIndexExpiryIsSetAndRenewed) {
    const fs::path out = root / "mirror";
    auto options = Options(out);
    options["--expires"] = "3";
    ASSERT_TRUE(Succeeded(Publish(options)));
    const auto index = [&] {
        TUpdateIndex read;
        const auto lines =
            OpenIndex(SplitLines(MemberOf(out / "quibo.ufx", "quibo.ufp")), IndexPassphrase("quibo"));
        EXPECT_TRUE(lines && ParseIndex(*lines, read) == TIndexProblem::None);
        return read;
    };
    EXPECT_EQ(index().Expires, UtcDate(std::time(nullptr) + 3 * 86400));
    auto before = Tree(out);
    // Only the index key renews it, and not beyond what the key list allows.
    for (const auto& [key, days, why] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {Key("files"), "45", "that is a files key, not an index key"},
             {rootKey.string(), "45", "that is the root key"},
             {Key("index"), "61", "60 days at most"}}) {
        const ProcessResult r =
            Pack({"resign", "--mirror", out.string(), "--index-key", key, "--expires", days});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
    }
    ASSERT_TRUE(Succeeded(
        Pack({"resign", "--mirror", out.string(), "--index-key", Key("index"), "--expires", "45"})));
    const TUpdateIndex renewed = index();
    EXPECT_EQ(renewed.Expires, UtcDate(std::time(nullptr) + 45 * 86400));
    EXPECT_EQ(renewed.Release, 102);
    EXPECT_EQ(renewed.ServerVersion, "102");
    EXPECT_TRUE(Verified(out / "quibo.ufx", {TKind::Index, "quibo.ufx", 102}));
    // Nothing else of the tree changed, and nothing was left beside it.
    auto after = Tree(out);
    for (const char* name : {"quibo.ufx", "quibo.ufx.sig"}) {
        before.erase(name);
        after.erase(name);
    }
    EXPECT_EQ(after, before);
    for (const auto& e : fs::directory_iterator(root))
        EXPECT_EQ(e.path().string().find("resign"), std::string::npos) << e.path();
    EXPECT_FALSE(
        Succeeded(Pack({"resign", "--mirror", (root / "nothing").string(), "--index-key", Key("index")})));
}

TEST_F(Release, OneUpdatePackagePerInstalledVersion) {
    const Files old100 = {{"quibo.vll", "cliente 100"},
                          {"images/fundo.jpg", "fundo 100"},
                          {"leiame.txt", "leia-me"},
                          {"version.bin", Le32(100)}};
    for (const auto& [name, bytes] : old100)
        WriteAll(root / "old100" / name, bytes);
    auto options = Options(root / "mirror");
    options["--old"] = (root / "old100").string() + "," + (root / "old").string();
    options["--old-version"] = "100,101";
    options.erase("--news");
    const ProcessResult published = Publish(options);
    ASSERT_TRUE(Succeeded(published));

    const auto list = [&](const std::string& package, const std::string& member) {
        std::vector<std::string> names;
        for (const std::string& line : SplitLines(MemberOf(root / "mirror" / package, member)))
            names.push_back(line.substr(0, line.find('=')) + line.back());
        return names;
    };
    EXPECT_EQ(list("upquibo100_102.vpx", "packlist.102"),
              (std::vector<std::string>{"database\\qzd.fdb+", "images\\fundo.jpg+", "images\\logo.png+",
                                        "images\\sub\\Novo.PNG+", "lang\\en-us\\menu.txt+",
                                        "lang\\pt-br\\Menu.txt+", "leiame.txt-", "quibo.exe+", "quibo.vau+",
                                        "quibo.vll+", "vazio.txt+", "version.bin+"}));
    // Without news to give, an installed news text is neither fetched nor deleted.
    EXPECT_EQ(list("upquibo101_102.vpx", "packlist.102"),
              (std::vector<std::string>{"database\\qzd.fdb+", "images\\logo.png+", "images\\sub\\Novo.PNG+",
                                        "lang\\en-us\\menu.txt+", "lang\\pt-br\\Menu.txt+", "quibo.exe+",
                                        "quibo.vll+", "sfx\\antigo.wav-", "vazio.txt+", "version.bin+"}));
    EXPECT_EQ(MemberOf(root / "mirror" / "quibo" / "images" / "_fundo.jpg", "fundo.jpg"), fundo);
    EXPECT_EQ(ReadAll(root / "mirror" / "news_quibo.txt"), "");
}

TEST_F(Release, BadInputWritesNothing) {
    const fs::path out = root / "mirror";
    using Spoil = std::function<void(std::map<std::string, std::string>&, const fs::path&)>;
    const auto set = [](const char* option, std::string value) -> Spoil {
        return [=](auto& options, const fs::path&) { options[option] = value; };
    };
    const auto write = [](const char* name, std::string bytes) -> Spoil {
        return [=](auto&, const fs::path& folder) { WriteAll(folder / name, bytes); };
    };
    WriteAll(root / "a file", "not a folder");
    std::string strayPem, strayPublic;
    ASSERT_TRUE(GenerateSigningKey(&strayPem, &strayPublic));
    WriteAll(root / "stray.pem", strayPem);
    const struct {
        const char* what;
        Spoil spoil;
        int exitCode;
        std::string message;
    } cases[] = {
        {"a missing new folder", set("--new", (root / "nowhere").string()), 1, "is not a folder"},
        {"a missing old folder", set("--old", (root / "nowhere").string()), 1, "is not a folder"},
        {"a two-digit version", set("--new-version", "99"), 2, "three digits, 100 to 999, not '99'"},
        {"a four-digit version", set("--old-version", "1010"), 2, "three digits"},
        {"a leading zero", set("--new-version", "099"), 2, "three digits"},
        {"letters for a version", set("--old-version", "1a1"), 2, "three digits"},
        {"the same version twice", set("--old-version", "102"), 2, "is the new version"},
        {"two folders, one version", set("--old", "a,b"), 2, "--old names 2 folder(s) but --old-version 1"},
        {"a switch that is not 0 or 1", set("--switches", "0121"), 2, "--switches"},
        {"seven switches", set("--switches", "0111101"), 2, "up to six"},
        {"no links", [](auto& o, const fs::path&) { o.erase("--links"); }, 2, "missing --links"},
        {"an empty link", set("--links", "a.br,,b.br"), 2, "empty item"},
        {"a link that starts a section", set("--links", "[FILES]"), 2, "cannot be an index line"},
        {"a server without a port", set("--servers", "jogo.exemplo.br"), 2, "HOST:PORT"},
        {"a port out of range", set("--servers", "jogo.exemplo.br:70000"), 2, "HOST:PORT"},
        {"a server without a host", set("--servers", ":7770"), 2, "HOST:PORT"},
        {"a port in words", set("--servers", "jogo:porta"), 2, "HOST:PORT"},
        {"an unknown option", set("--verbose", "1"), 2, "unknown option '--verbose'"},
        {"a missing key", set("--index-key", (root / "nowhere.pem").string()), 1, "cannot sign with"},
        {"a key list for a key", set("--files-key", (online / "keys" / "1.txt").string()), 1,
         "not an Ed25519"},
        {"the root key", set("--index-key", rootKey.string()), 1, "that is the root key"},
        {"a key of another role", set("--news-key", Key("files")), 1, "that is a files key, not a news key"},
        {"a key no list names", set("--files-key", (root / "stray.pem").string()), 1,
         "has no good files key"},
        {"no key lists", set("--keys", (root / "nowhere").string()), 1, "holds no key list"},
        {"an index good for longer than the keys allow", set("--expires", "61"), 1, "60 days at most"},
        {"a missing news file", set("--news", (root / "nowhere.txt").string()), 1, "nowhere.txt"},
        {"names that differ only in case", write("images/LOGO.png", "outro"), 1, "cannot tell apart"},
        {"no client", [](auto&, const fs::path& f) { fs::remove(f / "quibo.vll"); }, 1, "has no quibo.vll"},
        {"a version file of another version", write("version.bin", Le32(101)), 1,
         "version.bin does not hold version 102"},
        {"a name a package list cannot carry", write("images/a=b.png", "x"), 1, "holds \"=\""},
        {"a name an address cannot carry", write("sfx/50%.wav", "x"), 1, "holds \"%\""},
        {"out inside the new folder",
         [](auto& o, const fs::path& f) { o["--out"] = (f / "mirror").string(); }, 1, "lies inside"},
        {"out is a file", set("--out", (root / "a file").string()), 1, "already exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = root / "new-copy";
        fs::remove_all(folder);
        fs::copy(root / "new", folder, fs::copy_options::recursive);
        auto options = Options(out);
        options["--new"] = folder.string();
        c.spoil(options, folder);
        const ProcessResult r = Publish(options);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("quibo-pack: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(folder / "mirror"));
        for (const auto& e : fs::directory_iterator(root))
            EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
    }
    EXPECT_EQ(ReadAll(root / "a file"), "not a folder");

    // A published tree is never written over.
    ASSERT_TRUE(Succeeded(Publish(Options(out))));
    const Files first = Tree(out);
    auto again = Options(out);
    again["--new-version"] = "103";
    const ProcessResult r = Publish(again);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("already exists and is not an empty folder"), std::string::npos) << r.err;
    EXPECT_EQ(Tree(out), first);
}

// The keys: the root apart from the online keys, every key owner-only and never written over,
// each rotation or revocation the next key list, chained to the one before.
TEST_F(Release, KeysAreMadeRotatedAndRevoked) {
    for (const fs::path& file :
         {rootKey, online / "index.pem", online / "files.pem", online / "news.pem", online / "offers.pem"}) {
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0) << file;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
        EXPECT_EQ(ReadAll(file).rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u) << file;
    }
    EXPECT_EQ(keys.Version, 1);
    EXPECT_EQ(keys.Roots, std::vector<std::string>{PublicKeyOfPem(ReadAll(rootKey))});
    EXPECT_EQ(keys.KeysOf(TRole::Offers, UtcDate(std::time(nullptr))),
              std::vector<std::string>{PublicKeyOfPem(ReadAll(online / "offers.pem"))});
    EXPECT_TRUE(keys.KeysOf(TRole::Index, UtcDate(std::time(nullptr) + 366 * 86400)).empty());

    // Never beside the online keys or a mirror tree, never over a file.
    fs::create_directories(root / "mirror-tree" / "keys");
    const struct {
        std::vector<std::string> args;
        std::string why;
    } refused[] = {
        {{"keys", "init", "--root", (root / "two" / "root.pem").string(), "--out", (root / "two").string()},
         "away from the other keys"},
        {{"keys", "init", "--root", (root / "mirror-tree" / "root.pem").string(), "--out",
          (root / "three").string()},
         "away from the other keys"},
        {{"keys", "init", "--root", rootKey.string(), "--out", (root / "four").string()}, "already exists"},
        {{"keys", "rotate", "--root", Key("index"), "--keys", (online / "keys").string(), "--role", "index",
          "--out", (root / "x.pem").string()},
         "is not a root key"},
        {{"keys", "rotate", "--root", rootKey.string(), "--keys", (online / "keys").string(), "--role",
          "index", "--out", Key("files")},
         "already exists"},
        {{"keys", "revoke", "--root", rootKey.string(), "--keys", (online / "keys").string(), "--role",
          "root"},
         "never revoked"},
    };
    for (const auto& c : refused) {
        const ProcessResult r = Pack(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[4];
        EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(root / "x.pem"));
    EXPECT_EQ(Pack({"keys", "rotate", "--root", rootKey.string(), "--keys", (online / "keys").string(),
                    "--role", "boss", "--out", (root / "x.pem").string()})
                  .exitCode,
              2);

    const auto newest = [&] {
        std::string error;
        const auto list = NewestKeyList((online / "keys").string(), &error);
        EXPECT_TRUE(list) << error;
        return list ? *list : TKeyList{};
    };
    ASSERT_TRUE(
        Succeeded(Pack({"keys", "rotate", "--root", rootKey.string(), "--keys", (online / "keys").string(),
                        "--role", "index", "--out", (root / "index2.pem").string()})));
    EXPECT_EQ(newest().Version, 2);
    EXPECT_EQ(newest().RoleOf(PublicKeyOfPem(ReadAll(root / "index2.pem"))), TRole::Index);
    EXPECT_FALSE(newest().RoleOf(PublicKeyOfPem(ReadAll(online / "index.pem"))));
    ASSERT_TRUE(Succeeded(Pack({"keys", "revoke", "--root", rootKey.string(), "--keys",
                                (online / "keys").string(), "--role", "news"})));
    EXPECT_TRUE(newest().KeysOf(TRole::News, UtcDate(std::time(nullptr))).empty());
    ASSERT_TRUE(
        Succeeded(Pack({"keys", "rotate", "--root", rootKey.string(), "--keys", (online / "keys").string(),
                        "--role", "root", "--out", (root / "offline" / "root2.pem").string()})));
    EXPECT_EQ(newest().Version, 4);
    EXPECT_EQ(newest().Roots,
              std::vector<std::string>{PublicKeyOfPem(ReadAll(root / "offline" / "root2.pem"))});
    // The old root signs no further list.
    EXPECT_EQ(Pack({"keys", "revoke", "--root", rootKey.string(), "--keys", (online / "keys").string(),
                    "--role", "offers"})
                  .exitCode,
              1);
    EXPECT_EQ(newest().Version, 4);
}

TEST_F(Release, AnOfferedPackageIsASignedArchiveOfIt) {
    const fs::path package = root / "pacote.zqp", offer = root / "pacote.zqx";
    ASSERT_TRUE(Succeeded(Pack({"package", "--content", QUIBO_SOURCE_DIR "/content/questions", "--number",
                                "7", "--name", "Pacote 7", "--categories", "1", "--out", package.string()})));
    const std::string installation(32, 'C');
    const auto offerWith = [&](const fs::path& out, const std::string& key) {
        return Pack({"offer", "--package", package.string(), "--out", out.string(), "--installation",
                     installation, "--keys", (online / "keys").string(), "--offers-key", key});
    };
    ASSERT_TRUE(Succeeded(offerWith(offer, Key("offers"))));
    EXPECT_EQ(MemberOf(offer, "package.zqp"), ReadAll(package));
    const auto statement = Verified(offer, {TKind::Offer, "pacote.zqx", {}, {}, installation, 7});
    ASSERT_TRUE(statement);
    EXPECT_GT(statement->Release, 0); // the serial
    EXPECT_FALSE(Verified(offer, {TKind::Offer, "pacote.zqx", {}, {}, std::string(32, 'D'), 7}));
    EXPECT_FALSE(Verified(offer, {TKind::Offer, "pacote.zqx", {}, {}, installation, 8}));
    // Only the offers key wraps an offer.
    const ProcessResult wrong = offerWith(root / "errado.zqx", Key("files"));
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("not an offers key"), std::string::npos) << wrong.err;

    const std::string whole = ReadAll(package);
    WriteAll(package, whole.substr(0, whole.size() * 6 / 10));
    const fs::path cut = root / "cortado.zqx";
    const ProcessResult r = offerWith(cut, Key("offers"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("is not a whole question package"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(cut));
    EXPECT_FALSE(fs::exists(cut.string() + ".sig"));
}

} // namespace
