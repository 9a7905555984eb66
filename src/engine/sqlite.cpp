/*
 * Turns SQLite's result codes into exceptions and its handles into owned objects. A Database
 * prepares Statements, which point back to it for error messages, so the Database object must
 * neither move nor end while they are in use. A Statement is bound, stepped and read row by row,
 * then reset before it is bound again. A Transaction brackets such work with BEGIN and COMMIT sent
 * through Exec, or ROLLBACK from its destructor.
 */
#include "engine/sqlite.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <utility>

namespace engine {

SqliteError::SqliteError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

bool SqliteError::IsLock() const {
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff gives 5, SQLITE_BUSY.
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool SqliteError::IsDamage() const {
    const int primary = code_ & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// ---- Database

Database::Database(const std::filesystem::path& file, Mode mode) : file_(file) {
    int flags = SQLITE_OPEN_READONLY;
    if (mode == Mode::ReadWrite) flags = SQLITE_OPEN_READWRITE;
    if (mode == Mode::ReadWriteCreate) flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 hands back a handle even on failure (nullptr only when out of memory).
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // The destructor does not run for a constructor that throws, so the handle is closed here,
        // once its message has been copied.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(rc, "cannot open " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() {
    // The _v2 close defers the release until every statement of the connection is finalized.
    if (db_) sqlite3_close_v2(db_);
}

Database::Database(Database&& other) noexcept
    : file_(std::move(other.file_)), db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        if (db_) sqlite3_close_v2(db_);
        file_ = std::move(other.file_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

// Reads the connection's latest message, so call it before another SQLite call on the connection
// replaces that message.
void Database::Throw(std::string_view what, int code) const {
    throw SqliteError(code, std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "no database"));
}

void Database::SetBusyTimeout(std::chrono::milliseconds wait) {
    const int rc = sqlite3_busy_timeout(db_, static_cast<int>(wait.count()));
    if (rc != SQLITE_OK) Throw("cannot set the busy timeout", rc);
}

// Runs the statements of the text in turn and stops at the first failure; outside a transaction,
// those before it keep their effect.
void Database::Exec(std::string_view sql) {
    const std::string text(sql);
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string error = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw SqliteError(rc, text + ": " + error);
    }
}

Statement Database::Prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        Throw("cannot prepare " + std::string(sql), rc);
    }
    // Empty text or a lone comment compiles without an error but yields no statement, so rc alone
    // does not reveal it.
    if (!stmt) throw SqliteError(SQLITE_MISUSE, "no statement in \"" + std::string(sql) + "\"");
    return Statement(*this, stmt, std::string(sql));
}

bool Database::AutoCommit() const { return sqlite3_get_autocommit(db_) != 0; }
int64_t Database::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
int Database::Changes() const { return sqlite3_changes(db_); }

// ---- Statement

Statement::Statement(Database& db, sqlite3_stmt* stmt, std::string sql)
    : db_(&db), stmt_(stmt), sql_(std::move(sql)) {}

// Finalizing nullptr does nothing, which is why a moved-from statement only needs its stmt_
// cleared.
Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), sql_(std::move(other.sql_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        sql_ = std::move(other.sql_);
    }
    return *this;
}

void Statement::Check(int rc, std::string_view what) const {
    if (rc != SQLITE_OK) db_->Throw(std::string(what) + " (" + sql_ + ")", rc);
}

// Like the other binds, this fails with SQLITE_RANGE for an index the SQL lacks, and with
// SQLITE_MISUSE once Step has answered, until Reset is called.
void Statement::BindNull(int index) { Check(sqlite3_bind_null(stmt_, index), "cannot bind"); }

void Statement::BindInt64(int index, int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value), "cannot bind");
}

void Statement::BindDouble(int index, double value) {
    Check(sqlite3_bind_double(stmt_, index, value), "cannot bind");
}

void Statement::BindText(int index, std::string_view text) {
    Check(
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
        "cannot bind");
}

// After false, another Step without Reset starts the statement over with the same bindings.
bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The message is taken before the reset that makes the statement usable again.
    SqliteError error(rc, "cannot run " + sql_ + ": " + sqlite3_errmsg(db_->Handle()));
    sqlite3_reset(stmt_);
    throw error;
}

void Statement::Run() {
    if (Step()) {
        sqlite3_reset(stmt_);
        throw SqliteError(SQLITE_MISUSE, "a statement run for no rows answered one: " + sql_);
    }
}

void Statement::Reset() {
    // sqlite3_reset repeats the error of the last step, already thrown by Step.
    sqlite3_reset(stmt_);
    // sqlite3_reset alone keeps the bindings; once cleared, a parameter not bound again reads as
    // NULL instead of the last run's value.
    sqlite3_clear_bindings(stmt_);
}

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_); }

// Ask for the type before reading the value: a getter that converts it, such as ColumnText on an
// integer, leaves the type undefined.
Statement::Type Statement::ColumnType(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
        case SQLITE_INTEGER: return Type::Integer;
        case SQLITE_FLOAT: return Type::Float;
        case SQLITE_TEXT: return Type::Text;
        case SQLITE_BLOB: return Type::Blob;
        default: return Type::Null;
    }
}

// Keeps only the low 32 bits of a larger integer: 4294967297 reads as 1.
int Statement::ColumnInt(int column) const { return sqlite3_column_int(stmt_, column); }

int64_t Statement::ColumnInt64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::ColumnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::ColumnText(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // The byte count is asked after the text, as SQLite wants, so text with NUL bytes survives.
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
}

// ---- Transaction

namespace {
const char* BeginStatement(Transaction::Kind kind) {
    switch (kind) {
        case Transaction::Kind::Immediate: return "BEGIN IMMEDIATE";
        case Transaction::Kind::Exclusive: return "BEGIN EXCLUSIVE";
        case Transaction::Kind::Deferred: break;
    }
    return "BEGIN";
}
}  // namespace

// If BEGIN fails, as it does inside an open transaction because SQLite does not nest them, the
// constructor throws and no destructor runs, so the outer transaction is not rolled back from
// here.
Transaction::Transaction(Database& db, Kind kind) : db_(db) { db_.Exec(BeginStatement(kind)); }

Transaction::~Transaction() {
    // Some failures (a full disk, an I/O error) already rolled the transaction back.
    if (done_ || db_.AutoCommit()) return;
    // An exception leaving a destructor would end the program, so a failed rollback is only
    // logged.
    try {
        db_.Exec("ROLLBACK");
    } catch (const SqliteError& e) {
        spdlog::error("SQLite: {} ({})", e.what(), db_.File().string());
    }
}

void Transaction::Commit() {
    db_.Exec("COMMIT");
    // Reached only when COMMIT succeeded. It keeps the destructor from rolling back a later
    // transaction begun on the same connection while this guard is still in scope.
    done_ = true;
}

}  // namespace engine
