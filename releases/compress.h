// Writing ZIP archives (deflate), the counterpart of extract.h: the publisher packs every
// file the updater downloads with it, so both sides agree on the container by construction.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TZipMember {
    std::string name;                // the member's name inside the archive ("/" separators)
    std::string source;              // the file whose bytes it holds, unless `data` is set
    std::optional<std::string> data; // the bytes themselves
};

// The whole archive in memory; false, with the reason in `error`, when a source cannot be
// read or a name is unusable (empty, absolute, with a ".." part).
bool ZipToMemory(const std::vector<TZipMember>& members, std::string* archive, std::string* error = nullptr);
// The archive written under a temporary name beside `file` and renamed over it when
// complete, so a reader never finds half an archive.
bool ZipToFile(const std::string& file, const std::vector<TZipMember>& members, std::string* error = nullptr);
