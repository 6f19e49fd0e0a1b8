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
#include <vector>

struct TPackageLine {
    enum class TKind { None, Package, Category, Group, Question };
    TKind kind = TKind::None;
    int64_t number = 0;          // the package, category or group number
    std::string name{};          // package, category
    std::optional<TDate> date{}; // group: no date when empty
    std::string time{};          // group
    int64_t total = 0;           // group: questions it holds
    std::string serverOnly{};    // group: "T" for questions keyed to one installation
    int64_t category = 0;        // group
    std::string level{};         // question
    std::string stored{};        // question: the encrypted record
};

// One line of a package file (without its line end). A number or date that cannot be
// read raises EConvertError.
TPackageLine ReadPackageLine(const std::string& line);
// The line as the package file holds it, CR LF included.
std::string WritePackageLine(const TPackageLine& line);

// A package file read whole: one entry per line of the file (kind None for lines that carry
// nothing or cannot be read), and the unreadable ones by index with the reason.
struct TPackageFile {
    struct TUnreadable {
        size_t index;
        std::string why;
    };
    std::vector<TPackageLine> lines;
    std::vector<TUnreadable> unreadable;
};
TPackageFile ReadPackageFile(const std::string& text);

// Whole and sound: every package the file declares holds questions, each of its groups as
// many as the group says, and every question is a complete encrypted record. A file cut
// short in transfer, or a package line alone, fails; `why` says where.
bool CheckPackageFile(const TPackageFile& file, std::string* why);
