// Installs a question package file into the question database.
#pragma once

#include <functional>
#include <string>

namespace fb {
class Connection;
}

struct TImportProgress {
    std::function<void(int maximum)> start; // lines - 1
    std::function<void(int position)> step; // the index of the line at hand
    std::function<bool()> cancelled;        // asked between lines: stop and keep the file
};

// Reads and checks the whole package file first; a file that cannot be read (or is not a
// regular file) or fails the check is refused and kept for the next start, and nothing
// changes. Then every line is imported, one statement each, one transaction per package,
// so a package's questions are replaced whole or not at all; the file and its folder (when
// left empty) are removed at the end. A line that cannot be read or stored is logged and
// skipped. False, with the file kept, when it was refused, a re-imported package's old
// questions cannot be removed, or the import was cancelled.
// With `keepFolder`, an imported file is moved there ("<package number>.zqp") instead of
// removed, so a database an update replaces can have it back.
bool ImportPackageFile(fb::Connection& db, const std::string& fileName, const TImportProgress& progress = {},
                       const std::string& keepFolder = {});

// Every package kept in `keepFolder` that the database lacks is imported again (a new
// database came with an update); the files stay. How many were imported.
int ReimportKeptPackages(fb::Connection& db, const std::string& keepFolder,
                         const TImportProgress& progress = {});
