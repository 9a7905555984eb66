#pragma once
// LevelManager: the library of winnable deals. It opens the shipped SQLite database read-only,
// reads the codes of the active deals of both draw modes once, and then hands out deals: the
// next deal of a normal or winnable game (the 40 easiest for a player's first plays, any deal
// later), the deal of a calendar day, the easiest deal, and a deal by its code.
//
// A missing or damaged database, or one without a table, is logged once and leaves that draw
// mode without deals: Next and Daily answer nothing and the game logic deals at random.
//
// It is also the game logic's deal source (IDealSource).

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/wall_clock.h"
#include "play/game_services.h"
#include "play/level.h"

struct sqlite3;

// The read-only connection to the deal database (the scene's "LevelDBManager").
class LevelDBManager {
public:
    static constexpr const char* kTag = "LevelDBManager";

    LevelDBManager() = default;
    // Opens `file` read-only; a failure is logged and leaves the manager closed.
    explicit LevelDBManager(const std::filesystem::path& file);
    ~LevelDBManager();
    LevelDBManager(const LevelDBManager&) = delete;
    LevelDBManager& operator=(const LevelDBManager&) = delete;

    bool IsOpen() const { return db_ != nullptr; }
    sqlite3* Handle() const { return db_; }
    const std::filesystem::path& File() const { return file_; }

private:
    sqlite3* db_ = nullptr;
    std::filesystem::path file_;
};

class LevelManager : public IDealSource {
public:
    // Only the 40 easiest deals are handed out as easy deals.
    static constexpr int kEasyLevelCount = 40;
    // Plays before which Next gives easy deals.
    static constexpr int kEasyPlays = 5;
    // Daily: day of the year plus this offset.
    static constexpr int kDailyOffset = 22;

    // Reads the code lists of draw modes 1 and 3 from `db` (not owned; may be null or closed).
    explicit LevelManager(LevelDBManager* db);

    // The run's instance. Install() gives it its database; before that it has no deals.
    static LevelManager& Instance();
    static void Install(std::unique_ptr<LevelManager> manager);
    // Opens the shipped "level.bytes" under `assetRoots` (first match) and installs a manager
    // over it; without the file the manager has no deals (logged).
    static LevelManager& InstallFromAssets(const std::vector<std::filesystem::path>& assetRoots);

    void CacheLevel(int difficulty);
    std::vector<int> GetLevelsCode(int difficulty) const;
    static std::string TableName(int difficulty);

    std::optional<Level> Next(int difficulty, std::mt19937& random);
    std::optional<Level> NextLevel(int difficulty);  // seeded from the clock
    int GetEasyIndex(int difficulty, const std::vector<int>& codes, std::mt19937& random);
    std::optional<Level> DailyLevel(int difficulty, const engine::CivilTime& date);
    std::optional<Level> GetGuideLevel(int difficulty);
    std::optional<Level> GetLevel(int difficulty, int code) const;

    // The play count that chooses easy deals; PlayerManager's PlayTime unless replaced.
    std::function<int()> playCount;

    // IDealSource
    std::optional<LevelDeal> Next(int difficulty) override;
    std::optional<LevelDeal> Daily(int difficulty, const engine::CivilTime& date) override;

    std::map<int, std::vector<int>> cache;
    std::map<int, std::vector<int>> easyPlayDict;

private:
    LevelDBManager* levelDbManager;
};
