#pragma once
// What the game logic needs from the services built above or beside it: the deal library, the
// player-data rule for winnable deals, game analytics and the saved game. Each is installed on
// GameLogic by its owner; without one the game logic falls back (random deal, no analytics, no
// saved game).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/wall_clock.h"
#include "play/record_list.h"
#include "table/table_services.h"

// One deal of the library: its code and its 52 card ids, the first at the bottom of the stock.
struct LevelDeal {
    int code = 0;
    std::vector<int> cardIds;
};

class IDealSource {
public:
    virtual ~IDealSource() = default;
    // The next library deal for this draw mode (1 or 3).
    virtual std::optional<LevelDeal> Next(int difficulty) = 0;
    // The daily deal of this draw mode and date.
    virtual std::optional<LevelDeal> Daily(int difficulty, const engine::CivilTime& date) = 0;
};

// The player-data rule that decides when a winnable deal is due.
class IWinningDealRule {
public:
    virtual ~IWinningDealRule() = default;
    virtual bool IsWinningDeal(int difficulty) = 0;
    // Reports whether the deal about to be played is shuffled.
    virtual void SetRandomDeal(bool random) = 0;
};

class IGameAnalytics {
public:
    virtual ~IGameAnalytics() = default;
    virtual void LevelStart(int difficulty, int levelCode, GameType type) = 0;
    virtual void PlayerStepLevelStart() = 0;
    virtual void DailyGameStart(const engine::CivilTime& date) = 0;
    virtual void FreeGameStart() = 0;
    virtual void LevelReplay(int difficulty, int levelCode, GameType type) = 0;
    virtual void LevelComplete(int difficulty, int levelCode, GameType type, int score) = 0;
    // Onboarding funnel step reached (9: the auto-complete button was offered).
    virtual void FunnelStep(int step) = 0;

    // What the orchestrator and the screens report besides; each does nothing unless the
    // analytics layer takes it.
    virtual void PlayerStepLevelComplete() {}
    virtual void FreeGameComplete(int magicWandUses, int shuffleUses) {}
    virtual void DailyGameComplete(const engine::CivilTime& date) {}
    virtual void UseMagicWand(int levelCode, GameType type) {}
    virtual void UseShuffle() {}
    virtual void Hint() {}
    virtual void Undo(int faceDownCards) {}
    virtual void OptionClick() {}
    // A start box button: "daily", "more_game", "new_game", "replay".
    virtual void PlayClick(const std::string& name) {}
    // The guide closed on `page` (from 1).
    virtual void Guide(int page) {}
    virtual void MagicWandOpen(bool on) {}
    virtual void ThemeClick(const std::string& backdropId, bool changed) {}
    // The rewarded-video gift funnel: "Click", "Show", "Watch", "Finished", "Close".
    virtual void RewardVideoStep(const std::string& action) {}
    virtual void RateStar(int stars) {}
    virtual void MoreGameClick(const std::string& key) {}
};

// The whole game in progress as the saved game keeps it.
struct SavedGame {
    std::vector<std::vector<int>> stacks;  // card ids per stack, bottom first
    std::vector<int> cardState;            // per card id: 0 face down, 1 face up, 2 hidden
    std::vector<int> randomCards;          // the deal order
    std::vector<RecordSaveData> records;
    std::vector<RedoSaveData> redo;  // the undone moves that can be made again
    bool win = false;
    int score = 0;
    int step = 0;
    std::string time;  // elapsed seconds as text
    engine::CivilTime date;
    GameType type = GameType::Normal;
    int levelCode = 0;
    uint32_t dealNumber = 0;  // 0: a library deal
};

class IGameSaveStore {
public:
    virtual ~IGameSaveStore() = default;
    // The stored game, or nullopt when there is none.
    virtual std::optional<SavedGame> LoadGame() = 0;
    virtual void SaveGame(const SavedGame& game) = 0;
};
