#pragma once
// Lifetime statistics per draw mode (1 and 3), stored under "Player_Statistics" as
// {"1":{...},"3":{...}}. An older layout ("draw1ModelStats", "draw3ModelStats") is taken over
// once when no usable current record exists; it is never written.

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>

// The older per-mode record.
struct Stats {
    int gamePlayed = 0;
    int gameWon = 0;
    int winningStreak = 0;
    bool lastGameResult = false;
    int bestMoves = 0;
    int bestScore = 0;
    int bestTime = 0;
    int cumulativeScore = 0;
};
void from_json(const nlohmann::json& j, Stats& s);

struct SuitStatistics {
    int difficulty = 0;
    int gamePlayed = 0;
    int gameWin = 0;
    int winningStreak = 0;
    bool lastGameResult = false;
    int bestSteps = 0;
    int bestScore = 0;
    int bestTime = 0;
    int totalScore = 0;

    float WinRate() const;
    // "0%" without games, else the win percentage with one decimal ("66.7%").
    std::string WinRateText() const;
    static std::optional<SuitStatistics> ResetOldStats(int difficulty,
                                                       const std::optional<Stats>& stats);

    bool operator==(const SuitStatistics&) const = default;
};
void to_json(nlohmann::json& j, const SuitStatistics& s);
void from_json(const nlohmann::json& j, SuitStatistics& s);

class DataStatistics {
public:
    DataStatistics();

    void Load();
    // Writes the record to the store without flushing: the next flush of the store (the counter
    // that goes with the game) makes both durable in one transaction.
    void Write() const;
    // Writes and flushes.
    void Save() const;
    void Reset();
    // Counts one game of that draw mode.
    void Update(int difficulty, bool completed, int steps, int score, int time, bool save);

    // The record of a mode; an unknown mode is logged and answers a zero record.
    const SuitStatistics& Get(int difficulty) const;
    const std::map<int, SuitStatistics>& GetSuitStatistics() const { return stats_; }
    int GetBestScore(int difficulty) const { return Get(difficulty).bestScore; }
    int GetWin(int difficulty) const { return Get(difficulty).gameWin; }
    int GetTotalWin() const;
    int GetTotalPlay() const;
    // Games played per game won, as a whole percentage (0 without a win); for analytics.
    int GetTotalWinRate() const;

private:
    static std::map<int, SuitStatistics> Fresh();
    std::map<int, SuitStatistics> stats_;
};
