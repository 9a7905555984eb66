/*
 * Keeps the won games in memory, narrows them to the current local day whenever they are read or
 * written, and gathers the figures for the win screen. A win enters through RecordWin, which
 * passes it to UpdateResult and then to DataStatistics. Save writes what GetTodayGameScores
 * returns, so the first win of a new day drops older entries from the store, while gameResultList
 * holds them until Load rebuilds it.
 */
#include "player/data_game_score.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "foundation/common_tools.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/prefs_key.h"
#include "foundation/stored_json.h"
#include "player/data_statistics.h"
#include "player/json_read.h"

void to_json(nlohmann::json& j, const DataScore& s) {
    j = nlohmann::json{{"score", s.score}, {"step", s.step}, {"time", s.time}, {"day", s.day}};
}

void from_json(const nlohmann::json& j, DataScore& s) {
    using namespace player_json;
    RequireObject(j, "today's result");
    s.score = Int(j, "score");
    s.step = Count(j, "step");
    s.time = Count(j, "time");
    s.day = String(j, "day");
}

// Entries are matched to a day by comparing this text, so another format here would make results
// already stored today look like another day's.
std::string DataGameScore::TodayKey() {
    const engine::CivilTime now = engine::Now().Local();
    return std::to_string(now.year) + "-" + std::to_string(now.month) + "-" +
           std::to_string(now.day);
}

void DataGameScore::Load() {
    gameResultList.clear();
    const std::string text = KXPlayerPrefs::GetString(PrefsKey::Player_GameToday);
    if (text.empty()) return;
    nlohmann::json j;
    try {
        j = StoredJson::Parse(text);
    } catch (const std::exception& e) {
        KXLog::Warning("Today's results unreadable ({}); starting with none", e.what());
        return;
    }
    if (!j.is_array()) {
        KXLog::Warning("Today's results are not a list; starting with none");
        return;
    }
    for (const auto& item : j) {
        try {
            gameResultList.push_back(item.get<DataScore>());
        } catch (const std::exception& e) {
            KXLog::Warning("Today's results: entry dropped ({})", e.what());
        }
    }
}

void DataGameScore::UpdateResult(int score, int time, int step) {
    // DataScore takes step before time, the reverse of the parameters here.
    gameResultList.push_back(DataScore{score, step, time, TodayKey()});
    Save();
}

std::vector<DataScore> DataGameScore::GetTodayGameScores() const {
    const std::string today = TodayKey();
    std::vector<DataScore> result;
    for (const DataScore& s : gameResultList) {
        if (s.day == today) result.push_back(s);
    }
    // Equal scores stay in the order they were added; GetTodayBestScore relies on the highest
    // being first.
    std::stable_sort(result.begin(), result.end(),
                     [](const DataScore& a, const DataScore& b) { return a.score > b.score; });
    return result;
}

int DataGameScore::GetTodayBestScore() const {
    const auto scores = GetTodayGameScores();
    return scores.empty() ? 0 : scores.front().score;
}

void DataGameScore::Save() const {
    const auto scores = GetTodayGameScores();
    if (scores.empty()) return;
    KXPlayerPrefs::SetString(PrefsKey::Player_GameToday, nlohmann::json(scores).dump());
}

UDGameScore UDGameScore::RecordWin(DataStatistics& statistics, DataGameScore& today, int difficulty,
                                   int score, int steps, int seconds, int type,
                                   const engine::CivilTime& date) {
    UDGameScore result;
    // Both bests are read before this game is added, or it would be compared with itself and never
    // count as a record. With an old best of 500, a score of 500 gives record 500 and isBestRecord
    // false, while 620 gives 620 and true.
    const int oldBest = statistics.GetBestScore(difficulty);
    const int oldToday = today.GetTodayBestScore();
    result.score = score;
    result.steps = steps;
    result.time = CommonTools::TimeString(seconds);
    result.difficulty = difficulty;
    result.type = type;
    result.date = date;
    result.record = std::max(oldBest, score);
    result.today = std::max(oldToday, score);
    result.isBestRecord = score > oldBest;
    result.isBestToday = score > oldToday;
    today.UpdateResult(score, seconds, steps);
    statistics.Update(difficulty, true, steps, score, seconds, true);
    // Read after Update, so that the total includes this win.
    result.totalWin = statistics.GetTotalWin();
    return result;
}
