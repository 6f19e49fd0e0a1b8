// The update index as a mirror may serve it: any file through the envelope and the parser,
// and any plaintext through the parser.
#include "index.h"
#include "text.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = SplitLines(input);
    TUpdateIndex index;
    ParseIndex(lines, index);
    if (const auto opened = OpenIndex(lines, "quiboWr4ith K1t")) ParseIndex(*opened, index);
    for (size_t n = 0; n <= 7; ++n)
        index.Switch(n);
    return 0;
}
