// A thin layer over the Firebird client library, used embedded (no server process):
// one connection, statements with bound parameters, each committed on its own unless a
// transaction is open. Texts travel as bytes in the connection's character set, so
// Windows-1252 text goes in and comes out unchanged.
#pragma once

#include "text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fb {

using Date = TDate;
struct Blob {
    std::string bytes;
};
// A parameter: NULL, an integer, a text, a date or a text blob.
using Param = std::variant<std::monostate, int64_t, std::string, Date, Blob>;
// A date, or NULL for none.
inline Param DateOrNull(const std::optional<Date>& date) {
    return date ? Param{*date} : Param{};
}
// A column value: NULL, or its text (numbers in decimal, dates as dd/mm/yyyy, CHAR columns
// with their padding).
using Value = std::optional<std::string>;
using Row = std::vector<Value>;

struct Result {
    std::vector<std::string> columns;
    std::vector<Row> rows;
};

struct ConnectParams {
    std::string database;
    std::string user;
    std::string password;
    std::string role;
    std::string charset = "WIN1252";
};

class Connection {
  public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool Open(const ConnectParams& params);
    // Creates a new database file and leaves it open.
    bool Create(const ConnectParams& params, int pageSize = 8192);
    void Close();
    bool IsOpen() const { return db_ != 0; }

    // Runs one statement. Outside Begin/Commit it runs in a transaction of its own that
    // is committed when it succeeds and rolled back when it fails. The rows of a SELECT,
    // or the outputs of EXECUTE PROCEDURE, go to `result`; blob columns are read up to
    // `blobLimit` bytes.
    bool Execute(const std::string& sql, const std::vector<Param>& params = {}, Result* result = nullptr,
                 size_t blobLimit = SIZE_MAX);

    // One transaction around several statements (for building a whole database).
    bool Begin();
    bool Commit();
    void Rollback();

    // The engine's message for the last failure.
    const std::string& LastError() const { return error_; }

  private:
    bool StartTransaction(unsigned int* handle);
    bool Fail(const intptr_t* status);

    unsigned int db_ = 0;
    unsigned int tr_ = 0; // the open Begin/Commit transaction, if any
    std::string error_;
};

// A text as an SQL string literal (quotes doubled), for the few statements that take no
// parameters (CREATE DATABASE).
std::string Quoted(const std::string& text);

} // namespace fb
