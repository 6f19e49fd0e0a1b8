// Installs a question package file into the question database.
#pragma once

#include <functional>
#include <string>

namespace fb {
class Connection;
}

struct TImportProgress {
    std::function<void(int maximum)> start;  // lines - 1
    std::function<void(int position)> step;  // the index of the line at hand
};

// Imports every line of the package file, each statement committed on its own, then
// removes the file and its folder when that is left empty. A line whose number or date
// cannot be read is logged and skipped. False, with the file left in place, when the
// file cannot be read or a re-imported package's old questions cannot be removed.
bool ImportPackageFile(fb::Connection& db, const std::string& fileName, const TImportProgress& progress = {});
