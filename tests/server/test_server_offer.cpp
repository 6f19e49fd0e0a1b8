// The offered package published for each installation that logs in, against the game server
// as a real process: the signed archive in the offer folder, its package keyed to the
// installation, made once and made again only for another signing key; local keys no client
// makes get no file anywhere; the settings are checked before the server serves.
#include "signature.h"
#include "statement.h"

#include "server/serverrun.h"
#include "tools/process.h"

#include <archive.h>
#include <archive_entry.h>

#include <map>
#include <set>

using namespace serverrun;

namespace {

const std::string kLocation = "http://pacotes.exemplo.br/ofertas";
// Not a palindrome, so the reversal shows in the file's name.
const std::string kKey = "0123456789ABCDEF0011223344556677";
const std::string kFileName = "7766554433221100fedcba9876543210_7.zqx";

struct TKeyPair {
    std::string pem, publicKey;
};

TKeyPair WriteKey(const fs::path& file) {
    TKeyPair key;
    EXPECT_TRUE(GenerateSigningKey(&key.pem, &key.publicKey));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << key.pem;
    chmod(file.c_str(), 0600);
    return key;
}

void WriteConfig(const fs::path& data, const std::string& lines) {
    std::ofstream(data / "server.cfg", std::ios::trunc) << lines;
    chmod((data / "server.cfg").c_str(), 0600);
}

std::string OfferConfig(const fs::path& folder, const fs::path& key, const std::string& offer = "7") {
    return "OfferPackage = " + offer + " | " + kLocation + "\nOfferFolder = " + folder.string() +
           "\nOfferSigningKey = " + key.string() + "\n";
}

// A server offering the test package, published in `folder` under the key at `keyFile`.
struct OfferServer {
    OfferServer(const fs::path& folder, const fs::path& keyFile)
        : server({}, [&](const fs::path& data) {
              WriteTestPackage(data);
              WriteConfig(data, OfferConfig(folder, keyFile));
          }) {
        const auto made =
            Ask(server.port, TMessageId::RegisterRequest, Registration("anamaria", "Aninha", "segredo1"));
        EXPECT_EQ(made.first, 2) << made.second;
    }
    // A login of the account from the installation of `localKey`: the reply read.
    std::optional<TMessage> Login(const std::string& localKey) const {
        const auto answer =
            Ask(server.port, TMessageId::LoginRequest,
                {std::string("A"), std::string("token"), MD5Hex("anamaria"), MD5Hex("segredo1"), localKey});
        EXPECT_EQ(answer.first, 2) << answer.second;
        return ReadBody(TMessageId::LoginReply, answer.second, false);
    }
    Server server;
};

fs::path Folder(const std::string& name) {
    const fs::path dir = fs::path(testing::TempDir()) / (name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        names.insert(fs::relative(e.path(), folder).string());
    return names;
}

// Every member of a ZIP archive, read by libarchive itself.
std::map<std::string, std::string> Members(const std::string& bytes) {
    std::map<std::string, std::string> members;
    archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    if (archive_read_open_memory(a, bytes.data(), bytes.size()) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(a, &entry) == ARCHIVE_OK) {
            std::string data(static_cast<size_t>(archive_entry_size(entry)), '\0');
            if (archive_read_data(a, data.data(), data.size()) != static_cast<la_ssize_t>(data.size())) break;
            members[archive_entry_pathname(entry)] = data;
        }
    }
    archive_read_free(a);
    return members;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The test package's questions as its file holds them, by level and text.
std::set<std::string> TestQuestions() {
    const fs::path dir = Folder("offer-source");
    WriteTestPackage(dir);
    std::set<std::string> texts;
    for (const auto& line : ReadPackageFile(ReadFile(dir / "packages" / "teste.zqp")).lines)
        if (line.kind == TPackageLine::TKind::Question)
            texts.insert(line.level + " " +
                         DecodeQuestionRecord(line.stored, Secrets().QuestionKey)->question);
    fs::remove_all(dir);
    return texts;
}

// The offer's statement as the updater checks it, with the key as the key list's offers key.
std::optional<TStatement> Offered(const TKeyPair& key, const fs::path& folder) {
    TKeyList keys;
    keys.Keys = {{TRole::Offers, key.publicKey, "9999-12-31"}};
    return VerifySigned(keys, "2026-01-01", {TKind::Offer, kFileName, {}, {}, kKey, 7},
                        BytesIdOf(ReadFile(folder / kFileName)), ReadFile(folder / (kFileName + ".sig")));
}

} // namespace

TEST(ServerOffer, ALoginPublishesTheInstallationsPackageSignedAndKeyedToItOnce) {
    const fs::path dir = Folder("offer-published"), folder = dir / "ofertas";
    const TKeyPair key = WriteKey(dir / "offer.pem");
    OfferServer offer(folder, dir / "offer.pem");

    const auto login = offer.Login(kKey);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Marker(0), kOk);
    EXPECT_EQ(login->Number(5), 7);
    EXPECT_EQ(login->Text(6), kLocation);
    EXPECT_EQ(login->groups.size(), 1u);
    ASSERT_EQ(Names(folder), (std::set<std::string>{kFileName, kFileName + ".sig"}));

    const std::string archive = ReadFile(folder / kFileName);
    // Signed as this installation's package 7, by the offers key.
    EXPECT_TRUE(Offered(key, folder));
    const auto members = Members(archive);
    ASSERT_EQ(members.size(), 1u);
    ASSERT_EQ(members.begin()->first, "package.zqp");
    const TPackageFile package = ReadPackageFile(members.begin()->second);
    std::string why;
    EXPECT_TRUE(CheckPackageFile(package, &why)) << why;
    // The whole package, its one group now keyed to this installation alone.
    std::set<std::string> texts;
    int groups = 0;
    for (const TPackageLine& line : package.lines) {
        using TKind = TPackageLine::TKind;
        if (line.kind == TKind::Package) {
            EXPECT_EQ(line.number, 7);
            EXPECT_EQ(line.name, "Pacote de Teste");
        } else if (line.kind == TKind::Category) {
            EXPECT_EQ(line.number, 70);
        } else if (line.kind == TKind::Group) {
            ++groups;
            EXPECT_EQ(line.number, 71);
            EXPECT_EQ(line.serverOnly, "T");
            EXPECT_EQ(line.category, 70);
            EXPECT_EQ(line.total, 60);
        } else if (line.kind == TKind::Question) {
            EXPECT_FALSE(DecodeQuestionRecord(line.stored, Secrets().QuestionKey));
            const auto record = DecodeQuestionRecord(line.stored, kKey);
            ASSERT_TRUE(record);
            texts.insert(line.level + " " + record->question);
        }
    }
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(texts, TestQuestions());

    // The next logins of the installation, four at once, find the file made; another
    // installation gets a file of its own.
    struct stat before {};
    ASSERT_EQ(stat((folder / kFileName).c_str(), &before), 0);
    std::vector<std::thread> logins;
    for (int i = 0; i < 4; ++i)
        logins.emplace_back([&] {
            const auto again = offer.Login(kKey);
            EXPECT_TRUE(again && again->Number(5) == 7);
        });
    for (auto& t : logins)
        t.join();
    struct stat after {};
    ASSERT_EQ(stat((folder / kFileName).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(ReadFile(folder / kFileName), archive);
    ASSERT_TRUE(offer.Login("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF1"));
    EXPECT_EQ(Names(folder).size(), 4u);
    EXPECT_TRUE(fs::exists(folder / "1fffffffffffffffffffffffffffffff_7.zqx"));
    const std::string log = offer.server.Log();
    EXPECT_EQ(Count(log, "offer: package 7 published as " + kFileName), 1u) << log;
    EXPECT_EQ(Count(log, "offer: " + kFileName + " is published already"), 4u) << log;
    fs::remove_all(dir);
}

TEST(ServerOffer, AnotherSigningKeyPublishesTheFileAnew) {
    const fs::path dir = Folder("offer-rekeyed"), folder = dir / "ofertas";
    WriteKey(dir / "old.pem");
    OfferServer(folder, dir / "old.pem").Login(kKey);
    const std::string old = ReadFile(folder / (kFileName + ".sig"));
    ASSERT_TRUE(ReadStatement(old));

    const TKeyPair key = WriteKey(dir / "new.pem");
    OfferServer offer(folder, dir / "new.pem");
    const auto login = offer.Login(kKey);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->Number(5), 7);
    EXPECT_NE(ReadFile(folder / (kFileName + ".sig")), old);
    // Signed by the new key, with a serial past the old one's: no updater takes the old back.
    const auto statement = Offered(key, folder);
    ASSERT_TRUE(statement);
    EXPECT_GT(statement->Release, ReadStatement(old)->Release);
    fs::remove_all(dir);
}

TEST(ServerOffer, LocalKeysNoClientMakesGetNoFileAnywhereAndNoOffer) {
    const fs::path dir = Folder("offer-hostile"), folder = dir / "ofertas";
    WriteKey(dir / "offer.pem");
    OfferServer offer(folder, dir / "offer.pem");
    const std::set<std::string> before = Names(dir);
    for (const std::string& key : {
             std::string("../x"),
             std::string("../../../../../../tmp/quibo-offer"),
             std::string("/tmp/quibo-offer"),
             std::string(""),
             std::string("0123456789ABCDEF0011223344556677F"), // one too many
             std::string("0123456789ABCDEF001122334455667"),   // one too few
             std::string(64, 'A'),
             std::string("0123456789abcdef0011223344556677"), // the client's digits are capitals
             std::string("0123456789ABCDEF00112233445566\x01\x1b"),
             std::string("0123456789ABCDEF00112233445566\r\n"),
             std::string("0123456789ABCDEF0011223344556/.."),
             std::string("0123456789ABCDEF00112233445566\xc3\x89"),
         }) {
        const auto login = offer.Login(key);
        ASSERT_TRUE(login) << key;
        EXPECT_EQ(login->Marker(0), kOk) << key; // the player is in all the same
        EXPECT_EQ(login->groups.size(), 1u) << key;
        EXPECT_EQ(login->Number(5), 0) << key;
        EXPECT_EQ(login->Text(6), "") << key;
    }
    EXPECT_EQ(Names(dir), before);
    EXPECT_TRUE(Names(folder).empty());
    EXPECT_FALSE(fs::exists("/tmp/quibo-offer"));
    EXPECT_EQ(Count(offer.server.Log(), "offer: no package 7 for a local key no client makes"), 12u);
    fs::remove_all(dir);
}

TEST(ServerOffer, SettingsAreCheckedBeforeServing) {
    const fs::path dir = Folder("offer-config"), data = dir / "data", folder = dir / "ofertas";
    fs::create_directories(data);
    WriteTestPackage(data);
    WriteKey(dir / "offer.pem");
    std::ofstream(dir / "open.pem") << ReadFile(dir / "offer.pem");
    chmod((dir / "open.pem").c_str(), 0644);
    std::ofstream(dir / "garbage.pem") << "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
    chmod((dir / "garbage.pem").c_str(), 0600);
    std::ofstream(dir / "afile") << "not a folder";
    const struct {
        std::string config;
        int status;
        const char* says;
    } cases[] = {
        {OfferConfig(folder, dir / "offer.pem"), 0,
         "offer: package 7 at http://pacotes.exemplo.br/ofertas, published in "},
        {"OfferPackage = 7 | " + kLocation + "\nOfferFolder = " + folder.string() + "\n", 2, "go together"},
        {"OfferSigningKey = " + (dir / "offer.pem").string() + "\n", 2, "go together"},
        {"OfferFolder = " + folder.string() + "\nOfferSigningKey = " + (dir / "offer.pem").string() + "\n", 2,
         "OfferPackage = N | LOCATION, which is not set"},
        {OfferConfig(folder, dir / "missing.pem"), 2, "missing.pem: no such file"},
        {OfferConfig(folder, dir / "open.pem"), 2, "open.pem: others may read it"},
        {OfferConfig(folder, dir / "garbage.pem"), 2, "not an Ed25519 private key"},
        {OfferConfig(folder, dir / "offer.pem", "9"), 2, "package 9 is not among the packages"},
        {OfferConfig(dir / "afile" / "ofertas", dir / "offer.pem"), 2, "OfferFolder: cannot make"},
        {OfferConfig(dir / "afile", dir / "offer.pem"), 2, "OfferFolder: cannot make"},
        {"OfferPackage = 7 | HTTP://Pacotes.exemplo.br/Ofertas\nOfferFolder = " + folder.string() +
             "\nOfferSigningKey = " + (dir / "offer.pem").string() + "\n",
         2, "the updater asks for http://pacotes.exemplo.br/ofertas; write the location in lower case"},
    };
    for (const auto& c : cases) {
        WriteConfig(data, c.config);
        const ProcessResult run = RunProcess({QUIBO_SERVER, "--data", data.string(), "--config",
                                              (data / "server.cfg").string(), "--check-config"});
        EXPECT_EQ(run.exitCode, c.status) << c.config << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << c.config << run.out << run.err;
    }
    EXPECT_TRUE(Names(folder).empty()); // checked, nothing left behind
    fs::remove_all(dir);
}
