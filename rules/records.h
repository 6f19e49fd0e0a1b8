// The records file "zfmg.dat": the ten best local results, one line each, kept as one
// encrypted line under the records key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "      1000|03|Ana": prize right-aligned to 10, questions to 2 digits, the name.
std::string RecordLine(int32_t prize, int questions, const std::string& name);
// Ascending, ignoring case: by prize, then questions, then name.
void SortRecords(std::vector<std::string>& lines);
// What reading a records file found: the records that still decode, and whether the file
// was whole.
struct TRecordsFile {
    enum class TState { Missing, Whole, Damaged, Unreadable };
    TState state = TState::Missing;
    std::vector<std::string> lines;
    std::string why; // damaged or unreadable: what was wrong
};
TRecordsFile ReadRecordsFile(const std::string& fileName);
// The lines of a records file that decode; none when it is missing or cannot be read.
std::vector<std::string> ReadRecords(const std::string& fileName);
// Written under a new name and moved over the old file, so a crash never leaves it damaged.
bool WriteRecords(const std::string& fileName, const std::vector<std::string>& lines,
                  std::string* error = nullptr);
