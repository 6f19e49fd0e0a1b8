// An installation at version 101, a release 102 published from it by our publisher with
// keys of the test's own (a root, kept apart, and a key for each role in key list 1), and
// real mirrors on 127.0.0.1 serving it. The run reports to a view that records what the
// window would show.
#pragma once
#include "extract.h"
#include "filebytes.h"
#include "index.h"
#include "release.h"
#include "run.h"
#include "settings.h"
#include "signature.h"
#include "statement.h"
#include "text.h"
#include "updater/archives.h"
#include "updater/mirror.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

inline std::string VersionBytes(int v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), 0, 0};
}

class TRecordingView : public TUpdaterView {
  public:
    std::string status, detail;
    std::vector<std::string> details, errors, started;
    std::string newsCaption, newsText;
    int newsShown = 0;
    bool busy = false, armed = false, closed = false;
    std::vector<std::pair<int, bool>> waits;
    std::function<void()> onResponsive;
    std::function<void(long long)> onFileProgress;

    void ShowStatus(const std::string& s, const std::string& d) override {
        if (!s.empty()) status = s;
        if (!d.empty()) details.push_back(detail = d);
    }
    void SetBusy(bool on) override { busy = on; }
    void SetOverall(int, int) override {}
    void SetFileProgress(long long position, long long) override {
        if (onFileProgress) onFileProgress(position);
    }
    void ErrorBox(const std::string& text) override { errors.push_back(text); }
    void ShowNews(const std::string& caption, const std::string& text) override {
        newsCaption = caption;
        newsText = text;
        ++newsShown;
    }
    void KeepResponsive() override {
        if (onResponsive) onResponsive();
    }
    void Wait(int ms, bool frozen) override {
        waits.push_back({ms, frozen});
        if (onResponsive) onResponsive();
    }
    bool StartProgram(const std::string& name, const std::vector<std::string>& arguments) override {
        std::string line = name;
        for (const auto& a : arguments)
            line += " " + a;
        started.push_back(line);
        return true;
    }
    void ArmActionTimer() override { armed = true; }
    void CloseNow() override { closed = true; }
};

class UpdateFixture : public testing::Test {
  public:
    void SetUp() override {
        root = fs::path(testing::TempDir()) / ("update-" + std::to_string(getpid()));
        fs::remove_all(root);
        program = root / "program";
        tree = root / "tree";
        for (const auto& [name, bytes] : OldFiles())
            WriteAll(root / "old" / name, bytes);
        for (const auto& [name, bytes] : NewFiles())
            WriteAll(root / "new" / name, bytes);
        fs::copy(root / "old", program, fs::copy_options::recursive);
        std::string error;
        fs::create_directories(root / "offline");
        ASSERT_TRUE(InitKeys(RootFile(), (root / "online").string(), 365, &error)) << error;
        rootPem = ReadAll(RootFile());
        keyHex = HexText(PublicKeyOfPem(rootPem), false);
        for (TRole role : {TRole::Index, TRole::Files, TRole::News, TRole::Offers})
            keys[role] = ReadAll(root / "online" / (std::string(RoleName(role)) + ".pem"));
    }
    std::string RootFile() const { return (root / "offline" / "root.pem").string(); }
    std::string KeyLists() const { return (root / "online" / "keys").string(); }
    void TearDown() override { fs::remove_all(root); }

    static std::map<std::string, std::string> OldFiles() {
        return {{"quibo.exe", "the updater"},
                {"quibo.vll", "the client 101"},
                {"quibo.vau", "the helper"},
                {"version.bin", VersionBytes(101)},
                {"images/fundo.jpg", "the old picture"},
                {"old.txt", "to be removed"},
                {"same.txt", "unchanged"},
                {"lang.bin", "pt-br"},
                {"lang/pt-br/menu.txt", "menu 1"},
                {"lang/en-us/menu.txt", "menu 1 in English"}};
    }
    static std::map<std::string, std::string> NewFiles() {
        auto files = OldFiles();
        files.erase("old.txt");
        files["quibo.vll"] = "the client 102";
        files["version.bin"] = VersionBytes(102);
        files["images/fundo.jpg"] = std::string(200 * 1024, 'p'); // big enough to be stopped
        files["added/extra.txt"] = "added";
        files["videos/abertura.avi"] = "the film 102"; // listed after "version.bin"
        files["lang/pt-br/menu.txt"] = "menu 2";
        files["lang/en-us/menu.txt"] = "menu 2 in English";
        return files;
    }

    // Publishes the new folder for the mirrors and points the settings at them.
    void Publish(const std::vector<const TMirror*>& mirrors, const std::string& switches = "011110") {
        fs::remove_all(tree);
        WriteAll(root / "news.txt", "Novidades da versão 102\n");
        TRelease release;
        release.installed = {{(root / "old").string(), "101"}};
        release.folder = (root / "new").string();
        release.version = "102";
        release.switches = switches;
        for (const TMirror* m : mirrors)
            release.links.push_back(m->Base());
        release.servers = {"127.0.0.1:7000"};
        release.keyLists = KeyLists();
        release.indexKey = keys[TRole::Index];
        release.filesKey = keys[TRole::Files];
        release.newsKey = keys[TRole::News];
        release.news = (root / "news.txt").string();
        release.out = tree.string();
        TPublished published;
        std::string error;
        ASSERT_TRUE(PublishRelease(release, &published, &error)) << error;
        WriteAll(root / "secrets.cfg", "RootPublicKey=hex:" + keyHex + "\nNewsAddress=" + mirrors[0]->Base() +
                                           "/news_quibo.txt\nUpdateBase=" + mirrors[0]->Base() + "\n");
        ASSERT_TRUE(LoadSecrets((root / "secrets.cfg").string(), &error)) << error;
    }

    std::unique_ptr<TUpdateRun> Run(const TMirror& base) {
        auto run = std::make_unique<TUpdateRun>(view, program.string() + "/", 1);
        run->UpdateBase = base.Base();
        run->LocalAddress = [] { return std::string("192.0.2.7"); };
        return run;
    }

    // The statement the publisher makes for a file of the tree, by its name, and the key of
    // its kind.
    TStatement StatementFor(const std::string& file, std::string* key) {
        TStatement s{.Name = file, .Release = 102};
        if (file == "quibo.ufx") s.Kind = TKind::Index;
        if (file.starts_with("up"))
            s = {.Kind = TKind::PackList, .Name = file, .Release = 102, .From = "101"};
        if (file.starts_with("quibo/")) s.Kind = TKind::File;
        *key = keys[RoleOfKind(s.Kind)];
        return s;
    }
    // Signs a file of the tree as the publisher does, or with `with` instead of its kind's key.
    void Sign(const std::string& file, const std::string& with = {}) {
        std::string key, error;
        const TStatement statement = StatementFor(file, &key);
        const std::string signature =
            SignStatement(StatementOf(statement, ReadAll(tree / file)), {with.empty() ? key : with}, &error);
        ASSERT_FALSE(signature.empty()) << error;
        WriteAll(tree / (file + ".sig"), signature);
    }

    // Replaces an archive of the tree by one with these members, signed as the publisher would.
    void Resign(const std::string& file, const std::vector<TZipMember>& members,
                const std::string& with = {}) {
        std::string error, archive;
        ASSERT_TRUE(ZipToMemory(members, &archive, &error)) << error;
        WriteAll(tree / file, archive);
        Sign(file, with);
    }

    // The index's lines changed by `change`, sealed and signed again as the publisher would.
    void RewriteIndex(const std::function<void(std::vector<std::string>&)>& change) {
        const fs::path work = root / "index-work";
        fs::remove_all(work);
        TMGCompress compress;
        ASSERT_EQ(compress.Extract((tree / "quibo.ufx").string(), work.string(), "quibo.ufp"),
                  TExtractResult::Extracted);
        auto lines = OpenIndex(SplitLines(ReadAll(work / "quibo.ufp")), IndexPassphrase("quibo"));
        ASSERT_TRUE(lines);
        fs::remove_all(work);
        change(*lines);
        Resign("quibo.ufx",
               {{"quibo.ufp", "", SealIndex(JoinLines(*lines), IndexPassphrase("quibo")) + "\r\n"}});
    }
    // The index vouches for the list as the tree now has it.
    void BindList(const std::string& list) {
        const TBytesId id = BytesIdOf(ReadAll(tree / list));
        RewriteIndex([&](std::vector<std::string>& lines) {
            for (std::string& line : lines)
                if (line.starts_with(list + "=")) line = PackageRefLine(list, id.Sha256, id.Size);
        });
    }

    // Replaces an archive of the tree by a hand-made one, signed as the publisher would.
    void ResignRaw(const std::string& file, const std::vector<Member>& members) {
        WriteZip(tree / file, members);
        Sign(file);
    }

    // Every file of the program folder with its bytes.
    std::map<std::string, std::string> Installed() const {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(program))
            if (e.is_regular_file()) files[fs::relative(e.path(), program).string()] = ReadAll(e.path());
        return files;
    }

    fs::path root, program, tree;
    std::string rootPem, keyHex;
    std::map<TRole, std::string> keys;
    TRecordingView view;
};
