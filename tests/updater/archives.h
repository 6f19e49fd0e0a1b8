// Hand-made ZIP archives for the updater's tests: any member name and type, also those
// our own writer refuses to make.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include "filebytes.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct Member {
    std::string name;
    std::string data;
    mode_t type = AE_IFREG;
    std::string link = "";
};

inline void WriteZip(const std::filesystem::path& file, const std::vector<Member>& members) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    ASSERT_EQ(archive_write_open_filename(a, file.c_str()), ARCHIVE_OK);
    for (const Member& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_filetype(e, m.type);
        archive_entry_set_perm(e, 0644);
        if (m.type == AE_IFLNK) archive_entry_set_symlink(e, m.link.c_str());
        if (m.type == AE_IFREG) archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
        ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK) << m.name;
        if (!m.data.empty()) archive_write_data(a, m.data.data(), m.data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}
