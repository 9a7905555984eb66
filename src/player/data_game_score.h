#pragma once
// Today's won games (key "Player_GameToday") and the result handed to the win screen.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

#include "engine/wall_clock.h"

class DataStatistics;

struct DataScore {
    int score = 0;
    int step = 0;
    int time = 0;
    std::string day;  // "yyyy-M-d"

    bool operator==(const DataScore&) const = default;
};
void to_json(nlohmann::json& j, const DataScore& s);
void from_json(const nlohmann::json& j, DataScore& s);

class DataGameScore {
public:
    std::vector<DataScore> gameResultList;

    // An unreadable stored list gives an empty one; unreadable entries are dropped on their own.
    void Load();
    // Appends a result dated today and saves.
    void UpdateResult(int score, int time, int step);
    // Writes today's entries, best first, without a flush; nothing when there are none.
    void Save() const;
    std::vector<DataScore> GetTodayGameScores() const;
    int GetTodayBestScore() const;
    // Today as "yyyy-M-d" (no leading zeros).
    static std::string TodayKey();
};

// The result of one won game for the win screen.
struct UDGameScore {
    int score = 0;
    int steps = 0;
    std::string time;  // the game time as "mm:ss" or "hh:mm:ss"
    int record = 0;    // the mode's best score including this game
    int today = 0;     // today's best including this game
    int difficulty = 1;
    int type = 0;  // 0 normal, 1 daily, 2 winnable
    engine::CivilTime date;
    int totalWin = 0;
    bool isBestToday = false;
    bool isBestRecord = false;

    // Records a won game: reads the old bests, adds today's result, counts the win in the
    // statistics (saved) and reads the total wins, in that order.
    static UDGameScore RecordWin(DataStatistics& statistics, DataGameScore& today, int difficulty,
                                 int score, int steps, int seconds, int type,
                                 const engine::CivilTime& date);
};
