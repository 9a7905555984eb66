/*
 * Exercises the Database, Statement and Transaction wrappers on real SQLite files, checking result
 * codes, stored values, rollback and locking between two connections. Each test gets its own
 * temporary folder and opens its own connections in it. Failures arrive as SqliteError, which
 * ThrownCode turns into a plain code to compare with SQLite's constants. A prepared insert is
 * reset between runs so that one statement can serve many rows. Row counts show what a transaction
 * kept or dropped.
 */
#include "engine/sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "common/temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The extended result code `body` throws, or SQLITE_OK when it throws nothing.
int ThrownCode(const std::function<void()>& body, std::string* message = nullptr) {
    // Only SqliteError is caught; another exception type escapes and fails the test. When nothing
    // is thrown, message keeps its old content.
    try {
        body();
    } catch (const SqliteError& e) {
        if (message) *message = e.what();
        return e.code();
    }
    return SQLITE_OK;
}

class SqliteTest : public ::testing::Test {
protected:
    void SetUp() override { file_ = dir_ / "test.sqlite"; }

    int Count(Database& db, const std::string& table) {
        // A table name cannot be a bound parameter, so it is joined into the SQL. The check below
        // is an EXPECT because ASSERT needs a function returning void.
        Statement count = db.Prepare("SELECT count(*) FROM " + table);
        EXPECT_TRUE(count.Step());
        return count.ColumnInt(0);
    }

    kxtest::TempDir dir_{"kx-sqlite"};
    fs::path file_;
};

TEST_F(SqliteTest, OpenFailuresThrowWithTheirCode) {
    std::ofstream(dir_ / "garbage.sqlite") << std::string(4096, 'x');
    {
        Database created(file_, Database::Mode::ReadWriteCreate);
        // The read-only write case needs t to exist; otherwise its INSERT would fail with
        // SQLITE_ERROR for an unknown table before reaching SQLITE_READONLY.
        created.Exec("CREATE TABLE t(a)");
    }
    struct Case {
        const char* what;
        std::function<void()> body;
        int code;
    };
    const Case cases[] = {
        {"read-only, missing", [&] { Database(dir_ / "missing.sqlite", Database::Mode::ReadOnly); },
         SQLITE_CANTOPEN},
        {"read-write, missing",
         [&] { Database(dir_ / "missing.sqlite", Database::Mode::ReadWrite); }, SQLITE_CANTOPEN},
        {"create below a missing folder",
         [&] { Database(dir_ / "no" / "such" / "x.sqlite", Database::Mode::ReadWriteCreate); },
         SQLITE_CANTOPEN},
        // Opening is lazy: a file that is no database fails at its first statement.
        {"not a database",
         [&] {
             Database db(dir_ / "garbage.sqlite", Database::Mode::ReadOnly);
             db.Prepare("SELECT * FROM sqlite_master");
         },
         SQLITE_NOTADB},
        {"a write through a read-only connection",
         [&] { Database(file_, Database::Mode::ReadOnly).Exec("INSERT INTO t VALUES(1)"); },
         SQLITE_READONLY},
        {"an existing file read-only", [&] { Database(file_, Database::Mode::ReadOnly); },
         SQLITE_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string message;
        const int code = ThrownCode(c.body, &message);
        // Extended codes keep their primary code in the low byte.
        EXPECT_EQ(code & 0xff, c.code) << message;
        EXPECT_EQ(message.empty(), c.code == SQLITE_OK) << message;
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing.sqlite")) << "a mode without create made the file";
}

TEST_F(SqliteTest, ValuesKeepTheirTypesThroughBindStepAndColumn) {
    Database db(file_, Database::Mode::ReadWriteCreate);
    // The value column has no declared type, so SQLite stores what was bound without converting
    // it. An INTEGER PRIMARY KEY is an alias of the rowid, which is why LastInsertRowId must equal
    // n.
    db.Exec("CREATE TABLE v(n INTEGER PRIMARY KEY, value)");
    // The length 5 counts a, NUL, b and one two-byte UTF-8 character. Without it the constructor
    // would stop at the NUL and keep one byte.
    const std::string withNul("a\0b\xc3\xa9", 5);
    // A double cannot hold this value exactly: a detour through double would round it to the
    // minimum and lose the 3.
    const int64_t big = std::numeric_limits<int64_t>::min() + 3;
    Statement insert = db.Prepare("INSERT INTO v(n, value) VALUES(?1, ?2)");
    auto put = [&](int n, const auto& value) {
        insert.Bind(1, n).Bind(2, value).Run();
        EXPECT_EQ(db.LastInsertRowId(), n);
        insert.Reset();
    };
    put(1, 42);
    put(2, big);
    put(3, 2.5f);
    put(4, -0.125);
    put(5, withNul);
    put(6, "literal");
    put(7, nullptr);
    put(8, std::optional<int>());
    put(9, std::optional<std::string>("some"));
    put(10, true);

    Statement select = db.Prepare("SELECT n, value FROM v ORDER BY n");
    using Type = Statement::Type;
    struct Expected {
        Type type;
        int64_t integer;
        double real;
        std::string text;
    };
    // One entry per put, in order of n. As an integer, 2.5 truncates to 2 and -0.125 to 0; these
    // texts, which do not start with a number, read as 0, and NULL reads as 0 and an empty string.
    const Expected expected[] = {
        {Type::Integer, 42, 42.0, "42"}, {Type::Integer, big, double(big), std::to_string(big)},
        {Type::Float, 2, 2.5, "2.5"},    {Type::Float, 0, -0.125, "-0.125"},
        {Type::Text, 0, 0.0, withNul},   {Type::Text, 0, 0.0, "literal"},
        {Type::Null, 0, 0.0, ""},        {Type::Null, 0, 0.0, ""},
        {Type::Text, 0, 0.0, "some"},    {Type::Integer, 1, 1.0, "1"},
    };
    for (const Expected& e : expected) {
        ASSERT_TRUE(select.Step());
        SCOPED_TRACE("row " + std::to_string(select.ColumnInt(0)));
        EXPECT_EQ(select.ColumnCount(), 2);
        // The type is read before the converting reads, because SQLite leaves the reported type
        // undefined after a conversion.
        EXPECT_EQ(select.ColumnType(1), e.type);
        EXPECT_EQ(select.ColumnInt64(1), e.integer);
        EXPECT_EQ(select.ColumnDouble(1), e.real);
        EXPECT_EQ(select.ColumnText(1), e.text);
    }
    EXPECT_FALSE(select.Step());
}

TEST_F(SqliteTest, StatementErrorsThrowAndLeaveTheStatementUsable) {
    Database db(file_, Database::Mode::ReadWriteCreate);
    db.Exec("CREATE TABLE u(key TEXT PRIMARY KEY NOT NULL)");
    Statement insert = db.Prepare("INSERT INTO u(key) VALUES(?1)");
    std::string message;
    EXPECT_EQ(ThrownCode([&] { db.Prepare("SELEC key FROM u"); }, &message), SQLITE_ERROR);
    EXPECT_NE(message.find("SELEC key FROM u"), std::string::npos) << message;
    EXPECT_EQ(ThrownCode([&] { db.Exec("DROP TABLE nowhere"); }), SQLITE_ERROR);
    // The statement has one parameter, so index 2 is out of range.
    EXPECT_EQ(ThrownCode([&] { insert.Bind(2, 1); }), SQLITE_RANGE);

    insert.Bind(1, "k").Run();
    // Reset must also drop the bound value: if k survived, the next run would fail as a duplicate
    // key and not as NULL.
    insert.Reset();
    // A NULL key, then a duplicate one: each fails at its step with the constraint's code.
    EXPECT_EQ(ThrownCode([&] { insert.Run(); }), SQLITE_CONSTRAINT_NOTNULL);
    insert.Reset();
    EXPECT_EQ(ThrownCode([&] { insert.Bind(1, "k").Run(); }, &message),
              SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_NE(message.find("INSERT INTO u"), std::string::npos) << message;
    insert.Reset();
    insert.Bind(1, std::string("k2")).Run();
    EXPECT_EQ(db.Changes(), 1);
    // The rows are k and k2; neither failed insert left one behind.
    EXPECT_EQ(Count(db, "u"), 2);

    // A statement run for no rows must not quietly drop the one it answers.
    EXPECT_NE(ThrownCode([&] { db.Prepare("SELECT key FROM u").Run(); }), SQLITE_OK);
}

TEST_F(SqliteTest, TransactionRollsBackUnlessCommitted) {
    Database db(file_, Database::Mode::ReadWriteCreate);
    db.Exec("CREATE TABLE t(a INTEGER)");
    // The third insert throws at the missing table, so Commit is not reached and unwinding
    // destroys the transaction. The two rows already inserted must vanish with it, giving a count
    // of 0.
    auto insertTwoThenFail = [&] {
        Transaction transaction(db);
        db.Exec("INSERT INTO t VALUES(1)");
        db.Exec("INSERT INTO t VALUES(2)");
        db.Exec("INSERT INTO nowhere VALUES(3)");  // throws
        transaction.Commit();
    };
    EXPECT_EQ(ThrownCode(insertTwoThenFail), SQLITE_ERROR);
    EXPECT_TRUE(db.AutoCommit()) << "the transaction was left open";
    EXPECT_EQ(Count(db, "t"), 0);

    {
        Transaction transaction(db);
        db.Exec("INSERT INTO t VALUES(1)");
        EXPECT_FALSE(db.AutoCommit());
    }  // left without a commit
    EXPECT_EQ(Count(db, "t"), 0);

    {
        Transaction transaction(db, Transaction::Kind::Immediate);
        db.Exec("INSERT INTO t VALUES(1)");
        transaction.Commit();
    }
    EXPECT_EQ(Count(db, "t"), 1);
    Database other(file_, Database::Mode::ReadOnly);
    EXPECT_EQ(Count(other, "t"), 1) << "a committed row is on disk";
}

TEST_F(SqliteTest, ImmediateTransactionFailsWhileAnotherConnectionWrites) {
    Database db(file_, Database::Mode::ReadWriteCreate);
    db.Exec("CREATE TABLE t(a INTEGER)");
    Database other(file_, Database::Mode::ReadWrite);
    // Keeps the exclusive lock until the test ends. Locals are destroyed in reverse order, so each
    // transaction ends before its connection closes.
    Transaction holding(other, Transaction::Kind::Exclusive);
    other.Exec("INSERT INTO t VALUES(1)");

    // Immediate asks for the write lock at the start, so the constructor itself throws and db
    // stays outside a transaction, ready for the deferred one.
    EXPECT_EQ(ThrownCode([&] { Transaction second(db, Transaction::Kind::Immediate); }),
              SQLITE_BUSY);
    // A deferred transaction gets as far as its first write.
    Transaction deferred(db);
    EXPECT_EQ(ThrownCode([&] { db.Exec("INSERT INTO t VALUES(2)"); }) & 0xff, SQLITE_BUSY);
}

}  // namespace
}  // namespace engine
