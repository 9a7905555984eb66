#pragma once
// A small RAII layer over SQLite: every database the program and its tools read or write goes
// through it.
//
// Database owns a connection, Statement a prepared statement, Transaction an open transaction.
// Every failure throws SqliteError with SQLite's extended result code and message (and the SQL
// it concerns), so no error can be dropped on the floor. Values only ever reach a statement as
// bound parameters; identifiers (table names) are the caller's own constants.
//
//   engine::Database db(file, engine::Database::Mode::ReadWriteCreate);
//   engine::Transaction transaction(db, engine::Transaction::Kind::Immediate);
//   engine::Statement insert = db.Prepare("INSERT INTO t(key, value) VALUES(?1, ?2)");
//   insert.Bind(1, key).Bind(2, 3.5);
//   insert.Run();
//   transaction.Commit();  // without it, leaving the scope rolls everything back

#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message);
    // SQLite's extended result code (SQLITE_CANTOPEN, SQLITE_NOTADB, SQLITE_BUSY, ...).
    int code() const { return code_; }
    // Another connection holds a lock the statement needed (SQLITE_BUSY or SQLITE_LOCKED, in
    // any of their extended forms): the file is fine, only busy.
    bool IsLock() const;
    // The file's contents are not a database SQLite can read (SQLITE_CORRUPT, SQLITE_NOTADB).
    bool IsDamage() const;

private:
    int code_;
};

class Statement;

class Database {
public:
    enum class Mode { ReadOnly, ReadWrite, ReadWriteCreate };

    // Opens the file; throws SqliteError when it cannot be opened. SQLite opens lazily, so a
    // file that is not a database is only found out by the first statement that reads it.
    Database(const std::filesystem::path& file, Mode mode);
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // How long a statement waits for another connection's lock before failing with SQLITE_BUSY;
    // zero (the default) fails at once.
    void SetBusyTimeout(std::chrono::milliseconds wait);

    // Runs statements that take no parameters (schema, pragmas, transaction control).
    void Exec(std::string_view sql);
    Statement Prepare(std::string_view sql);

    // False while a transaction is open.
    bool AutoCommit() const;
    int64_t LastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;
    const std::filesystem::path& File() const { return file_; }
    sqlite3* Handle() const { return db_; }

    // The connection's latest error, as thrown: "<what>: <SQLite's message>".
    [[noreturn]] void Throw(std::string_view what, int code) const;

private:
    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    enum class Type { Integer, Float, Text, Blob, Null };

    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds parameter `index` (from 1): integers, floating point numbers, text, nullptr for
    // NULL, and an optional as its value or NULL. Text is copied.
    template <class T>
    Statement& Bind(int index, const T& value) {
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
            BindNull(index);
        } else if constexpr (std::is_same_v<T, bool>) {
            BindInt64(index, value ? 1 : 0);
        } else if constexpr (std::integral<T>) {
            static_assert(sizeof(T) < sizeof(int64_t) || std::is_signed_v<T>,
                          "an unsigned 64-bit value does not fit an SQLite integer");
            BindInt64(index, static_cast<int64_t>(value));
        } else if constexpr (std::floating_point<T>) {
            BindDouble(index, static_cast<double>(value));
        } else if constexpr (std::convertible_to<const T&, std::string_view>) {
            BindText(index, std::string_view(value));
        } else {
            static_assert(std::is_same_v<T, std::optional<typename T::value_type>>,
                          "no SQLite type for this value");
            if (value) {
                Bind(index, *value);
            } else {
                BindNull(index);
            }
        }
        return *this;
    }
    void BindNull(int index);
    void BindInt64(int index, int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view text);

    // Runs the statement to its next row: true when a row is ready to read, false when the
    // statement is done. Throws SqliteError on failure.
    bool Step();
    // Runs a statement that answers no rows (throws if it answers one).
    void Run();
    // Makes the statement ready to run again, bindings cleared.
    void Reset();

    // Columns of the current row, from 0. NULL reads as 0, 0.0 and "".
    int ColumnCount() const;
    Type ColumnType(int column) const;
    int ColumnInt(int column) const;
    int64_t ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    std::string ColumnText(int column) const;

    const std::string& Sql() const { return sql_; }

private:
    friend class Database;
    Statement(Database& db, sqlite3_stmt* stmt, std::string sql);
    void Check(int rc, std::string_view what) const;

    Database* db_;
    sqlite3_stmt* stmt_;
    std::string sql_;
};

// An open transaction that rolls back when it leaves its scope uncommitted, by an exception or
// by an early return.
class Transaction {
public:
    // Deferred takes locks as statements need them; Immediate takes the write lock at once, so a
    // busy database fails at the start rather than at the first write.
    enum class Kind { Deferred, Immediate, Exclusive };

    explicit Transaction(Database& db, Kind kind = Kind::Deferred);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws SqliteError when the commit fails; the transaction is then still rolled back when
    // the guard leaves its scope.
    void Commit();

private:
    Database& db_;
    bool done_ = false;
};

}  // namespace engine
