#pragma once
// The saved game: the whole table of a game in progress (where every card lies, which cards are
// face up, the deal order, the undo and redo history, score, steps, time, type, date and deal code) kept in
// the preference store under the "GameData_*" keys, and the helper that the game logic stores
// and restores it through.

#include <optional>
#include <string>
#include <vector>

#include "engine/wall_clock.h"
#include "play/game_services.h"
#include "play/record_list.h"
#include "table/table_services.h"

// The stored date text: "MM/dd/yyyy" with a fixed '/' separator, so a text written by one run
// is read back by the next whatever the locale.
std::string FormatSaveDate(const engine::CivilTime& date);
// nullopt unless the text has exactly that form and names a real calendar day.
std::optional<engine::CivilTime> ParseSaveDate(const std::string& text);

// Empty when the game can be put back on the table: 15 stacks holding each of the 52 cards once,
// 52 card states each 0, 1 or 2, and a deal order naming each card once. Otherwise what is wrong,
// for the log line of the refused game.
std::string SavedGameDamage(const SavedGame& game);

class GameSaveData {
public:
    static constexpr const char* Tag = "[GameSaveData] ";
    // The date of a record whose stored date is empty.
    static constexpr engine::CivilTime kEmptyDate{1, 1, 1, 0, 0, 0};

    bool isWin = false;
    int score = 0;
    int step = 0;
    std::string time;
    int levelCode = 0;
    // The shuffled deal's number; 0 for a library deal and for games saved before numbers.
    uint32_t dealNumber = 0;
    engine::CivilTime date = kEmptyDate;
    GameType type = GameType::Normal;
    std::vector<std::vector<int>> stacks;
    std::vector<int> cardState;
    std::vector<int> randomCards;
    std::vector<RecordSaveData> records;
    // Empty when the store holds none (a game saved before redo existed) or a damaged one.
    std::vector<RedoSaveData> redo;

    // Writes the record (nothing when the table lists are empty) and flushes the store.
    void Save() const;
    // A record filled from the store, or nullopt when none is usable (missing, unreadable or
    // damaged: see SavedGameDamage).
    static std::optional<GameSaveData> Load();
    // Fills this record from the store; true when the table it holds is whole (SavedGameDamage).
    // A key that does not parse is logged and leaves its field empty.
    bool LoadFromPrefs();

    SavedGame ToSavedGame() const;
    static GameSaveData FromSavedGame(const SavedGame& game);
    std::string ToString() const;
};

// The store the game logic saves through (installed as GameLogic::saveStore), and the stored
// game state and draw mode.
class GameSaveHelper : public IGameSaveStore {
public:
    std::optional<SavedGame> LoadGame() override;
    // Any failure while building or writing is logged ("Save Game ex: ...") and the previously
    // stored game stays.
    void SaveGame(const SavedGame& game) override;

    // "GameData_State" (default 0); the write flushes at once.
    static int GetGameState();
    static void SetGameState(int state);
    // "GameData_Difficulty" (default 0); Set stores the current draw mode setting and flushes.
    static int GetGameDifficulty();
    static void SetGameDifficulty();
};
