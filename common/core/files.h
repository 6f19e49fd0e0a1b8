// Reading and replacing whole files, so that nothing is half-written or lost.
#pragma once

#include <string>

// The whole content of a regular file (never a folder, a pipe or a device, which could
// block the reader forever). False, with the reason in `error`, when it cannot be read.
bool ReadFileText(const std::string& fileName, std::string* content, std::string* error = nullptr);

// Writes the content under a new name beside the file, flushes it to the disk and renames
// it over the file, so a reader sees the old content or the new one, never a mix.
// `mode` is the new file's permission bits.
bool WriteFileAtomically(const std::string& fileName, const std::string& content,
                         std::string* error = nullptr, unsigned mode = 0644);
