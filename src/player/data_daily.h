#pragma once
// The daily challenge records: the crowns of all months ("allTimeCrown") and, per month, the
// score with which each day was first won, under the key "<year>_<month>" as a JSON list of 31
// integers (0 = not won). A month never seen, or whose stored list is unreadable, is created as
// 31 zeros (stored) on first access; every month is read and repaired on its own.

#include <map>
#include <string>
#include <vector>

class DataDaily {
public:
    static constexpr int kDaysPerList = 31;

    int totalCrown = 0;
    int showingYear = 0;
    int showingMonth = 0;
    std::map<std::string, std::vector<int>> cachedScores;

    void Load();
    static std::string DailyMonthKey(int year, int month);
    // Loads a stored month into the cache; false when none (or an unreadable one) is stored.
    bool CacheMonthData(int year, int month);
    // Creates, stores (flushed) and caches 31 zeros.
    void InitMonthData(int year, int month);

    bool Solved(int year, int month, int day);
    int GetScore(int year, int month, int day);
    // The first win of a day earns a crown; the day's score is stored in any case.
    void SetTodayScore(int year, int month, int day, int score);
    void IncreaseAndSaveAllTimeCrown();
    int GetCompleteCount(int year, int month);
    // Months of `year` fully won, counting one more won day in `monthToAddOne`.
    int GetCompleteMonthCount(int year, int monthToAddOne);

private:
    // The month's list (created when never seen); nullptr for an impossible month.
    std::vector<int>* Month(int year, int month);
};
