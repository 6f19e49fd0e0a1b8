#include "compress.h"

#include "files.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>

namespace {

using TWriter = std::unique_ptr<archive, decltype(&archive_write_free)>;
using TEntry = std::unique_ptr<archive_entry, decltype(&archive_entry_free)>;

la_ssize_t Append(archive*, void* sink, const void* buffer, size_t size) {
    static_cast<std::string*>(sink)->append(static_cast<const char*>(buffer), size);
    return static_cast<la_ssize_t>(size);
}

// The reader refuses these names, so they are refused before anything is packed.
bool UsableName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.back() == '/') return false;
    size_t at = 0;
    while (at <= name.size()) {
        const size_t end = std::min(name.find_first_of("/\\", at), name.size());
        if (name.compare(at, end - at, "..") == 0) return false;
        at = end + 1;
    }
    return true;
}

bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

} // namespace

bool ZipToMemory(const std::vector<TZipMember>& members, std::string* out, std::string* error) {
    std::string bytes;
    TWriter a(archive_write_new(), &archive_write_free);
    if (!a || archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_set_options(a.get(), "zip:compression=deflate") != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK ||
        archive_write_open2(a.get(), &bytes, nullptr, Append, nullptr, nullptr) != ARCHIVE_OK)
        return Fail(error, "cannot start a ZIP archive");
    const auto archiveError = [&](const std::string& what) {
        const char* text = archive_error_string(a.get());
        return Fail(error, what + ": " + (text ? text : "unknown error"));
    };
    for (const TZipMember& member : members) {
        if (!UsableName(member.name)) return Fail(error, "unusable member name \"" + member.name + "\"");
        std::string content;
        std::time_t modified = std::time(nullptr);
        mode_t permissions = 0644;
        if (member.data) {
            content = *member.data;
        } else {
            std::string why;
            if (!ReadFileText(member.source, &content, &why)) return Fail(error, why);
            struct stat info {};
            if (stat(member.source.c_str(), &info) == 0) modified = info.st_mtime;
            // Programs stay programs where they are unpacked.
            if (info.st_mode & 0111) permissions = 0755;
        }
        TEntry entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), member.name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), permissions);
        archive_entry_set_mtime(entry.get(), modified, 0);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(content.size()));
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK)
            return archiveError("cannot add " + member.name);
        if (!content.empty() && archive_write_data(a.get(), content.data(), content.size()) !=
                                    static_cast<la_ssize_t>(content.size()))
            return archiveError("cannot pack " + member.name);
    }
    if (archive_write_close(a.get()) != ARCHIVE_OK) return archiveError("cannot finish the archive");
    *out = std::move(bytes);
    return true;
}

bool ZipToFile(const std::string& file, const std::vector<TZipMember>& members, std::string* error) {
    std::string bytes;
    return ZipToMemory(members, &bytes, error) && WriteFileAtomically(file, bytes, error);
}
