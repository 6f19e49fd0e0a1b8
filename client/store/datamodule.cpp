/*
 * Keeps the question database's tables as in-memory datasets: each runs its query once, holds
 * every row as optional text, and tracks a current row index. TdmMain opens the embedded engine's
 * database file with a private lock folder, then opens packages, then categories and groups, then
 * questions. Packages must come first because the groups query takes the package id of cdsPacote's
 * current row. Ad-hoc statements go straight to the same connection.
 */
#include "datamodule.h"

#include "platform.h"
#include "settings.h"
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

TdmMain* dmMain = nullptr;

bool TDataSet::Open(fb::Connection& connection) {
    Close();
    if (!connection.Execute(SQL, Params, &data_)) return false;
    active_ = true;
    // An empty result leaves no current row, so Eof is true at once.
    recNo_ = data_.rows.empty() ? -1 : 0;
    return true;
}

void TDataSet::Close() {
    data_ = {};
    recNo_ = -1;
    active_ = false;
}

void TDataSet::SetRecNo(int row) {
    // Clamped to one past the last row, which Eof treats as the end; with 3 rows, SetRecNo(7)
    // gives 3.
    recNo_ = row < 0 ? -1 : std::min(row, RecordCount());
}

fb::Value TDataSet::Field(const std::string& name) const {
    if (Eof()) return std::nullopt;
    for (size_t i = 0; i < data_.columns.size(); ++i)
        if (data_.columns[i] == name) return data_.rows[static_cast<size_t>(recNo_)][i];
    return std::nullopt;
}

int64_t TDataSet::FieldInt(const std::string& name) const {
    const std::string text = TrimBlanks(FieldText(name));
    int64_t value = 0;
    // A failed conversion leaves 0, and only a leading number is read: " 12abc " trims to "12abc"
    // and gives 12, while "" gives 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TdmMain::TdmMain(QObject* parent) : QObject(parent) {
    setObjectName("dmMain");
}

// The embedded engine keeps its lock files in one folder for the whole machine
// (/tmp/firebird); made by another user, it is closed to us and no database opens. The
// copies a user runs share a private folder instead, chosen before the engine starts.
static void KeepEngineLocksPrivate() {
    // A lock folder the user set already is kept.
    if (std::getenv("FIREBIRD_LOCK")) return;
    const std::string folder = PrivateRuntimeFolder("quibo-firebird");
    if (!folder.empty()) setenv("FIREBIRD_LOCK", folder.c_str(), 0);
}

bool TdmMain::OpenConnection() {
    KeepEngineLocksPrivate();
    return SQLConnection.Open(QuestionDatabase(AppFile("database\\qzd.fdb")));
}

void TdmMain::CloseDataSets() {
    for (TDataSet* set : {&cdsPacote, &cdsGrupo, &cdsCategorias, &cdsPerguntas})
        set->Close();
}

bool TdmMain::OpenPackages() {
    return cdsPacote.Open(SQLConnection);
}

bool TdmMain::OpenGroups() {
    if (!cdsCategorias.Open(SQLConnection)) return false;
    // With no current package, a NULL parameter makes the comparison match no group.
    cdsGrupo.Params = {cdsPacote.Eof() ? fb::Param{} : fb::Param{cdsPacote.FieldInt("IDPACOTE")}};
    return cdsGrupo.Open(SQLConnection);
}

bool TdmMain::OpenQuestions() {
    // Opened with both parameters NULL, so the dataset starts empty until real ids are given.
    cdsPerguntas.Params = {fb::Param{}, fb::Param{}};
    return cdsPerguntas.Open(SQLConnection);
}

void TdmMain::CloseAll() {
    CloseDataSets();
    SQLConnection.Close();
}

std::string TdmMain::categNOME() const {
    const int64_t category = cdsGrupo.FieldInt("IDCATEGORIA");
    const auto& data = cdsCategorias.Data();
    // Index 0 stands in for a column that is missing.
    size_t id = 0, name = 0;
    for (size_t i = 0; i < data.columns.size(); ++i) {
        if (data.columns[i] == "IDCATEGORIA") id = i;
        if (data.columns[i] == "DESCRICAO") name = i;
    }
    // Matched as decimal text; with no current group row, category is 0 and only an id of "0"
    // matches.
    for (const auto& row : data.rows)
        if (row[id] && *row[id] == std::to_string(category))
            return TrimBlanks(row[name].value_or("")).substr(0, 30);
    return {};
}

bool TdmMain::ExecuteMisce(const std::string& sql, const std::vector<fb::Param>& params, fb::Result* result) {
    return SQLConnection.Execute(sql, params, result);
}
