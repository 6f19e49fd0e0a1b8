// Whole runs of the updater against real mirrors serving a release made by our publisher:
// the update from the faster mirror, the hand-over of a new updater, the stop button, the
// failures of the network, hostile mirrors, the verification switches and package mode.
#include "cipher.h"
#include "index.h"
#include "installation.h"
#include "updater/updatefixture.h"

namespace {

class Update : public UpdateFixture {};

// A member of an archive of the tree.
std::string MemberOfArchive(const fs::path& archive, const std::string& member) {
    const fs::path folder = archive.parent_path() / "member-work";
    fs::remove_all(folder);
    TMGCompress compress;
    EXPECT_EQ(compress.Extract(archive.string(), folder.string(), member), TExtractResult::Extracted);
    const std::string bytes = ReadAll(folder / member);
    fs::remove_all(folder);
    return bytes;
}

TEST_F(Update, TheFasterMirrorDeliversAndTheVerifiedClientStarts) {
    // A probe under 1 ms reads as a failed mirror: even the fast one takes a little time.
    TMirror slow(tree, 120), fast(tree, 5);
    Publish({&slow, &fast});
    // A file that ran before runs after it is replaced, and the client always runs, whatever
    // the archive says (this one, as another archiver writes it, carries no run permission).
    fs::permissions(program / "images" / "fundo.jpg", fs::perms::owner_exec, fs::perm_options::add);
    ResignRaw("quibo/_quibo.vll", {{"quibo.vll", "the client 102"}});
    auto run = Run(slow);
    run->CheckForUpdates();

    EXPECT_EQ(view.errors, std::vector<std::string>{});
    EXPECT_TRUE(run->LaunchPending);
    EXPECT_TRUE(view.armed);
    EXPECT_EQ(view.status, "Carregando...");
    EXPECT_EQ(view.detail, "prepare-se para a diversão!");
    EXPECT_EQ(run->ChosenServer, fast.Base() + "/");
    EXPECT_EQ(run->ClientArgument, "127.0.0.1:7000|" + MD5Hex("the client 102"));
    EXPECT_EQ(slow.Count("/upquibo101_102.vpx"), 0);
    EXPECT_EQ(fast.Count("/upquibo101_102.vpx"), 1);
    EXPECT_EQ(slow.Count("/test.sfp"), 4);
    EXPECT_EQ(ReadAll(program / "web_news.txt"), ReadAll(tree / "news_quibo.txt"));

    // The folder is the new one, but for the other language's file, the news marker and the
    // installation's own files.
    auto expected = NewFiles();
    expected["lang/en-us/menu.txt"] = "menu 1 in English";
    // The highest release accepted, with what the game was started with.
    expected["release.dat"] = "102\r\n127.0.0.1:7000|" + MD5Hex("the client 102") + "\r\n";
    expected["keylist.dat"] = ReadAll(tree / "keys" / "1.txt"); // the key list in force
    expected["web_news.txt"] = ReadAll(tree / "news_quibo.txt");
    auto installed = Installed();
    ASSERT_TRUE(installed.count("news.txt"));
    EXPECT_NE(installed["news.txt"].find("[www.zanfar2006.com.br]"), std::string::npos);
    installed.erase("news.txt");
    EXPECT_EQ(installed, expected);
    EXPECT_EQ(view.newsShown, 1);
    EXPECT_EQ(view.newsCaption, " quibo v102 - News!!!   (Visite: www.zanfar2006.com.br)");
    EXPECT_NE(view.newsText.find("102"), std::string::npos);
    EXPECT_FALSE(fs::exists(program / "updates" / "upquibo101_102.vpx"));
    for (const char* file : {"quibo.vll", "images/fundo.jpg"})
        EXPECT_NE(fs::status(program / file).permissions() & fs::perms::owner_exec, fs::perms::none) << file;
    EXPECT_EQ(fs::status(program / "added" / "extra.txt").permissions() & fs::perms::owner_exec,
              fs::perms::none);

    // The next run finds the versions equal: no mirror is asked, no news again.
    view = {};
    auto again = Run(slow);
    again->CheckForUpdates();
    EXPECT_TRUE(again->LaunchPending);
    EXPECT_EQ(view.newsShown, 0);
    EXPECT_EQ(slow.Count("/test.sfp") + fast.Count("/test.sfp"), 8);
}

TEST_F(Update, ANewUpdaterIsHandedToTheHelperFirst) {
    auto files = NewFiles();
    WriteAll(root / "new" / "quibo.exe", "the updater 102");
    TMirror mirror(tree);
    Publish({&mirror});
    // An older updater, signed in its day, is not the one the package list names: nothing
    // is handed over.
    Resign("quibo/_quibo.exe", {{"quibo.exe", "", std::string("the updater 100")}});
    Run(mirror)->CheckForUpdates();
    EXPECT_EQ(view.status, "Arquivo Inválido...");
    EXPECT_FALSE(fs::exists(program / "patch" / "quibo.exe"));
    EXPECT_TRUE(view.started.empty());
    Publish({&mirror});
    view = {};
    auto run = Run(mirror);
    run->CheckForUpdates();
    EXPECT_EQ(ReadAll(program / "patch" / "quibo.exe"), "the updater 102");
    EXPECT_EQ(ReadAll(program / "quibo.exe"), "the updater");
    EXPECT_EQ(ReadAll(program / "quibo.vll"), "the client 101");
    // The helper is told which bytes to put in place, and which process to wait for.
    EXPECT_EQ(view.started, std::vector<std::string>{"quibo.vau --expect " + Sha256Hex("the updater 102") +
                                                     " --after " + std::to_string(getpid())});
    EXPECT_TRUE(view.closed);
    EXPECT_FALSE(run->LaunchPending);
    EXPECT_FALSE(fs::exists(program / "quibo.tmp"));

    // What the helper does; then the new updater applies the rest.
    fs::rename(program / "patch" / "quibo.exe", program / "quibo.exe");
    view = {};
    Run(mirror)->CheckForUpdates();
    EXPECT_EQ(ReadAll(program / "quibo.vll"), "the client 102");
    EXPECT_EQ(ReadAll(program / "version.bin"), VersionBytes(102));
    EXPECT_EQ(view.status, "Carregando...");
}

// A hostile mirror gets nothing past the caps, whatever it does with a request: it sends
// without end, drips, loops its redirects, sends the client elsewhere, or a signature too
// long. Each run ends with its message, leaves nothing in "updates" and installs nothing; an
// honest mirror then completes the update.
TEST_F(Update, AHostileMirrorsAnswersEndAtTheirCaps) {
    enum TWay { Endless, Drip, Loop, Elsewhere, LongSignature };
    const struct {
        const char* path;
        TWay way;
        const char* detail;
    } cases[] = {
        {"/quibo.ufx", Endless, "índice não encontrado!"},
        {"/quibo.ufx.sig", Endless, "erro: índice em formato inválido!"},
        {"/keys/2.txt", Endless, "o jogo começa sem atualizar!"},
        {"/upquibo101_102.vpx", Endless, "o arquivo não existe no(s) Servidor(es)!"},
        {"/upquibo101_102.vpx.sig", Endless, "o arquivo não existe no(s) Servidor(es)!"},
        {"/quibo/_quibo.vll", Endless, "atualização inválida!"},
        {"/quibo/_quibo.vll.sig", Endless, "atualização inválida!"},
        {"/news_quibo.txt", Endless, "as atualizações não responderam: o jogo começa off-line!"},
        {"/quibo.ufx", Drip, "índice não encontrado!"},
        {"/quibo/_quibo.vll", Drip, "atualização inválida!"},
        {"/quibo.ufx", Loop, "índice não encontrado!"},
        {"/quibo/_quibo.vll", Elsewhere, "atualização inválida!"},
        {"/quibo/_quibo.vll.sig", LongSignature, "atualização inválida!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.way));
        TMirror mirror(tree);
        Publish({&mirror});
        fs::remove_all(program);
        fs::copy(root / "old", program, fs::copy_options::recursive);
        switch (c.way) {
        case Endless:
            mirror.Endless(c.path);
            break;
        case Drip:
            mirror.Drip(c.path);
            break;
        case Loop:
            mirror.Redirect(c.path, c.path);
            break;
        case Elsewhere:
            mirror.Redirect(c.path, "file://" + (root / "new" / "quibo.vll").string());
            break;
        case LongSignature: {
            const fs::path signature = tree / std::string(c.path).substr(1);
            WriteAll(signature, ReadAll(signature) + std::string(400, 'x'));
        }
        }
        view = {};
        auto run = Run(mirror);
        run->SetStallSeconds(2);
        run->CheckForUpdates();
        EXPECT_EQ(view.detail, c.detail);
        EXPECT_FALSE(run->LaunchPending);
        EXPECT_EQ(ReadAll(program / "quibo.vll"), "the client 101");
        EXPECT_EQ(ReadAll(program / "version.bin"), VersionBytes(101));
        for (const auto& e : fs::directory_iterator(program / "updates"))
            ADD_FAILURE() << "left in updates: " << e.path();
        for (const auto& e : fs::directory_iterator(root))
            if (!std::set<std::string>{"old", "new", "program", "tree", "news.txt", "secrets.cfg", "online",
                                       "offline"}
                     .count(e.path().filename()))
                ADD_FAILURE() << "written outside the program folder: " << e.path();
    }
    TMirror honest(tree);
    Publish({&honest});
    view = {};
    auto run = Run(honest);
    run->CheckForUpdates();
    EXPECT_TRUE(run->LaunchPending) << view.detail;
    EXPECT_EQ(ReadAll(program / "quibo.vll"), "the client 102");
}

// The news the client shows is taken only when its signature checks; the update goes on.
TEST_F(Update, ANewsTextIsKeptOnlyWhenItsSignatureChecks) {
    TMirror mirror(tree);
    Publish({&mirror});
    WriteAll(tree / "news_quibo.txt", "Novidade que ninguém assinou\n");
    auto run = Run(mirror);
    run->CheckForUpdates();
    EXPECT_TRUE(run->LaunchPending) << view.detail;
    EXPECT_FALSE(fs::exists(program / "web_news.txt"));
    EXPECT_FALSE(fs::exists(program / "updates" / "web_news.txt"));
    EXPECT_FALSE(fs::exists(program / "updates" / "web_news.txt.sig"));
}

// An index older than the release already accepted (a replay) and one past its expiry (a
// frozen mirror) are refused with their message, nothing is installed, and the game starts as
// it is: on line with the servers of the last index accepted, off line without one.
TEST_F(Update, AnOlderOrExpiredIndexIsRefusedAndTheGameStartsAsItIs) {
    TMirror mirror(tree);
    Publish({&mirror});
    const struct {
        const char* what;
        std::string kept, today;
        const char* reason;
        std::vector<std::string> started;
    } cases[] = {
        {"a replayed older release",
         "103",
         "",
         "erro: índice mais antigo que a versão já aceita!",
         {"quibo.vll"}},
        {"an expired index",
         "101\r\nold.example:7000|ABC\r\n",
         UtcDate(std::time(nullptr) + 31 * 86400),
         "erro: índice vencido! tente mais tarde.",
         {"quibo.vll old.example:7000|ABC"}},
        {"a version file past the index",
         "",
         "",
         "erro: índice mais antigo que a versão já aceita!",
         {"quibo.vll"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view = {};
        fs::remove(program / "release.dat");
        if (!c.kept.empty()) WriteAll(program / "release.dat", c.kept);
        // An installation that has 103 whatever release.dat says (a new or emptied folder).
        if (c.kept.empty() && c.today.empty()) WriteAll(program / "version.bin", VersionBytes(103));
        auto run = Run(mirror);
        if (!c.today.empty()) run->Today = [today = c.today] { return today; };
        run->CheckForUpdates();
        EXPECT_EQ(view.status, "Avise o erro:");
        EXPECT_NE(std::find(view.details.begin(), view.details.end(), c.reason), view.details.end())
            << view.detail;
        EXPECT_EQ(view.detail, "o jogo começa sem atualizar!");
        EXPECT_EQ(view.started, c.started);
        EXPECT_TRUE(view.closed);
        EXPECT_FALSE(run->LaunchPending);
        EXPECT_EQ(ReadAll(program / "quibo.vll"), "the client 101");
        WriteAll(program / "version.bin", VersionBytes(101));
    }
    // The same release again is taken: only an older one is a rollback.
    view = {};
    WriteAll(program / "release.dat", "102");
    auto run = Run(mirror);
    run->CheckForUpdates();
    EXPECT_TRUE(run->LaunchPending) << view.detail;
}

// A mirror that serves a file other than the one the signed package list names is passed
// over for that file: the next mirror's copy is installed.
TEST_F(Update, AFileThatIsNotTheListedOneIsFetchedFromTheNextMirror) {
    const fs::path honestTree = root / "honest";
    TMirror fast(tree, 5), slow(honestTree, 120);
    Publish({&slow, &fast});
    fs::copy(tree, honestTree, fs::copy_options::recursive);
    Resign("quibo/_quibo.vll", {{"quibo.vll", "", std::string("the client 100")}});
    auto run = Run(slow);
    run->CheckForUpdates();
    EXPECT_EQ(run->ChosenServer, fast.Base() + "/");
    EXPECT_TRUE(run->LaunchPending) << view.detail;
    EXPECT_EQ(view.errors, std::vector<std::string>{});
    EXPECT_EQ(ReadAll(program / "quibo.vll"), "the client 102");
    EXPECT_EQ(fast.Count("/quibo/_quibo.vll"), 1);
    EXPECT_EQ(slow.Count("/quibo/_quibo.vll"), 1);
    // The player reads that a mirror was passed over.
    EXPECT_NE(std::find(view.details.begin(), view.details.end(),
                        "espelho com arquivo inválido: tentando o próximo..."),
              view.details.end());
}

// An update package whose signature does not check passes the run on to the next mirror.
TEST_F(Update, AnUnsignedPackageIsFetchedFromTheNextMirror) {
    const fs::path honestTree = root / "honest";
    TMirror fast(tree, 5), slow(honestTree, 120);
    Publish({&slow, &fast});
    fs::copy(tree, honestTree, fs::copy_options::recursive);
    std::string other, otherPublic;
    GenerateSigningKey(&other, &otherPublic);
    Resign("upquibo101_102.vpx", {{"packlist.102", "", std::string("quibo.vll=0+\r\n")}}, other);
    auto run = Run(slow);
    run->CheckForUpdates();
    EXPECT_EQ(run->ChosenServer, slow.Base() + "/");
    EXPECT_TRUE(run->LaunchPending) << view.detail;
    EXPECT_EQ(ReadAll(program / "quibo.vll"), "the client 102");
    EXPECT_NE(std::find(view.details.begin(), view.details.end(),
                        "espelho com arquivo inválido: tentando o próximo..."),
              view.details.end());
}

// The package list spells names in lower case; an installation whose folder and file are
// spelt otherwise gets the new file over the old one, not beside it.
TEST_F(Update, ANameInAnotherCaseIsReplacedWhereItIs) {
    TMirror mirror(tree);
    Publish({&mirror});
    fs::rename(program / "images" / "fundo.jpg", program / "images" / "FUNDO.JPG");
    fs::rename(program / "images", program / "IMAGES");
    auto run = Run(mirror);
    run->CheckForUpdates();
    EXPECT_TRUE(run->LaunchPending) << view.detail;
    EXPECT_EQ(ReadAll(program / "IMAGES" / "FUNDO.JPG"), NewFiles()["images/fundo.jpg"]);
    EXPECT_FALSE(fs::exists(program / "images"));
    EXPECT_EQ(std::distance(fs::directory_iterator(program / "IMAGES"), fs::directory_iterator()), 1);
}

// The run touches only what the signed list names, by exact name, never through a link: a
// file that merely contains the updater's name is an ordinary file, the three programs are
// never deleted, a link is replaced or removed itself and what it points to is left alone,
// and what an earlier run left in the download folder is cleaned first (the game's waiting
// package stays).
TEST_F(Update, TheInstallTouchesOnlyWhatItNamesAndNeverThroughALink) {
    WriteAll(root / "new" / "docs" / "quibo.exe.txt", "manual");
    TMirror mirror(tree);
    Publish({&mirror});
    // A list that would delete the programs too, signed and named by the index as ours.
    const std::string list = MemberOfArchive(tree / "upquibo101_102.vpx", "packlist.102");
    const std::string zeros(32, '0');
    Resign("upquibo101_102.vpx",
           {{"packlist.102", "",
             list + "quibo.exe=" + zeros + "-\r\nquibo.vau=" + zeros + "-\r\nQUIBO.VLL=" + zeros + "-\r\n"}});
    BindList("upquibo101_102.vpx");
    // A packaged player's folder: pictures are links to the installed, read-only files.
    const fs::path installed = root / "installed";
    WriteAll(installed / "fundo.jpg", "the old picture");
    WriteAll(installed / "old.txt", "to be removed");
    for (const char* name : {"fundo.jpg", "old.txt"})
        fs::permissions(installed / name, fs::perms(0444));
    fs::remove(program / "images" / "fundo.jpg");
    fs::remove(program / "old.txt");
    fs::create_symlink(installed / "fundo.jpg", program / "images" / "fundo.jpg");
    fs::create_symlink(installed / "old.txt", program / "old.txt");
    // Leftovers of a run that stopped.
    for (const char* leftover : {"updates/_quibo.vll", "updates/staging/quibo.vll",
                                 "updates/upquibo101_102.vpx.part", "quibo.tmp", "updates/package.zqp"})
        WriteAll(program / leftover, "left");

    auto run = Run(mirror);
    run->CheckForUpdates();
    EXPECT_TRUE(run->LaunchPending) << view.detail;
    EXPECT_TRUE(view.started.empty()); // docs\quibo.exe.txt is no new updater
    EXPECT_EQ(ReadAll(program / "docs" / "quibo.exe.txt"), "manual");
    for (const char* program_ : {"quibo.exe", "quibo.vau", "quibo.vll"})
        EXPECT_TRUE(fs::exists(program / program_)) << program_;
    EXPECT_FALSE(fs::is_symlink(program / "images" / "fundo.jpg"));
    EXPECT_EQ(ReadAll(program / "images" / "fundo.jpg"), NewFiles()["images/fundo.jpg"]);
    EXPECT_FALSE(fs::exists(fs::symlink_status(program / "old.txt")));
    for (const char* name : {"fundo.jpg", "old.txt"}) {
        EXPECT_EQ(fs::status(installed / name).permissions(), fs::perms(0444)) << name;
        EXPECT_TRUE(fs::exists(installed / name)) << name;
    }
    EXPECT_EQ(ReadAll(installed / "fundo.jpg"), "the old picture");
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(program / "updates"))
        left.insert(e.path().filename());
    EXPECT_EQ(left, std::set<std::string>{"package.zqp"});
    EXPECT_FALSE(fs::exists(program / "quibo.tmp"));
}

// A file that cannot be written here is the installation's fault, not the mirrors': the run
// says so and asks no other mirror for it.
TEST_F(Update, ALocalErrorIsReportedAsOne) {
    TMirror fast(tree, 5), slow(tree, 120);
    Publish({&slow, &fast});
    fs::create_directories(program / "added" / "extra.txt" / "in the way");
    auto run = Run(slow);
    run->CheckForUpdates();
    EXPECT_FALSE(run->LaunchPending);
    EXPECT_EQ(view.status, "Erro Local:");
    EXPECT_EQ(view.detail, "disco cheio ou sem permissão!");
    EXPECT_EQ(fast.Count("/quibo/added/_extra.txt") + slow.Count("/quibo/added/_extra.txt"), 1);
    EXPECT_EQ(ReadAll(program / "version.bin"), VersionBytes(101));
}

TEST_F(Update, TheStopButtonSetsTheVersionBack) {
    TMirror mirror(tree, 30);
    Publish({&mirror});
    // The version file is replaced early; the stop comes during the big picture.
    WriteAll(program / "version.bin", VersionBytes(101));
    auto run = Run(mirror);
    view.onFileProgress = [&](long long position) {
        if (position > 0 && fs::exists(program / "added" / "extra.txt")) run->CancelRequested = true;
    };
    run->CheckForUpdates();
    EXPECT_EQ(view.status, "Download Cancelado...");
    EXPECT_EQ(view.detail, "esta versão não será atualizada!");
    EXPECT_EQ(ReadAll(program / "version.bin"), VersionBytes(101));
    EXPECT_EQ(ReadAll(program / "images" / "fundo.jpg"), "the old picture");
    ASSERT_FALSE(view.waits.empty());
    EXPECT_EQ(view.waits.back(), (std::pair<int, bool>{4000, true}));
    EXPECT_TRUE(view.closed);
    EXPECT_FALSE(run->LaunchPending);
}

TEST_F(Update, TheNetworksFailuresEndAsTheyShould) {
    TMirror mirror(tree, 5), other(tree, 5);
    Publish({&mirror, &other});
    { // 500 answers are asked again, a few times, until the file comes.
        mirror.Fail("/upquibo101_102.vpx", 2);
        other.Fail("/upquibo101_102.vpx", 2);
        mirror.Fail("/quibo.ufx", 2);
        auto run = Run(mirror);
        run->CheckForUpdates();
        EXPECT_TRUE(run->LaunchPending) << view.detail;
    }
    fs::remove_all(program);
    fs::copy(root / "old", program, fs::copy_options::recursive);
    // A file the mirror does not have ends the update; what was replaced stays, but the
    // installed version stays the old one (it is written last), so a later run, once the
    // mirror has the file again, does the whole update.
    for (const char* missing : {"images/_fundo.jpg", "videos/_abertura.avi"}) {
        view = {};
        const fs::path held = root / "held";
        fs::rename(tree / "quibo" / missing, held);
        auto run = Run(mirror);
        run->CheckForUpdates();
        EXPECT_EQ(view.status, "Erro na conexão...") << missing;
        EXPECT_EQ(view.detail, "arquivo não encontrado!") << missing;
        EXPECT_TRUE(view.armed) << missing;
        EXPECT_FALSE(run->LaunchPending) << missing;
        EXPECT_EQ(ReadAll(program / "version.bin"), VersionBytes(101)) << missing;
        fs::rename(held, tree / "quibo" / missing);
        view = {};
        auto again = Run(mirror);
        again->CheckForUpdates();
        EXPECT_TRUE(again->LaunchPending) << missing << ": " << view.detail;
        EXPECT_EQ(ReadAll(program / "videos" / "abertura.avi"), "the film 102") << missing;
        EXPECT_EQ(ReadAll(program / "version.bin"), VersionBytes(102)) << missing;
        fs::remove_all(program);
        fs::copy(root / "old", program, fs::copy_options::recursive);
    }
    { // Mirrors that refuse connections are given up after a few attempts, not waited for.
        view = {};
        int port1, port2;
        {
            TMirror a(tree), b(tree);
            port1 = a.Port();
            port2 = b.Port();
        }
        auto run = Run(mirror);
        run->InstalledVersion = "101";
        ASSERT_TRUE(run->UpdateKeyList(mirror.Base()));
        ASSERT_TRUE(run->FetchIndex());
        run->Hosts = {"http://127.0.0.1:" + std::to_string(port1),
                      "http://127.0.0.1:" + std::to_string(port2)};
        EXPECT_FALSE(run->ChooseServerAndFetch());
        EXPECT_EQ(view.detail, "nenhum servidor dosponível!");
    }
    { // The index's absence, and a news address that does not answer.
        view = {};
        fs::remove(tree / "quibo.ufx");
        auto run = Run(mirror);
        run->CheckForUpdates();
        EXPECT_EQ(view.status, "Avise o erro:");
        EXPECT_EQ(view.detail, "índice não encontrado!");
        fs::remove(tree / "news_quibo.txt");
        view = {};
        Run(mirror)->CheckForUpdates();
        EXPECT_EQ(view.started, std::vector<std::string>{"quibo.vll"});
        EXPECT_TRUE(view.closed);
        // Not a silent start: the window says why, and the player has time to read it.
        EXPECT_EQ(view.status, "Falha na Atualização!");
        EXPECT_EQ(view.detail, "as atualizações não responderam: o jogo começa off-line!");
        ASSERT_FALSE(view.waits.empty());
        EXPECT_EQ(view.waits.back(), (std::pair<int, bool>{3000, false}));
    }
}

TEST_F(Update, TheInstallationItselfIsCheckedFirst) {
    TMirror mirror(tree);
    Publish({&mirror});
    const struct {
        const char* name;
        std::string version, address;
        bool force;
        const char* detail;
        std::vector<std::string> started;
        std::string installed;
    } cases[] = {
        {"version 0", VersionBytes(0), "192.0.2.7", false, "Arquivo Corrompido! Reinstale...", {}, ""},
        {"a short version file", "e", "192.0.2.7", false, "Arquivo Corrompido! Reinstale...", {}, ""},
        {"only the loopback",
         VersionBytes(101),
         "127.0.0.1",
         false,
         "Favor conectar-se à internet!",
         {"quibo.vll"},
         "101"},
        {"no address at all",
         VersionBytes(101),
         "",
         false,
         "Favor conectar-se à internet!",
         {"quibo.vll"},
         "101"},
        {"forced", VersionBytes(102), "192.0.2.7", true, "prepare-se para a diversão!", {}, "101"},
        // ... and the index's 102 is then older than what is installed: the game starts as it is.
        {"1234 gives 123", std::string("\xd2\x04\0\0", 4), "192.0.2.7", false, nullptr, {"quibo.vll"}, "123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view = {};
        WriteAll(program / "version.bin", c.version);
        auto run = Run(mirror);
        run->ForceUpdate = c.force;
        run->LocalAddress = [&] { return c.address; };
        run->CheckForUpdates();
        if (c.detail) {
            EXPECT_EQ(view.detail, c.detail);
        }
        EXPECT_EQ(view.started, c.started);
        EXPECT_EQ(run->InstalledVersion, c.installed);
        fs::remove_all(program);
        fs::copy(root / "old", program, fs::copy_options::recursive);
    }
}

TEST_F(Update, HostileMirrorsInstallNothing) {
    TMirror mirror(tree);
    const std::string digest = MD5Hex("x");
    const struct {
        const char* name;
        std::function<void(UpdateFixture&)> spoil;
        const char* status;
        const char* detail;
    } cases[] = {
        {"a member named ../x",
         [](UpdateFixture& f) {
             f.ResignRaw("quibo/_quibo.vll", {{"../x", "evil"}});
         },
         "Arquivo Inválido...", "atualização inválida!"},
        {"an absolute member",
         [](UpdateFixture& f) {
             f.ResignRaw("quibo/_quibo.vll", {{(f.root / "x").string(), "evil"}});
         },
         "Arquivo Inválido...", "atualização inválida!"},
        {"a link",
         [](UpdateFixture& f) {
             f.ResignRaw("quibo/_quibo.vll", {{"quibo.vll", "", AE_IFLNK, (f.root / "x").string()}});
         },
         "Arquivo Inválido...", "atualização inválida!"},
        {"a file archive signed by another key",
         [](UpdateFixture& f) {
             std::string other, pub;
             GenerateSigningKey(&other, &pub);
             f.Resign("quibo/_quibo.vll", {{"quibo.vll", "", std::string("evil")}}, other);
         },
         "Arquivo Inválido...", "atualização inválida!"},
        {"an older signed archive of the file",
         [](UpdateFixture& f) {
             f.Resign("quibo/_quibo.vll", {{"quibo.vll", "", std::string("the client 100")}});
         },
         "Arquivo Inválido...", "atualização inválida!"},
        {"a file archive without its signature",
         [](UpdateFixture& f) { fs::remove(f.tree / "quibo" / "_quibo.vll.sig"); }, "Arquivo Inválido...",
         "atualização inválida!"},
        {"a package list naming ../../etc/x",
         [&](UpdateFixture& f) {
             f.Resign("upquibo101_102.vpx",
                      {{"packlist.102", "", "quibo.vll=" + digest + "+\r\n../../x=" + digest + "+\r\n"}});
             f.BindList("upquibo101_102.vpx");
         },
         "Arquivo Inválido...", "atualização inválida!"},
        {"a package without its signature", // no mirror has one that checks
         [](UpdateFixture& f) { fs::remove(f.tree / "upquibo101_102.vpx.sig"); }, "Falha na Atualização!",
         "o arquivo não existe no(s) Servidor(es)!"},
        {"an index under another pass phrase",
         [](UpdateFixture& f) {
             f.Resign("quibo.ufx", {{"quibo.ufp", "", SealIndex("[VERSION]\r\n102\r\n", "other") + "\r\n"}});
         },
         nullptr, "erro: índice corrompido!"},
        {"an index with a changed byte",
         [](UpdateFixture& f) {
             std::string bytes = ReadAll(f.tree / "quibo.ufx");
             bytes[bytes.size() / 2] ^= 1;
             WriteAll(f.tree / "quibo.ufx", bytes);
         },
         nullptr, "erro: índice em formato inválido!"},
        {"an index without its signature", [](UpdateFixture& f) { fs::remove(f.tree / "quibo.ufx.sig"); },
         nullptr, "erro: índice em formato inválido!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Publish({&mirror});
        fs::remove_all(program);
        fs::copy(root / "old", program, fs::copy_options::recursive);
        view = {};
        c.spoil(*this);
        auto run = Run(mirror);
        run->CheckForUpdates();
        if (c.status) {
            EXPECT_EQ(view.status, c.status);
        }
        EXPECT_EQ(view.detail, c.detail);
        EXPECT_FALSE(run->LaunchPending);
        EXPECT_TRUE(view.armed);
        EXPECT_EQ(ReadAll(program / "quibo.vll"), "the client 101");
        EXPECT_EQ(ReadAll(program / "version.bin"), VersionBytes(101));
        EXPECT_FALSE(fs::exists(program / "updates" / "staging"));
        EXPECT_FALSE(fs::exists(root / "x"));
        EXPECT_FALSE(fs::exists(program / "x"));
        EXPECT_FALSE(fs::exists(root / "etc"));
    }
}

TEST_F(Update, TheSwitchesDecideWhatAChangedFileDoes) {
    TMirror mirror(tree);
    const struct {
        const char* switches;
        const char* spoiled;
        bool launch, stopped;
        const char* argument;
    } cases[] = {
        {"011110", "same.txt", false, true, "127.0.0.1:7000|"},
        {"001110", "same.txt", false, false, "127.0.0.1:7000|"},
        {"000110", "same.txt", true, false, "127.0.0.1:7000|"},
        {"010000", "same.txt", true, false, "127.0.0.1:7000"},
        {"01", "quibo.vll", false, true, "127.0.0.1:7000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.switches);
        Publish({&mirror}, c.switches);
        fs::remove_all(program);
        fs::copy(root / "new", program, fs::copy_options::recursive);
        WriteAll(program / c.spoiled, "changed by hand");
        view = {};
        auto run = Run(mirror);
        run->CheckForUpdates();
        EXPECT_EQ(run->LaunchPending, c.launch);
        EXPECT_TRUE(view.armed);
        EXPECT_EQ(view.detail == "um ou mais arquivos foram alterados!", c.stopped) << view.detail;
        EXPECT_EQ(run->ClientArgument.substr(0, std::string(c.argument).size()), c.argument);
    }
}

TEST_F(Update, PackageModeFetchesAQuestionPackage) {
    TMirror mirror(tree);
    Publish({&mirror});
    std::string error;
    fs::create_directories(tree / "pkg");
    // The package the game asks for: this installation's key, reversed, and the number.
    const std::string localKey = LocalKeyFor(program.string() + "/");
    const std::string name = AsciiLower(std::string(localKey.rbegin(), localKey.rend())) + "_7.zqx";
    const auto offer = [&](const std::string& file, const std::string& installation, int number,
                           long long serial) {
        ASSERT_TRUE(WriteSignedArchive((tree / "pkg" / file).string(),
                                       {{"package.zqp", "", std::string("questions")}},
                                       {.Kind = TKind::Offer,
                                        .Name = file,
                                        .Release = serial,
                                        .Installation = installation,
                                        .Package = number},
                                       keys[TRole::Offers], &error))
            << error;
    };
    offer(name, localKey, 7, 1000);
    // Another installation's, another package's under this name, and an older one.
    offer("other_7.zqx", std::string(32, 'A'), 7, 1000);
    const std::string eight = name.substr(0, name.size() - 6) + "_8.zqx";
    offer(eight, localKey, 7, 1000);
    const struct {
        std::string name;
        const char* detail;
    } cases[] = {
        {AsciiUpper(name), nullptr},
        {"missing.zqx", "Arquivo Inválido..."},
        {"../tree/pkg/" + name, "Arquivo Inválido..."},
        {"other_7.zqx", "Arquivo Inválido..."},
        {eight, "Arquivo Inválido..."},
        {name, "Arquivo Inválido..."}, // signed again below with an older serial
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view = {};
        if (&c == &cases[5]) offer(name, localKey, 7, 999);
        fs::remove(program / "updates" / "package.zqp");
        auto run = Run(mirror);
        run->PackageMode = true;
        run->UpdateBase = mirror.Base() + "/pkg";
        run->PackageFile = c.name;
        run->CheckForUpdates();
        EXPECT_TRUE(view.closed);
        if (!c.detail) {
            EXPECT_EQ(ReadAll(program / "updates" / "package.zqp"), "questions");
            EXPECT_EQ(view.started, std::vector<std::string>{"quibo.exe"});
            EXPECT_EQ(view.waits.front(), (std::pair<int, bool>{1500, false}));
        } else {
            EXPECT_EQ(view.status, "Avise o erro:");
            EXPECT_EQ(view.detail, c.detail);
            EXPECT_TRUE(view.started.empty());
        }
    }
}

} // namespace
