#pragma once
// KXGameAnalytics: the once-per-installation milestones (the first game start, the 1st to 30th
// counted win, the day-login events), each sent to every sink of the analytics manager and
// flagged in storage under its own name so it is never sent twice.

#include <cstdint>
#include <string>

class AnalyticsManager;

class KXGameAnalytics {
public:
    static constexpr const char* PrefsKey_FirstGameLogin = "FirstGameLogin";
    static constexpr const char* PrefsKey_LastGameComplete = "LastGameComplete";
    static constexpr const char* PrefsKey_FirstGameStart = "First_Game_Start";

    // Reads the three stored values; `manager` is not owned (may be null: nothing is sent).
    explicit KXGameAnalytics(AnalyticsManager* manager);

    // The first game start of a new player: "First_Game_Start", and the day count starts.
    void OnFirstGameStart();
    // A won game; counted only once the first game start is recorded.
    void OnGameComplete();
    // A start of the app: the day-login milestone of the days since the first game start.
    void OnLogin();
    // The day-login event for `days` calendar days after the first game start (empty for 0).
    static std::string DayLoginEvent(int days);

    int64_t firstGameLogin = 0;  // seconds since 1970
    int lastGameComplete = 0;
    bool firstGameStart = false;

private:
    // Sends `name` once per installation; false when it was sent before.
    bool SendOnce(const std::string& name);
    bool SendOnce(const std::string& name, float value);
    AnalyticsManager* manager_;
};
