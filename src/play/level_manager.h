#pragma once
// LevelManager: the library of winnable deals. It reads the codes of the active deals of both
// draw modes once from the deal database and then hands out deals: the next deal of a normal or
// winnable game (one of the 40 easiest during a player's first plays, any deal later), the deal
// of a calendar day, the easiest deal, and a deal by its code.
//
// The database is the shipped asset "level.bytes", opened read-only by the scene's
// LevelDBManager (the node tagged "LevelDBManager"). A missing or damaged database, or one
// without a draw mode's table, is logged and leaves that draw mode without deals: Next and Daily
// answer nothing and the game logic deals at random.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/node.h"
#include "engine/wall_clock.h"
#include "foundation/singleton.h"
#include "play/game_services.h"
#include "play/level.h"

namespace engine {
class Database;
}

// The read-only connection to the deal database.
class LevelDBManager : public engine::Component {
public:
    static constexpr const char* kTag = "LevelDBManager";
    // The shipped database: this asset path with the extension ".bytes".
    static constexpr const char* kAsset = "level";

    ~LevelDBManager() override;

    // A node tagged "LevelDBManager" (under parent, or the scene root) whose manager has
    // opened `file`; a file that cannot be opened is logged and leaves the manager closed.
    static LevelDBManager* Create(const std::filesystem::path& file,
                                  engine::Node* parent = nullptr);
    // The same over the shipped asset found through the engine's resources.
    static LevelDBManager* CreateFromAssets(engine::Node* parent = nullptr);

    // Read-only; false (logged) when the file is missing or is not an SQLite database.
    bool Open(const std::filesystem::path& file);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    // The open connection; nullptr when closed.
    engine::Database* Db() const { return db_.get(); }

private:
    std::unique_ptr<engine::Database> db_;
};

class LevelManager : public Singleton<LevelManager> {
public:
    // Only this many of the easiest deals are handed out as easy deals.
    static constexpr int kEasyLevelCount = 40;
    // Below this play count Next gives easy deals.
    static constexpr int kEasyPlays = 5;
    // Daily: the day of the year plus this offset is the index of the day's deal.
    static constexpr int kDailyOffset = 22;

    void CacheLevel(int difficulty);
    // Codes of the active deals, easiest first; empty (logged) when the table cannot be read.
    std::vector<int> GetLevelsCode(int difficulty) const;
    static std::string TableName(int difficulty);

    // With a generator seeded from the clock, or with the caller's.
    std::optional<Level> Next(int difficulty);
    std::optional<Level> Next(int difficulty, std::mt19937& random);
    int GetEasyIndex(int difficulty, const std::vector<int>& codes, std::mt19937& random);
    std::optional<Level> Daily(int difficulty, const engine::CivilTime& date);
    std::optional<Level> GetGuideLevel(int difficulty);
    // The row with this code (Id, Code and Cards filled), or nothing.
    std::optional<Level> GetLevel(int difficulty, int code) const;

    // The game logic's deal source: forwards to the run's LevelManager (created on the first
    // deal if nobody made it before) and hands out only deals that hold each card once.
    static IDealSource* DealSource();

    std::map<int, std::vector<int>> cache;
    std::map<int, std::vector<int>> easyPlayDict;
    LevelDBManager* levelDbManager = nullptr;

protected:
    // Finds the database manager by its tag (opening the shipped asset when the scene has
    // none) and fills the cache for draw modes 1 and 3.
    void Init() override;
};
