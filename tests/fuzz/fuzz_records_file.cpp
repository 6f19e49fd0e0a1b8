// The records file "zfmg.dat" as the player's disk may hold it.
#include "fuzzfile.h"
#include "records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TRecordsFile found = ReadRecordsFile(FuzzFile("zfmg.dat", data, size));
    std::vector<std::string> lines = found.lines;
    SortRecords(lines);
    return 0;
}
