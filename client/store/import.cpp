/*
 * Installs package files into the question database and decides whether each file is kept or
 * removed. ImportPackageFile reads and checks the whole file, then walks its lines with one
 * transaction per package: a package line commits the previous package and opens the next.
 * Category and group lines are inserted unless already present, and question lines are inserted
 * under the latest package. The progress callbacks run between lines and can cancel, which rolls
 * back only the open package. ReimportKeptPackages runs ImportPackageFile again on kept files
 * whose packages the database lacks.
 */
#include "import.h"

#include "files.h"
#include "firebird.h"
#include "logfile.h"
#include "package.h"
#include "text.h"

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>

namespace {

// Lets the interface repaint during long imports; without an application instance it does nothing.
void ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void Skipped(size_t index, const std::string& why) {
    // The index is 0-based, so the log shows it 1-based.
    LogLine("PACKAGE IMPORT: line " + std::to_string(index + 1) + " skipped: " + why);
}

// Inserts a row; a row that is there already (a package installed before) is no failure,
// anything else skips the line.
void InsertUnlessThere(fb::Connection& db, size_t index, const std::string& insert,
                       const std::vector<fb::Param>& values, const std::string& lookup, int64_t key) {
    if (db.Execute(insert, values)) return;
    const std::string why = db.LastError();
    fb::Result found;
    // A row counts as present only when the lookup succeeds with a nonzero count. Otherwise the
    // line is skipped and logged with the insert's error.
    if (!db.Execute(lookup, {key}, &found) || found.rows.empty() || found.rows[0][0].value_or("0") == "0")
        Skipped(index, why);
    ProcessMessages();
}

// The database holds the package (false too when it cannot be asked).
bool PackageInstalled(fb::Connection& db, int64_t package) {
    fb::Result found;
    return db.Execute("SELECT COUNT(*) FROM PACOTE WHERE IDPACOTE = ?", {package}, &found) &&
           !found.rows.empty() && found.rows[0][0].value_or("0") != "0";
}

} // namespace

bool ImportPackageFile(fb::Connection& db, const std::string& fileName, const TImportProgress& progress,
                       const std::string& keepFolder) {
    std::string content, error;
    if (!ReadFileText(fileName, &content, &error)) {
        LogLine("PACKAGE IMPORT: " + error + "; the file is kept");
        return false;
    }
    const TPackageFile file = ReadPackageFile(content);
    std::string why;
    if (!CheckPackageFile(file, &why)) {
        LogLine("PACKAGE IMPORT: " + fileName + " refused, nothing changed: " + why);
        return false;
    }
    for (const auto& line : file.unreadable)
        Skipped(line.index, line.why);
    // The maximum is the last line index, so step can reach it exactly.
    if (progress.start) progress.start(static_cast<int>(file.lines.size()) - 1);

    using TKind = TPackageLine::TKind;
    // Group and question lines before any package line are stored under package 0.
    int64_t package = 0;
    // The rollback drops only the package in progress; earlier packages are already committed.
    const auto stop = [&db](const std::string& what) {
        db.Rollback();
        LogLine("PACKAGE IMPORT: " + what + "; the file is kept");
        return false;
    };
    if (!db.Begin()) return stop("cannot start a transaction: " + db.LastError());
    for (size_t index = 0; index < file.lines.size(); ++index) {
        if (progress.cancelled && progress.cancelled()) return stop("stopped by a termination request");
        if (progress.step) progress.step(static_cast<int>(index));
        const TPackageLine& line = file.lines[index];
        switch (line.kind) {
        case TKind::Package:
            // Each package is replaced whole: what came before it is kept for good.
            if (!db.Commit() || !db.Begin()) return stop("cannot commit: " + db.LastError());
            package = line.number;
            if (!db.Execute("INSERT INTO PACOTE (IDPACOTE, DESCRICAO) VALUES (?, ?)", {package, line.name})) {
                const std::string why = db.LastError();
                // The id is already set, so the lines that follow go under this package even when
                // its own row could not be stored.
                if (!PackageInstalled(db, package)) {
                    Skipped(index, why);
                } else if (!db.Execute("DELETE FROM PERGUNTAS WHERE IDPACOTE = ?", {package})) {
                    // Installed before: its questions are replaced by the ones that follow.
                    return stop("cannot replace the questions of package " + std::to_string(package) + ": " +
                                db.LastError());
                }
                ProcessMessages();
            }
            break;
        case TKind::Category:
            InsertUnlessThere(db, index, "INSERT INTO CATEGORIA (IDCATEGORIA, DESCRICAO) VALUES (?, ?)",
                              {line.number, line.name},
                              "SELECT COUNT(*) FROM CATEGORIA WHERE IDCATEGORIA = ?", line.number);
            break;
        case TKind::Group:
            InsertUnlessThere(db, index,
                              "INSERT INTO GRUPOS (IDGRUPO, DATA_PACOTE, HORA_PACOTE, TOTAL_PERGUNTAS, "
                              "SOMENTE_SERVIDOR, IDCATEGORIA, IDPACOTE) VALUES (?, ?, ?, ?, ?, ?, ?)",
                              {line.number, fb::DateOrNull(line.date), line.time, line.total, line.serverOnly,
                               line.category, package},
                              "SELECT COUNT(*) FROM GRUPOS WHERE IDGRUPO = ?", line.number);
            break;
        case TKind::Question:
            if (!db.Execute(
                    "INSERT INTO PERGUNTAS (IDPACOTE, IDGRUPO, NIVEL, LIDA, QUESTAO) VALUES (?, ?, ?, ?, ?)",
                    {package, line.number, line.level, std::string("F"), fb::Blob{line.stored}})) {
                Skipped(index, db.LastError());
                ProcessMessages();
            }
            break;
        case TKind::None:
            break;
        }
    }
    // Commits the last package.
    if (!db.Commit()) return stop("cannot commit: " + db.LastError());

    std::error_code ec;
    // The first package line names the kept file; for example, first package 12 gives
    // keepFolder/12.zqp.
    const auto first = std::find_if(file.lines.begin(), file.lines.end(),
                                    [](const TPackageLine& l) { return l.kind == TKind::Package; });
    if (!keepFolder.empty() && first != file.lines.end()) {
        const auto kept = std::filesystem::path(keepFolder) / (std::to_string(first->number) + ".zqp");
        std::filesystem::create_directories(keepFolder, ec);
        // A file imported from the keep folder is already the kept file, so it is not moved and
        // stays where it is.
        if (kept != std::filesystem::path(fileName)) std::filesystem::rename(fileName, kept, ec);
        // After a failed move, the file is removed below as if there were no keep folder.
        if (ec)
            LogLine("PACKAGE IMPORT: installed, but it cannot be kept as " + kept.string() + ": " +
                    ec.message());
        else if (kept == std::filesystem::path(fileName))
            return true;
    }
    // A file left behind is imported again at the next start, which replaces the same
    // questions: nothing is lost, but it must not go unnoticed.
    if (std::filesystem::exists(fileName, ec) && (!std::filesystem::remove(fileName, ec) || ec))
        LogLine("PACKAGE IMPORT: installed, but " + fileName + " cannot be removed: " + ec.message());
    const auto folder = std::filesystem::path(fileName).parent_path();
    // Removing the emptied folder is best effort; its errors are ignored.
    if (std::filesystem::is_empty(folder, ec)) std::filesystem::remove(folder, ec);
    return true;
}

int ReimportKeptPackages(fb::Connection& db, const std::string& keepFolder, const TImportProgress& progress) {
    std::error_code ec;
    int imported = 0;
    // A keep folder that cannot be read yields no files and a count of 0.
    for (const auto& item : std::filesystem::directory_iterator(keepFolder, ec)) {
        if (!item.is_regular_file(ec) || item.path().extension() != ".zqp") continue;
        // A kept file is named by its package: one question at every start, the file read
        // only when the database lacks it.
        const std::string stem = item.path().stem().string();
        // Checking for digits only, under ten of them, keeps stoll in range. For example, 12.zqp
        // with package 12 installed is skipped without being read, while other names are read and
        // checked line by line.
        if (!stem.empty() && stem.size() < 10 && stem.find_first_not_of("0123456789") == std::string::npos &&
            PackageInstalled(db, std::stoll(stem)))
            continue;
        std::string content;
        if (!ReadFileText(item.path().string(), &content)) continue;
        bool missing = false;
        // The file is imported again if any of its package lines is absent from the database.
        for (const TPackageLine& line : ReadPackageFile(content).lines)
            missing =
                missing || (line.kind == TPackageLine::TKind::Package && !PackageInstalled(db, line.number));
        if (!missing) continue;
        LogLine("PACKAGE IMPORT: " + item.path().filename().string() +
                " is missing from the database; imported again");
        // Passing keepFolder makes the kept path equal this file's path, so the file stays after
        // the import.
        if (ImportPackageFile(db, item.path().string(), progress, keepFolder)) ++imported;
    }
    return imported;
}
