// level-builder: turns the solver's deal files (JSON arrays of deal records) into the game's deal
// library, an SQLite database with one table per draw mode, easiest deal first.
//
//   level-builder --draw1 klondlike_1.txt --draw3 klondlike_3.txt --out level.bytes
//
// Every record is checked before it is shipped: 52 distinct card ids, a code not used before in
// its table, and a solution that wins when replayed from the deal under the game's rules. Records
// that fail are left out with a message naming them (and the exit status says so). The database
// is written beside the target and moved over it only when complete.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "solver/position.h"
#include "solver/rules.h"

namespace {

// One deal record of the solver's output.
struct LevelOriginal {
    long long id = 0;
    int difficulty = 0;
    std::vector<int> cards;
    int steps = 0;
    std::vector<std::string> moves;
    int difficultyRate = 0;
};

// Easier first: by difficultyRate, then by solution length.
bool Before(const LevelOriginal& a, const LevelOriginal& b) {
    if (a.difficultyRate != b.difficultyRate) return a.difficultyRate < b.difficultyRate;
    return a.steps < b.steps;
}

std::string Problem(const LevelOriginal& level, int draw) {
    auto start = solver::Position::FromDeal(level.cards, draw);
    if (!start) return "cards are not a deal of the 52 card ids";
    solver::Position p = *start;
    for (const std::string& m : level.moves) {
        std::string error;
        if (!solver::ApplyMove(p, m, &error)) return "move " + m + " is refused: " + error;
    }
    if (!solver::IsWon(p)) return "the solution does not end in a win";
    if (level.steps != static_cast<int>(level.moves.size()))
        return "steps does not match the number of moves";
    return {};
}

// Reads, checks and sorts one file; a file that cannot be read gives no deals.
std::vector<LevelOriginal> GetLevelFromFile(const std::string& path, int draw, bool& ok) {
    std::vector<LevelOriginal> out;
    std::ifstream in(path);
    if (!in) {
        std::cerr << "level-builder: cannot read " << path << "\n";
        ok = false;
        return out;
    }
    nlohmann::json array = nlohmann::json::parse(in, nullptr, false);
    if (array.is_discarded() || !array.is_array()) {
        std::cerr << "level-builder: " << path << " is not a JSON array of deal records\n";
        ok = false;
        return out;
    }
    std::set<long long> codes;
    for (size_t i = 0; i < array.size(); ++i) {
        const nlohmann::json& j = array[i];
        LevelOriginal level;
        try {
            level.id = j.at("id").get<long long>();
            level.difficulty = j.value("difficulty", draw);
            level.cards = j.at("cards").get<std::vector<int>>();
            level.steps = j.at("steps").get<int>();
            level.moves = j.at("moves").get<std::vector<std::string>>();
            level.difficultyRate = j.at("difficultyRate").get<int>();
        } catch (const nlohmann::json::exception& e) {
            std::cerr << "level-builder: " << path << " record " << i << " left out: " << e.what()
                      << "\n";
            ok = false;
            continue;
        }
        std::string problem = Problem(level, draw);
        if (problem.empty() && !codes.insert(level.id).second) problem = "code used twice";
        if (!problem.empty()) {
            std::cerr << "level-builder: " << path << " record " << i << " (code " << level.id
                      << ") left out: " << problem << "\n";
            ok = false;
            continue;
        }
        out.push_back(std::move(level));
    }
    std::stable_sort(out.begin(), out.end(), Before);
    return out;
}

bool Exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::cerr << "level-builder: " << sql << ": " << (message ? message : "error") << "\n";
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::string CreateTable_Query(const std::string& table) {
    return "CREATE TABLE \"" + table +
           "\" (\"Id\" INTEGER PRIMARY KEY, \"Code\" INTEGER NOT NULL, \"Step\" INTEGER NOT NULL, "
           "\"Cards\" "
           "varchar(305) NOT NULL, \"Active\" INTEGER NOT NULL DEFAULT 1)";
}

std::string JoinCards(const std::vector<int>& cards) {
    std::string s;
    for (size_t i = 0; i < cards.size(); ++i) s += (i ? "," : "") + std::to_string(cards[i]);
    return s;
}

bool BuildTable(sqlite3* db, const std::string& table, const std::vector<LevelOriginal>& levels) {
    std::string create = CreateTable_Query(table);
    std::cout << "sqlCreate: " << create << "\n";
    if (!Exec(db, "BEGIN") || !Exec(db, create) ||
        !Exec(db, "CREATE INDEX \"" + table + "_Code\" ON \"" + table + "\" (\"Code\")") ||
        !Exec(db, "COMMIT"))
        return false;
    const std::string insert =
        "INSERT INTO " + table + " (Code, Cards, Active, Step) VALUES (?, ?, ?, ?)";
    std::cout << "sqlInsert : " << insert << " (" << levels.size() << " deals)\n";
    sqlite3_stmt* stmt = nullptr;
    if (!Exec(db, "BEGIN") ||
        sqlite3_prepare_v2(db, insert.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::cerr << "level-builder: cannot prepare " << insert << ": " << sqlite3_errmsg(db)
                  << "\n";
        return false;
    }
    bool ok = true;
    for (const LevelOriginal& level : levels) {
        std::string cards = JoinCards(level.cards);
        sqlite3_bind_int64(stmt, 1, level.id);
        sqlite3_bind_text(stmt, 2, cards.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 3, 1);
        sqlite3_bind_int(stmt, 4, level.steps);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            std::cerr << "level-builder: insert of code " << level.id
                      << " failed: " << sqlite3_errmsg(db) << "\n";
            ok = false;
            break;
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return ok && Exec(db, "COMMIT");
}

int CountRows(sqlite3* db, const std::string& table) {
    sqlite3_stmt* stmt = nullptr;
    int n = -1;
    std::string query =
        "SELECT W.Id, W.Code, W.Step, W.Cards, W.Active FROM " + table + " W ORDER BY W.Id";
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        n = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) ++n;
    }
    sqlite3_finalize(stmt);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    std::string draw1, draw3, out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "level-builder: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--draw1") {
            draw1 = value();
        } else if (a == "--draw3") {
            draw3 = value();
        } else if (a == "--out") {
            out = value();
        } else {
            std::cerr << "usage: level-builder --draw1 klondlike_1.txt --draw3 klondlike_3.txt "
                         "--out level.bytes\n";
            return a == "--help" ? 0 : 2;
        }
    }
    if (draw1.empty() || draw3.empty() || out.empty()) {
        std::cerr << "usage: level-builder --draw1 klondlike_1.txt --draw3 klondlike_3.txt --out "
                     "level.bytes\n";
        return 2;
    }
    bool ok = true;
    std::vector<LevelOriginal> levelList_1 = GetLevelFromFile(draw1, 1, ok);
    std::vector<LevelOriginal> levelList_3 = GetLevelFromFile(draw3, 3, ok);
    std::cout << "LoadLevelOriginData! " << levelList_1.size() << " " << levelList_3.size() << "\n";

    const std::string temp = out + ".tmp";
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    sqlite3* db = nullptr;
    if (sqlite3_open(temp.c_str(), &db) != SQLITE_OK) {
        std::cerr << "level-builder: cannot create " << temp << ": "
                  << (db ? sqlite3_errmsg(db) : "out of memory") << "\n";
        sqlite3_close(db);
        return 1;
    }
    bool built = BuildTable(db, "Level_1", levelList_1) && BuildTable(db, "Level_3", levelList_3);
    if (built) {
        std::cout << "list_1 : " << CountRows(db, "Level_1") << "\n";
        std::cout << "list_3 : " << CountRows(db, "Level_3") << "\n";
    }
    sqlite3_close(db);
    if (!built) {
        std::filesystem::remove(temp, ec);
        return 1;
    }
    std::filesystem::rename(temp, out, ec);
    if (ec) {
        std::cerr << "level-builder: cannot move " << temp << " to " << out << ": " << ec.message()
                  << "\n";
        return 1;
    }
    std::cout << "move success : " << out << "\n";
    return ok ? 0 : 1;
}
