// A package list as an update package may carry it: every line through the entry reader,
// and every entry it accepts must stay inside the program folder.
#include "packlist.h"
#include "text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> lines = SplitLines(std::string(reinterpret_cast<const char*>(data), size));
    SortIgnoringCase(lines);
    for (const std::string& line : lines) {
        const auto entry = ParsePackEntry(line);
        if (!entry) continue;
        const std::string name = "\\" + entry->Name + "\\";
        if (name.find("\\..\\") != std::string::npos || name.find("/../") != std::string::npos ||
            entry->Name[0] == '/' || entry->Name[0] == '\\' || entry->FileName.empty())
            std::abort();
        for (int language = 0; language <= 4; ++language)
            LanguageAllows(*entry, language);
        FileArchiveAddress("http://mirror/", *entry);
    }
    PackListName(lines.empty() ? std::string() : lines[0]);
    return 0;
}
