/*
 * Keeps the daily challenge's scores, one list per month, in memory and in the player's stored
 * preferences, together with a running crown total. Reads and writes of scores go through Month,
 * which takes a list from the cache, else from the store, else creates one of zeros and saves it.
 * So even a plain query can write to the store. A score of 0 means the day is unsolved, and the
 * counts of finished days and months are worked out from the lists on each call.
 */
#include "player/data_daily.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/wall_clock.h"
#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/prefs_key.h"
#include "foundation/stored_json.h"
#include "player/counters.h"

namespace {

bool ValidMonth(int month) { return month >= 1 && month <= 12; }

}  // namespace

void DataDaily::Load() {
    totalCrown = KXPlayerPrefs::GetInt(PrefsKey::Player_Daily_TotoalCrown, 0);
    // The correction stays in memory; the stored number is replaced when the next crown is saved.
    if (totalCrown < 0) {
        KXLog::Warning("Daily: stored crown count {} is negative; read as 0", totalCrown);
        totalCrown = 0;
    }
    showingYear = 0;
    showingMonth = 0;
}

// Names both the stored record and the cache entry, without padding: March 2024 gives "2024_3".
// Another format would no longer find months already saved.
std::string DataDaily::DailyMonthKey(int year, int month) {
    return std::to_string(year) + "_" + std::to_string(month);
}

bool DataDaily::CacheMonthData(int year, int month) {
    const std::string key = DailyMonthKey(year, month);
    const std::string text = KXPlayerPrefs::GetString(key);
    if (text.empty()) return false;
    try {
        const nlohmann::json j = StoredJson::Parse(text);
        // Short months have the full length too; their surplus slots stay 0 because SetTodayScore
        // refuses such days.
        if (!j.is_array() || j.size() != kDaysPerList)
            throw std::runtime_error("not a list of 31 scores");
        std::vector<int> scores;
        for (const auto& item : j) {
            if (!item.is_number_integer() || item.get<int>() < 0) {
                throw std::runtime_error("a score is not a non-negative integer");
            }
            scores.push_back(item.get<int>());
        }
        // Reached only when the whole list has passed, so a bad record leaves no partial month in
        // the cache.
        cachedScores[key] = std::move(scores);
        return true;
    } catch (const std::exception& e) {
        KXLog::Warning("Daily: month {} unreadable ({}); it starts unsolved", key, e.what());
        return false;
    }
}

void DataDaily::InitMonthData(int year, int month) {
    const std::string key = DailyMonthKey(year, month);
    std::vector<int> zeros(kDaysPerList, 0);
    KXPlayerPrefs::SaveString(key, nlohmann::json(zeros).dump());
    cachedScores[key] = std::move(zeros);
}

std::vector<int>* DataDaily::Month(int year, int month) {
    if (!ValidMonth(month)) {
        KXLog::Warning("Daily: no month {} in {}", month, year);
        return nullptr;
    }
    const std::string key = DailyMonthKey(year, month);
    auto it = cachedScores.find(key);
    if (it == cachedScores.end()) {
        // An unreadable record is overwritten with zeros here, not just ignored.
        if (!CacheMonthData(year, month)) InitMonthData(year, month);
        it = cachedScores.find(key);
    }
    return &it->second;
}

bool DataDaily::Solved(int year, int month, int day) { return GetScore(year, month, day) != 0; }

int DataDaily::GetScore(int year, int month, int day) {
    std::vector<int>* scores = Month(year, month);
    if (!scores || day < 1 || day > kDaysPerList) return 0;
    return (*scores)[day - 1];
}

void DataDaily::SetTodayScore(int year, int month, int day, int score) {
    std::vector<int>* scores = Month(year, month);
    if (!scores || day < 1 || day > engine::DaysInMonth(year, month)) {
        KXLog::Warning("Daily: no day {}-{}-{}; score not stored", year, month, day);
        return;
    }
    // Must run before the new score is written: the old 0 shows a first win, so replaying a solved
    // day adds no crown.
    if ((*scores)[day - 1] == 0) IncreaseAndSaveAllTimeCrown();
    (*scores)[day - 1] = score;
    KXPlayerPrefs::SaveString(DailyMonthKey(year, month), nlohmann::json(*scores).dump());
}

void DataDaily::IncreaseAndSaveAllTimeCrown() {
    totalCrown = player_counters::SaturatingAdd(totalCrown, 1);
    KXPlayerPrefs::SaveInt(PrefsKey::Player_Daily_TotoalCrown, totalCrown);
}

int DataDaily::GetCompleteCount(int year, int month) {
    std::vector<int>* scores = Month(year, month);
    if (!scores) return 0;
    return static_cast<int>(
        std::count_if(scores->begin(), scores->end(), [](int s) { return s > 0; }));
}

// `monthToAddOne` counts one win that is not stored yet: April with 29 solved days reaches 30 and
// is complete. A value outside 1 to 12 adds nothing.
int DataDaily::GetCompleteMonthCount(int year, int monthToAddOne) {
    int complete = 0;
    for (int month = 1; month <= 12; ++month) {
        const int won = GetCompleteCount(year, month) + (month == monthToAddOne ? 1 : 0);
        if (won >= engine::DaysInMonth(year, month)) ++complete;
    }
    return complete;
}
