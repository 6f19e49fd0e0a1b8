// ZIP archives written for the mirrors, read back by the updater's own extraction.
#include "compress.h"
#include "extract.h"
#include "filebytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Compression : public testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(testing::TempDir()) / ("compress-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "sources");
        zip = root / "out.zip";
    }
    void TearDown() override { fs::remove_all(root); }
    // Every member, extracted by the updater's reader into a fresh folder.
    fs::path Extracted() {
        const fs::path folder = root / "extracted";
        fs::remove_all(folder);
        TMGCompress compress;
        EXPECT_EQ(compress.Extract(zip.string(), folder.string(), "*"), TExtractResult::Extracted)
            << compress.Why;
        return folder;
    }
    std::vector<std::string> FilesBeside() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path root, zip;
};

} // namespace

TEST_F(Compression, FilesAndBytesComeBackExactly) {
    std::mt19937 random(5);
    std::string noise(300000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string zeros(200000, '\0');
    WriteAll(root / "sources" / "Fundo.JPG", noise);
    WriteAll(root / "sources" / "zeros.bin", zeros);
    WriteAll(root / "sources" / "empty", "");
    WriteAll(root / "sources" / "quibo.vll", "#!/bin/sh\n");
    fs::permissions(root / "sources" / "quibo.vll", fs::perms::owner_all);
    WriteAll(zip, "an older archive");

    ASSERT_TRUE(ZipToFile(zip.string(), {{"fundo.jpg", (root / "sources" / "Fundo.JPG").string(), {}},
                                         {"zeros.bin", (root / "sources" / "zeros.bin").string(), {}},
                                         {"empty.txt", (root / "sources" / "empty").string(), {}},
                                         {"quibo.vll", (root / "sources" / "quibo.vll").string(), {}},
                                         {"lang/pt-br/menu.txt", {}, std::string("Menu\r\nJogar\r\n")},
                                         {"none.txt", {}, std::string()}}));
    EXPECT_EQ(FilesBeside(), (std::vector<std::string>{"out.zip", "sources"})); // nothing left beside
    EXPECT_LT(fs::file_size(zip), noise.size() + zeros.size() / 20);            // deflated

    const fs::path out = Extracted();
    EXPECT_EQ(ReadAll(out / "fundo.jpg"), noise);
    EXPECT_EQ(ReadAll(out / "zeros.bin"), zeros);
    EXPECT_EQ(ReadAll(out / "lang" / "pt-br" / "menu.txt"), "Menu\r\nJogar\r\n");
    // A program can still be run where it was unpacked; nothing else becomes one.
    EXPECT_EQ(access((out / "quibo.vll").c_str(), X_OK), 0);
    EXPECT_NE(access((out / "fundo.jpg").c_str(), X_OK), 0);
    for (const char* empty : {"empty.txt", "none.txt"}) {
        EXPECT_TRUE(fs::is_regular_file(out / empty)) << empty;
        EXPECT_EQ(fs::file_size(out / empty), 0u) << empty;
    }

    std::string inMemory;
    ASSERT_TRUE(ZipToMemory({{"one.txt", {}, std::string("one")}}, &inMemory));
    WriteAll(zip, inMemory);
    EXPECT_EQ(ReadAll(Extracted() / "one.txt"), "one");
}

TEST_F(Compression, AnUnusableMemberWritesNothing) {
    WriteAll(root / "sources" / "a.txt", "a");
    fs::create_directory(root / "sources" / "folder");
    const std::string a = (root / "sources" / "a.txt").string();
    const struct {
        const char* what;
        TZipMember member;
    } cases[] = {
        {"no name", {"", a, {}}},
        {"an absolute name", {"/etc/a.txt", a, {}}},
        {"a backslashed absolute name", {"\\a.txt", a, {}}},
        {"a parent part", {"images/../../a.txt", a, {}}},
        {"a backslashed parent part", {"images\\..\\a.txt", a, {}}},
        {"a folder's name", {"images/", a, {}}},
        {"a missing source", {"b.txt", (root / "sources" / "b.txt").string(), {}}},
        {"a folder as source", {"folder", (root / "sources" / "folder").string(), {}}},
    };
    WriteAll(zip, "kept");
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ZipToFile(zip.string(), {{"good.txt", a, {}}, c.member}, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(ReadAll(zip), "kept") << c.what;
        EXPECT_EQ(FilesBeside(), (std::vector<std::string>{"out.zip", "sources"})) << c.what;
    }
}
