/*
 * Serves card deals out of an SQLite database, one list per draw mode. Init finds or opens the
 * connection and stores the codes of the active deals in cache; afterwards Next, Daily and
 * GetGuideLevel only choose an index into those codes, and GetLevel reads the single row behind
 * it. That makes Init a precondition: with no cached list these three return nothing. Game logic
 * comes in through LevelDealSource, which passes a row on only when its cards form a full deck.
 * Database trouble is logged and turned into an empty result, so no SqliteError leaves these
 * methods.
 */
#include "play/level_manager.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "engine/engine.h"
#include "engine/resources.h"
#include "engine/sqlite.h"
#include "foundation/kx_log.h"
#include "player/player_manager.h"

namespace {

// Card ids run from 0 to kDeckSize - 1, so this bounds both the number of ids and their values.
constexpr int kDeckSize = 52;

// The two draw modes that have a table; nothing else ever reaches a query's text.
bool HasTable(int difficulty) { return difficulty == 1 || difficulty == 3; }

// Counts from 1: January 1 gives 0 + 1 = 1 and December 31 gives 365, or 366 in a leap year, since
// both dates are measured within the same year.
int DayOfYear(const engine::CivilTime& date) {
    return static_cast<int>(engine::DaysFromCivil(date.year, date.month, date.day) -
                            engine::DaysFromCivil(date.year, 1, 1)) +
           1;
}

// Whether the ids are the 52 cards, each once.
bool IsFullDeck(const std::vector<int>& ids) {
    // With exactly 52 ids, all in range and none repeated, no card can be absent, so the loop
    // needs no final pass over seen.
    if (ids.size() != static_cast<size_t>(kDeckSize)) return false;
    std::vector<bool> seen(kDeckSize, false);
    for (int id : ids) {
        // The range tests must stay in front of seen[id], because the index operator does not
        // check bounds.
        if (id < 0 || id >= kDeckSize || seen[id]) return false;
        seen[id] = true;
    }
    return true;
}

// The deck check sits here and not in GetLevel, so code that calls LevelManager directly can
// receive a row whose card list is broken. An empty level passes through without a log line; a
// damaged one is logged with its text.
std::optional<LevelDeal> ToDeal(const std::optional<Level>& level, int difficulty) {
    if (!level) return std::nullopt;
    std::vector<int> ids = level->GetCardIds();
    if (!IsFullDeck(ids)) {
        KXLog::Warning(
            "[Level] deal {} of draw mode {} is damaged (its cards are not the 52 cards "
            "once each): \"{}\"",
            level->Code, difficulty, level->Cards);
        return std::nullopt;
    }
    return LevelDeal{level->Code, std::move(ids)};
}

// The deal source the game logic holds: the run's LevelManager behind the narrow interface.
class LevelDealSource final : public IDealSource {
public:
    std::optional<LevelDeal> Next(int difficulty) override {
        // Looked up on every call, so the source keeps no pointer that could outlive the manager.
        LevelManager* manager = LevelManager::Instance();
        return manager ? ToDeal(manager->Next(difficulty), difficulty) : std::nullopt;
    }
    std::optional<LevelDeal> Daily(int difficulty, const engine::CivilTime& date) override {
        LevelManager* manager = LevelManager::Instance();
        return manager ? ToDeal(manager->Daily(difficulty, date), difficulty) : std::nullopt;
    }
};

}  // namespace

// ---- LevelDBManager

LevelDBManager::~LevelDBManager() {
    // Exists is asked first so that tearing down the scene does not create a LevelManager merely
    // to clear its pointer.
    if (LevelManager::Exists()) {
        LevelManager* manager = LevelManager::Instance();
        // The pointer is cleared only if it is this object's own; another connection may have
        // taken its place by now.
        if (manager->levelDbManager == this) manager->levelDbManager = nullptr;
    }
    Close();
}

// A null result means only that there is no engine. When the file fails to open the component is
// still returned, closed, so callers have to ask IsOpen before using Db.
LevelDBManager* LevelDBManager::Create(const std::filesystem::path& file, engine::Node* parent) {
    if (!engine::HasCurrent()) {
        KXLog::Error("[Level] no engine to hold the deal database");
        return nullptr;
    }
    engine::Node* node = engine::Current().CreateNode(kTag, parent);
    // LevelManager::Init searches by this tag, so a manager made here is found and reused instead
    // of a second one being opened.
    node->tag = kTag;
    LevelDBManager* manager = node->AddComponent<LevelDBManager>();
    manager->Open(file);
    return manager;
}

LevelDBManager* LevelDBManager::CreateFromAssets(engine::Node* parent) {
    std::filesystem::path file;
    if (engine::HasCurrent() && engine::Current().resources) {
        if (auto found = engine::Current().resources->Resolve(kAsset, {".bytes"})) file = *found;
    }
    if (file.empty()) {
        KXLog::Error(
            "[Level] the deal database \"{}.bytes\" is not among the assets; deals will be "
            "random",
            kAsset);
    }
    // Called even with an empty path, so that the scene still gets its tagged, closed manager.
    return Create(file, parent);
}

bool LevelDBManager::Open(const std::filesystem::path& file) {
    // The old connection goes first, so a failed Open leaves the manager closed and not still
    // reading the previous file.
    Close();
    // CreateFromAssets has already logged the absent asset, so an empty path is refused quietly.
    if (file.empty()) return false;
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined counts as a missing
    // file.
    if (!std::filesystem::is_regular_file(file, ec)) {
        KXLog::Error("[Level] the deal database {} does not exist; deals will be random",
                     file.string());
        return false;
    }
    std::unique_ptr<engine::Database> db;
    try {
        db = std::make_unique<engine::Database>(file, engine::Database::Mode::ReadOnly);
    } catch (const engine::SqliteError& e) {
        KXLog::Error("[Level] cannot open the deal database {}: {}; deals will be random",
                     file.string(), e.what());
        return false;
    }
    try {
        // Opening is lazy: reading the schema is what tells a database from any other file.
        db->Exec("SELECT count(*) FROM sqlite_master");
    } catch (const engine::SqliteError& e) {
        KXLog::Error("[Level] the deal database {} is damaged: {}; deals will be random",
                     file.string(), e.what());
        return false;
    }
    // Handed over only after the schema was read, so IsOpen is not true for a file that merely
    // could be opened.
    db_ = std::move(db);
    KXLog::Info("[Level] deal database {} opened", file.string());
    return true;
}

void LevelDBManager::Close() { db_.reset(); }

// ---- LevelManager

void LevelManager::Init() {
    engine::Node* node = engine::FindWithTag(LevelDBManager::kTag);
    levelDbManager = node ? node->GetComponent<LevelDBManager>() : nullptr;
    // Without an engine this stays null; GetLevelsCode then logs that and the cached lists are
    // empty.
    if (!levelDbManager) levelDbManager = LevelDBManager::CreateFromAssets();
    // The connection has to be set before this point, because CacheLevel reads through it.
    CacheLevel(1);
    CacheLevel(3);
}

// A failed read stores an empty list, which the pickers treat the same as a draw mode that was
// never cached.
void LevelManager::CacheLevel(int difficulty) { cache[difficulty] = GetLevelsCode(difficulty); }

// A table name cannot be bound as an SQL parameter, so it is joined into the query text. Both
// callers check HasTable before they use it, which keeps the result to Level_1 and Level_3.
std::string LevelManager::TableName(int difficulty) {
    return "Level_" + std::to_string(difficulty);
}

std::vector<int> LevelManager::GetLevelsCode(int difficulty) const {
    std::vector<int> codes;
    if (!HasTable(difficulty)) {
        KXLog::Warning("[Level] draw mode {} has no deal table", difficulty);
        return codes;
    }
    if (!levelDbManager || !levelDbManager->IsOpen()) {
        KXLog::Warning("[Level] no deal database; draw mode {} has no deals", difficulty);
        return codes;
    }
    // The order by Id gives an index its meaning: GetEasyIndex draws from the front of the list,
    // and Daily needs the same order in every run to find the same deal for a date.
    const std::string sql =
        "SELECT W.Id, W.Code FROM " + TableName(difficulty) + " W WHERE Active = 1 ORDER BY W.Id";
    try {
        engine::Statement stmt = levelDbManager->Db()->Prepare(sql);
        while (stmt.Step()) codes.push_back(stmt.ColumnInt(1));
    } catch (const engine::SqliteError& e) {
        KXLog::Error("[Level] cannot read the deals of draw mode {}: {}", difficulty, e.what());
        // Codes read before the failure are dropped too; a partial list would change the count
        // that Daily and Next wrap their index by.
        codes.clear();
    }
    KXLog::Info("sql: {} difficulty: {} count: {}", sql, difficulty, codes.size());
    return codes;
}

std::optional<Level> LevelManager::Next(int difficulty) {
    // The seed is the low 32 bits of the clock's tick count. Pass a generator to the other
    // overload for picks that can be repeated.
    std::mt19937 random(static_cast<uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return Next(difficulty, random);
}

std::optional<Level> LevelManager::Next(int difficulty, std::mt19937& random) {
    auto entry = cache.find(difficulty);
    if (entry == cache.end() || entry->second.empty()) return std::nullopt;
    const std::vector<int>& codes = entry->second;
    const int count = static_cast<int>(codes.size());

    PlayerManager* player = PlayerManager::Instance();
    // Without a player the count is taken as 0, which leads to the easy deals.
    const int plays = player ? player->PlayTime : 0;
    int index;
    // Play counts 0 to 4 get an easy deal; from 5 on the whole list is open.
    if (plays < kEasyPlays) {
        KXLog::Info("[Level] Easy Level------------>");
        index = GetEasyIndex(difficulty, codes, random);
    } else {
        // Draws 1 to count, and the wrap below turns count into 0. With 100 codes, 1 to 99 stay
        // and 100 becomes 0, so each deal is equally likely.
        index = std::uniform_int_distribution<int>(0, count - 1)(random) + 1;
    }
    if (index >= count) index %= count;
    const int code = codes[index];
    KXLog::Info("[Level] Next: index: {} , code : {} , difficult : {}", index, code, difficulty);
    return GetLevel(difficulty, code);
}

// Returns a position in codes, not a code, and notes it in easyPlayDict so that a round over the
// easiest deals avoids repeats. There are at most m random tries, and if all hit played positions
// the last one is returned again. With m = 3 and 0 and 2 played, position 1 is missed with a
// chance of (2/3)^3 = 8/27.
int LevelManager::GetEasyIndex(int difficulty, const std::vector<int>& codes,
                               std::mt19937& random) {
    const int m = std::min(static_cast<int>(codes.size()), kEasyLevelCount);
    // An empty list would give the distribution the range 0 to -1, which is undefined.
    if (m <= 0) return 0;
    std::vector<int>& played = easyPlayDict[difficulty];
    // Once all m positions were given out a new round begins, so the last deal of one round can
    // also be the first of the next.
    if (static_cast<int>(played.size()) >= m) {
        played.clear();
        KXLog::Info("clear easy index--------------------->{}", difficulty);
    }
    std::uniform_int_distribution<int> draw(0, m - 1);
    int r = 0;
    for (int attempt = 0; attempt < m; ++attempt) {
        r = draw(random);
        KXLog::Info("GetEasyIndex : {} , count : {}", r, attempt);
        if (std::find(played.begin(), played.end(), r) == played.end()) {
            played.push_back(r);
            break;
        }
    }
    return r;
}

std::optional<Level> LevelManager::Daily(int difficulty, const engine::CivilTime& date) {
    auto entry = cache.find(difficulty);
    // An empty list has no deal for any day (and nothing to take an index modulo).
    if (entry == cache.end() || entry->second.empty()) return std::nullopt;
    const std::vector<int>& codes = entry->second;
    const int count = static_cast<int>(codes.size());
    // January 1 gives 1 + 22 = 23. With 300 codes, day 366 gives 388, which wraps to 88; the same
    // date and list lead to the same deal.
    int index = DayOfYear(date) + kDailyOffset;
    if (index >= count) index %= count;
    const int code = codes[index];
    KXLog::Info("[Level] Daily: index: {} , code : {} , difficult : {}", index, code, difficulty);
    return GetLevel(difficulty, code);
}

std::optional<Level> LevelManager::GetGuideLevel(int difficulty) {
    auto entry = cache.find(difficulty);
    if (entry == cache.end() || entry->second.empty()) return std::nullopt;
    KXLog::Info("[Level] GetGuideLevel: index: {}", 0);
    return GetLevel(difficulty, entry->second.front());
}

// Unlike GetLevelsCode this does not filter on Active, so a known code is found even when its deal
// is inactive. An unknown code gives nothing and is not logged.
std::optional<Level> LevelManager::GetLevel(int difficulty, int code) const {
    if (!HasTable(difficulty) || !levelDbManager || !levelDbManager->IsOpen()) return std::nullopt;
    const std::string sql =
        "SELECT W.Id, W.Code, W.Cards FROM " + TableName(difficulty) + " W WHERE W.Code = ?";
    try {
        engine::Statement stmt = levelDbManager->Db()->Prepare(sql);
        // SQLite counts parameters from 1 but result columns from 0.
        stmt.Bind(1, code);
        if (!stmt.Step()) return std::nullopt;
        Level level;
        level.Id = stmt.ColumnInt(0);
        level.Code = stmt.ColumnInt(1);
        level.Cards = stmt.ColumnText(2);
        return level;
    } catch (const engine::SqliteError& e) {
        KXLog::Error("[Level] cannot read deal {} of draw mode {}: {}", code, difficulty, e.what());
        return std::nullopt;
    }
}

IDealSource* LevelManager::DealSource() {
    // One object without state serves the whole program; callers must not delete the pointer.
    static LevelDealSource source;
    return &source;
}
