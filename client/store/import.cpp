#include "import.h"

#include "firebird.h"
#include "logfile.h"
#include "text.h"

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> ReadLines(const std::string& fileName, bool* ok) {
    std::ifstream in(fileName, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

// "dd/mm/yyyy"; empty is NULL. Anything else raises EConvertError.
fb::Param ReadDate(const std::string& field) {
    if (TrimBlanks(field).empty()) return fb::Param{};
    std::string rest = field;
    const int day = CutTokenInt(rest, '/');
    const int month = CutTokenInt(rest, '/');
    const int year = CutTokenInt(rest, '/');
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1 || year > 9999)
        throw EConvertError("'" + field + "' is not a valid date");
    return fb::Date{year, month, day};
}

}  // namespace

bool ImportPackageFile(fb::Connection& db, const std::string& fileName, const TImportProgress& progress) {
    bool readable;
    const std::vector<std::string> lines = ReadLines(fileName, &readable);
    if (!readable) {
        LogLine("PACKAGE IMPORT: cannot read " + fileName);
        return false;
    }
    if (progress.start) progress.start(static_cast<int>(lines.size()) - 1);

    int64_t package = 0;
    for (size_t index = 0; index < lines.size(); ++index) {
        if (progress.step) progress.step(static_cast<int>(index));
        const std::string& line = lines[index];
        if (line.size() <= 3) continue;
        const std::string tag = line.substr(0, 3);
        std::string fields = line.substr(3);
        try {
            if (tag == "P#:") {
                package = CutTokenInt(fields, '\t');
                const std::string name = CutToken(fields, '\t');
                if (!db.Execute("INSERT INTO PACOTE (IDPACOTE, DESCRICAO) VALUES (?, ?)", {package, name})) {
                    // Installed before: its questions are replaced by the ones that follow.
                    if (!db.Execute("DELETE FROM PERGUNTAS WHERE IDPACOTE = ?", {package})) {
                        LogLine("PACKAGE IMPORT: cannot replace the questions of package " + std::to_string(package) +
                                ": " + db.LastError());
                        return false;
                    }
                    ProcessMessages();
                }
            } else if (tag == "C#:") {
                const int64_t category = CutTokenInt(fields, '\t');
                const std::string name = CutToken(fields, '\t');
                if (!db.Execute("INSERT INTO CATEGORIA (IDCATEGORIA, DESCRICAO) VALUES (?, ?)", {category, name}))
                    ProcessMessages();
            } else if (tag == "G#:") {
                const int64_t group = CutTokenInt(fields, '\t');
                const fb::Param date = ReadDate(CutToken(fields, '\t'));
                const std::string time = CutToken(fields, '\t');
                const int64_t total = CutTokenInt(fields, '\t');
                const std::string serverOnly = CutToken(fields, '\t');
                const int64_t category = CutTokenInt(fields, '\t');
                if (!db.Execute("INSERT INTO GRUPOS (IDGRUPO, DATA_PACOTE, HORA_PACOTE, TOTAL_PERGUNTAS, "
                                "SOMENTE_SERVIDOR, IDCATEGORIA, IDPACOTE) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                {group, date, time, total, serverOnly, category, package}))
                    ProcessMessages();
            } else if (tag == "Q#:") {
                const int64_t group = CutTokenInt(fields, '\t');
                const std::string level = CutToken(fields, '\t');
                const std::string stored = CutToken(fields, '\t');
                if (!db.Execute("INSERT INTO PERGUNTAS (IDPACOTE, IDGRUPO, NIVEL, LIDA, QUESTAO) VALUES (?, ?, ?, ?, ?)",
                                {package, group, level, std::string("F"), fb::Blob{stored}}))
                    ProcessMessages();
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
