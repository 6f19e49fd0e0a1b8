#include "extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <fnmatch.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TArchive = std::unique_ptr<archive, decltype(&archive_read_free)>;

TArchive OpenZip(const std::string& path) {
    TArchive a(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), path.c_str(), 65536) != ARCHIVE_OK)
        return TArchive(nullptr, nullptr);
    return a;
}

// The member's name as parts of a relative path; empty when it could lead anywhere but
// below the destination (an absolute name, a drive, a ".." part).
std::vector<std::string> SafeParts(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    if (name.empty() || name[0] == '/' || (name.size() > 1 && name[1] == ':')) return {};
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= name.size()) {
        const size_t end = std::min(name.find('/', at), name.size());
        const std::string part = name.substr(at, end - at);
        if (part == "..") return {};
        if (!part.empty() && part != ".") parts.push_back(part);
        at = end + 1;
    }
    return parts;
}

std::string ErrorOf(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "unknown error";
}

bool Matches(const std::string& mask, const std::vector<std::string>& parts) {
    if (mask == "*.*" || mask == "*") return true;
    std::string path;
    for (const std::string& part : parts)
        path += (path.empty() ? "" : "/") + part;
    return fnmatch(mask.c_str(), path.c_str(), 0) == 0 || fnmatch(mask.c_str(), parts.back().c_str(), 0) == 0;
}

} // namespace

bool TMGCompress::Fail(const std::string& why) {
    Why = why;
    return false;
}

bool TMGCompress::Progress(int percent) {
    if (ProgressTarget) ProgressTarget(percent);
    return !Aborted || Fail("stopped");
}

TExtractResult TMGCompress::Extract(const std::string& archivePath, const std::string& folder,
                                    const std::string& mask) {
    Why.clear();
    if (mask.empty() || SafeParts(mask).empty()) {
        Why = "the mask \"" + mask + "\" was refused";
        return TExtractResult::MaskRefused;
    }
    const auto failed = [] { return TExtractResult::Failed; };

    // First every header is read, so a hostile member stops the extraction before anything
    // is written.
    TArchive a = OpenZip(archivePath);
    if (!a) return Fail("the archive cannot be opened"), failed();
    archive_entry* entry = nullptr;
    int64_t total = 0;
    int matching = 0;
    int r;
    int members = 0;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        if (++members > MaxMembers)
            return Fail("more than " + std::to_string(MaxMembers) + " members"), failed();
        const std::string name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        const auto parts = SafeParts(name);
        if (parts.empty()) return Fail("the member \"" + name + "\" would go outside the folder"), failed();
        const auto type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            return Fail("the member \"" + name + "\" is not a plain file"), failed();
        if (type == AE_IFREG && Matches(mask, parts)) {
            ++matching;
            if (archive_entry_size_is_set(entry)) total += archive_entry_size(entry);
        }
        if (archive_read_data_skip(a.get()) != ARCHIVE_OK) break;
    }
    if (r != ARCHIVE_EOF) return Fail(std::string("the archive is damaged: ") + ErrorOf(a.get())), failed();
    if (matching == 0) return Fail("no member matches \"" + mask + "\""), failed();
    if (total > MaxUnpacked)
        return Fail("more than " + std::to_string(MaxUnpacked) + " bytes unpacked"), failed();

    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder)) return Fail("the folder " + folder + " cannot be made"), failed();
    if (!Progress(0)) return failed();

    a = OpenZip(archivePath);
    if (!a) return Fail("the archive cannot be opened"), failed();
    int64_t written = 0;
    int done = 0;
    while (archive_read_next_header(a.get(), &entry) == ARCHIVE_OK) {
        const auto parts = SafeParts(archive_entry_pathname(entry));
        if (archive_entry_filetype(entry) != AE_IFREG || !Matches(mask, parts)) continue;
        fs::path target = folder;
        for (const std::string& part : parts)
            target /= part;
        fs::create_directories(target.parent_path(), error);
        // Written beside its place and renamed over the old file, so an interrupted
        // extraction never leaves half a member where the whole one was.
        const fs::path part = target.string() + ".part";
        {
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            if (!out) return Fail("cannot write " + target.string()), failed();
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            while ((r = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                out.write(static_cast<const char*>(block), static_cast<std::streamsize>(size));
                written += static_cast<int64_t>(size);
                // The sizes the headers give may lie: what is written counts.
                if (written > MaxUnpacked) {
                    out.close();
                    fs::remove(part, error);
                    return Fail("more than " + std::to_string(MaxUnpacked) + " bytes unpacked"), failed();
                }
                if (!Progress(total > 0 ? static_cast<int>(std::min<int64_t>(99, written * 100 / total))
                                        : 0)) {
                    out.close();
                    fs::remove(part, error);
                    return failed();
                }
            }
            out.close();
            if (r != ARCHIVE_EOF || !out) {
                fs::remove(part, error);
                return Fail("the member \"" + target.filename().string() +
                            "\" could not be read or written: " + ErrorOf(a.get())),
                       failed();
            }
        }
        // A program comes as one: only whether it may run is taken from the archive.
        if (archive_entry_perm(entry) & 0111)
            fs::permissions(part, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add, error);
        fs::rename(part, target, error);
        if (error) {
            fs::remove(part, error);
            return Fail("cannot replace " + target.string()), failed();
        }
        ++done;
    }
    if (done != matching) return Fail("the archive changed while it was read"), failed();
    Progress(100);
    return TExtractResult::Extracted;
}

const char* ExtractErrorText(TExtractResult result) {
    switch (result) {
    case TExtractResult::NoLibrary:
        return "VKX: Cannot start! (DLL?)";
    case TExtractResult::MaskRefused:
        return "VKX: Error on file ADD!";
    case TExtractResult::Failed:
        return "VKX: Error on file EXTRACT!";
    case TExtractResult::Extracted:
        break;
    }
    return "";
}

TExtractResult ExtractFromArchive(const std::string& archive, const std::string& folder,
                                  const std::string& mask, const std::function<void(int)>& progress,
                                  const std::function<void(const char*)>& errorBox) {
    TMGCompress compress;
    compress.ProgressTarget = progress;
    const TExtractResult result = compress.Extract(archive, folder, mask);
    if (result != TExtractResult::Extracted && errorBox) errorBox(ExtractErrorText(result));
    std::error_code error;
    fs::remove(archive, error);
    return result;
}
