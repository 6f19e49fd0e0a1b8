// The attacks an update system must withstand (The Update Framework's list), each by a
// hostile mirror of ours on 127.0.0.1: every run ends with a clear message, installs nothing
// the key list in force does not vouch for, and an honest mirror then completes the update.
// Then the keys themselves: rotated, revoked, and stolen one at a time.
#include "cipher.h"
#include "installation.h"
#include "packlist.h"
#include "updater/updatefixture.h"

namespace {

class Attacks : public UpdateFixture {
  public:
    // The program folder as version 101 left it.
    void Reinstall() {
        fs::remove_all(program);
        fs::copy(root / "old", program, fs::copy_options::recursive);
    }
    // Nothing that the attacker made is in the program folder, and the installation is still
    // version 101 (files the release really holds may have come before the refusal).
    void ExpectNothingInstalled() {
        EXPECT_EQ(ReadAll(program / "quibo.vll"), "the client 101");
        EXPECT_EQ(ReadAll(program / "version.bin"), VersionBytes(101));
        EXPECT_FALSE(fs::exists(program / "evil.so"));
        EXPECT_FALSE(fs::exists(program / "patch"));
    }
    // An archive for `file` holding `bytes` as `member`, signed as a file of release 102 with `key`.
    void FileArchive(const std::string& file, const std::string& member, const std::string& bytes,
                     const std::string& key) {
        Resign(file, {{member, "", bytes}}, key);
    }
    // The package list 101 to 102 naming quibo.vll with `bytes`, signed with `key` and bound
    // into the index (signed with `indexKey`).
    void ListNaming(const std::string& bytes, const std::string& key, const std::string& indexKey,
                    const std::string& extra = {}) {
        const long long archive = static_cast<long long>(fs::file_size(tree / "quibo" / "_quibo.vll"));
        const TBytesId id = BytesIdOf(bytes);
        Resign("upquibo101_102.vpx",
               {{"packlist.102", "",
                 InstallLine("quibo.vll", MD5Hex(bytes), archive, id.Sha256, id.Size) + "\r\n" + extra}},
               key);
        BindList("upquibo101_102.vpx");
        Sign("quibo.ufx", indexKey);
    }
    std::string Stranger() {
        std::string pem, pub;
        GenerateSigningKey(&pem, &pub);
        return pem;
    }
};

TEST_F(Attacks, EachAttackEndsClearlyAndAnHonestMirrorThenUpdates) {
    const struct {
        const char* attack;
        std::function<void(Attacks&, TMirror& hostile, std::unique_ptr<TUpdateRun>&)> spoil;
        const char* detail; // the last detail the window shows
        bool startsAsItIs;  // the game starts without the update
    } cases[] = {
        {"arbitrary install: a file archive of the attacker's own",
         [](Attacks& a, TMirror&, auto&) {
             a.FileArchive("quibo/_quibo.vll", "quibo.vll", "evil", a.Stranger());
         },
         "atualização inválida!", false},
        {"endless data: an index without end", [](Attacks&, TMirror& m, auto&) { m.Endless("/quibo.ufx"); },
         "índice não encontrado!", false},
        {"extraneous dependencies: a package list that adds a file",
         [](Attacks& a, TMirror&, auto&) {
             const std::string list = ReadAll(a.tree / "upquibo101_102.vpx");
             const TBytesId id = BytesIdOf("evil");
             a.Resign(
                 "upquibo101_102.vpx",
                 {{"packlist.102", "",
                   InstallLine("quibo.vll", MD5Hex("the client 102"),
                               static_cast<long long>(fs::file_size(a.tree / "quibo" / "_quibo.vll")),
                               Sha256Hex("the client 102"), 14) +
                       "\r\n" + InstallLine("evil.so", MD5Hex("evil"), 200, id.Sha256, id.Size) + "\r\n"}},
                 a.Stranger());
         },
         "o arquivo não existe no(s) Servidor(es)!", false},
        {"fast-forward: an index of release 999",
         [](Attacks& a, TMirror&, auto&) {
             a.RewriteIndex([](std::vector<std::string>& lines) {
                 for (size_t i = 0; i + 1 < lines.size(); ++i)
                     if (lines[i] == "[VERSION]" || lines[i] == "[RELEASE]") lines[i + 1] = "999";
             });
             a.Sign("quibo.ufx", a.Stranger());
         },
         "erro: índice em formato inválido!", false},
        {"indefinite freeze: an index kept past its expiry",
         [](Attacks&, TMirror&, auto& run) {
             run->Today = [] { return UtcDate(std::time(nullptr) + 31 * 86400); };
         },
         "o jogo começa sem atualizar!", true},
        {"mix-and-match: another publication's list for this step",
         [](Attacks& a, TMirror&, auto&) {
             // A list the files key really signed, but not the one this index names.
             const long long archive = static_cast<long long>(fs::file_size(a.tree / "quibo" / "_quibo.vll"));
             const TBytesId id = BytesIdOf("the client 100");
             a.Resign("upquibo101_102.vpx",
                      {{"packlist.102", "",
                        InstallLine("quibo.vll", MD5Hex("the client 100"), archive, id.Sha256, id.Size) +
                            "\r\n"}});
         },
         "o arquivo não existe no(s) Servidor(es)!", false},
        {"mix-and-match: the list of another step (100 to 102) for this one",
         [](Attacks& a, TMirror&, auto&) {
             std::string error;
             ASSERT_TRUE(WriteSignedArchive(
                 (a.tree / "upquibo101_102.vpx").string(),
                 {{"packlist.102", "", std::string("quibo.vll=0+\r\n")}},
                 {.Kind = TKind::PackList, .Name = "upquibo101_102.vpx", .Release = 102, .From = "100"},
                 a.keys[TRole::Files], &error));
             a.BindList("upquibo101_102.vpx");
         },
         "o arquivo não existe no(s) Servidor(es)!", false},
        {"rollback: a release older than the one installed",
         [](Attacks& a, TMirror&, auto&) { WriteAll(a.program / "release.dat", "103"); },
         "o jogo começa sem atualizar!", true},
        {"key compromise: an index signed by a key the list does not name",
         [](Attacks& a, TMirror&, auto&) { a.Sign("quibo.ufx", a.Stranger()); },
         "erro: índice em formato inválido!", false},
        {"wrong software: another program's signed archive under the client's name",
         [](Attacks& a, TMirror&, auto&) {
             std::string error, archive;
             ZipToMemory({{"quibo.vll", "", std::string("the helper 102")}}, &archive, &error);
             WriteAll(a.tree / "quibo" / "_quibo.vll", archive);
             WriteAll(
                 a.tree / "quibo" / "_quibo.vll.sig",
                 SignStatement(
                     StatementOf({.Kind = TKind::File, .Name = "quibo/_quibo.vau", .Release = 102}, archive),
                     {a.keys[TRole::Files]}));
         },
         "atualização inválida!", false},
        {"wrong software: a signed news text served as the index",
         [](Attacks& a, TMirror&, auto&) {
             fs::copy_file(a.tree / "news_quibo.txt", a.tree / "quibo.ufx",
                           fs::copy_options::overwrite_existing);
             fs::copy_file(a.tree / "news_quibo.txt.sig", a.tree / "quibo.ufx.sig",
                           fs::copy_options::overwrite_existing);
         },
         "erro: índice em formato inválido!", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attack);
        TMirror hostile(tree);
        Publish({&hostile});
        Reinstall();
        view = {};
        auto run = Run(hostile);
        run->SetStallSeconds(2);
        c.spoil(*this, hostile, run);
        run->CheckForUpdates();
        EXPECT_EQ(view.detail, c.detail);
        EXPECT_FALSE(run->LaunchPending);
        EXPECT_EQ(view.started.size(), c.startsAsItIs ? 1u : 0u);
        ExpectNothingInstalled();
        EXPECT_LE(std::atoi(ReadAll(program / "release.dat").c_str()), c.startsAsItIs ? 103 : 102);

        TMirror honest(tree);
        Publish({&honest});
        Reinstall();
        view = {};
        auto again = Run(honest);
        again->CheckForUpdates();
        EXPECT_TRUE(again->LaunchPending) << view.detail;
        EXPECT_EQ(ReadAll(program / "quibo.vll"), "the client 102");
    }
}

// Mirrors that would hold the update back do not: one that fails every request, one that
// sends a signed file of the wrong kind, and one that sends slowly, just above the speed
// floor, are each passed over for the honest one in the same run.
TEST_F(Attacks, NoMirrorCanHoldTheUpdateBack) {
    const struct {
        const char* attack;
        std::function<void(Attacks&, TMirror&)> spoil;
    } cases[] = {
        {"every request answered 503",
         [](Attacks&, TMirror& m) {
             m.Fail("/upquibo101_102.vpx", 1000, 503);
             m.Fail("/quibo/_quibo.vll", 1000, 503);
         }},
        {"a signed news text as the package list",
         [](Attacks& a, TMirror&) {
             fs::copy_file(a.tree / "news_quibo.txt", a.tree / "upquibo101_102.vpx",
                           fs::copy_options::overwrite_existing);
             fs::copy_file(a.tree / "news_quibo.txt.sig", a.tree / "upquibo101_102.vpx.sig",
                           fs::copy_options::overwrite_existing);
         }},
        {"slow retrieval: the package list sent just above the floor",
         [](Attacks&, TMirror& m) { m.Trickle("/upquibo101_102.vpx"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attack);
        const fs::path honestTree = root / "honest";
        TMirror fast(tree, 5), slow(honestTree, 120);
        Publish({&slow, &fast});
        fs::remove_all(honestTree);
        fs::copy(tree, honestTree, fs::copy_options::recursive);
        c.spoil(*this, fast);
        Reinstall();
        view = {};
        auto run = Run(slow);
        run->SetDeadlineSeconds(1);
        run->CheckForUpdates();
        EXPECT_TRUE(run->LaunchPending) << view.detail;
        EXPECT_EQ(ReadAll(program / "quibo.vll"), "the client 102");
        EXPECT_EQ(run->ChosenServer, slow.Base() + "/");
        // The mirror that failed is not asked again for the files.
        EXPECT_EQ(fast.Count("/quibo/_quibo.vll"), 0);
        EXPECT_LE(fast.Count("/upquibo101_102.vpx"), THttpClient::kMostAttempts);
    }
}

// A whole key list's life: a release under key list 1; the index key rotated (list 2), after
// which the old index key's signatures are refused; the root rotated (list 3, signed by the old
// root and the new); an installation that never saw lists 2 and 3 catches up from the root it
// shipped with; a list signed by the old root alone is refused after the rotation.
TEST_F(Attacks, KeysRotateAndEveryInstallationCatchesUp) {
    TMirror mirror(tree);
    Publish({&mirror});
    const auto update = [&](const char* what) {
        SCOPED_TRACE(what);
        Reinstall();
        view = {};
        auto run = Run(mirror);
        run->CheckForUpdates();
        EXPECT_TRUE(run->LaunchPending) << view.detail;
        EXPECT_EQ(ReadAll(program / "quibo.vll"), "the client 102");
        return run->Keys.Version;
    };
    const auto publishLists = [&] {
        for (const auto& item : fs::directory_iterator(KeyLists()))
            fs::copy_file(item.path(), tree / "keys" / item.path().filename(),
                          fs::copy_options::overwrite_existing);
    };
    EXPECT_EQ(update("under key list 1"), 1);
    const std::string kept = ReadAll(root / "program" / "keylist.dat");

    std::string error;
    ASSERT_TRUE(RotateKey(RootFile(), KeyLists(), TRole::Index, (root / "index2.pem").string(), 365, &error))
        << error;
    publishLists();
    // The index as the old key signs it: refused once the installation has key list 2.
    Reinstall();
    WriteAll(program / "keylist.dat", kept);
    view = {};
    auto refused = Run(mirror);
    refused->CheckForUpdates();
    EXPECT_EQ(view.detail, "erro: índice em formato inválido!");
    EXPECT_EQ(refused->Keys.Version, 2);
    ExpectNothingInstalled();
    Sign("quibo.ufx", ReadAll(root / "index2.pem"));
    EXPECT_EQ(update("the index signed by the new index key"), 2);

    ASSERT_TRUE(RotateKey(RootFile(), KeyLists(), TRole::Root, (root / "offline" / "root2.pem").string(), 365,
                          &error))
        << error;
    publishLists();
    EXPECT_EQ(update("after the root's rotation"), 3);
    // An installation that only knows the root it shipped with walks lists 1, 2 and 3.
    Reinstall();
    ASSERT_FALSE(fs::exists(program / "keylist.dat"));
    EXPECT_EQ(update("from the shipped root"), 3);

    // After the rotation the old root alone vouches for nothing.
    TKeyList four = *NewestKeyList(KeyLists(), &error);
    four.Version = 4;
    four.Keys.clear();
    const std::string text = WriteKeyList(four);
    WriteAll(tree / "keys" / "4.txt", text);
    WriteAll(tree / "keys" / "4.txt.sig",
             SignStatement(StatementOf({.Kind = TKind::Keys, .Name = "keys/4.txt", .Release = 4}, text),
                           {rootPem}));
    Reinstall();
    view = {};
    auto run = Run(mirror);
    run->CheckForUpdates();
    EXPECT_EQ(view.status, "Avise o erro:");
    EXPECT_NE(std::find(view.details.begin(), view.details.end(), "erro: lista de chaves inválida!"),
              view.details.end());
    EXPECT_EQ(view.started, std::vector<std::string>{"quibo.vll"});
    ExpectNothingInstalled();
}

// A stolen online key changes no program file: with the index key alone, or the offers key
// alone, an attacker who signs every file of his own mirror still gets nothing installed;
// and once the index key is revoked, an index it signs is refused.
TEST_F(Attacks, AStolenOnlineKeyChangesNoProgramFile) {
    TMirror mirror(tree);
    for (const TRole stolen : {TRole::Index, TRole::Offers}) {
        SCOPED_TRACE(RoleName(stolen));
        Publish({&mirror});
        const std::string key = keys[stolen];
        FileArchive("quibo/_quibo.vll", "quibo.vll", "evil", key);
        ListNaming("evil", key, key);
        Reinstall();
        view = {};
        auto run = Run(mirror);
        run->CheckForUpdates();
        EXPECT_FALSE(run->LaunchPending);
        EXPECT_EQ(view.detail, stolen == TRole::Index ? "o arquivo não existe no(s) Servidor(es)!"
                                                      : "erro: índice em formato inválido!");
        ExpectNothingInstalled();
    }
    // The index key revoked: the index it signed is refused, though nothing else changed.
    Publish({&mirror});
    std::string error;
    ASSERT_TRUE(RevokeKeys(RootFile(), KeyLists(), TRole::Index, &error)) << error;
    fs::copy_file(fs::path(KeyLists()) / "2.txt", tree / "keys" / "2.txt");
    fs::copy_file(fs::path(KeyLists()) / "2.txt.sig", tree / "keys" / "2.txt.sig");
    Reinstall();
    view = {};
    auto run = Run(mirror);
    run->CheckForUpdates();
    EXPECT_EQ(view.detail, "erro: índice em formato inválido!");
    ExpectNothingInstalled();
    // And the publisher refuses to sign with it.
    EXPECT_FALSE(ResignIndex(tree.string(), keys[TRole::Index], 30, &error));
    EXPECT_NE(error.find("revoked"), std::string::npos) << error;
}

} // namespace
