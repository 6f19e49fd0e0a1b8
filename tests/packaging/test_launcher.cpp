// The `quibo` command of the installed game: it makes each player's own program folder from
// the installed one, brings it forward when a newer package is installed, and starts the
// updater from it, leaving the player's own files as they are.
#include "tools/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string VersionBin(uint32_t version) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((version >> shift) & 0xFF);
    return bytes;
}

// Every file of a folder with what it holds, links as "-> target".
std::map<std::string, std::string> Listing(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_symlink())
            files[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            files[name] = Read(e.path());
    }
    return files;
}

class Launcher : public testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(testing::TempDir()) / ("launcher-" + std::to_string(getpid()));
        fs::remove_all(root);
        system = root / "usr-lib-quibo";
        home = root / "home";
        fs::create_directories(home);
        // The updater stand-in says where it runs from and what it was given.
        Install(100, "game 1");
        Write(system / "images" / "fundo.jpg", "picture");
        Write(system / "videos" / "logo.avi", "film");
        Write(system / "database" / "qzd.fdb", "questions 1");
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(root);
    }

    void Install(uint32_t updaterVersion, const std::string& client) {
        Write(system / "quibo.exe", "#!/bin/sh\necho \"started in $(dirname \"$0\") with $*\"\n");
        fs::permissions(system / "quibo.exe", fs::perms::owner_all | fs::perms::group_read |
                                                  fs::perms::group_exec | fs::perms::others_read |
                                                  fs::perms::others_exec);
        Write(system / "quibo.vll", client);
        Write(system / "version.bin", VersionBin(updaterVersion));
    }

    // The command as a package of `version` installs it, run with `environment` only.
    ProcessResult Start(const std::string& version, std::vector<std::string> environment = {},
                        const std::vector<std::string>& arguments = {}) {
        std::string text = Read(QUIBO_SOURCE_DIR "/packaging/quibo.in");
        for (const auto& [word, value] : {std::pair<std::string, std::string>{"@QUIBO_VERSION@", version},
                                          {"@QUIBO_SYSTEM_FOLDER@", system.string()}})
            for (size_t at; (at = text.find(word)) != std::string::npos;)
                text.replace(at, word.size(), value);
        const fs::path command = root / ("quibo-" + version);
        Write(command, text);
        std::vector<std::string> argv{"/usr/bin/env", "-i", "PATH=/usr/bin:/bin"};
        if (environment.empty()) environment = {"HOME=" + home.string()};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.insert(argv.end(), {"/bin/sh", command.string()});
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunProcess(argv);
    }

    fs::path Folder() const { return home / ".local" / "share" / "quibo"; }

    fs::path root, system, home;
};

TEST_F(Launcher, TheFirstStartMakesThePlayersFolderAndStartsTheUpdaterFromIt) {
    const auto installed = Listing(system);
    const ProcessResult run = Start("1.0", {}, {"/pkg"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "started in " + Folder().string() + " with /pkg\n");

    // Programs and the database are the player's to write; the media are the installed ones.
    EXPECT_FALSE(fs::is_symlink(Folder() / "quibo.exe"));
    EXPECT_EQ(Read(Folder() / "database" / "qzd.fdb"), "questions 1");
    EXPECT_FALSE(fs::is_symlink(Folder() / "database" / "qzd.fdb"));
    EXPECT_EQ(fs::read_symlink(Folder() / "images" / "fundo.jpg"), system / "images" / "fundo.jpg");
    EXPECT_EQ(Read(Folder() / ".package-version"), "1.0\n");
    EXPECT_EQ(fs::status(Folder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(Listing(system), installed);

    // The next start of the same package changes nothing.
    const auto made = Listing(Folder());
    ASSERT_EQ(Start("1.0").exitCode, 0);
    EXPECT_EQ(Listing(Folder()), made);
}

TEST_F(Launcher, ANewerPackageBringsTheFolderForwardAndKeepsThePlayersFiles) {
    ASSERT_EQ(Start("1.0").exitCode, 0);
    // What the player's games, settings and updates left in his folder.
    const std::map<std::string, std::string> own = {{"zfmg.dat", "records"},
                                                    {"quibo.log", "log"},
                                                    {"secrets.cfg", "keys"},
                                                    {"pacotes/7.zqp", "a kept package"},
                                                    {"updates/package.zqp", "waiting"},
                                                    {"nosound.plz", ""}};
    for (const auto& [name, text] : own)
        Write(Folder() / name, text);
    // An update replaced a film with a file of its own.
    fs::remove(Folder() / "videos" / "logo.avi");
    Write(Folder() / "videos" / "logo.avi", "updated film");

    Install(101, "game 2");
    Write(system / "database" / "qzd.fdb", "questions 2");
    fs::remove(system / "images" / "fundo.jpg");
    Write(system / "sfx" / "certa.ogg", "sound");
    const ProcessResult run = Start("1.0+b2");
    ASSERT_EQ(run.exitCode, 0) << run.err;

    for (const auto& [name, text] : own)
        EXPECT_EQ(Read(Folder() / name), text) << name;
    EXPECT_EQ(Read(Folder() / "quibo.vll"), "game 2");
    EXPECT_EQ(Read(Folder() / "version.bin"), VersionBin(101));
    EXPECT_EQ(Read(Folder() / "database" / "qzd.fdb"), "questions 2");
    EXPECT_EQ(fs::read_symlink(Folder() / "videos" / "logo.avi"), system / "videos" / "logo.avi");
    EXPECT_EQ(fs::read_symlink(Folder() / "sfx" / "certa.ogg"), system / "sfx" / "certa.ogg");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Folder() / "images" / "fundo.jpg")));
    EXPECT_EQ(Read(Folder() / ".package-version"), "1.0+b2\n");
}

TEST_F(Launcher, ADamagedVersionInThePlayersFolderIsBroughtForward) {
    // An emptied version.bin, and a stamp of the package version no version at all.
    for (const char* stamp : {"", "\x01garbage:", "\n"}) {
        ASSERT_EQ(Start("1.0").exitCode, 0);
        Write(Folder() / "version.bin", VersionBin(100));
        if (*stamp)
            Write(Folder() / ".package-version", stamp);
        else
            Write(Folder() / "version.bin", "");
        Install(101, "game 2");
        const ProcessResult run = Start("1.1");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("integer"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("dpkg"), std::string::npos) << run.err;
        EXPECT_EQ(Read(Folder() / "quibo.vll"), "game 2") << testing::PrintToString(stamp);
        EXPECT_EQ(Read(Folder() / "version.bin"), VersionBin(101));
        std::filesystem::remove_all(Folder());
        Install(100, "game 1");
    }
}

TEST_F(Launcher, AFolderAheadOfTheInstalledPackageIsNotMovedBack) {
    ASSERT_EQ(Start("1.0").exitCode, 0);
    struct Case {
        const char* what;
        std::string version;
        uint32_t playersUpdate;
    } cases[] = {
        {"an older package", "0.9", 100},
        {"a newer package behind the folder's online update", "1.1", 102},
    };
    for (const auto& c : cases) {
        Write(Folder() / "version.bin", VersionBin(c.playersUpdate));
        Write(Folder() / "quibo.vll", "updated online");
        Install(101, "game 2");
        const ProcessResult run = Start(c.version);
        EXPECT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
        EXPECT_EQ(Read(Folder() / "quibo.vll"), "updated online") << c.what;
        EXPECT_EQ(Read(Folder() / ".package-version"), "1.0\n") << c.what;
    }
}

TEST_F(Launcher, ThePlayersFolderFollowsXdgDataHomeAndAFolderThatCannotBeMadeIsSaid) {
    const fs::path data = root / "data";
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        int exitCode;
        std::string says;
    } cases[] = {
        {"XDG_DATA_HOME",
         {"HOME=" + home.string(), "XDG_DATA_HOME=" + data.string()},
         0,
         "started in " + (data / "quibo").string()},
        {"a relative XDG_DATA_HOME is not used",
         {"HOME=" + home.string(), "XDG_DATA_HOME=relative"},
         0,
         "started in " + Folder().string()},
        {"no home", {"XDG_DATA_HOME="}, 1, "quibo: no home folder (HOME is not set)"},
        {"a file where the folder goes",
         {"XDG_DATA_HOME=" + (system / "quibo.vll").string()},
         1,
         "quibo: cannot make " + (system / "quibo.vll" / "quibo").string()},
    };
    for (const auto& c : cases) {
        const ProcessResult run = Start("1.0", c.environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos)
            << c.what << ": " << run.out << run.err;
    }
}

} // namespace
