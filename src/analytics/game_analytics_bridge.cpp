/*
 * Forwards the game's and the ad library's reports to up to three receivers: game analytics, the
 * analytics manager and the Adjust manager. Each pointer is tested on its own before use, so a
 * receiver that is not set just misses its calls and the game code needs no checks. Play events go
 * to game analytics alone, plain named events and ad errors to the manager alone, and ad events to
 * all three.
 */
#include "analytics/game_analytics_bridge.h"

#include "analytics/adjust_manager.h"
#include "analytics/analytics_manager.h"
#include "analytics/solitaire_analytics.h"

namespace {
// Game analytics takes the game type as a plain int, so the numeric values of GameType are part of
// what it receives; renumbering the enum changes them.
int TypeValue(GameType type) { return static_cast<int>(type); }
}  // namespace

void GameAnalyticsBridge::LevelStart(int difficulty, int levelCode, GameType type) {
    if (game_) game_->LevelStart(difficulty, levelCode, TypeValue(type));
}
void GameAnalyticsBridge::PlayerStepLevelStart() {
    if (game_) game_->PlayerStepLevelStart();
}
void GameAnalyticsBridge::DailyGameStart(const engine::CivilTime& date) {
    if (game_) game_->DailyGameStart(date);
}
void GameAnalyticsBridge::FreeGameStart() {
    if (game_) game_->FreeGameStart();
}
void GameAnalyticsBridge::LevelReplay(int difficulty, int levelCode, GameType type) {
    if (game_) game_->LevelReplay(difficulty, levelCode, TypeValue(type));
}
void GameAnalyticsBridge::LevelComplete(int difficulty, int levelCode, GameType type, int score) {
    if (game_) game_->LevelComplete(difficulty, levelCode, TypeValue(type), score);
}
// The step number is handed on unchanged; no range or order is checked here.
void GameAnalyticsBridge::FunnelStep(int step) {
    if (game_) game_->PlayerStep(step);
}
void GameAnalyticsBridge::PlayerStepLevelComplete() {
    if (game_) game_->PlayerStepLevelComplete();
}
// Both use counts are passed side by side as ints, so swapping them would still compile.
void GameAnalyticsBridge::FreeGameComplete(int magicWandUses, int shuffleUses) {
    if (game_) game_->FreeGameComplete(magicWandUses, shuffleUses);
}
void GameAnalyticsBridge::DailyGameComplete(const engine::CivilTime& date) {
    if (game_) game_->DailyGameComplete(date);
}
void GameAnalyticsBridge::UseMagicWand(int levelCode, GameType type) {
    if (game_) game_->UseMagicWand(levelCode, TypeValue(type));
}
void GameAnalyticsBridge::UseShuffle() {
    if (game_) game_->UseShuffle();
}
void GameAnalyticsBridge::Hint() {
    if (game_) game_->Hint();
}
void GameAnalyticsBridge::Undo(int faceDownCards) {
    if (game_) game_->Undo(faceDownCards);
}
void GameAnalyticsBridge::OptionClick() {
    if (game_) game_->OptionClick();
}
void GameAnalyticsBridge::PlayClick(const std::string& name) {
    if (game_) game_->PlayClick(name);
}
void GameAnalyticsBridge::Guide(int page) {
    if (game_) game_->Guide(page);
}
void GameAnalyticsBridge::MagicWandOpen(bool on) {
    if (game_) game_->LogMagicWandOpen(on);
}
void GameAnalyticsBridge::ThemeClick(const std::string& backdropId, bool changed) {
    if (game_) game_->ThemeClick(backdropId, changed);
}
void GameAnalyticsBridge::RewardVideoStep(const std::string& action) {
    if (game_) game_->RVMagicWand(action);
}
void GameAnalyticsBridge::RateStar(int stars) {
    if (game_) game_->RateStar(stars);
}
void GameAnalyticsBridge::MoreGameClick(const std::string& key) {
    if (game_) game_->MoreGameClick(key);
}
// Sent without a mode, so each sink of the manager is offered the event; names with a colon get
// through to GameAnalytics only.
void GameAnalyticsBridge::LogEvent(std::string_view name) {
    if (manager_) manager_->OnEvent(name);
}

// The receivers filter for themselves: the manager looks the name up in its route table and
// ignores names it does not know. Only the manager is given the network.
void GameAnalyticsBridge::OnAdSdkEvent(std::string_view event, std::string_view network) {
    if (manager_) manager_->OnAdSdkEvent(event, network);
    if (game_) game_->OnAdSdkEvent(event);
    if (adjust_) adjust_->OnAdSdkEvent(event);
}

void GameAnalyticsBridge::OnAdSdkError(std::string_view error) {
    if (manager_) manager_->OnAdSdkError(error);
}

// Ad revenue goes to game analytics alone; neither the manager nor Adjust is called from here, so
// without game_ the impression is not reported.
void GameAnalyticsBridge::OnImpression(double revenue, std::string_view network,
                                       std::string_view adUnit, std::string_view placement) {
    if (game_) game_->OnImpression(revenue, network, adUnit, placement);
}
