#include "firebird.h"

#include <ibase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

static_assert(std::is_same_v<FB_API_HANDLE, unsigned int>);
static_assert(std::is_same_v<ISC_STATUS, intptr_t>);

namespace fb {

namespace {

struct Sqlda {
    XSQLDA* da = nullptr;
    explicit Sqlda(int n) { Resize(n); }
    ~Sqlda() { std::free(da); }
    void Resize(int n) {
        std::free(da);
        da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n < 1 ? 1 : n)));
        da->version = SQLDA_VERSION1;
        da->sqln = static_cast<ISC_SHORT>(n < 1 ? 1 : n);
    }
};

// The buffers behind one XSQLVAR: its data and its null indicator.
struct Slot {
    std::vector<char> data;
    short null = 0;
    ISC_QUAD blob{};
    ISC_INT64 integer = 0;
    ISC_DATE date = 0;
};

std::string FormatScaled(ISC_INT64 value, int scale) {
    std::string digits = std::to_string(value < 0 ? -static_cast<unsigned long long>(value) : value);
    if (scale < 0) {
        const size_t places = static_cast<size_t>(-scale);
        if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
        digits.insert(digits.size() - places, 1, '.');
    }
    return (value < 0 ? "-" : "") + digits;
}

template <typename T> std::string Scaled(const char* data, int scale) {
    T n;
    std::memcpy(&n, data, sizeof n);
    return FormatScaled(n, scale);
}

std::string FormatDate(ISC_DATE date) {
    struct tm t {};
    isc_decode_sql_date(&date, &t);
    return FormatDayMonthYear({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday});
}

} // namespace

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return quoted + "'";
}

Connection::~Connection() {
    Close();
}

bool Connection::Fail(const intptr_t* status) {
    error_.clear();
    char line[512];
    const ISC_STATUS* vector = status;
    while (fb_interpret(line, sizeof line, &vector) > 0) {
        if (!error_.empty()) error_ += " / ";
        error_ += line;
    }
    if (error_.empty()) error_ = "database error";
    return false;
}

static std::string Dpb(const ConnectParams& params) {
    std::string dpb(1, char(isc_dpb_version1));
    const auto add = [&dpb](char tag, const std::string& value) {
        if (value.empty()) return;
        dpb += tag;
        dpb += static_cast<char>(std::min<size_t>(value.size(), 255));
        dpb += value.substr(0, 255);
    };
    add(isc_dpb_user_name, params.user);
    add(isc_dpb_password, params.password);
    add(isc_dpb_lc_ctype, params.charset);
    add(isc_dpb_sql_role_name, params.role);
    dpb += char(isc_dpb_sql_dialect);
    dpb += char(1);
    dpb += char(3);
    return dpb;
}

bool Connection::Open(const ConnectParams& params) {
    Close();
    ISC_STATUS_ARRAY status;
    const std::string dpb = Dpb(params);
    if (isc_attach_database(status, 0, params.database.c_str(), &db_, static_cast<short>(dpb.size()),
                            dpb.data())) {
        db_ = 0;
        return Fail(status);
    }
    return true;
}

bool Connection::Create(const ConnectParams& params, int pageSize) {
    Close();
    ISC_STATUS_ARRAY status;
    isc_tr_handle none = 0;
    const std::string sql = "CREATE DATABASE " + Quoted(params.database) + " USER " + Quoted(params.user) +
                            " PASSWORD " + Quoted(params.password) + " PAGE_SIZE " +
                            std::to_string(pageSize) + " DEFAULT CHARACTER SET " + params.charset;
    if (isc_dsql_execute_immediate(status, &db_, &none, 0, sql.c_str(), 3, nullptr)) {
        db_ = 0;
        return Fail(status);
    }
    // Reattach with the connection's own character set and role.
    return Open(params);
}

void Connection::Close() {
    ISC_STATUS_ARRAY status;
    if (tr_) isc_rollback_transaction(status, &tr_);
    tr_ = 0;
    if (db_) isc_detach_database(status, &db_);
    db_ = 0;
}

bool Connection::StartTransaction(unsigned int* handle) {
    // Read committed, record versions, wait on locks.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_wait};
    ISC_STATUS_ARRAY status;
    *handle = 0;
    if (isc_start_transaction(status, handle, 1, &db_, static_cast<unsigned short>(sizeof tpb), tpb))
        return Fail(status);
    return true;
}

bool Connection::Begin() {
    if (!db_ || tr_) {
        error_ = db_ ? "a transaction is already open" : "not connected";
        return false;
    }
    return StartTransaction(&tr_);
}

bool Connection::Commit() {
    ISC_STATUS_ARRAY status;
    if (!tr_) return true;
    if (isc_commit_transaction(status, &tr_)) {
        Fail(status);
        Rollback();
        return false;
    }
    tr_ = 0;
    return true;
}

void Connection::Rollback() {
    ISC_STATUS_ARRAY status;
    if (tr_) isc_rollback_transaction(status, &tr_);
    tr_ = 0;
}

namespace {

// A text longer than its column (or than the engine takes in one value) never reaches the
// engine: the library would read its length as a negative 16-bit number, or cut it.
bool FitsItsColumn(const XSQLVAR& var, const Param& param, std::string* why) {
    const auto* text = std::get_if<std::string>(&param);
    if (!text) return true;
    const int type = var.sqltype & ~1;
    const size_t limit = type == SQL_TEXT || type == SQL_VARYING
                             ? static_cast<size_t>(std::max<int>(var.sqllen, 0))
                             : size_t{32767};
    if (text->size() <= limit) return true;
    *why = "a text of " + std::to_string(text->size()) + " bytes is longer than its column's " +
           std::to_string(limit);
    return false;
}

// Binds one parameter to its XSQLVAR, creating the blob it names when it is one.
bool BindParam(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr, XSQLVAR& var, const Param& param,
               Slot& slot) {
    var.sqlind = &slot.null;
    var.sqlscale = 0;
    // The engine wants a buffer even for NULL and for an empty text.
    static char nothing = 0;
    if (std::holds_alternative<std::monostate>(param)) {
        slot.null = -1;
        var.sqltype = SQL_TEXT + 1;
        var.sqllen = 0;
        var.sqldata = &nothing;
        return true;
    }
    slot.null = 0;
    if (const auto* n = std::get_if<int64_t>(&param)) {
        slot.integer = *n;
        var.sqltype = SQL_INT64 + 1;
        var.sqllen = sizeof(ISC_INT64);
        var.sqldata = reinterpret_cast<ISC_SCHAR*>(&slot.integer);
    } else if (const auto* text = std::get_if<std::string>(&param)) {
        slot.data.assign(text->begin(), text->end());
        var.sqltype = SQL_TEXT + 1;
        var.sqlsubtype = 0; // bytes as they are, in the connection's character set
        var.sqllen = static_cast<ISC_SHORT>(text->size()); // checked above: at most 32767
        var.sqldata = text->empty() ? &nothing : slot.data.data();
    } else if (const auto* date = std::get_if<Date>(&param)) {
        struct tm t {};
        t.tm_year = date->year - 1900;
        t.tm_mon = date->month - 1;
        t.tm_mday = date->day;
        isc_encode_sql_date(&t, &slot.date);
        var.sqltype = SQL_TYPE_DATE + 1;
        var.sqllen = sizeof(ISC_DATE);
        var.sqldata = reinterpret_cast<ISC_SCHAR*>(&slot.date);
    } else {
        const std::string& bytes = std::get<Blob>(param).bytes;
        isc_blob_handle blob = 0;
        if (isc_create_blob2(status, db, tr, &blob, &slot.blob, 0, nullptr)) return false;
        for (size_t at = 0; at < bytes.size(); at += 32000) {
            const auto n = static_cast<unsigned short>(std::min<size_t>(32000, bytes.size() - at));
            if (isc_put_segment(status, &blob, n, bytes.data() + at)) {
                ISC_STATUS_ARRAY ignored;
                isc_cancel_blob(ignored, &blob);
                return false;
            }
        }
        if (isc_close_blob(status, &blob)) return false;
        var.sqltype = SQL_BLOB + 1;
        var.sqlsubtype = 1;
        var.sqllen = sizeof(ISC_QUAD);
        var.sqldata = reinterpret_cast<ISC_SCHAR*>(&slot.blob);
    }
    return true;
}

void PrepareOutput(XSQLVAR& var, Slot& slot) {
    size_t size = static_cast<size_t>(var.sqllen);
    if ((var.sqltype & ~1) == SQL_VARYING) size += sizeof(short);
    slot.data.assign(size ? size : 1, 0);
    var.sqldata = slot.data.data();
    var.sqlind = &slot.null;
}

bool ReadBlob(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id, size_t limit,
              std::string* out) {
    isc_blob_handle blob = 0;
    if (isc_open_blob2(status, db, tr, &blob, &id, 0, nullptr)) return false;
    char buffer[8192];
    unsigned short got = 0;
    for (;;) {
        const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buffer, buffer);
        if (rc != 0 && rc != isc_segment) break;
        out->append(buffer, std::min<size_t>(got, limit - std::min(limit, out->size())));
        if (out->size() >= limit) break;
    }
    const bool ended = status[1] == 0 || status[1] == isc_segstr_eof || out->size() >= limit;
    ISC_STATUS_ARRAY closing;
    isc_close_blob(closing, &blob);
    return ended;
}

bool ReadValue(ISC_STATUS* status, isc_db_handle* db, isc_tr_handle* tr, const XSQLVAR& var, size_t blobLimit,
               Value* value) {
    if ((var.sqltype & 1) && *var.sqlind < 0) {
        value->reset();
        return true;
    }
    const char* data = var.sqldata;
    std::string text;
    switch (var.sqltype & ~1) {
    case SQL_TEXT:
        text.assign(data, static_cast<size_t>(var.sqllen));
        break;
    case SQL_VARYING: {
        short length;
        std::memcpy(&length, data, sizeof length);
        text.assign(data + sizeof(short), static_cast<size_t>(length));
        break;
    }
    case SQL_SHORT:
        text = Scaled<short>(data, var.sqlscale);
        break;
    case SQL_LONG:
        text = Scaled<ISC_LONG>(data, var.sqlscale);
        break;
    case SQL_INT64:
        text = Scaled<ISC_INT64>(data, var.sqlscale);
        break;
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, data, sizeof d);
        text = FormatDate(d);
        break;
    }
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        if (!ReadBlob(status, db, tr, id, blobLimit, &text)) return false;
        break;
    }
    default:
        text.clear(); // types the question database does not use
    }
    *value = std::move(text);
    return true;
}

} // namespace

bool Connection::Execute(const std::string& sql, const std::vector<Param>& params, Result* result,
                         size_t blobLimit) {
    if (!db_) {
        error_ = "not connected";
        return false;
    }
    ISC_STATUS_ARRAY status;
    isc_tr_handle own = 0;
    const bool ownTransaction = tr_ == 0;
    if (ownTransaction && !StartTransaction(&own)) return false;
    isc_tr_handle* tr = ownTransaction ? &own : &tr_;
    isc_stmt_handle stmt = 0;

    const auto finish = [&](bool ok) {
        ISC_STATUS_ARRAY ignored;
        if (!ok) Fail(status);
        if (stmt) isc_dsql_free_statement(ignored, &stmt, DSQL_drop);
        if (ownTransaction) {
            if (ok && isc_commit_transaction(status, tr)) ok = Fail(status);
            if (*tr) isc_rollback_transaction(ignored, tr);
        }
        return ok;
    };

    Sqlda out(8), in(static_cast<int>(params.size()));
    if (isc_dsql_allocate_statement(status, &db_, &stmt) ||
        isc_dsql_prepare(status, tr, &stmt, 0, sql.c_str(), 3, out.da))
        return finish(false);
    if (out.da->sqld > out.da->sqln) {
        out.Resize(out.da->sqld);
        if (isc_dsql_describe(status, &stmt, 1, out.da)) return finish(false);
    }
    if (isc_dsql_describe_bind(status, &stmt, 1, in.da)) return finish(false);
    if (in.da->sqld != static_cast<ISC_SHORT>(params.size())) {
        error_ = "the statement takes " + std::to_string(in.da->sqld) + " parameters, " +
                 std::to_string(params.size()) + " given";
        finish(true);
        return false;
    }
    std::vector<Slot> inSlots(params.size()), outSlots(static_cast<size_t>(out.da->sqld));
    for (size_t i = 0; i < params.size(); ++i) {
        std::string why;
        if (!FitsItsColumn(in.da->sqlvar[i], params[i], &why)) {
            error_ = "parameter " + std::to_string(i + 1) + ": " + why;
            finish(true);
            return false;
        }
        if (!BindParam(status, &db_, tr, in.da->sqlvar[i], params[i], inSlots[i])) return finish(false);
    }
    for (int i = 0; i < out.da->sqld; ++i)
        PrepareOutput(out.da->sqlvar[i], outSlots[static_cast<size_t>(i)]);

    char typeInfo[8];
    static const char askType[] = {isc_info_sql_stmt_type};
    if (isc_dsql_sql_info(status, &stmt, sizeof askType, askType, sizeof typeInfo, typeInfo))
        return finish(false);
    const int type = isc_vax_integer(typeInfo + 3, static_cast<short>(isc_vax_integer(typeInfo + 1, 2)));

    if (result) {
        result->columns.clear();
        result->rows.clear();
        for (int i = 0; i < out.da->sqld; ++i)
            result->columns.emplace_back(out.da->sqlvar[i].aliasname, out.da->sqlvar[i].aliasname_length);
    }
    const auto takeRow = [&]() {
        Row row(static_cast<size_t>(out.da->sqld));
        for (int i = 0; i < out.da->sqld; ++i)
            if (!ReadValue(status, &db_, tr, out.da->sqlvar[i], blobLimit, &row[static_cast<size_t>(i)]))
                return false;
        if (result) result->rows.push_back(std::move(row));
        return true;
    };

    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
        if (isc_dsql_execute(status, tr, &stmt, 1, in.da)) return finish(false);
        ISC_STATUS rc;
        while ((rc = isc_dsql_fetch(status, &stmt, 1, out.da)) == 0)
            if (!takeRow()) return finish(false);
        if (rc != 100) return finish(false);
    } else {
        if (isc_dsql_execute2(status, tr, &stmt, 1, in.da, out.da->sqld ? out.da : nullptr))
            return finish(false);
        if (out.da->sqld && !takeRow()) return finish(false);
    }
    return finish(true);
}

} // namespace fb
