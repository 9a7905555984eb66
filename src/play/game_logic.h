#pragma once
// The life of one game from deal to win: which deal is played, stacking and dealing it, the game
// state with its "Game_StateChange" notices, the win, the auto-complete button, the power-up
// counters, and restoring or storing the game in progress.

#include <cstdint>
#include <random>
#include <vector>

#include "engine/routine.h"
#include "engine/wall_clock.h"
#include "play/game_services.h"
#include "table/card_data.h"
#include "table/table_services.h"

class GameScore;
class RecordList;
class ShareData;

class GameLogic : public IGameLogic {
public:
    // Code of a library deal that was shuffled for a free game.
    static constexpr int kShuffledLevelCode = 999999;
    // How many draws Randomize makes to find a card unlike its neighbour.
    static constexpr int kNeighbourDraws = 10;
    // Deal sound: first after this delay, then this many times at this interval.
    static constexpr float kDealSoundDelay = 0.1f;
    static constexpr int kDealSoundCount = 3;
    static constexpr float kDealSoundInterval = 0.3f;

    // The game on `board`, with its score and undo list (not owned).
    GameLogic(ShareData& board, GameScore* score, RecordList* records);

    // Services installed by their owners (not owned; may stay null).
    IDealSource* dealSource = nullptr;
    IWinningDealRule* winningDealRule = nullptr;
    IGameAnalytics* analytics = nullptr;
    IGameSaveStore* saveStore = nullptr;

    // Deal numbers run from 1 to kMaxDealNumber; each names one shuffle of the deck, the same on
    // every run and every machine: std::mt19937 (fully defined by the language) seeded with the
    // number, and draws of our own (DrawBelow) rather than a library distribution.
    static constexpr uint32_t kMaxDealNumber = 999999999;
    // The deal order of deal `number` (card ids, the first at the bottom of the deal).
    static std::vector<int> DealOrder(uint32_t number);
    // A uniform draw from 0 to bound - 1 (bound > 0), by rejection.
    static uint32_t DrawBelow(std::mt19937& rng, uint32_t bound);
    // A new number for a shuffled deal, from the clock.
    static uint32_t FreshDealNumber();

    void NewGame(GameType gameType, const engine::CivilTime& date);
    // Deals deal `number` (1..kMaxDealNumber) as a normal game in the current draw mode; false
    // (logged, nothing dealt) for a number out of range.
    bool NewNumberedGame(uint32_t number, const engine::CivilTime& date);
    void Redeal();
    void ReplayGame();
    void Reset();
    // Shuffles with a fresh deal number, which it answers.
    static uint32_t Randomize(std::vector<CardData>& array);
    static void Randomize(std::vector<CardData>& array, std::mt19937& rng);
    // The data of the board's cards with these ids (unknown ids are left out).
    std::vector<CardData> GetCardDatas(const std::vector<int>& cardIds) const;
    std::vector<int> GetRandomCardIds() const;
    bool ShouldRandomLevelCardIds(GameType gameType, int difficulty);

    void SetGameState(GameState newState) override;
    GameState GetGameState() const { return state; }
    bool IsWin() const override { return isWin; }
    GameType GetGameType() const { return gType; }
    int GetLevelCode() const { return levelCode; }
    int GetDifficulty() const { return diffculty; }
    const engine::CivilTime& GetDateTime() const { return date; }
    bool IsGamePlayStete() const {
        return state == GameState::Started || state == GameState::Playing;
    }

    void TestIfWon();
    void CheckForAutoCompleteButton();
    void AddUseMagicWandCount() { ++useMagicWand; }
    void AddUseShuffleCount() { ++useShuffle; }
    // The deal sound through the board's sound service; the routine keeps the board, not the
    // game logic.
    static engine::Routine PlayDealAudio(ShareData& board);

    // Restores the stored game when the stored state says one is in progress and the stored game
    // is whole; a state in progress with a damaged or missing game leaves the table empty and
    // sets storedGameRefused, so that the orchestrator deals a new game in its place.
    void LoadLatelyGame();
    // Puts the stored game on the table, skipping lists of the wrong length.
    bool Load();
    bool Restore(const SavedGame& game);
    bool storedGameRefused = false;
    void Save();

    std::vector<CardData> randoms;
    // The number of the shuffled deal on the table; 0 for a library deal (levelCode names it).
    uint32_t dealNumber = 0;
    uint32_t GetDealNumber() const { return dealNumber; }
    bool isWin = false;
    int diffculty = 1;
    int levelCode = 0;
    GameState state = GameState::UnStart;
    GameType gType = GameType::Normal;
    engine::CivilTime date;
    int useMagicWand = 0;
    int useShuffle = 0;

private:
    ShareData& board_;
    GameScore* score_;
    RecordList* records_;
};
