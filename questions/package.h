// The question package file: Windows-1252 lines, CR LF as written (CR or LF alone are read
// too), each a tag and TAB-separated fields:
//   P#:<package>\t<name>
//   C#:<category>\t<name>
//   G#:<group>\t<dd/mm/yyyy or empty>\t<time>\t<questions>\t<T: server-only>\t<category>
//   Q#:<group>\t<level A-D>\t<encrypted question record>
// Lines of three characters or fewer and unknown tags carry nothing.
#pragma once

#include "text.h"

#include <cstdint>
#include <optional>
#include <string>

struct TPackageLine {
    enum class TKind { None, Package, Category, Group, Question };
    TKind kind = TKind::None;
    int64_t number = 0;         // the package, category or group number
    std::string name{};           // package, category
    std::optional<TDate> date{};  // group: no date when empty
    std::string time{};           // group
    int64_t total = 0;          // group: questions it holds
    std::string serverOnly{};     // group: "T" for questions keyed to one installation
    int64_t category = 0;       // group
    std::string level{};          // question
    std::string stored{};         // question: the encrypted record
};

// One line of a package file (without its line end). A number or date that cannot be
// read raises EConvertError.
TPackageLine ReadPackageLine(const std::string& line);
// The line as the package file holds it, CR LF included.
std::string WritePackageLine(const TPackageLine& line);
