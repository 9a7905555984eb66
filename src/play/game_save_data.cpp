/*
 * Turns a game in progress into preference entries and back, and refuses a stored game whose cards
 * don't add up. Saving copies a SavedGame into a GameSaveData, converts its lists to JSON text and
 * writes one entry per field. Loading reads the same entries, repairs or drops the less important
 * ones, and passes the result through SavedGameDamage before it becomes a SavedGame again. The
 * stacks, card states and deal order are essential: without them nothing is saved or loaded. The
 * game state and difficulty have entries of their own, read and written apart from the game.
 */
#include "play/game_save_data.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <cstdio>
#include <exception>

#include "foundation/kx_log.h"
#include "foundation/kx_player_prefs.h"
#include "foundation/prefs_key.h"
#include "foundation/stored_json.h"

namespace {

using nlohmann::json;

// Gives a JSON array, so {3, 7} becomes "[3,7]" and an empty list "[]", which is not an empty
// text.
std::string JoinInts(const std::vector<int>& v) { return json(v).dump(); }

// Parses one stored list; a text that is not the expected JSON is logged and gives nothing.
template <class T>
std::optional<T> ParseList(const char* key, const std::string& text) {
    // An entry that was never stored is no damage, so it gives nothing without a warning.
    if (text.empty()) return std::nullopt;
    try {
        // Both steps can throw: the parse on malformed text, get on JSON of another shape, such as
        // an object where a list is expected.
        return StoredJson::Parse(text).get<T>();
    } catch (const std::exception& e) {
        KXLog::Warning("{}Load {} unreadable ({}); ignored", GameSaveData::Tag, key, e.what());
        return std::nullopt;
    }
}

}  // namespace

// Returns an empty string for a sound game, otherwise a description of the first fault found. The
// sizes are checked first, then the card states, then the cards named by the stacks and by the
// deal order. The undo and redo lists are not examined here.
std::string SavedGameDamage(const SavedGame& g) {
    constexpr size_t kStacks = 15;
    constexpr int kCards = 52;
    if (g.stacks.size() != kStacks)
        return fmt::format("{} stacks instead of {}", g.stacks.size(), kStacks);
    if (g.cardState.size() != static_cast<size_t>(kCards))
        return fmt::format("{} card states instead of {}", g.cardState.size(), kCards);
    for (size_t id = 0; id < g.cardState.size(); ++id)
        if (g.cardState[id] < 0 || g.cardState[id] > 2)
            return fmt::format("card {} has the unknown state {}", id, g.cardState[id]);
    // Each card once: a card named twice would lie on two stacks, a lost one would vanish.
    auto eachCardOnce = [&](const char* what, auto&& forEach) -> std::string {
        // One counter per card id. For ids 5, 5 the first visit finds 0 and raises it to 1, the
        // second finds 1 and reports card 5 twice. The range test must come first, because the id
        // is used as an index.
        std::vector<int> seen(kCards, 0);
        std::string fault;
        forEach([&](int id) {
            // The visitor can't stop the caller's loop, so later ids are skipped here and the
            // first fault is the one reported.
            if (!fault.empty()) return;
            if (id < 0 || id >= kCards) fault = fmt::format("{} name card {}", what, id);
            else if (seen[id]++) fault = fmt::format("{} name card {} twice", what, id);
        });
        // Looks for missing cards only when no other fault was found, and stops at the first one.
        for (int id = 0; fault.empty() && id < kCards; ++id)
            if (!seen[id]) fault = fmt::format("{} lack card {}", what, id);
        return fault;
    };
    std::string fault = eachCardOnce("the stacks", [&](auto&& visit) {
        for (const auto& pile : g.stacks)
            for (int id : pile) visit(id);
    });
    if (!fault.empty()) return fault;
    return eachCardOnce("the deal order", [&](auto&& visit) {
        for (int id : g.randomCards) visit(id);
    });
}

// Writes month, day and year with leading zeros, so 7 March 2024 gives "03/07/2024". The time of
// day is not kept.
std::string FormatSaveDate(const engine::CivilTime& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month, d.day, d.year);
    return buf;
}

// Accepts only the ten-character form FormatSaveDate writes for years 1 to 9999; "3/7/2024" and
// "02/30/2024" both give nothing.
std::optional<engine::CivilTime> ParseSaveDate(const std::string& text) {
    if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
    // With digits confirmed at all eight places, the stoi calls below cannot throw.
    for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const int month = std::stoi(text.substr(0, 2));
    const int day = std::stoi(text.substr(3, 2));
    const int year = std::stoi(text.substr(6, 4));
    // The month is tested before DaysInMonth is called, so that call only gets months 1 to 12.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > engine::DaysInMonth(year, month))
        return std::nullopt;
    return engine::CivilTime{year, month, day, 0, 0, 0};
}

void GameSaveData::Save() const {
    // A game without cards writes nothing, so an earlier saved game stays in place.
    if (randomCards.empty() || cardState.empty() || stacks.empty()) return;
    // All lists are converted before the first entry is written; an exception during conversion
    // leaves the stored game as it was.
    const std::string stacksText = json(stacks).dump();
    const std::string stateText = JoinInts(cardState);
    const std::string randomText = JoinInts(randomCards);
    const std::string recordsText = RecordsToJson(records);
    const std::string redoText = RedoToJson(redo);
    if (stacksText.empty() || stateText.empty() || randomText.empty()) return;

    KXPlayerPrefs::SetString(PrefsKey::GameData_Stacks, stacksText);
    KXPlayerPrefs::SetString(PrefsKey::GameData_CardState, stateText);
    KXPlayerPrefs::SetString(PrefsKey::GameData_RandomCards, randomText);
    KXPlayerPrefs::SetString(PrefsKey::GameData_Records, recordsText);
    KXPlayerPrefs::SetString(PrefsKey::GameData_Redo, redoText);
    KXPlayerPrefs::SetInt(PrefsKey::GameData_Win, isWin ? 1 : 0);
    KXPlayerPrefs::SetInt(PrefsKey::GameData_Score, score);
    KXPlayerPrefs::SetInt(PrefsKey::GameData_Step, step);
    KXPlayerPrefs::SetString(PrefsKey::GameData_Time, time);
    KXPlayerPrefs::SetString(PrefsKey::GameData_Date, FormatSaveDate(date));
    KXPlayerPrefs::SetInt(PrefsKey::GameData_Type, static_cast<int>(type));
    KXPlayerPrefs::SetInt(PrefsKey::GameData_LevelCode, levelCode);
    KXPlayerPrefs::SetInt(PrefsKey::GameData_DealNumber, static_cast<int>(dealNumber));
    KXLog::Info("{} Save {}", Tag, ToString());
    KXPlayerPrefs::Save();
}

std::optional<GameSaveData> GameSaveData::Load() {
    GameSaveData data;
    if (!data.LoadFromPrefs()) return std::nullopt;
    return data;
}

// Fills this object from the entries and returns whether the game can be used. On false the fields
// may be partly filled, which is why Load discards the object.
bool GameSaveData::LoadFromPrefs() {
    const std::string stacksText = KXPlayerPrefs::GetString(PrefsKey::GameData_Stacks);
    const std::string stateText = KXPlayerPrefs::GetString(PrefsKey::GameData_CardState);
    const std::string randomText = KXPlayerPrefs::GetString(PrefsKey::GameData_RandomCards);
    const std::string recordsText = KXPlayerPrefs::GetString(PrefsKey::GameData_Records);
    const std::string redoText = KXPlayerPrefs::GetString(PrefsKey::GameData_Redo);
    if (stacksText.empty() || stateText.empty() || randomText.empty()) return false;

    // An unreadable essential list becomes empty here and makes the load fail further down.
    stacks = ParseList<std::vector<std::vector<int>>>(PrefsKey::GameData_Stacks, stacksText)
                 .value_or(std::vector<std::vector<int>>{});
    cardState = ParseList<std::vector<int>>(PrefsKey::GameData_CardState, stateText)
                    .value_or(std::vector<int>{});
    randomCards = ParseList<std::vector<int>>(PrefsKey::GameData_RandomCards, randomText)
                      .value_or(std::vector<int>{});
    // Unreadable undo records leave the list empty, and the game still loads.
    records.clear();
    if (!recordsText.empty())
        if (auto r = RecordsFromJson(recordsText)) records = std::move(*r);
    // A damaged redo list costs only the redo (RedoFromJson logs it); the game is kept.
    redo.clear();
    if (!redoText.empty())
        if (auto r = RedoFromJson(redoText)) redo = std::move(*r);

    isWin = KXPlayerPrefs::GetInt(PrefsKey::GameData_Win, 0) == 1;
    score = KXPlayerPrefs::GetInt(PrefsKey::GameData_Score, 0);
    step = KXPlayerPrefs::GetInt(PrefsKey::GameData_Step, 0);
    levelCode = KXPlayerPrefs::GetInt(PrefsKey::GameData_LevelCode, 0);
    const int number = KXPlayerPrefs::GetInt(PrefsKey::GameData_DealNumber, 0);
    // Zero or a negative number loads as 0; casting -1 directly would give 4294967295.
    dealNumber = number > 0 ? static_cast<uint32_t>(number) : 0;
    time = KXPlayerPrefs::GetString(PrefsKey::GameData_Time);
    date = kEmptyDate;
    const std::string dateText = KXPlayerPrefs::GetString(PrefsKey::GameData_Date);
    if (!dateText.empty()) {
        if (auto d = ParseSaveDate(dateText)) {
            date = *d;
        } else {
            KXLog::Warning("{}Load date '{}' unreadable; empty date kept", Tag,
                           KXLog::Cut(dateText));
        }
    }
    const int t = KXPlayerPrefs::GetInt(PrefsKey::GameData_Type, 0);
    // A type outside 0 to 2, say 7, falls back to a normal game rather than becoming an invalid
    // enum value.
    type = (t >= 0 && t <= 2) ? static_cast<GameType>(t) : GameType::Normal;
    // Logged before the checks, so the log also shows the contents of a game that is then refused.
    KXLog::Info("{} Load {}", Tag, ToString());
    if (stacks.empty() || cardState.empty() || randomCards.empty()) return false;
    const std::string damage = SavedGameDamage(ToSavedGame());
    if (!damage.empty()) {
        KXLog::Warning("{}Load refused: {}; the saved game is ignored", Tag, damage);
        return false;
    }
    return true;
}

// Copies field by field, mirrored by FromSavedGame. A new field has to be added to both, and to
// Save and LoadFromPrefs, or it is silently lost between runs.
SavedGame GameSaveData::ToSavedGame() const {
    SavedGame g;
    g.stacks = stacks;
    g.cardState = cardState;
    g.randomCards = randomCards;
    g.records = records;
    g.redo = redo;
    g.win = isWin;
    g.score = score;
    g.step = step;
    g.time = time;
    g.date = date;
    g.type = type;
    g.levelCode = levelCode;
    g.dealNumber = dealNumber;
    return g;
}

GameSaveData GameSaveData::FromSavedGame(const SavedGame& g) {
    GameSaveData d;
    d.stacks = g.stacks;
    d.cardState = g.cardState;
    d.randomCards = g.randomCards;
    d.records = g.records;
    d.redo = g.redo;
    d.isWin = g.win;
    d.score = g.score;
    d.step = g.step;
    d.time = g.time;
    d.date = g.date;
    d.type = g.type;
    d.levelCode = g.levelCode;
    d.dealNumber = g.dealNumber;
    return d;
}

// Text for the log: the card lists appear in full, the undo and redo lists only as counts.
std::string GameSaveData::ToString() const {
    return "isWin=" + std::to_string(isWin) + " score=" + std::to_string(score) +
           " step=" + std::to_string(step) + " time=" + KXLog::Cut(time) +
           " levelCode=" + std::to_string(levelCode) + " dealNumber=" + std::to_string(dealNumber) +
           " date=" + FormatSaveDate(date) + " type=" + std::to_string(static_cast<int>(type)) +
           " stacks=" + json(stacks).dump() + " cardState=" + JoinInts(cardState) +
           " randomCards=" + JoinInts(randomCards) + " records=" + std::to_string(records.size()) +
           " redo=" + std::to_string(redo.size());
}

std::optional<SavedGame> GameSaveHelper::LoadGame() {
    std::optional<GameSaveData> data = GameSaveData::Load();
    if (!data) return std::nullopt;
    return data->ToSavedGame();
}

// A standard exception ends here as a logged error, so the caller isn't told that the save failed.
void GameSaveHelper::SaveGame(const SavedGame& game) {
    try {
        GameSaveData::FromSavedGame(game).Save();
    } catch (const std::exception& e) {
        KXLog::Error("Save Game ex: {}", e.what());
        // Whatever was written before the failure (the game's state) is still made durable.
        KXPlayerPrefs::Save();
    }
}

int GameSaveHelper::GetGameState() { return KXPlayerPrefs::GetInt(PrefsKey::GameData_State, 0); }

void GameSaveHelper::SetGameState(int state) {
    KXPlayerPrefs::SaveInt(PrefsKey::GameData_State, state);
}

int GameSaveHelper::GetGameDifficulty() {
    return KXPlayerPrefs::GetInt(PrefsKey::GameData_Difficulty, 0);
}

// Copies the difficulty setting, or 1 if it was never set, into the game's own entry. Later
// changes of the setting don't affect that entry until this runs again. GetGameDifficulty gives 0
// while nothing has been copied.
void GameSaveHelper::SetGameDifficulty() {
    KXPlayerPrefs::SaveInt(PrefsKey::GameData_Difficulty,
                           KXPlayerPrefs::GetInt(PrefsKey::Setting_Difficulty, 1));
}
