#pragma once
// SolitaireAnalytics: the game's event layer. Game code calls one operation per thing that
// happened; this decides the event names and parameters, keeps the counters they need in the
// stored record "AnalysicSave", runs the onboarding funnel, counts the time played in this run
// and sets ThinkingData's user and super properties.
//
// Three send forms: a single event goes to GameAnalytics and Firebase and to ThinkingData; a key
// and value to GameAnalytics as "key:value", to Firebase with the parameter key = value and to
// ThinkingData likewise; a key and map to GameAnalytics once per entry as "key:name:value", to
// Firebase and ThinkingData with the map. "All sinks" events go through the analytics manager
// without a mode (GameAnalytics, Firebase and Facebook).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "analytics/analytics_abstract.h"
#include "analytics/device_info.h"
#include "analytics/kx_game_analytics.h"
#include "engine/wall_clock.h"
#include "foundation/singleton.h"

class AnalyticsManager;
class KXThinkingAnalytics;
class AdjustManager;
class TaiChiPlus;
class PlayerManager;
class SettingManager;
namespace services {
class FirebaseAnalyticsClient;
}

// The stored counters of game analytics (times are seconds since 1970).
struct AnalyicsSave {
    int64_t loginTimeSpan = 0;
    bool isFirst = true;
    int64_t firstLoginTimeSpan = 0;
    int loginTimes = 1;
    int loginDayTimes = 1;
    int playerStep = 0;
    int freeGameStart = 0, freeGameComplete = 0;
    int dailyGameStart = 0, dailyGameComplete = 0;
    int wandUse = 0, shuffleUse = 0;
    int adRewardVideoCount = 0, adIntiCount = 0;
    std::string firstLoginVersion;
    bool isFreeGameComplete = true;

    int TodayStarts() const { return freeGameStart + dailyGameStart; }
    int TodayWins() const { return freeGameComplete + dailyGameComplete; }
};

struct AnalyicsKey {
    // The onboarding funnel's names of steps 1 to 19.
    static constexpr std::array<const char*, 19> steps = {
        "open_app",         "loading_page",    "mainpage_show",    "deal_card_start",
        "deal_card_finish", "new_guide_show",  "new_guide_quit",   "first_move",
        "first_complete",   "card_deal_start", "card_deal_finish", "animation_start",
        "animation_finish", "win_popup",       "new_game",         "second_start",
        "second_finish",    "third_start",     "third_finish"};
};

// What game analytics works with (none owned; any may be null and is then not used).
struct SolitaireAnalyticsServices {
    AnalyticsManager* manager = nullptr;
    KXThinkingAnalytics* thinking = nullptr;
    AdjustManager* adjust = nullptr;
    TaiChiPlus* taiChi = nullptr;
    services::FirebaseAnalyticsClient* firebase = nullptr;  // null when Firebase is unavailable
    PlayerManager* player = nullptr;
    SettingManager* settings = nullptr;
    DeviceInfo device;
};

class SolitaireAnalytics : public Singleton<SolitaireAnalytics> {
public:
    enum class LevelState : int32_t { Undefine = 0, Start = 1, Fail = 2, Finish = 3 };

    static constexpr const char* Event_IsFirstPlayer = "IsFirstPlayer";
    static constexpr const char* Event_Level_Start = "Level_Start";
    static constexpr const char* Event_Level_Complete = "Level_Complete";
    static constexpr const char* Event_Level_Replay = "Level_Replay";
    static constexpr const char* PrefsKey_AnalysicSave = "AnalysicSave";
    static constexpr const char* RSSinkGame = "SinkGame";
    // Deal codes per deal group of the group key.
    static constexpr int kDealsPerGroup = 500;

    explicit SolitaireAnalytics(SolitaireAnalyticsServices services);

    // ---- keys
    static std::string GroupKey(int difficulty, int levelCode, int gameType);
    static std::string IndexKey(int levelCode);
    static std::string EventKey(int difficulty, int levelCode, int gameType);

    // ---- send forms
    void LogEvent(std::string_view key);
    void LogEvent(std::string_view key, const std::string& value);
    void LogEvent(std::string_view key, const EventMap& values);

    // ---- operations
    void LevelStart(int difficulty, int levelCode, int gameType);
    void LevelReplay(int difficulty, int levelCode, int gameType);
    void LevelComplete(int difficulty, int levelCode, int gameType, int score);
    void FreeGameStart();
    void DailyGameStart(const engine::CivilTime& date);
    void FreeGameComplete(int wandUses, int shuffleUses);
    void DailyGameComplete(const engine::CivilTime& date);
    void UseMagicWand(int levelCode, int gameType);
    void UseShuffle();
    void RVMagicWand(std::string_view action);
    void LogMagicWandOpen(bool on);
    void Hint();
    void Undo(int faceDownCards);
    void OptionClick();
    void ThemeClick(const std::string& backdropId, bool changed);
    void RateStar(int stars);
    void Guide(int page);
    void PlayClick(const std::string& name);
    void MoreGameClick(const std::string& key);
    void PlayerStep(int step);
    void PlayerStepLevelStart();
    void PlayerStepLevelComplete();

    // ---- the ad library's reports
    void OnAdSdkEvent(std::string_view event);
    void OnImpression(double revenue, std::string_view network, std::string_view adUnit,
                      std::string_view placement);

    // ---- life cycle
    void Resume();
    void Pause();
    // The in-game time of this run.
    void Tick(float dt);
    void Update(float dt) override { Tick(dt); }
    void OnApplicationPause(bool paused) override;

    const AnalyicsSave& record() const { return analyicsSave_; }
    KXGameAnalytics& gameAnalytics() { return *gameAnalytics_; }
    void SaveRecord();

    bool isFirstPlayer = true;
    LevelState levelState = LevelState::Undefine;
    int difficulty = 1;
    int levelCode = 0;
    int gameType = 0;
    int inGameSeconds = 0;
    float timerFlag = 1;
    bool isPause = false;
    bool isResume = false;
    bool duration_5m = false, duration_10m = false, duration_20m = false, duration_30m = false;

protected:
    void Init() override;

private:
    void LoadRecord();
    void GameCompleteStep();
    std::string BackdropId() const;
    static const char* Bool(bool b) { return b ? "True" : "False"; }

    SolitaireAnalyticsServices services_;
    AnalyicsSave analyicsSave_;
    std::unique_ptr<KXGameAnalytics> gameAnalytics_;
};
