// level-builder: turns the solver's deal files (JSON arrays of deal records) into the game's deal
// library, an SQLite database with one table per draw mode, easiest deal first.
//
//   level-builder --draw1 klondlike_1.txt --draw3 klondlike_3.txt --out level.bytes
//
// Every record is checked before it is shipped: 52 distinct card ids, a code not used before in
// its table, and a solution that wins when replayed from the deal under the game's rules. Records
// that fail are left out with a message naming them (and the exit status says so). The database
// is written beside the target and moved over it only when complete.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/sqlite.h"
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

// Throws engine::SqliteError; the transactions leave nothing half-written behind.
void BuildTable(engine::Database& db, const std::string& table,
                const std::vector<LevelOriginal>& levels) {
    const std::string create = CreateTable_Query(table);
    std::cout << "sqlCreate: " << create << "\n";
    {
        engine::Transaction transaction(db);
        db.Exec(create);
        db.Exec("CREATE INDEX \"" + table + "_Code\" ON \"" + table + "\" (\"Code\")");
        transaction.Commit();
    }
    const std::string sql =
        "INSERT INTO " + table + " (Code, Cards, Active, Step) VALUES (?, ?, ?, ?)";
    std::cout << "sqlInsert : " << sql << " (" << levels.size() << " deals)\n";
    engine::Transaction transaction(db);
    engine::Statement insert = db.Prepare(sql);
    for (const LevelOriginal& level : levels) {
        insert.Bind(1, level.id).Bind(2, JoinCards(level.cards)).Bind(3, 1).Bind(4, level.steps);
        insert.Run();
        insert.Reset();
    }
    transaction.Commit();
}

int CountRows(engine::Database& db, const std::string& table) {
    engine::Statement select = db.Prepare("SELECT W.Id, W.Code, W.Step, W.Cards, W.Active FROM " +
                                          table + " W ORDER BY W.Id");
    int n = 0;
    while (select.Step()) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    std::string draw1, draw3, out;
    CLI::App app("Builds the game's deal library from the solver's deal files.", "level-builder");
    app.add_option("--draw1", draw1, "deal records of draw one (JSON array)")
        ->required()
        ->type_name("FILE");
    app.add_option("--draw3", draw3, "deal records of draw three (JSON array)")
        ->required()
        ->type_name("FILE");
    app.add_option("--out", out, "the deal library to write")->required()->type_name("FILE");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 checks for missing options before unknown ones; an unknown option is the more
        // useful message, since it is often a misspelt required one.
        if (dynamic_cast<const CLI::RequiredError*>(&e) && app.remaining_size() > 0)
            return app.exit(CLI::ExtrasError(app.get_name(), app.remaining())) == 0 ? 0 : 2;
        // --help answers 0; every malformed command line answers 2.
        return app.exit(e) == 0 ? 0 : 2;
    }

    bool ok = true;
    std::vector<LevelOriginal> levelList_1 = GetLevelFromFile(draw1, 1, ok);
    std::vector<LevelOriginal> levelList_3 = GetLevelFromFile(draw3, 3, ok);
    std::cout << "LoadLevelOriginData! " << levelList_1.size() << " " << levelList_3.size() << "\n";

    const std::string temp = out + ".tmp";
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    try {
        engine::Database db(temp, engine::Database::Mode::ReadWriteCreate);
        BuildTable(db, "Level_1", levelList_1);
        BuildTable(db, "Level_3", levelList_3);
        std::cout << "list_1 : " << CountRows(db, "Level_1") << "\n";
        std::cout << "list_3 : " << CountRows(db, "Level_3") << "\n";
    } catch (const engine::SqliteError& e) {
        std::cerr << "level-builder: " << e.what() << "\n";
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
