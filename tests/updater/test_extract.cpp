// Taking members out of real ZIP archives written here with libarchive: the members a
// mask names, into a folder made on the way, with progress; and hostile or damaged
// archives, which fail before anything is written anywhere.
#include "extract.h"
#include "updater/archives.h"

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A member's type as the central directory gives it (the high half of its attributes):
// what a hand-made archive can claim and libarchive's writer would not write.
void ClaimType(const fs::path& file, uint16_t mode) {
    // Only the first central directory entry is patched, because find stops at the first
    // signature. The device case writes a single member, so that entry is the one it needs.
    std::string bytes = ReadAll(file);
    const size_t at = bytes.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 5] = 3; // made on Unix
    // Bytes 40 and 41 of the entry hold the high half of its external attributes, low byte first,
    // which is where a Unix mode goes. For example, 0x21A4 puts 0xA4 at byte 40 and 0x21 at byte
    // 41.
    bytes[at + 40] = static_cast<char>(mode & 0xFF);
    bytes[at + 41] = static_cast<char>(mode >> 8);
    // The file is truncated and rewritten whole, so it holds exactly the patched bytes and nothing
    // of the old length remains.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class Extraction : public testing::Test {
  protected:
    void SetUp() override {
        // Each process gets its own folder, emptied before use, so parallel runs and leftovers
        // from an earlier run never meet.
        root = fs::path(testing::TempDir()) / ("extract-" + std::to_string(getpid()));
        fs::remove_all(root);
        // These folders exist before any case runs. Files skips directories, so they never count
        // as something written.
        fs::create_directories(root / "program" / "images");
        zip = root / "download.zip";
    }
    // Every file under the test's folder but the archive.
    std::vector<std::string> Files() const {
        std::vector<std::string> found;
        // Directories are skipped, so a folder created along the way never counts as written.
        // Paths come back relative to root, such as program/patch/quibo.vll, and sorted so
        // comparisons do not depend on directory order.
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (!e.is_directory() && e.path() != zip) found.push_back(fs::relative(e.path(), root).string());
        std::sort(found.begin(), found.end());
        return found;
    }
    fs::path root, zip;
};

} // namespace

TEST_F(Extraction, TheMaskedMembersGoIntoTheFolderWithProgress) {
    // A 300000-byte member sits beside small ones, so a larger body must also come out whole.
    const std::string big(300000, 'x');
    WriteZip(zip, {{"quibo.vll", "new client"},
                   {"images/", "", AE_IFDIR},
                   {"images/_fundo.jpg", big},
                   {"packlist.102", "lista"}});
    // The old file is longer than the new content, so a write that fails to truncate would leave a
    // tail behind. The second half of the test checks this.
    std::ofstream(root / "program" / "quibo.vll") << "old client, longer than the new";
    std::vector<int> seen;
    std::vector<std::string> boxes;
    const auto box = [&](const char* text) { boxes.push_back(text); };
    // Neither patch nor patch/images exists yet, so the extraction must create both before writing
    // the image.
    const fs::path patch = root / "program" / "patch"; // made on the way
    EXPECT_EQ(ExtractFromArchive(
                  zip.string(), patch.string(), "*.*", [&](int p) { seen.push_back(p); }, box),
              TExtractResult::Extracted);
    EXPECT_EQ(ReadAll(patch / "quibo.vll"), "new client");
    EXPECT_EQ(ReadAll(patch / "images" / "_fundo.jpg"), big);
    EXPECT_FALSE(fs::exists(zip)); // deleted once used
    ASSERT_FALSE(seen.empty());
    // Progress must begin at 0, end at 100 and never go back.
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // A successful extraction shows no message box.
    EXPECT_TRUE(boxes.empty());

    // One member by its name, over the file already there.
    WriteZip(zip, {{"quibo.vll", "new client"}, {"packlist.102", "lista"}});
    // A null progress callback is accepted. A mask naming one member takes that member alone.
    EXPECT_EQ(ExtractFromArchive(zip.string(), (root / "program").string(), "quibo.vll", nullptr, box),
              TExtractResult::Extracted);
    EXPECT_EQ(ReadAll(root / "program" / "quibo.vll"), "new client");
    EXPECT_FALSE(fs::exists(root / "program" / "packlist.102"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Extraction, HostileAndDamagedArchivesWriteNothing) {
    const auto good = [](const fs::path& file) { WriteZip(file, {{"a.txt", "aaa"}, {"b.txt", "bbb"}}); };
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        // Most cases use the "*.*" mask and expect Failed. Only the two mask cases override these
        // defaults.
        const char* mask = "*.*";
        TExtractResult result = TExtractResult::Failed;
    } cases[] = {
        {"a parent part",
         [](const fs::path& f) {
             WriteZip(f, {{"a.txt", "a"}, {"../x", "evil"}});
         }},
        {"a deeper parent part",
         [](const fs::path& f) {
             WriteZip(f, {{"a/../../x", "evil"}});
         }},
        {"a backslashed parent",
         [](const fs::path& f) {
             WriteZip(f, {{"..\\x", "evil"}});
         }},
        {"an absolute name",
         [this](const fs::path& f) {
             WriteZip(f, {{"a.txt", "a"}, {(root / "x").string(), "evil"}});
         }},
        {"a drive",
         [](const fs::path& f) {
             WriteZip(f, {{"C:/x", "evil"}});
         }},
        {"a link",
         [](const fs::path& f) {
             WriteZip(f, {{"a.txt", "a"}, {"x", "", AE_IFLNK, "/etc/passwd"}});
         }},
        {"a device",
         [](const fs::path& f) {
             WriteZip(f, {{"x", "evil"}});
             // Only the central directory entry claims a device; the member's data stays plain.
             ClaimType(f, 0x21A4); // a character device
         }},
        {"no member matches", good, "quibo.exe"},
        {"cut in half",
         [&](const fs::path& f) {
             // Keeping the first half of the bytes drops the central directory, which a ZIP keeps
             // at its end.
             good(f);
             const std::string bytes = ReadAll(f);
             std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
         }},
        {"not an archive", [](const fs::path& f) { std::ofstream(f) << "<html>404</html>"; }},
        {"empty", [](const fs::path& f) { std::ofstream(f) << ""; }},
        {"missing", [](const fs::path&) {}},
        {"an empty mask", good, "", TExtractResult::MaskRefused},
        {"a mask that climbs", good, "../*", TExtractResult::MaskRefused},
    };
    for (const auto& c : cases) {
        // Each case starts with no archive and no patch folder, so one case's leftovers cannot
        // cause or hide another case's result.
        fs::remove(zip);
        fs::remove_all(root / "program" / "patch");
        c.make(zip);
        std::vector<std::string> boxes;
        EXPECT_EQ(ExtractFromArchive(zip.string(), (root / "program" / "patch").string(), c.mask, nullptr,
                                     [&](const char* text) { boxes.push_back(text); }),
                  c.result)
            << c.what;
        // Every outcome, refused masks included, shows exactly one message box with the text for
        // that result.
        EXPECT_EQ(boxes, std::vector<std::string>{ExtractErrorText(c.result)}) << c.what;
        // No regular file may appear anywhere under root; the folders that were already there are
        // not counted.
        EXPECT_EQ(Files(), std::vector<std::string>{}) << c.what << ": something was written";
        // The archive is removed even when extraction fails or is refused. In the missing case
        // there was never an archive.
        EXPECT_FALSE(fs::exists(zip)) << c.what;
    }
    // NoLibrary has fixed text of its own, even though no case above produces that result.
    EXPECT_EQ(std::string(ExtractErrorText(TExtractResult::NoLibrary)), "VKX: Cannot start! (DLL?)");
}

// An archive that unpacks to more than the updater takes, or holds more members, fails
// before anything is written.
TEST_F(Extraction, ABombFailsBeforeItFillsTheDisk) {
    // 32 << 20 is 33554432 zero bytes. Zeros compress so well that the archive stays under 1 << 20
    // bytes.
    WriteZip(zip, {{"a.txt", std::string(32 << 20, '\0')}});
    EXPECT_LT(fs::file_size(zip), 1 << 20) << "it packs small";
    TMGCompress compress;
    // 8 << 20 is 8388608, a quarter of the unpacked size. The limit is measured against the
    // unpacked size, not the packed one.
    compress.MaxUnpacked = 8 << 20;
    EXPECT_EQ(compress.Extract(zip.string(), (root / "program").string(), "*"), TExtractResult::Failed);
    EXPECT_FALSE(fs::exists(root / "program" / "a.txt"));
    std::vector<Member> many;
    for (int i = 0; i < 200; ++i)
        many.push_back({"f" + std::to_string(i) + ".txt", "x"});
    WriteZip(zip, many);
    // 200 members against a cap of 100. Not even f0.txt may appear, so the refusal comes before
    // the first member is written.
    compress.MaxMembers = 100;
    EXPECT_EQ(compress.Extract(zip.string(), (root / "program").string(), "*"), TExtractResult::Failed);
    EXPECT_FALSE(fs::exists(root / "program" / "f0.txt"));
}

TEST_F(Extraction, AStoppedExtractionLeavesNoPartOfAMember) {
    WriteZip(zip, {{"a.txt", std::string(200000, 'a')}, {"b.txt", std::string(200000, 'b')}});
    std::ofstream(root / "program" / "b.txt") << "kept";
    TMGCompress compress;
    // The callback stops the run at the first report of 60 or more. Why then reads "stopped".
    compress.ProgressTarget = [&](int percent) {
        if (percent >= 60) compress.Aborted = true;
    };
    EXPECT_EQ(compress.Extract(zip.string(), (root / "program").string(), "*"), TExtractResult::Failed);
    EXPECT_EQ(compress.Why, "stopped");
    // The b.txt that existed beforehand keeps its content.
    EXPECT_EQ(ReadAll(root / "program" / "b.txt"), "kept");
    // No file ending in .part may remain anywhere under root.
    for (const auto& e : fs::recursive_directory_iterator(root))
        EXPECT_NE(e.path().extension(), ".part") << e.path();
}
