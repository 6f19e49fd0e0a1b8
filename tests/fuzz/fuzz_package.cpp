// A question package file as the updater may leave it.
#include "package.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TPackageFile file = ReadPackageFile(std::string(reinterpret_cast<const char*>(data), size));
    std::string why;
    CheckPackageFile(file, &why);
    for (const auto& line : file.lines)
        WritePackageLine(line);
    return 0;
}
