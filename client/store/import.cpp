#include "import.h"

#include "files.h"
#include "firebird.h"
#include "logfile.h"
#include "package.h"
#include "text.h"

#include <QCoreApplication>
#include <filesystem>

namespace {

void ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

}  // namespace

bool ImportPackageFile(fb::Connection& db, const std::string& fileName, const TImportProgress& progress) {
    std::string content, error;
    if (!ReadFileText(fileName, &content, &error)) {
        LogLine("PACKAGE IMPORT: cannot read " + fileName);
        return false;
    }
    const std::vector<std::string> lines = SplitLines(content);
    if (progress.start) progress.start(static_cast<int>(lines.size()) - 1);

    using TKind = TPackageLine::TKind;
    int64_t package = 0;
    for (size_t index = 0; index < lines.size(); ++index) {
        if (progress.step) progress.step(static_cast<int>(index));
        try {
            const TPackageLine line = ReadPackageLine(lines[index]);
            switch (line.kind) {
                case TKind::Package:
                    package = line.number;
                    if (!db.Execute("INSERT INTO PACOTE (IDPACOTE, DESCRICAO) VALUES (?, ?)", {package, line.name})) {
                        // Installed before: its questions are replaced by the ones that follow.
                        if (!db.Execute("DELETE FROM PERGUNTAS WHERE IDPACOTE = ?", {package})) {
                            LogLine("PACKAGE IMPORT: cannot replace the questions of package " +
                                    std::to_string(package) + ": " + db.LastError());
                            return false;
                        }
                        ProcessMessages();
                    }
                    break;
                case TKind::Category:
                    if (!db.Execute("INSERT INTO CATEGORIA (IDCATEGORIA, DESCRICAO) VALUES (?, ?)",
                                    {line.number, line.name}))
                        ProcessMessages();
                    break;
                case TKind::Group:
                    if (!db.Execute("INSERT INTO GRUPOS (IDGRUPO, DATA_PACOTE, HORA_PACOTE, TOTAL_PERGUNTAS, "
                                    "SOMENTE_SERVIDOR, IDCATEGORIA, IDPACOTE) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                    {line.number, fb::DateOrNull(line.date), line.time, line.total, line.serverOnly,
                                     line.category, package}))
                        ProcessMessages();
                    break;
                case TKind::Question:
                    if (!db.Execute("INSERT INTO PERGUNTAS (IDPACOTE, IDGRUPO, NIVEL, LIDA, QUESTAO) "
                                    "VALUES (?, ?, ?, ?, ?)",
                                    {package, line.number, line.level, std::string("F"), fb::Blob{line.stored}}))
                        ProcessMessages();
                    break;
                case TKind::None: break;
            }
        } catch (const EConvertError& e) {
            LogLine("PACKAGE IMPORT: line " + std::to_string(index + 1) + " skipped: " + e.what());
        }
    }

    std::error_code ec;
    std::filesystem::remove(fileName, ec);
    const auto folder = std::filesystem::path(fileName).parent_path();
    if (std::filesystem::is_empty(folder, ec)) std::filesystem::remove(folder, ec);
    return true;
}
