// The data module: the connection to the question database and its datasets, each an
// in-memory copy of its query's rows with a current row.
#pragma once

#include "firebird.h"
#include "schema.h"

#include <QObject>

class TDataSet {
  public:
    explicit TDataSet(std::string sql) : SQL(std::move(sql)) {}

    std::string SQL;
    std::vector<fb::Param> Params;

    bool Open(fb::Connection& connection);
    void Close();
    bool Active() const { return active_; }
    int RecordCount() const { return static_cast<int>(data_.rows.size()); }
    // The current row, 0-based; -1 when there is none.
    int RecNo() const { return recNo_; }
    void SetRecNo(int row);
    bool Eof() const { return recNo_ < 0 || recNo_ >= RecordCount(); }
    void First() { SetRecNo(0); }
    void Next() { SetRecNo(recNo_ + 1); }

    // The current row's field: NULL, or its text. Unknown field or no row: NULL.
    fb::Value Field(const std::string& name) const;
    std::string FieldText(const std::string& name) const { return Field(name).value_or(""); }
    int64_t FieldInt(const std::string& name) const;
    const fb::Result& Data() const { return data_; }

  private:
    fb::Result data_;
    int recNo_ = -1;
    bool active_ = false;
};

class TdmMain : public QObject {
    Q_OBJECT
  public:
    explicit TdmMain(QObject* parent);

    fb::Connection SQLConnection;
    TDataSet cdsPacote{"SELECT * FROM PACOTE ORDER BY IDPACOTE"};
    // The groups of cdsPacote's current package.
    TDataSet cdsGrupo{"SELECT * FROM GRUPOS WHERE IDPACOTE = ? ORDER BY IDGRUPO"};
    TDataSet cdsCategorias{"SELECT * FROM CATEGORIA"};
    TDataSet cdsPerguntas{"SELECT * FROM PERGUNTAS WHERE IDPACOTE = ? AND IDGRUPO = ?"};

    // Opens "database\qzd.fdb" of the program folder; false (with the engine's message
    // in LastError) when it cannot.
    bool OpenConnection();
    bool Connected() const { return SQLConnection.IsOpen(); }
    void CloseDataSets();
    bool OpenPackages();
    bool OpenGroups(); // also reopens after cdsPacote moves
    bool OpenQuestions();
    void CloseAll();
    const std::string& LastError() const { return SQLConnection.LastError(); }

    // The category name of cdsGrupo's current row, at most 30 characters.
    std::string categNOME() const;
    // The ad-hoc statement: one statement, committed on its own.
    bool ExecuteMisce(const std::string& sql, const std::vector<fb::Param>& params = {},
                      fb::Result* result = nullptr);
};

extern TdmMain* dmMain;
