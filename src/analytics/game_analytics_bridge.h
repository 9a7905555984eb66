#pragma once
// What the table and the screens report (play's IGameAnalytics) and the settings' plain events
// (player's IAnalyticsEvents), handed to game analytics and the analytics manager.

#include "play/game_services.h"
#include "player/player_hooks.h"

class SolitaireAnalytics;
class AnalyticsManager;
class AdjustManager;

class GameAnalyticsBridge : public IGameAnalytics, public IAnalyticsEvents {
public:
    // `adjust` (not owned, may be null) hears of the ad library's clicks.
    explicit GameAnalyticsBridge(AdjustManager* adjust = nullptr) : adjust_(adjust) {}
    // Game analytics and the analytics manager once they are made (not owned); reports before
    // that are dropped.
    void Attach(SolitaireAnalytics* game, AnalyticsManager* manager) {
        game_ = game;
        manager_ = manager;
    }

    // IGameAnalytics
    void LevelStart(int difficulty, int levelCode, GameType type) override;
    void PlayerStepLevelStart() override;
    void DailyGameStart(const engine::CivilTime& date) override;
    void FreeGameStart() override;
    void LevelReplay(int difficulty, int levelCode, GameType type) override;
    void LevelComplete(int difficulty, int levelCode, GameType type, int score) override;
    void FunnelStep(int step) override;
    void PlayerStepLevelComplete() override;
    void FreeGameComplete(int magicWandUses, int shuffleUses) override;
    void DailyGameComplete(const engine::CivilTime& date) override;
    void UseMagicWand(int levelCode, GameType type) override;
    void UseShuffle() override;
    void Hint() override;
    void Undo(int faceDownCards) override;
    void OptionClick() override;
    void PlayClick(const std::string& name) override;
    void Guide(int page) override;
    void MagicWandOpen(bool on) override;
    void ThemeClick(const std::string& backdropId, bool changed) override;
    void RewardVideoStep(const std::string& action) override;
    void RateStar(int stars) override;
    void MoreGameClick(const std::string& key) override;

    // IAnalyticsEvents: every sink.
    void LogEvent(std::string_view name) override;

    // The ad library's reports, to everyone who hears of them: the manager's ad events, game
    // analytics' ad counters and Adjust's click events; an impression's revenue.
    void OnAdSdkEvent(std::string_view event, std::string_view network);
    void OnAdSdkError(std::string_view error);
    void OnImpression(double revenue, std::string_view network, std::string_view adUnit,
                      std::string_view placement);

private:
    SolitaireAnalytics* game_ = nullptr;
    AnalyticsManager* manager_ = nullptr;
    AdjustManager* adjust_;
};
