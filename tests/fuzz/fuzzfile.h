// The fuzz targets whose reader takes a file name get the input as a file of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

inline std::string FuzzFile(const char* name, const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/quibo-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    const std::string file = folder + "/" + name;
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    return file;
}
