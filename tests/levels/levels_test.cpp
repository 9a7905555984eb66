// The deal library: the builder's database and the shipped deal files.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "common/temp_dir.h"
#include "solver/difficulty.h"
#include "solver/position.h"
#include "solver/rules.h"

namespace {

namespace fs = std::filesystem;

// Read-only view of a database that the builder wrote. Because it opens with SQLITE_OPEN_READONLY,
// a file that does not exist is a failed expectation and is not quietly created empty.
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const fs::path& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }
    // SQLite refuses to close a connection that still has open statements, so this relies on Rows
    // finalizing each one. A null handle is a no-op.
    ~Db() { sqlite3_close(db); }
    // Returns every value as text, so callers compare with "12" and not 12, and NULL reads as an
    // empty string.
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        // A statement that failed to prepare stays null and gives no rows. Any result other than
        // SQLITE_ROW ends the loop, so an error while stepping looks like the end of the data.
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // SQLite owns this text only until the next step or the finalize, so it is copied
                // into the row at once.
                const unsigned char* t = sqlite3_column_text(stmt, i);
                row.push_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }
};

// The step count is taken from the moves, so the two agree in each record built here; the tests
// vary the code, cards, moves and rate.
nlohmann::json Record(long long code, const std::vector<int>& cards,
                      const std::vector<std::string>& moves, int rate) {
    return {{"id", code},     {"difficulty", 1},       {"cards", cards}, {"steps", moves.size()},
            {"moves", moves}, {"difficultyRate", rate}};
}

// A deal with a known solution, taken from the shipped draw-one file.
nlohmann::json ShippedRecord(int draw, size_t index) {
    std::ifstream in(std::string(KX_SOURCE_DIR) + "/assets/levels/klondlike_" +
                     std::to_string(draw) + ".txt");
    nlohmann::json all = nlohmann::json::parse(in);
    // at() throws on an index past the end, where operator[] on a mutable array would add null
    // entries instead.
    return all.at(index);
}

// Returns the raw status of std::system, not the exit code: on Linux an exit with 2 arrives as
// 512. Compare it with 0, or decode it with WIFEXITED and WEXITSTATUS. The shell splits args at
// spaces.
int RunBuilder(const std::string& args) {
    return std::system((std::string(KX_LEVEL_BUILDER) + " " + args + " > /dev/null 2>&1").c_str());
}

class Builder : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the builder is started with the path.
        std::ofstream(dir_ / name) << text;
        return dir_ / name;
    }
    kxtest::TempDir dir_{"kx_levels"};
};

// Seven records go in and three come out. The good ones are given in the order 11, 12, 13 with
// rates 500, 20 and 20, so input order alone cannot pass for sorted order.
TEST_F(Builder, WritesSortedCheckedTablesWithTheExactStatement) {
    nlohmann::json a = ShippedRecord(1, 0), b = ShippedRecord(1, 1), c = ShippedRecord(1, 2);
    nlohmann::json draw1 = nlohmann::json::array();
    draw1.push_back(Record(11, a["cards"], a["moves"], 500));
    draw1.push_back(Record(12, b["cards"], b["moves"], 20));
    draw1.push_back(Record(13, c["cards"], c["moves"], 20));
    draw1.push_back(Record(12, c["cards"], c["moves"], 1));  // code used twice
    draw1.push_back(Record(14, c["cards"], {"M:14"}, 1));    // a solution that does not win
    draw1.push_back(Record(15, std::vector<int>(52, 3), c["moves"], 1));  // not a deal
    draw1.push_back({{"id", 16}, {"cards", c["cards"]}});                 // fields missing
    // Equal rates fall back to the solution length.
    int lenB = static_cast<int>(b["moves"].size()), lenC = static_cast<int>(c["moves"].size());
    nlohmann::json three = ShippedRecord(3, 0);
    nlohmann::json draw3 = nlohmann::json::array({Record(31, three["cards"], three["moves"], 7)});
    fs::path out = dir_ / "level.bytes";
    EXPECT_NE(RunBuilder("--draw1 " + Write("one.txt", draw1.dump()).string() + " --draw3 " +
                         Write("three.txt", draw3.dump()).string() + " --out " + out.string()),
              0);  // bad records are reported in the exit status
    ASSERT_TRUE(fs::exists(out));
    Db db(out);
    // SQLite keeps the CREATE text as it was written, so the comparison below covers spacing and
    // quoting too. The type filter leaves out the rows for indexes.
    auto schema = db.Rows("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY name");
    ASSERT_EQ(schema.size(), 2u);
    EXPECT_EQ(schema[0][0], "Level_1");
    EXPECT_EQ(schema[0][1],
              "CREATE TABLE \"Level_1\" (\"Id\" INTEGER PRIMARY KEY, \"Code\" INTEGER NOT NULL, "
              "\"Step\" INTEGER NOT NULL, "
              "\"Cards\" varchar(305) NOT NULL, \"Active\" INTEGER NOT NULL DEFAULT 1)");
    EXPECT_EQ(schema[1][0], "Level_3");
    auto plan =
        db.Rows("EXPLAIN QUERY PLAN SELECT W.Id, W.Code, W.Cards FROM Level_1 W WHERE W.Code = 12");
    ASSERT_FALSE(plan.empty());
    // The last column of a query plan row is its description. It names an index when the lookup by
    // Code uses one, and a full scan of the table would not.
    EXPECT_NE(plan[0].back().find("INDEX"), std::string::npos) << plan[0].back();

    auto rows = db.Rows("SELECT Id, Code, Step, Cards, Active FROM Level_1 ORDER BY Id");
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::string> codes = {rows[0][1], rows[1][1], rows[2][1]};
    // Code 11 has rate 500 and comes last. Codes 12 and 13 share rate 20, so the shorter solution
    // leads, and at equal length 12 stays first as in the input.
    EXPECT_EQ(codes, (lenB <= lenC ? std::vector<std::string>{"12", "13", "11"}
                                   : std::vector<std::string>{"13", "12", "11"}));
    std::string cards;
    for (int id : b["cards"]) cards += (cards.empty() ? "" : ",") + std::to_string(id);
    // The repeated code 12 carried the cards of c, so finding those of b here shows that the first
    // record was the one kept.
    EXPECT_EQ(rows[lenB <= lenC ? 0 : 1][3], cards);
    EXPECT_EQ(rows[0][4], "1");
    EXPECT_EQ(db.Rows("SELECT Code FROM Level_3").size(), 1u);
}

// One input is cut off in the middle of its JSON and the other does not exist. The builder must
// report failure and still leave a database with both tables.
TEST_F(Builder, BrokenFileGivesAnEmptyTableAndAFailure) {
    fs::path out = dir_ / "level.bytes";
    EXPECT_NE(RunBuilder("--draw1 " + Write("one.txt", "[{\"id\": 1,").string() + " --draw3 " +
                         (dir_ / "missing.txt").string() + " --out " + out.string()),
              0);
    ASSERT_TRUE(fs::exists(out));
    Db db(out);
    // Rows also expects the statement to prepare, so a missing table fails here and only an
    // existing empty one passes.
    EXPECT_TRUE(db.Rows("SELECT * FROM Level_1").empty());
    EXPECT_TRUE(db.Rows("SELECT * FROM Level_3").empty());
    EXPECT_NE(RunBuilder("--draw1 only"), 0);
}

TEST_F(Builder, MalformedCommandLinesExitWithStatusTwoAndWriteNothing) {
    const std::string out = (dir_ / "level.bytes").string();
    // Both deal files are valid empty arrays, so a failure can come only from the command line.
    const std::string files = "--draw1 " + Write("one.txt", "[]").string() + " --draw3 " +
                              Write("three.txt", "[]").string();
    struct Case {
        std::string args;
        int status;
    };
    const Case cases[] = {
        {files + " --out " + out + " --frobnicate", 2},
        {files + " --out " + out + " extra", 2},
        {files, 2},             // no --out
        {"--out " + out, 2},    // no deal files
        {files + " --out", 2},  // --out without its value
        {files + " --out " + out + " --out " + out, 2},
        {"--help", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const int status = RunBuilder(c.args);
        // The exit code has a meaning only if the process ended by itself and not by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        // All cases share one output path, so a file left by one would fail those after it. For
        // the same reason the successful build comes last.
        EXPECT_FALSE(fs::exists(out));
    }
    // The same files with a well-formed line build the library.
    const int status = RunBuilder(files + " --out " + out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::exists(out));
}

// The shipped library: enough deals, unique codes, winning solutions, plain-player-easy first.
TEST(ShippedLibrary, EveryDealWinsAndTheEasiestSuitNewPlayers) {
    for (int draw : {1, 3}) {
        std::ifstream in(std::string(KX_SOURCE_DIR) + "/assets/levels/klondlike_" +
                         std::to_string(draw) + ".txt");
        nlohmann::json all = nlohmann::json::parse(in);
        // This must stop the test when it fails, because the check of the easiest deals reads the
        // first 40 entries without testing the size.
        ASSERT_GE(all.size(), 2000u) << "draw " << draw;
        std::set<long long> codes;
        std::vector<std::pair<std::pair<int, int>, std::vector<int>>> order;
        for (const auto& r : all) {
            EXPECT_TRUE(codes.insert(r["id"].get<long long>()).second);
            auto start = solver::Position::FromDeal(r["cards"].get<std::vector<int>>(), draw);
            ASSERT_TRUE(start);
            solver::Position p = *start;
            for (const auto& m : r["moves"])
                ASSERT_TRUE(solver::ApplyMove(p, m.get<std::string>())) << r["id"] << " " << m;
            EXPECT_TRUE(solver::IsWon(p)) << r["id"];
            EXPECT_EQ(r["steps"].get<size_t>(), r["moves"].size());
            order.push_back({{r["difficultyRate"].get<int>(), r["steps"].get<int>()},
                             r["cards"].get<std::vector<int>>()});
        }
        // Pairs compare by rate and then by steps: (20, 110) comes before (20, 115), and both
        // before (21, 90). Full ties keep their order in the file.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < 40; ++i)
            EXPECT_TRUE(solver::PlayPlain(*solver::Position::FromDeal(order[i].second, draw)).won)
                << "draw " << draw << " rank " << i;
    }
    // This is the database in the build tree, so the deals must also have passed through the
    // builder and not just be present in the source files.
    Db db(fs::path(KX_BINARY_DIR) / "assets" / "level.bytes");
    EXPECT_GE(db.Rows("SELECT Code FROM Level_1 WHERE Active = 1").size(), 2000u);
    EXPECT_GE(db.Rows("SELECT Code FROM Level_3 WHERE Active = 1").size(), 2000u);
}

}  // namespace
